#include "engine/data/SceneFile.h"

#include <cstdlib>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

std::map<std::string, ComponentRegistry::Type>& Registry() {
  static std::map<std::string, ComponentRegistry::Type> types;
  return types;
}

std::map<std::string, std::shared_ptr<const Prefab>>& PrefabCache() {
  static std::map<std::string, std::shared_ptr<const Prefab>> cache;
  static bool reset = [] {
    Engine::AddStaticReset([] { PrefabCache().clear(); });
    return true;
  }();
  (void)reset;
  return cache;
}

bool ReadFloats(const Json::Value& in, float* out, size_t n) {
  if (!in.is_array() || in.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!in[i].is_number()) return false;
    out[i] = in[i].get<float>();
  }
  return true;
}

Json::Value* FindNode(Json::Value& root, const std::string& path) {
  if (path.empty() || path == ".") return &root;
  Json::Value* at = &root;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    Json::Value* next = nullptr;
    if (at->contains("children") && (*at)["children"].is_array())
      for (auto& c : (*at)["children"])
        if (c.is_object() && c.value("name", std::string()) == part) {
          next = &c;
          break;
        }
    if (next == nullptr) return nullptr;
    at = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return at;
}

// Applies one override entry of a variant to the merged tree.
bool ApplyOverride(Json::Value& root, const Json::Value& o, std::string& why) {
  if (!o.is_object()) {
    why = "an override is not an object";
    return false;
  }
  std::string path = o.value("path", std::string());
  Json::Value* node = FindNode(root, path);
  if (node == nullptr) {
    why = "override names no object at path '" + path + "'";
    return false;
  }
  for (auto it = o.begin(); it != o.end(); ++it) {
    const std::string& key = it.key();
    if (key == "path") continue;
    if (key == "components") {
      if (!it->is_array()) {
        why = "override 'components' is not a list";
        return false;
      }
      Json::Value& list = (*node)["components"];
      if (!list.is_array()) list = Json::Value::array();
      for (const auto& comp : *it) {
        std::string type = comp.value("type", std::string());
        Json::Value* existing = nullptr;
        for (auto& c : list)
          if (c.value("type", std::string()) == type) {
            existing = &c;
            break;
          }
        if (existing == nullptr) {
          list.push_back(comp);
        } else if (comp.contains("fields")) {
          for (auto f = comp["fields"].begin(); f != comp["fields"].end(); ++f) (*existing)["fields"][f.key()] = f.value();
        }
      }
    } else if (key == "removeComponents") {
      Json::Value& list = (*node)["components"];
      for (const auto& type : *it) {
        for (size_t i = 0; list.is_array() && i < list.size(); ++i)
          if (list[i].value("type", std::string()) == type) {
            list.erase(i);
            break;
          }
      }
    } else if (key == "addChildren") {
      for (const auto& c : *it) (*node)["children"].push_back(c);
    } else if (key == "remove") {
      why = "";
      // Handled by the caller, which owns the parent list.
    } else {
      (*node)[key] = *it;
    }
  }
  if (o.value("remove", false) && !path.empty()) {
    size_t slash = path.rfind('/');
    Json::Value* parent = slash == std::string::npos ? &root : FindNode(root, path.substr(0, slash));
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto& kids = (*parent)["children"];
    for (size_t i = 0; i < kids.size(); ++i)
      if (kids[i].value("name", std::string()) == name) {
        kids.erase(i);
        break;
      }
  }
  return true;
}

