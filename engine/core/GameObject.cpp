#include "engine/core/GameObject.h"

#include <cassert>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(std::string name) : Object(std::move(name)) {
  auto t = std::make_unique<Transform>();
  transform_ = t.get();
  t->gameObject_ = this;
  components_.push_back(std::move(t));
}

GameObject::~GameObject() {
  // Children first, then components in reverse order of addition.
  transform_->children_.clear();
  while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  Engine* e = Engine::Current();
  assert(e != nullptr && "no engine is running");
  if (parent != nullptr) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    GameObject* raw = owned.get();
    raw->transform_->parent_ = parent;
    parent->children_.push_back(std::move(owned));
    raw->activeInHierarchy_ = parent->gameObject().activeInHierarchy_;
    return raw;
  }
  Scene* scene = e->Scenes().ActiveScene();
  if (scene == nullptr) scene = &e->Scenes().PersistentScene();
  return CreateIn(*scene, std::move(name));
}

GameObject* GameObject::CreateIn(Scene& scene, std::string name) {
  auto owned = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
  GameObject* raw = owned.get();
  raw->scene_ = &scene;
  scene.roots_.push_back(std::move(owned));
  return raw;
}

Scene* GameObject::GetScene() const {
  const Transform* t = transform_;
  while (t->parent_ != nullptr) t = t->parent_;
  return t->gameObject().scene_;
}

Component* GameObject::AddComponentOwned(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  Attach(std::move(component));
  return raw;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  component->gameObject_ = this;
  Component* raw = component.get();
  components_.push_back(std::move(component));
  if (Engine* e = Engine::Current()) e->OnComponentAttached(raw);
}

void GameObject::RefreshActiveInHierarchy(bool parentActive) {
  activeInHierarchy_ = parentActive && activeSelf_;
  for (auto& child : transform_->children_) child->RefreshActiveInHierarchy(activeInHierarchy_);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Record who flips first, then notify: callbacks see the final state of the tree.
  std::vector<Ref<GameObject>> flipped;
  std::vector<std::pair<GameObject*, bool>> before;
  VisitTree(true, [&](const GameObject& g) {
    before.emplace_back(const_cast<GameObject*>(&g), g.activeInHierarchy_);
    return true;
  });
  activeSelf_ = active;
  Transform* parent = transform_->parent_;
  RefreshActiveInHierarchy(parent == nullptr || parent->gameObject().activeInHierarchy_);
  for (auto& [g, was] : before)
    if (g->activeInHierarchy_ != was) flipped.emplace_back(g);
  Engine* e = Engine::Current();
  if (e == nullptr || e->InBatch()) return;
  for (auto& ref : flipped)
    if (GameObject* g = ref.Get()) e->NotifyActivation(*g, g->activeInHierarchy_);
}

}  // namespace engine
