#pragma once
// Scene and template files: JSON object trees under assets/ ("Scenes/Home.scene.json",
// "LoadingPanel.prefab.json"). Each object has a name, layer, tag, active flag,
// transform, components and children:
//
//   { "name": "Panel", "layer": 5, "active": true,
//     "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//     "components": [ { "type": "LoadingPanel", "fields": { "loadingObject": "Panel/Spinner" } } ],
//     "children": [ ... ] }
//
// A scene file is { "objects": [ ...roots... ] }; a template file is { "root": {...} },
// or a variant { "base": "Fighters/Fighter", "overrides": [ ... ] } that changes only
// what differs from its base. An object may also be an instance of a template:
// { "template": "LoadingPanel", "name": ..., "position": ... }.
//
// Components list only the fields they set; the rest keep their defaults. A component
// declares its fields once:
//
//   class LoadingPanel : public engine::Component {
//     KA_COMPONENT(LoadingPanel)
//    public:
//     template <class F> static void DeclareFields(F& f) {
//       f("loadingObject", &LoadingPanel::loadingObject);
//     }
//     engine::Ref<engine::GameObject> loadingObject;
//   };
//   KA_REGISTER_COMPONENT(LoadingPanel)   // in its .cpp
//
// References to objects of the same file are paths of names: in a scene the first name
// is a root's, in a template "" or "." is the template's root and "A/B" is below it. A
// Ref<T> to a component takes the first T on that object. Asset fields
// (std::shared_ptr<const T>) name a resource path.
//
// A malformed piece (a value of the wrong kind, an override that names nothing) is
// logged with its file and object path and skipped; the rest loads. So is what lies
// past the loader's bounds: JSON nested deeper than Json::kMaxDepth, objects nested
// deeper than 64 levels (counted through template instances) and more than 10000
// objects built by one load.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/data/Json.h"
#include "engine/data/Resources.h"

namespace engine {

// What a field reader may need besides the value: where it is (for messages) and a
// way to resolve object paths once the whole tree exists.
struct FieldContext {
  std::string file;
  std::string objectPath;
  std::string componentType;
  std::function<GameObject*(const std::string& path)> resolve;
  std::vector<std::function<void()>>* deferred = nullptr;
  // Reports a field that could not be read; the field keeps its value.
  void Error(const std::string& field, const std::string& why) const;
};

// How a field of type M is read from a scene file. Plain values go through the JSON
// codecs; references and assets are specialised below.
template <class M>
struct FieldCodec {
  static bool Read(const Json::Value& in, M& field, FieldContext&) { return Json::FromValue(in, field); }
};

// Vectors and colours also read from arrays ([x, y, z], [r, g, b, a]); colours also
// from "#rrggbb" or "#rrggbbaa"; rotations from Euler degrees [x, y, z].
bool ReadVector2(const Json::Value& in, Vector2& out);
bool ReadVector3(const Json::Value& in, Vector3& out);
bool ReadColor(const Json::Value& in, Color& out);
bool ReadRotation(const Json::Value& in, Quaternion& out);
template <>
struct FieldCodec<Vector2> {
  static bool Read(const Json::Value& in, Vector2& f, FieldContext&) { return ReadVector2(in, f); }
};
template <>
struct FieldCodec<Vector3> {
  static bool Read(const Json::Value& in, Vector3& f, FieldContext&) { return ReadVector3(in, f); }
};
template <>
struct FieldCodec<Color> {
  static bool Read(const Json::Value& in, Color& f, FieldContext&) { return ReadColor(in, f); }
};
template <>
struct FieldCodec<Quaternion> {
  static bool Read(const Json::Value& in, Quaternion& f, FieldContext&) { return ReadRotation(in, f); }
};
template <class X>
struct FieldCodec<std::vector<X>> {
  static bool Read(const Json::Value& in, std::vector<X>& field, FieldContext& ctx) {
    if (!in.is_array()) return false;
    std::vector<X> out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
      if (!FieldCodec<X>::Read(in[i], out[i], ctx)) return false;
    field = std::move(out);
    return true;
  }
};

template <class T>
struct FieldCodec<Ref<T>> {
  static bool Read(const Json::Value& in, Ref<T>& field, FieldContext& ctx) {
    if (in.is_null()) {
      field = nullptr;
      return true;
    }
    if (!in.is_string()) return false;
    std::string path = in.get<std::string>();
    // Resolved once the whole tree exists; the field lives as long as its component.
    ctx.deferred->push_back([&field, path, ctx] {
      GameObject* g = ctx.resolve(path);
      if (g == nullptr) {
        ctx.Error("", "no object at path '" + path + "'");
        return;
      }
      if constexpr (std::is_same_v<T, GameObject>) {
        field = g;
      } else {
        T* c = g->GetComponent<T>();
        if (c == nullptr) ctx.Error("", "object '" + path + "' has no component of the referenced type");
        field = c;
      }
    });
    return true;
  }
};

template <class T>
struct FieldCodec<std::vector<Ref<T>>> {
  static bool Read(const Json::Value& in, std::vector<Ref<T>>& field, FieldContext& ctx) {
    if (!in.is_array()) return false;
    field.assign(in.size(), Ref<T>{});
    for (size_t i = 0; i < in.size(); ++i)
      if (!FieldCodec<Ref<T>>::Read(in[i], field[i], ctx)) return false;
    return true;
  }
};

template <class T>
struct FieldCodec<std::shared_ptr<const T>> {
  static bool Read(const Json::Value& in, std::shared_ptr<const T>& field, FieldContext& ctx) {
    if (in.is_null()) {
      field = nullptr;
      return true;
    }
    if (!in.is_string()) return false;
    field = Resources::Load<T>(in.get<std::string>());
    if (!field) ctx.Error("", "missing asset '" + in.get<std::string>() + "'");
    return true;
  }
};

template <class T>
struct IsRefField : std::false_type {};
template <class T>
struct IsRefField<Ref<T>> : std::true_type {};
template <class T>
struct IsRefField<std::vector<Ref<T>>> : std::true_type {};

// The field list of component type C, filled by C::DeclareFields.
template <class C>
class FieldList {
 public:
  using Reader = std::function<bool(C&, const Json::Value&, FieldContext&)>;

