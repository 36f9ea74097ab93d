#pragma once
// Position, rotation and scale relative to the parent. World values are kept from one
// read to the next and worked out again only after this transform or one above it
// moved: a ragdoll reads each bone's world pose many times per step.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Transform final : public Component {
  KA_COMPONENT(Transform)

 public:
  Vector3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    MarkMoved();
  }
  Quaternion LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q) {
    localRotation_ = q.Normalized();
    MarkMoved();
  }
  Vector3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) {
    localScale_ = s;
    MarkMoved();
  }
  Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) {
    localRotation_ = Quaternion::Euler(e);
    MarkMoved();
  }

  Vector3 Position() const { return World().position; }
  void SetPosition(Vector3 p);
  Quaternion Rotation() const { return World().rotation; }
  void SetRotation(Quaternion q);
  Vector3 LossyScale() const { return World().scale; }
  // Parents above this one (0 for a root).
  int Depth() const { return World().depth; }
  Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }

  Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
  Vector3 Right() const { return Rotation() * Vector3::Right(); }
  Vector3 Up() const { return Rotation() * Vector3::Up(); }

  Vector3 TransformPoint(Vector3 local) const {
    const WorldPose& w = World();
    return w.axisX * local.x + w.axisY * local.y + w.axisZ * local.z + w.position;
  }
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const { return Rotation().Inverse() * world; }
  void LookAt(Vector3 worldTarget, Vector3 up = Vector3::Up());
  void Translate(Vector3 worldDelta) { SetPosition(Position() + worldDelta); }
  void Rotate(Vector3 eulerDegrees) {
    localRotation_ = (localRotation_ * Quaternion::Euler(eulerDegrees)).Normalized();
    MarkMoved();
  }

  // May be null (a root).
  Transform* Parent() const { return parent_; }
  // Moves the object under `parent` (null: to the root of its scene). With
  // keepWorld the world pose stays; otherwise the local values stay.
  void SetParent(Transform* parent, bool keepWorld = true);
  Transform* Root();
  int ChildCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  // Child by name, or a path of names "A/B/C"; null when absent.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* other) const;
  // Moves to another parent of every transform so far: what keeps something per subtree
  // (the physics world: which body a collider rides on) looks again only when this
  // moved on.
  static uint64_t ParentChanges() { return parentChanges_; }
  int SiblingIndex() const;
  void SetSiblingIndex(int index);

 private:
  // The world pose as of the last read; `axis*` are the columns of the local-to-world
  // map (rotation and scale together), so that points go through in one step.
  struct WorldPose {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale{1, 1, 1};
    Vector3 axisX{1, 0, 0}, axisY{0, 1, 0}, axisZ{0, 0, 1};
    int depth = 0;
  };
  const WorldPose& World() const {
    if (worldStale_) RefreshWorld();
    return world_;
  }
  void RefreshWorld() const;
  // This transform and everything under it must work out their world pose again. A
  // stale transform has only stale ones under it, so the walk stops at the first.
  void MarkMoved() {
    if (!worldStale_) MarkSubtreeMoved();
  }
  void MarkSubtreeMoved();

  friend class GameObject;
  friend class Scene;
  friend class Engine;
  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  mutable WorldPose world_;
  mutable bool worldStale_ = true;
  static inline uint64_t parentChanges_ = 0;
  // Children are owned by their parent's transform; roots by their scene.
  std::vector<std::unique_ptr<GameObject>> children_;
};

}  // namespace engine
