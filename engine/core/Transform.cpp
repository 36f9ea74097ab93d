/*
 * Local position, rotation and scale are the stored truth here, and the world pose is a cache
 * derived from them. Setters that take world values convert them into the parent's space, then
 * mark the subtree stale; the next world read pulls fresh poses down from the ancestors. Tree
 * edits move owning pointers between child lists, or between a child list and the scene's roots,
 * so an object sits in one list at a time.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

void Transform::RefreshWorld() const {
  WorldPose& w = world_;
  const Vector3 x = localRotation_ * Vector3{localScale_.x, 0, 0};
  const Vector3 y = localRotation_ * Vector3{0, localScale_.y, 0};
  const Vector3 z = localRotation_ * Vector3{0, 0, localScale_.z};
  if (parent_ == nullptr) {
    w.position = localPosition_;
    w.rotation = localRotation_;
    w.scale = localScale_;
    w.axisX = x;
    w.axisY = y;
    w.axisZ = z;
    w.depth = 0;
  } else {
    // World() refreshes a stale parent first, so the recursion climbs only to the nearest fresh
    // ancestor. With parent axisX (2,0,0) and position (10,0,0), a local position of (3,0,0) lands
    // at (16,0,0).
    const WorldPose& p = parent_->World();
    auto through = [&p](Vector3 v) { return p.axisX * v.x + p.axisY * v.y + p.axisZ * v.z; };
    w.position = through(localPosition_) + p.position;
    w.rotation = p.rotation * localRotation_;
    // Componentwise, so it ignores rotation between the levels; under a non-uniformly scaled
    // parent only the axes hold the exact map.
    w.scale = Vector3::Scale(localScale_, p.scale);
    w.axisX = through(x);
    w.axisY = through(y);
    w.axisZ = through(z);
    w.depth = p.depth + 1;
  }
  worldStale_ = false;
}

void Transform::MarkSubtreeMoved() {
  // Set before descending, to keep the rule that nothing below a stale transform is fresh.
  worldStale_ = true;
  for (const auto& child : children_) child->transform().MarkMoved();
}

void Transform::SetPosition(Vector3 p) {
  localPosition_ = parent_ == nullptr ? p : parent_->InverseTransformPoint(p);
  MarkMoved();
}

void Transform::SetRotation(Quaternion q) {
  // World rotation is parent * local, so the parent's inverse goes on the left.
  localRotation_ = parent_ == nullptr ? q.Normalized() : (parent_->Rotation().Inverse() * q).Normalized();
  MarkMoved();
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  // Through the kept local-to-world map, inverted by its cofactors. A map flattened by
  // a zero scale somewhere above has no inverse: the walk below gives such an axis 0.
  const WorldPose& w = World();
  const Vector3 yz = Vector3::Cross(w.axisY, w.axisZ);
  const float det = Vector3::Dot(w.axisX, yz);
  // With perpendicular axes of lengths 2, 4 and 5, det is 40; an offset of (6,0,0) gives 120 / 40
  // = 3 for x. Tiny scales also fail this test, such as a uniform 0.0001 or less.
  if (std::abs(det) > 1e-12f) {
    const Vector3 d = world - w.position;
    return Vector3{Vector3::Dot(yz, d), Vector3::Dot(Vector3::Cross(w.axisZ, w.axisX), d),
                   Vector3::Dot(Vector3::Cross(w.axisX, w.axisY), d)} /
           det;
  }
  Vector3 p = parent_ == nullptr ? world : parent_->InverseTransformPoint(world);
  p = localRotation_.Inverse() * (p - localPosition_);
  auto safeDiv = [](float a, float b) { return b == 0 ? 0 : a / b; };
  return {safeDiv(p.x, localScale_.x), safeDiv(p.y, localScale_.y), safeDiv(p.z, localScale_.z)};
}

void Transform::LookAt(Vector3 worldTarget, Vector3 up) {
  Vector3 d = worldTarget - Position();
  // A target within about 1e-6 units gives no usable direction, so the rotation stays.
  if (d.SqrMagnitude() > 1e-12f) SetRotation(Quaternion::LookRotation(d, up));
}

Transform* Transform::Root() {
  Transform* t = this;
  while (t->parent_ != nullptr) t = t->parent_;
  return t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return &children_[index]->transform();
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    // The first child of that name wins, with no backtracking into later namesakes. An empty path
    // returns this transform itself.
    for (const auto& c : at->children_)
      if (c->Name() == part) {
        next = &c->transform();
        break;
      }
    if (next == nullptr) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(at);
}

// Counts a transform as its own child, which is how SetParent also refuses to parent an object to
// itself.
bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t != nullptr; t = t->parent_)
    if (t == other) return true;
  return false;
}

int Transform::SiblingIndex() const {
  const auto& list = parent_ != nullptr ? parent_->children_ : gameObject().GetScene()->roots_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == &gameObject()) return static_cast<int>(i);
  return -1;
}

void Transform::SetSiblingIndex(int index) {
  auto& list = parent_ != nullptr ? parent_->children_ : gameObject().GetScene()->roots_;
  int from = SiblingIndex();
  if (from < 0) return;
  // The index is the final place after removal: moving A to 2 in [A, B, C] gives [B, C, A].
  index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  auto owned = std::move(list[from]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + index, std::move(owned));
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  if (parent != nullptr && parent->IsChildOf(this)) {
    Log::Error("cannot parent '" + gameObject().Name() + "' under its own descendant");
    return;
  }
  // World values must be read before relinking, while the old parent still defines them.
  Vector3 wp = Position();
  Quaternion wr = Rotation();
  GameObject& self = gameObject();
  Scene* scene = self.GetScene();
  auto& from = parent_ != nullptr ? parent_->children_ : scene->roots_;
  auto it = std::find_if(from.begin(), from.end(), [&](const auto& p) { return p.get() == &self; });
  if (it == from.end()) return;
  // Ownership is taken out before the erase, which would otherwise destroy this object.
  std::unique_ptr<GameObject> owned = std::move(*it);
  from.erase(it);
  if (parent != nullptr) {
    parent->children_.push_back(std::move(owned));
    // Only a root carries its scene pointer, hence the copy taken earlier.
    self.scene_ = nullptr;
  } else {
    self.scene_ = scene;
    scene->roots_.push_back(std::move(owned));
  }
  parent_ = parent;
  ++parentChanges_;
  MarkMoved();
  // Scale is not compensated: the local scale stays, so the world scale can change.
  if (keepWorld) {
    SetPosition(wp);
    SetRotation(wr);
  }
  // Read before the refresh, so that listeners hear only of a real change.
  bool wasActive = self.ActiveInHierarchy();
  self.RefreshActiveInHierarchy(parent == nullptr || parent->gameObject().ActiveInHierarchy());
  Engine* e = Engine::Current();
  if (e != nullptr && !e->InBatch() && wasActive != self.ActiveInHierarchy()) {
    self.VisitTree(true, [&](const GameObject& g) {
      e->NotifyActivation(const_cast<GameObject&>(g), g.ActiveInHierarchy());
      return true;
    });
  }
}

}  // namespace engine