std::shared_ptr<const Prefab> LoadPrefabDepth(const std::string& path, int depth) {
  auto& cache = PrefabCache();
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  std::string file = path + ".prefab.json";
  auto text = Resources::LoadText(path + ".prefab");
  if (!text) return nullptr;
  auto fail = [&](const std::string& why) -> std::shared_ptr<const Prefab> {
    Log::Error("template file '" + file + "': " + why);
    return nullptr;
  };
  auto doc = Json::Parse(*text);
  if (!doc || !doc->is_object()) return fail("not a JSON object");
  auto prefab = std::make_shared<Prefab>();
  prefab->path = path;
  if (doc->contains("base")) {
    if (!(*doc)["base"].is_string()) return fail("'base' is not a template path");
    if (depth > 16) return fail("variants nest too deep");
    std::string basePath = (*doc)["base"].get<std::string>();
    auto base = LoadPrefabDepth(basePath, depth + 1);
    if (!base) return fail("base template '" + basePath + "' is missing or malformed");
    prefab->root = base->root;
    if (doc->contains("overrides")) {
      if (!(*doc)["overrides"].is_array()) return fail("'overrides' is not a list");
      for (const auto& o : (*doc)["overrides"]) {
        std::string why;
        if (!ApplyOverride(prefab->root, o, why)) Log::Error("template file '" + file + "': " + why);
      }
    }
    if (doc->contains("name")) prefab->root["name"] = (*doc)["name"];
  } else {
    if (!doc->contains("root") || !(*doc)["root"].is_object()) return fail("no 'root' object");
    prefab->root = (*doc)["root"];
  }
  cache[path] = prefab;
  return prefab;
}

// Builds one object tree from its JSON, registering each object under its path.
class TreeBuilder {
 public:
  TreeBuilder(std::string file, bool rootIsDot) : file_(std::move(file)), rootIsDot_(rootIsDot) {}

  GameObject* Build(const Json::Value& node, Transform* parent, Scene* scene, const std::string& parentPath, bool isRoot) {
    if (!node.is_object()) {
      Log::Error("scene file '" + file_ + "': an object under '" + parentPath + "' is not a JSON object");
      return nullptr;
    }
    // An instance of another template: its tree, with this node's settings over it.
    // References inside it are the template's own (relative to the instance's root),
    // so it is built and resolved by a builder of its own.
    if (node.contains("template")) {
      if (depth_ >= 8) {
        Log::Error("scene file '" + file_ + "': templates nest too deep");
        return nullptr;
      }
      std::string tpl = node["template"].is_string() ? node["template"].get<std::string>() : "";
      auto prefab = LoadPrefab(tpl);
      if (!prefab) {
        Log::Error("scene file '" + file_ + "': object '" + Join(parentPath, node.value("name", std::string("?"))) +
                   "': missing template '" + tpl + "'");
        return nullptr;
      }
      Json::Value merged = prefab->root;
      for (auto it = node.begin(); it != node.end(); ++it) {
        if (it.key() == "template" || it.key() == "overrides") continue;
        if (it.key() == "children") {
          for (const auto& c : *it) merged["children"].push_back(c);
        } else if (it.key() == "components") {
          ApplyComponents(merged, *it);
        } else {
          merged[it.key()] = *it;
        }
      }
      if (node.contains("overrides") && node["overrides"].is_array())
        for (const auto& o : node["overrides"]) {
          std::string why;
          if (!ApplyOverride(merged, o, why)) Log::Error("scene file '" + file_ + "': " + why);
        }
      TreeBuilder inner(tpl + ".prefab.json", true);
      inner.depth_ = depth_ + 1;
      GameObject* g = inner.Build(merged, parent, scene, "", true);
      inner.ResolveReferences();
      if (g != nullptr) {
        std::string base = isRoot && rootIsDot_ ? "" : Join(parentPath, g->Name());
        for (auto& [p, ref] : inner.paths_) {
          if (p == ".") continue;
          std::string full = p.empty() ? base : Join(base, p);
          if (!paths_.count(full)) paths_[full] = ref;
        }
      }
      return g;
    }
    const Json::Value* n = &node;
    const Json::Value& obj = *n;
    std::string name = obj.contains("name") && obj["name"].is_string() ? obj["name"].get<std::string>() : "GameObject";
    std::string path = isRoot && rootIsDot_ ? "" : Join(parentPath, name);
    std::string shown = path.empty() ? name : path;

    GameObject* g = parent != nullptr ? GameObject::Create(name, parent) : GameObject::CreateIn(*scene, name);
    if (!paths_.count(path)) paths_[path] = g;
    if (isRoot && rootIsDot_) paths_["."] = g;

    auto bad = [&](const std::string& what) { Log::Error("scene file '" + file_ + "': object '" + shown + "': " + what); };
    if (obj.contains("layer")) {
      const auto& l = obj["layer"];
      if (l.is_number_integer() && l.get<int>() >= 0 && l.get<int>() < Layers::kCount)
        g->SetLayer(l.get<int>());
      else if (l.is_string() && Layers::NameToLayer(l.get<std::string>()) >= 0)
        g->SetLayer(Layers::NameToLayer(l.get<std::string>()));
      else
        bad("bad layer");
    }
    if (obj.contains("tag")) {
      if (obj["tag"].is_string()) g->SetTag(obj["tag"].get<std::string>()); else bad("bad tag");
    }
    Transform& t = g->transform();
    if (obj.contains("position")) {
      Vector3 p;
      if (ReadVector3(obj["position"], p)) t.SetLocalPosition(p); else bad("bad position");
    }
    if (obj.contains("rotation")) {
      Quaternion q;
      if (ReadRotation(obj["rotation"], q)) t.SetLocalRotation(q); else bad("bad rotation");
    }
    if (obj.contains("scale")) {
      Vector3 s;
      if (obj["scale"].is_number()) {
        float u = obj["scale"].get<float>();
        t.SetLocalScale({u, u, u});
      } else if (ReadVector3(obj["scale"], s)) {
        t.SetLocalScale(s);
      } else {
        bad("bad scale");
      }
    }
    if (obj.contains("components")) {
      if (!obj["components"].is_array()) {
        bad("'components' is not a list");
      } else {
        for (const auto& comp : obj["components"]) AddComponent(*g, comp, shown);
      }
    }
    if (obj.contains("children")) {
      if (!obj["children"].is_array()) {
        bad("'children' is not a list");
      } else {
        for (const auto& child : obj["children"]) Build(child, &t, nullptr, path, false);
      }
    }
    if (obj.contains("active")) {
      if (obj["active"].is_boolean()) g->SetActive(obj["active"].get<bool>()); else bad("bad active flag");
    }
    return g;
  }