  template <class M, class B>
    requires std::is_base_of_v<B, C>
  FieldList& operator()(const char* name, M B::*member) {
    fields_.push_back({name, [member](C& c, const Json::Value& v, FieldContext& ctx) {
                         return FieldCodec<M>::Read(v, c.*member, ctx);
                       }});
    return *this;
  }
  // A property: the value is read, then handed to the setter.
  template <class B, class V>
    requires std::is_base_of_v<B, C>
  FieldList& Property(const char* name, void (B::*set)(V)) {
    using Value = std::remove_cvref_t<V>;
    // References are filled in once the whole tree exists, long after this local is gone.
    static_assert(!IsRefField<Value>::value, "a reference cannot be a property; declare the member itself");
    fields_.push_back({name, [set](C& c, const Json::Value& in, FieldContext& ctx) {
                         Value value{};
                         if (!FieldCodec<Value>::Read(in, value, ctx)) return false;
                         (c.*set)(value);
                         return true;
                       }});
    return *this;
  }
  // A field with its own reader.
  FieldList& Custom(const char* name, Reader read) {
    fields_.push_back({name, std::move(read)});
    return *this;
  }
  const Reader* Find(const std::string& name) const {
    for (const auto& f : fields_)
      if (f.first == name) return &f.second;
    return nullptr;
  }

 private:
  std::vector<std::pair<std::string, Reader>> fields_;
};

// The registered component types, by name.
class ComponentRegistry {
 public:
  struct Type {
    std::string name;
    std::function<Component*(GameObject&)> add;
    // Sets the listed fields; unknown or unreadable fields are reported via ctx.
    std::function<void(Component&, const Json::Value& fields, FieldContext& ctx)> read;
  };

  // For a type that cannot declare its fields itself (an engine component with
  // properties): `declare` fills its list, usually with FieldList::Custom.
  template <class C>
  static void Register(std::function<void(FieldList<C>&)> declare) {
    Type t;
    t.name = C::kTypeName;
    t.add = [](GameObject& g) -> Component* { return g.AddComponent<C>(); };
    auto list = std::make_shared<FieldList<C>>();
    if (declare) declare(*list);
    t.read = [list](Component& c, const Json::Value& fields, FieldContext& ctx) { ReadFields(*list, static_cast<C&>(c), fields, ctx); };
    Add(std::move(t));
  }

