/*
 * Turns JSON scene and template text into live object trees. LoadSceneFile and Instantiate each
 * set up a TreeBuilder, which walks the nodes, creates objects and components, and queues
 * references in `deferred_` until ResolveReferences runs, so that call must follow the last Build
 * and come before the builder is destroyed. Templates are flattened at the JSON level first:
 * LoadPrefabDepth copies a base and applies overrides, and BuildInstance merges a node into a copy
 * of the template before an inner builder builds it. The template cache, the component registry
 * and the count of unchecked reads are shared by the whole process, with no locking here.
 */
#include "engine/data/SceneFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// A function-local static is built on first use. KA_REGISTER_COMPONENT objects in other .cpp files
// add types during static initialisation, in no fixed order between files, so a plain global map
// might not exist yet.
std::map<std::string, ComponentRegistry::Type>& Registry() {
  static std::map<std::string, ComponentRegistry::Type> types;
  return types;
}

// Holds successfully loaded templates by resource path. The second static registers the clearing
// callback once, on first use. Clearing drops only the cache's share of a Prefab; one still held
// through a shared_ptr elsewhere stays alive.
std::map<std::string, std::shared_ptr<const Prefab>>& PrefabCache() {
  static std::map<std::string, std::shared_ptr<const Prefab>> cache;
  static bool reset = [] {
    Engine::AddStaticReset([] { PrefabCache().clear(); });
    return true;
  }();
  (void)reset;
  return cache;
}

// How far object trees may nest, counting through template instances. Our deepest tree
// (a fighter's skeleton) is ten levels; building, activating and destroying a tree all
// recurse, so a bound keeps a malformed file from overflowing the stack.
constexpr int kMaxObjectDepth = 64;
// How many objects one load may build. Templates that instance each other can multiply
// without bound; our largest scene builds a few hundred.
constexpr int kMaxObjects = 10000;
// Instances of templates inside templates, and variants of variants.
constexpr int kMaxTemplateNesting = 8;
// This bound also ends a cycle of bases. A template enters the cache only after its base has
// loaded, so A based on B based on A never finds itself there and would otherwise recurse forever.
constexpr int kMaxVariantNesting = 16;

using Report = std::function<void(const std::string&)>;