  void ResolveReferences() {
    for (auto& d : deferred_) d();
    deferred_.clear();
  }

 private:
  static std::string Join(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
  }

  static void ApplyComponents(Json::Value& merged, const Json::Value& comps) {
    Json::Value o = Json::Value::object();
    o["components"] = comps;
    std::string why;
    ApplyOverride(merged, o, why);
  }

  void AddComponent(GameObject& g, const Json::Value& comp, const std::string& shown) {
    if (!comp.is_object() || !comp.contains("type") || !comp["type"].is_string()) {
      Log::Error("scene file '" + file_ + "': object '" + shown + "': a component without a type name");
      return;
    }
    std::string type = comp["type"].get<std::string>();
    const ComponentRegistry::Type* reg = ComponentRegistry::Find(type);
    if (reg == nullptr) {
      Log::Error("scene file '" + file_ + "': object '" + shown + "': unknown component type '" + type + "'");
      return;
    }
    Component* c = type == "Transform" ? &g.transform() : reg->add(g);
    if (!comp.contains("fields")) return;
    if (!comp["fields"].is_object()) {
      Log::Error("scene file '" + file_ + "': object '" + shown + "': fields of '" + type + "' are not an object");
      return;
    }
    FieldContext ctx;
    ctx.file = file_;
    ctx.objectPath = shown;
    ctx.componentType = type;
    ctx.deferred = &deferred_;
    ctx.resolve = [this](const std::string& p) -> GameObject* {
      auto it = paths_.find(p);
      return it == paths_.end() ? nullptr : it->second.Get();
    };
    reg->read(*c, comp["fields"], ctx);
  }

  std::string file_;
  bool rootIsDot_;
  int depth_ = 0;  // how many template instances this builder is inside
  std::map<std::string, Ref<GameObject>> paths_;
  std::vector<std::function<void()>> deferred_;
};

}  // namespace

void FieldContext::Error(const std::string& field, const std::string& why) const {
  std::string where = "scene file '" + file + "': object '" + objectPath + "': " + componentType;
  if (!field.empty()) where += "." + field;
  Log::Error(where + ": " + why);
}

bool ReadVector2(const Json::Value& in, Vector2& out) {
  float v[2];
  if (ReadFloats(in, v, 2)) {
    out = {v[0], v[1]};
    return true;
  }
  return Json::FromValue(in, out);
}

