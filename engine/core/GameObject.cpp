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
  // The lists are shared by every call and keep their room (effects switch on and off
  // all through a fight); a callback's own SetActive works past this call's part of
  // them, so this call reads its part by index and gives the rest back at the end.
  static std::vector<std::pair<GameObject*, bool>> before;
  static std::vector<Ref<GameObject>> flipped;
  const size_t beforeFrom = before.size(), flippedFrom = flipped.size();
  VisitTree(true, [&](const GameObject& g) {
    before.emplace_back(const_cast<GameObject*>(&g), g.activeInHierarchy_);
    return true;
  });
  activeSelf_ = active;
  Transform* parent = transform_->parent_;
  RefreshActiveInHierarchy(parent == nullptr || parent->gameObject().activeInHierarchy_);
  for (size_t i = beforeFrom; i < before.size(); ++i)
    if (before[i].first->activeInHierarchy_ != before[i].second) flipped.emplace_back(before[i].first);
  before.resize(beforeFrom);
  const size_t flippedTo = flipped.size();
  Engine* e = Engine::Current();
  if (e != nullptr && !e->InBatch())
    for (size_t i = flippedFrom; i < flippedTo; ++i)
      if (GameObject* g = flipped[i].Get()) e->NotifyActivation(*g, g->activeInHierarchy_);
  flipped.resize(flippedFrom);
}

}  // namespace engine
