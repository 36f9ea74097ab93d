/*
 * Owns a scene's root objects and finds objects in it by name or path.
 */
#include "engine/core/Scene.h"

#include "engine/core/GameObject.h"

namespace engine {

Scene::Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}
Scene::~Scene() { roots_.clear(); }

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  out.reserve(roots_.size());
  for (const auto& r : roots_) out.push_back(r.get());
  return out;
}

// For "A/B/C" the root name is "A" and "B/C" goes to Transform::Find. Roots may share a name: when
// one lacks the rest of the path, the search goes on to the next.
GameObject* Scene::FindByPath(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view root = path.substr(0, slash);
  for (const auto& r : roots_) {
    GameObject* g = r.get();
    if (g->Name() != root) continue;
    if (slash == std::string_view::npos) return g;
    if (Transform* t = g->transform().Find(path.substr(slash + 1))) return &t->gameObject();
  }
  return nullptr;
}

}  // namespace engine