bool ReadVector3(const Json::Value& in, Vector3& out) {
  float v[3];
  if (ReadFloats(in, v, 3)) {
    out = {v[0], v[1], v[2]};
    return true;
  }
  return Json::FromValue(in, out);
}

bool ReadColor(const Json::Value& in, Color& out) {
  float v[4] = {0, 0, 0, 1};
  if (ReadFloats(in, v, 4) || ReadFloats(in, v, 3)) {
    out = {v[0], v[1], v[2], in.size() == 4 ? v[3] : 1.0f};
    return true;
  }
  if (in.is_string()) {
    std::string s = in.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    for (size_t i = 1; i < s.size(); ++i)
      if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    auto byte = [&](size_t at) { return static_cast<float>(std::strtol(s.substr(at, 2).c_str(), nullptr, 16)) / 255.0f; };
    out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
    return true;
  }
  return Json::FromValue(in, out);
}

bool ReadRotation(const Json::Value& in, Quaternion& out) {
  float v[3];
  if (ReadFloats(in, v, 3)) {
    out = Quaternion::Euler(v[0], v[1], v[2]);
    return true;
  }
  Quaternion q;
  if (!Json::FromValue(in, q)) return false;
  out = q.Normalized();
  return true;
}

void ComponentRegistry::Add(Type type) {
  std::string name = type.name;
  Registry()[name] = std::move(type);
}

const ComponentRegistry::Type* ComponentRegistry::Find(const std::string& name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> out;
  for (const auto& [n, t] : Registry()) out.push_back(n);
  return out;
}

std::shared_ptr<const Prefab> LoadPrefab(const std::string& path) { return LoadPrefabDepth(path, 0); }

GameObject* Instantiate(const Prefab* prefab, Vector3 position, Quaternion rotation, Transform* parent) {
  if (prefab == nullptr) return nullptr;
  Engine* e = Engine::Current();
  Scene* scene = e->Scenes().ActiveScene();
  if (scene == nullptr) scene = &e->Scenes().PersistentScene();
  TreeBuilder builder(prefab->path + ".prefab.json", true);
  e->BeginBatch();
  GameObject* g = builder.Build(prefab->root, parent, scene, "", true);
  if (g != nullptr) {
    g->transform().SetLocalPosition(position);
    g->transform().SetLocalRotation(rotation);
  }
  builder.ResolveReferences();
  e->EndBatch();
  return g;
}

GameObject* Instantiate(const Prefab* prefab, Transform* parent) {
  if (prefab == nullptr) return nullptr;
  Vector3 p;
  Quaternion q;
  if (prefab->root.contains("position")) ReadVector3(prefab->root["position"], p);
  if (prefab->root.contains("rotation")) ReadRotation(prefab->root["rotation"], q);
  return Instantiate(prefab, p, q, parent);
}

GameObject* Instantiate(const std::shared_ptr<const Prefab>& prefab, Transform* parent) {
  return Instantiate(prefab.get(), parent);
}

bool LoadSceneFile(const std::string& name, Scene& scene) {
  std::string path = "Scenes/" + name + ".scene";
  std::string file = path + ".json";
  auto text = Resources::LoadText(path);
  if (!text) return false;
  auto doc = Json::Parse(*text);
  if (!doc || !doc->is_object()) {
    Log::Error("scene file '" + file + "': not a JSON object");
    return true;  // the scene exists; it is just empty
  }
  if (!doc->contains("objects")) return true;
  if (!(*doc)["objects"].is_array()) {
    Log::Error("scene file '" + file + "': 'objects' is not a list");
    return true;
  }
  TreeBuilder builder(file, false);
  for (const auto& node : (*doc)["objects"]) builder.Build(node, nullptr, &scene, "", true);
  builder.ResolveReferences();
  return true;
}

void InstallSceneFileLoader(SceneManager& scenes) {
  scenes.SetSceneLoader([](const std::string& name, Scene* scene) {
    if (scene == nullptr) return Resources::LoadText("Scenes/" + name + ".scene").has_value();
    return LoadSceneFile(name, *scene);
  });
}

}  // namespace engine