  template <class C>
  static void Register() {
    Type t;
    t.name = C::kTypeName;
    t.add = [](GameObject& g) -> Component* { return g.AddComponent<C>(); };
    t.read = [](Component& c, const Json::Value& fields, FieldContext& ctx) {
      static const FieldList<C> list = [] {
        FieldList<C> l;
        if constexpr (requires(FieldList<C>& f) { C::DeclareFields(f); }) C::DeclareFields(l);
        return l;
      }();
      ReadFields(list, static_cast<C&>(c), fields, ctx);
    };
    Add(std::move(t));
  }

  template <class C>
  static void ReadFields(const FieldList<C>& list, C& c, const Json::Value& fields, FieldContext& ctx) {
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      const auto* read = list.Find(it.key());
      if (read == nullptr) {
        ctx.Error(it.key(), "unknown field");
        continue;
      }
      bool ok = false;
      // A reader of its own may ask nlohmann for something the value is not (a number's
      // members), which nlohmann answers by throwing; that is a value of the wrong type.
      try {
        ok = (*read)(c, it.value(), ctx);
      } catch (const Json::Value::exception&) {
        ok = false;
      }
      if (!ok) ctx.Error(it.key(), "wrong type of value");
    }
  }
  static const Type* Find(const std::string& name);
  static std::vector<std::string> Names();

 private:
  static void Add(Type type);
};

template <class C>
struct ComponentRegistrar {
  ComponentRegistrar() { ComponentRegistry::Register<C>(); }
};

// A loaded template: its object tree with every variant already applied.
struct Prefab {
  std::string path;
  Json::Value root;
};

// Null (and an error naming the file) when the template is missing or malformed.
std::shared_ptr<const Prefab> LoadPrefab(const std::string& path);

// A template named by its resource path, in scene files and in JSON records.
template <>
struct FieldCodec<std::shared_ptr<const Prefab>> {
  static bool Read(const Json::Value& in, std::shared_ptr<const Prefab>& field, FieldContext& ctx) {
    if (in.is_null()) {
      field = nullptr;
      return true;
    }
    if (!in.is_string()) return false;
    field = LoadPrefab(in.get<std::string>());
    if (!field) ctx.Error("", "missing template '" + in.get<std::string>() + "'");
    return true;
  }
};

}  // namespace engine

namespace engine::Json {
template <>
struct JsonCodec<std::shared_ptr<const Prefab>> {
  static void Write(Value& out, const std::shared_ptr<const Prefab>& p) { out = p ? Value(p->path) : Value(nullptr); }
  static bool Read(const Value& in, std::shared_ptr<const Prefab>& p) {
    if (in.is_null()) {
      p = nullptr;
      return true;
    }
    if (!in.is_string()) return false;
    p = LoadPrefab(in.get<std::string>());
    return true;
  }
};
}  // namespace engine::Json

namespace engine {

// Builds an instance of the template under `parent` (null: a root of the active
// scene) and wakes it. Null when the template is null.
GameObject* Instantiate(const Prefab* prefab, Transform* parent = nullptr);
GameObject* Instantiate(const std::shared_ptr<const Prefab>& prefab, Transform* parent = nullptr);
GameObject* Instantiate(const Prefab* prefab, Vector3 position, Quaternion rotation, Transform* parent = nullptr);

// Builds the scene file "Scenes/<name>.scene.json" into `scene`. False when there is no
// such file; a malformed file or object is logged and the rest still loads.
bool LoadSceneFile(const std::string& name, Scene& scene);
// Makes the scene manager load scene files for names it has no builder for.
void InstallSceneFileLoader(SceneManager& scenes);

// How many times since start-up the loader met content that its own checks let through,
// so that only the last-resort catch kept it from aborting (logged as "unreadable
// content"). Zero unless a check is missing; the fuzz targets hold it to that.
int UncheckedSceneFileReads();

}  // namespace engine

#define KA_CONCAT_INNER(a, b) a##b
#define KA_CONCAT(a, b) KA_CONCAT_INNER(a, b)
// In the component's .cpp: makes the type known to scene files by its KA_COMPONENT name.
#define KA_REGISTER_COMPONENT(Type) \
  static const ::engine::ComponentRegistrar<Type> KA_CONCAT(kaComponentRegistrar, __COUNTER__);