// The member `key` of `v` when `v` is an object that has it.
const Json::Value* Member(const Json::Value& v, const char* key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

// The pointer leads into `v` itself, so erasing the member or adding siblings may invalidate it.
Json::Value* Member(Json::Value& v, const char* key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

// A member of the wrong kind gives the fallback just as a missing one does; callers that want to
// report the difference check the kind themselves.
std::string StringMember(const Json::Value& v, const char* key, const std::string& fallback = "") {
  const Json::Value* m = Member(v, key);
  return m != nullptr && m->is_string() ? m->get<std::string>() : fallback;
}

// Replaces every array or object nested deeper than `maxDepth` in `v` by null, without
// recursing, and says how many were replaced. Merging a variant or an instance hangs one
// file's tree below another's, so the merged tree needs the bound that parsing gave each.
int DropDeeper(Json::Value& v, int maxDepth) {
  int dropped = 0;
  std::vector<std::pair<Json::Value*, int>> todo{{&v, 1}};
  while (!todo.empty()) {
    auto [at, depth] = todo.back();
    todo.pop_back();
    if (!at->is_structured()) continue;
    if (depth > maxDepth) {
      *at = nullptr;
      ++dropped;
      continue;
    }
    for (auto& c : *at) todo.emplace_back(&c, depth + 1);
  }
  return dropped;
}

std::string TooDeep() {
  return "nested deeper than " + std::to_string(Json::kMaxDepth) + " levels; the deeper values were dropped";
}

bool ReadFloat(const Json::Value& in, float& out) { return in.is_number() && Json::FromValue(in, out); }

// The length must match exactly. A failure partway leaves the earlier elements of `out` written,
// so callers read into a local array and copy only on success.
bool ReadFloats(const Json::Value& in, float* out, size_t n) {
  if (!in.is_array() || in.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!ReadFloat(in[i], out[i])) return false;
  return true;
}

// Walks "A/B" one name at a time: "A" among the root's children, then "B" among A's. The first
// child with a matching name wins, and a child without a name matches "GameObject", the name the
// builder gives it. Null as soon as a step finds nothing.
Json::Value* FindNode(Json::Value& root, const std::string& path) {
  if (path.empty() || path == ".") return &root;
  Json::Value* at = &root;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    Json::Value* next = nullptr;
    if (Json::Value* kids = Member(*at, "children"); kids != nullptr && kids->is_array())
      for (auto& c : *kids)
        if (c.is_object() && StringMember(c, "name", "GameObject") == part) {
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

// A component entry's type name, empty when it has none.
std::string TypeOf(const Json::Value& comp) { return StringMember(comp, "type"); }

// Adds the components of `comps` to `node`, or merges their fields into a component of
// the same type that `node` already has.
void MergeComponents(Json::Value& node, const Json::Value& comps, const std::string& where, const Report& error) {
  // Empty `where`: the caller's messages already name the object.
  const std::string at = where.empty() ? "" : "object '" + where + "': ";
  if (!comps.is_array()) {
    error(at + "'components' is not a list");
    return;
  }
  // The subscript creates the member when it is missing, and anything that is not a list is
  // replaced by an empty one, so the loop can append without further checks.
  Json::Value& list = node["components"];
  if (!list.is_array()) list = Json::Value::array();
  for (const auto& comp : comps) {
    std::string type = TypeOf(comp);
    if (type.empty()) {
      error(at + "a component without a type name");
      continue;
    }
    Json::Value* existing = nullptr;
    // The search includes entries appended earlier in this loop, so two entries of one type in
    // `comps` end up merged into one component.
    for (auto& c : list)
      if (TypeOf(c) == type) {
        existing = &c;
        break;
      }
    if (existing == nullptr) {
      list.push_back(comp);
      continue;
    }
    // An entry without fields changes nothing when the type is already present; it only has an
    // effect when the component is new.
    const Json::Value* fields = Member(comp, "fields");
    if (fields == nullptr) continue;
    if (!fields->is_object()) {
      error(at + "fields of '" + type + "' are not an object");
      continue;
    }
    Json::Value& into = (*existing)["fields"];
    if (!into.is_object()) {
      if (!into.is_null()) error(at + "fields of '" + type + "' are not an object; the override's replace them");
      into = Json::Value::object();
    }
    // Merging stops at the field: {a: 1, b: 2} overridden by {b: 3} gives {a: 1, b: 3}, but a
    // field holding a list or an object is replaced whole.
    for (auto f = fields->begin(); f != fields->end(); ++f) into[f.key()] = f.value();
  }
}

// Applies one override entry of a variant (or of an instance) to its tree.
void ApplyOverride(Json::Value& root, const Json::Value& o, const Report& error) {
  if (!o.is_object()) {
    error("an override is not an object");
    return;
  }
  std::string path;
  if (const Json::Value* p = Member(o, "path")) {
    if (!p->is_string()) {
      error("an override's 'path' is not a string");
      return;
    }
    path = p->get<std::string>();
  }
  // Found once, before any key is applied, so the entry's other keys act on this node even if one
  // of them changes its name.
  Json::Value* node = FindNode(root, path);
  if (node == nullptr) {
    error("override names no object at path '" + path + "'");
    return;
  }
  const std::string where = path.empty() ? "." : path;
  bool remove = false;
  // Keys with no branch of their own, such as "position" or "active", simply replace the node's
  // value and are checked later, when the tree is built.
  for (auto it = o.begin(); it != o.end(); ++it) {
    const std::string& key = it.key();
    if (key == "path") continue;
    if (key == "components") {
      MergeComponents(*node, *it, where, error);
    } else if (key == "removeComponents") {
      if (!it->is_array()) {
        error("object '" + where + "': 'removeComponents' is not a list");
        continue;
      }
      // The subscript adds a null member to a node that has no components. The loop below tests
      // for an array because of that, and the null is erased again afterwards.
      Json::Value& list = (*node)["components"];
      for (const auto& type : *it) {
        if (!type.is_string()) {
          error("object '" + where + "': 'removeComponents' names a type that is not a string");
          continue;
        }
        // Removes the first component of the type and stops; naming a type the node lacks is not
        // an error.
        for (size_t i = 0; list.is_array() && i < list.size(); ++i)
          if (TypeOf(list[i]) == type.get<std::string>()) {
            list.erase(i);
            break;
          }
      }
      if (list.is_null()) node->erase("components");
    } else if (key == "addChildren") {
      // As with components, the subscript may create a null. push_back turns null into a list, so
      // an object without children can gain some, while an empty 'addChildren' leaves the null to
      // be erased.
      Json::Value& kids = (*node)["children"];
      if (!it->is_array()) {
        error("object '" + where + "': 'addChildren' is not a list");
      } else if (!kids.is_array() && !kids.is_null()) {
        error("object '" + where + "': 'children' is not a list");
      } else {
        for (const auto& c : *it) kids.push_back(c);
      }
      if (kids.is_null()) node->erase("children");
    } else if (key == "remove") {
      if (!it->is_boolean()) {
        error("object '" + where + "': 'remove' is not true or false");
        continue;
      }
      remove = it->get<bool>();
    } else {
      (*node)[key] = *it;
    }
  }
  // Removal waits until the loop is done, because erasing the node from its parent's list would
  // leave `node` dangling for the keys still to come.
  if (!remove) return;
  if (path.empty() || path == ".") {
    error("the root object cannot be removed");
    return;
  }
  // The node was found through its parent's list of children, so both exist.
  size_t slash = path.rfind('/');
  Json::Value* parent = slash == std::string::npos ? &root : FindNode(root, path.substr(0, slash));
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  Json::Value& kids = (*parent)["children"];
  for (size_t i = 0; i < kids.size(); ++i)
    if (kids[i].is_object() && StringMember(kids[i], "name", "GameObject") == name) {
      kids.erase(i);
      break;
    }
}

// nlohmann reports a question it cannot answer (a number asked for its members) by
// throwing. Each step below checks what it reads, so this is only the last line: the
// element is logged and skipped like any other malformed one.
int g_uncheckedReads = 0;

template <class F>
void Guarded(const Report& error, F&& step) {
  // Only nlohmann's exceptions are caught. Changes the step made before throwing stay in place,
  // and with nested guards the innermost one reports and counts, so one throw is counted once.
  try {
    step();
  } catch (const Json::Value::exception& e) {
    ++g_uncheckedReads;
    error(std::string("unreadable content (") + e.what() + ")");
  }
}

std::shared_ptr<const Prefab> LoadPrefabDepth(const std::string& path, int depth) {
  auto& cache = PrefabCache();
  // Only successes are cached. A malformed template is read and reported again on each request,
  // while one that loaded with some overrides skipped reports them once per cache lifetime.
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  std::string file = path + ".prefab.json";
  auto text = Resources::LoadText(path + ".prefab");
  // Missing text is not logged here; a variant with a missing base, and BuildInstance, report it
  // with the name of the file or object that asked.
  if (!text) return nullptr;
  Report error = [&](const std::string& why) { Log::Error("template file '" + file + "': " + why); };
  auto fail = [&](const std::string& why) -> std::shared_ptr<const Prefab> {
    error(why);
    return nullptr;
  };
  int dropped = 0;
  auto doc = Json::ParseShallow(*text, Json::kMaxDepth, dropped);
  if (!doc || !doc->is_object()) return fail("not a JSON object");
  if (dropped > 0) error(TooDeep());
  auto prefab = std::make_shared<Prefab>();
  prefab->path = path;
  if (const Json::Value* basePath = Member(*doc, "base")) {
    if (!basePath->is_string()) return fail("'base' is not a template path");
    // Depth 0 is the requested template, so up to sixteen steps to a base can be followed. Past
    // that, each variant on the way back fails in turn and none of them is cached.
    if (depth >= kMaxVariantNesting) return fail("variants nest too deep");
    auto base = LoadPrefabDepth(basePath->get<std::string>(), depth + 1);
    if (!base) return fail("base template '" + basePath->get<std::string>() + "' is missing or malformed");
    // A copy, since the base is cached and shared: the overrides below must not show up in the
    // base or in its other variants.
    prefab->root = base->root;
    if (const Json::Value* overrides = Member(*doc, "overrides")) {
      if (!overrides->is_array()) {
        error("'overrides' is not a list");
      } else {
        for (const auto& o : *overrides) Guarded(error, [&] { ApplyOverride(prefab->root, o, error); });
      }
    }
    // Applied after the overrides, so the variant's own "name" wins over one that an override
    // gives the root.
    if (const Json::Value* name = Member(*doc, "name")) {
      if (name->is_string())
        prefab->root["name"] = *name;
      else
        error("'name' is not a string");
    }
    if (DropDeeper(prefab->root, Json::kMaxDepth) > 0) error(TooDeep());
  } else {
    const Json::Value* root = Member(*doc, "root");
    if (root == nullptr || !root->is_object()) return fail("no 'root' object");
    prefab->root = *root;
  }
  cache[path] = prefab;
  return prefab;
}

// What one load may still build, shared by the builders of nested template instances.
struct BuildBudget {
  // Stays the outermost file even when the limit is hit inside a nested template.
  std::string file;  // the file being loaded, which the error names
  int objects = 0;
  // Set at the first refusal, so one load logs the object limit once however many nodes it skips.
  bool reported = false;
};

// Builds one object tree from its JSON, registering each object under its path.
class TreeBuilder {
 public:
  // Without a budget from outside, the builder points at its own. That pointer, and the `this`
  // captured by the resolvers in AddComponent, mean a builder must not be copied or moved while in
  // use.
  TreeBuilder(std::string file, bool rootIsDot, BuildBudget* budget = nullptr)
      : file_(std::move(file)), rootIsDot_(rootIsDot), budget_(budget != nullptr ? budget : &ownBudget_) {
    if (budget == nullptr) ownBudget_.file = file_;
  }

  // `level` is how deep `node` sits, 1 for a root, counted through template instances.
  GameObject* Build(const Json::Value& node, Transform* parent, Scene* scene, const std::string& parentPath, bool isRoot,
                    int level = 1) {
    // Stays null when the step throws or the node is refused. The children loop ignores the
    // result, so a bad child does not stop its siblings.
    GameObject* built = nullptr;
    Guarded([&](const std::string& why) { Error("object under '" + parentPath + "': " + why); },
            [&] { built = BuildUnguarded(node, parent, scene, parentPath, isRoot, level); });
    return built;
  }

  // The queued closures write straight into component fields and look paths up through this
  // builder, so the components and the builder must both still exist. Running them after the whole
  // build lets a reference name an object that comes later in the file.
  void ResolveReferences() {
    for (auto& d : deferred_) d();
    deferred_.clear();
  }

 private:
  static std::string Join(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
  }

  void Error(const std::string& what) const { Log::Error("scene file '" + file_ + "': " + what); }

  // Called before anything is created. It only checks the budget; BuildUnguarded counts an object
  // once it exists, so an instance node and the template root that takes its place count as one.
  bool Admit(const std::string& parentPath, int level) {
    if (level > kMaxObjectDepth) {
      Error("objects under '" + parentPath + "' nest deeper than " + std::to_string(kMaxObjectDepth) +
            " levels; the deeper ones are skipped");
      return false;
    }
    if (budget_->objects >= kMaxObjects) {
      if (!budget_->reported)
        Log::Error("scene file '" + budget_->file + "': more than " + std::to_string(kMaxObjects) +
                   " objects; the rest are skipped");
      budget_->reported = true;
      return false;
    }
    return true;
  }

  GameObject* BuildUnguarded(const Json::Value& node, Transform* parent, Scene* scene, const std::string& parentPath,
                             bool isRoot, int level) {
    if (!node.is_object()) {
      Error("an object under '" + parentPath + "' is not a JSON object");
      return nullptr;
    }
    if (!Admit(parentPath, level)) return nullptr;
    if (node.contains("template")) return BuildInstance(node, parent, scene, parentPath, isRoot, level);

    const Json::Value& obj = node;
    std::string name = StringMember(obj, "name", "GameObject");
    // In a scene, root "Panel" with child "Spinner" gives "Panel" and "Panel/Spinner". In a
    // template the root's path is empty, so the same child is just "Spinner". Messages use the
    // name where the path is empty.
    std::string path = isRoot && rootIsDot_ ? "" : Join(parentPath, name);
    std::string shown = path.empty() ? name : path;

    // `scene` is dereferenced only when there is no parent, so a root needs a scene and a child
    // may pass null.
    GameObject* g = parent != nullptr ? GameObject::Create(name, parent) : GameObject::CreateIn(*scene, name);
    ++budget_->objects;
    // Of siblings with the same name, the first keeps the path. The later ones are still built,
    // but references cannot reach them.
    if (!paths_.count(path)) paths_[path] = g;
    if (isRoot && rootIsDot_) paths_["."] = g;

    auto bad = [&](const std::string& what) { Error("object '" + shown + "': " + what); };
    if (obj.contains("name") && !obj["name"].is_string()) bad("bad name");
    if (obj.contains("layer")) {
      const auto& l = obj["layer"];
      // Starts out of range, so a number that cannot be converted ends as "bad layer" instead of
      // selecting layer 0.
      int layer = -1;
      if (l.is_number() && Json::FromValue(l, layer) && layer >= 0 && layer < Layers::kCount)
        g->SetLayer(layer);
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
      float u = 1;
      // A single number scales evenly: 2 becomes (2, 2, 2). It is tried first, and the three-part
      // form is read only when the value is not a number.
      if (ReadFloat(obj["scale"], u)) {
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
        // Each component has its own guard, so one that throws does not cost the object its other
        // components or its children.
        for (const auto& comp : obj["components"])
          Guarded([&](const std::string& why) { bad(why); }, [&] { AddComponent(*g, comp, shown); });
      }
    }
    if (obj.contains("children")) {
      if (!obj["children"].is_array()) {
        bad("'children' is not a list");
      } else {
        for (const auto& child : obj["children"]) Build(child, &t, nullptr, path, false, level + 1);
      }
    }
    if (obj.contains("active")) {
      if (obj["active"].is_boolean()) g->SetActive(obj["active"].get<bool>()); else bad("bad active flag");
    }
    return g;
  }

  // An instance of another template: its tree, with this node's settings over it.
  // References inside it are the template's own (relative to the instance's root), so
  // it is built and resolved by a builder of its own.
  GameObject* BuildInstance(const Json::Value& node, Transform* parent, Scene* scene, const std::string& parentPath,
                            bool isRoot, int level) {
    std::string shown = Join(parentPath, StringMember(node, "name", "?"));
    auto bad = [&](const std::string& what) { Error("object '" + shown + "': " + what); };
    // Loading a template does not expand the instances inside it, so a template containing itself
    // loads without trouble and recurses only here. The outermost builder has `depth_` 0, and the
    // refusal comes at 8.
    if (depth_ >= kMaxTemplateNesting) {
      Error("templates nest too deep");
      return nullptr;
    }
    if (!node["template"].is_string()) {
      bad("'template' is not a template path");
      return nullptr;
    }
    std::string tpl = node["template"].get<std::string>();
    auto prefab = LoadPrefab(tpl);
    if (!prefab) {
      bad("missing template '" + tpl + "'");
      return nullptr;
    }
    // Until the template was loaded the name might have been "?"; now an instance without a name
    // is reported under its template's name.
    shown = Join(parentPath, StringMember(node, "name", StringMember(prefab->root, "name", "GameObject")));
    Report error = [&](const std::string& why) { bad(why); };
    // A copy again, because the cached template serves later instances too. The node's children
    // are appended, its components merged by type, and its other keys replace the template's.
    Json::Value merged = prefab->root;
    for (auto it = node.begin(); it != node.end(); ++it) {
      // Copying "template" over would make the inner builder instance the same template again
      // until the nesting limit. Either key still in `merged` belongs to the template's root,
      // which may itself be an instance.
      if (it.key() == "template" || it.key() == "overrides") continue;
      if (it.key() == "children") {
        Json::Value& kids = merged["children"];
        if (!it->is_array())
          bad("'children' is not a list");
        else if (!kids.is_array() && !kids.is_null())
          bad("the template's 'children' is not a list");
        else
          for (const auto& c : *it) kids.push_back(c);
        if (kids.is_null()) merged.erase("children");
      } else if (it.key() == "components") {
        Guarded(error, [&] { MergeComponents(merged, *it, "", error); });
      } else {
        merged[it.key()] = *it;
      }
    }
    // Applied after the merge, so an override path can also name a child that this instance added.
    if (const Json::Value* overrides = Member(node, "overrides")) {
      if (!overrides->is_array()) {
        bad("'overrides' is not a list");
      } else {
        for (const auto& o : *overrides) Guarded(error, [&] { ApplyOverride(merged, o, error); });
      }
    }
    if (DropDeeper(merged, Json::kMaxDepth) > 0) bad(TooDeep());
    TreeBuilder inner(tpl + ".prefab.json", true, budget_);
    inner.depth_ = depth_ + 1;
    // The level is passed on unchanged because the template's root takes this node's place in the
    // tree and adds no depth.
    GameObject* g = inner.Build(merged, parent, scene, "", true, level);
    // Must happen before `inner` goes out of scope, since its queued closures use it. It also
    // means the template's references see only the template's own objects, including children this
    // instance added.
    inner.ResolveReferences();
    if (g != nullptr) {
      // Makes the template's objects reachable from the outer file. For an instance "Panel" under
      // "UI", the inner "" becomes "UI/Panel" and "Spinner" becomes "UI/Panel/Spinner". The inner
      // "." is skipped, as it means the root only within that template.
      std::string base = isRoot && rootIsDot_ ? "" : Join(parentPath, g->Name());
      for (auto& [p, ref] : inner.paths_) {
        if (p == ".") continue;
        std::string full = p.empty() ? base : Join(base, p);
        if (!paths_.count(full)) paths_[full] = ref;
      }
    }
    return g;
  }

  void AddComponent(GameObject& g, const Json::Value& comp, const std::string& shown) {
    if (!comp.is_object() || !comp.contains("type") || !comp["type"].is_string()) {
      Error("object '" + shown + "': a component without a type name");
      return;
    }
    std::string type = comp["type"].get<std::string>();
    const ComponentRegistry::Type* reg = ComponentRegistry::Find(type);
    if (reg == nullptr) {
      Error("object '" + shown + "': unknown component type '" + type + "'");
      return;
    }
    // An object already has its Transform, so that entry sets fields on the existing one. Other
    // types are added before their fields are looked at, so a component with unusable fields
    // remains with its defaults.
    Component* c = type == "Transform" ? &g.transform() : reg->add(g);
    if (!comp.contains("fields")) return;
    if (!comp["fields"].is_object()) {
      Error("object '" + shown + "': fields of '" + type + "' are not an object");
      return;
    }
    // The context is a local, but reference fields copy it into their deferred closure. `resolve`
    // reads `paths_` when it is called, so it sees objects registered after this component was
    // read.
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
  BuildBudget ownBudget_;
  BuildBudget* budget_;
  int depth_ = 0;  // how many template instances this builder is inside
  std::map<std::string, Ref<GameObject>> paths_;
  std::vector<std::function<void()>> deferred_;
};

}  // namespace

// An empty `field` leaves out the dot and the name; deferred references use that form because they
// no longer know which field they fill. A full message looks like: scene file
// 'Scenes/Home.scene.json': object 'Panel': LoadingPanel.loadingObject: wrong type of value.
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

// The local array keeps a half-read list such as [1, 2, "x"] out of `out`. Whatever is not a list
// of exactly three numbers goes to the JSON codec.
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
    // Seven characters means no alpha, nine means alpha at the end. The digits are checked first
    // because strtol would stop quietly at a bad one. "#ff000080" gives red 255/255 = 1, green and
    // blue 0, and alpha 128/255, about 0.5.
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
  // Components written by hand are seldom exactly unit length, and a rotation quaternion has to
  // be.
  out = q.Normalized();
  return true;
}

void ComponentRegistry::Add(Type type) {
  // The name is copied out first: the right side of the assignment is evaluated before the
  // subscript, so `type.name` would already have been moved from. Registering a name again
  // replaces the earlier type.
  std::string name = type.name;
  Registry()[name] = std::move(type);
}

// The pointer leads into the map and stays valid as other types are added, because std::map does
// not move its elements.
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

int UncheckedSceneFileReads() { return g_uncheckedReads; }

GameObject* Instantiate(const Prefab* prefab, Vector3 position, Quaternion rotation, Transform* parent) {
  if (prefab == nullptr) return nullptr;
  Engine* e = Engine::Current();
  Scene* scene = e->Scenes().ActiveScene();
  // With no active scene, a root goes into the persistent scene. When `parent` is given, the
  // builder does not use `scene` at all.
  if (scene == nullptr) scene = &e->Scenes().PersistentScene();
  TreeBuilder builder(prefab->path + ".prefab.json", true);
  // The batch spans building, placement and reference resolving, so it ends only when the tree is
  // complete. Keep new setup steps before EndBatch.
  e->BeginBatch();
  GameObject* g = builder.Build(prefab->root, parent, scene, "", true);
  if (g != nullptr) {
    // Overwrites whatever position and rotation the template's root set during the build; the
    // values are local to `parent`.
    g->transform().SetLocalPosition(position);
    g->transform().SetLocalRotation(rotation);
  }
  builder.ResolveReferences();
  e->EndBatch();
  return g;
}

GameObject* Instantiate(const Prefab* prefab, Transform* parent) {
  if (prefab == nullptr) return nullptr;
  // The other overload always overwrites the root's placement, so the template's own values are
  // read here and handed on. A malformed value is ignored at this point because the build reports
  // it.
  Vector3 p;
  Quaternion q;
  if (prefab->root.contains("position")) ReadVector3(prefab->root["position"], p);
  if (prefab->root.contains("rotation")) ReadRotation(prefab->root["rotation"], q);
  return Instantiate(prefab, p, q, parent);
}

GameObject* Instantiate(const std::shared_ptr<const Prefab>& prefab, Transform* parent) {
  return Instantiate(prefab.get(), parent);
}

// The result says whether the file exists, not whether it loaded well; false is reserved for
// missing text.
bool LoadSceneFile(const std::string& name, Scene& scene) {
  std::string path = "Scenes/" + name + ".scene";
  std::string file = path + ".json";
  auto text = Resources::LoadText(path);
  if (!text) return false;
  int dropped = 0;
  auto doc = Json::ParseShallow(*text, Json::kMaxDepth, dropped);
  if (!doc || !doc->is_object()) {
    Log::Error("scene file '" + file + "': not a JSON object");
    return true;  // the scene exists; it is just empty
  }
  if (dropped > 0) Log::Error("scene file '" + file + "': " + TooDeep());
  if (!doc->contains("objects")) return true;
  if (!(*doc)["objects"].is_array()) {
    Log::Error("scene file '" + file + "': 'objects' is not a list");
    return true;
  }
  // One builder serves all the roots, so they share one object budget and one table of paths, and
  // a reference in the first root can name an object under the last.
  TreeBuilder builder(file, false);
  for (const auto& node : (*doc)["objects"]) builder.Build(node, nullptr, &scene, "", true);
  builder.ResolveReferences();
  return true;
}

void InstallSceneFileLoader(SceneManager& scenes) {
  scenes.SetSceneLoader([](const std::string& name, Scene* scene) {
    // A null scene is a question, not a load: it answers whether the file exists without parsing
    // or building anything.
    if (scene == nullptr) return Resources::LoadText("Scenes/" + name + ".scene").has_value();
    return LoadSceneFile(name, *scene);
  });
}

}  // namespace engine
