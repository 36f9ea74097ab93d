#pragma once
// Position, rotation and scale relative to the parent. World values are computed on
// demand by walking up the parents (hierarchies here are a few levels deep).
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
  void SetLocalPosition(Vector3 p) { localPosition_ = p; }
  Quaternion LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q) { localRotation_ = q.Normalized(); }
  Vector3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) { localScale_ = s; }
  Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) { localRotation_ = Quaternion::Euler(e); }

  Vector3 Position() const;
  void SetPosition(Vector3 p);
  Quaternion Rotation() const;
  void SetRotation(Quaternion q);
  Vector3 LossyScale() const;
  Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }

  Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
  Vector3 Right() const { return Rotation() * Vector3::Right(); }
  Vector3 Up() const { return Rotation() * Vector3::Up(); }

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const { return Rotation().Inverse() * world; }
  void LookAt(Vector3 worldTarget, Vector3 up = Vector3::Up());
  void Translate(Vector3 worldDelta) { SetPosition(Position() + worldDelta); }
  void Rotate(Vector3 eulerDegrees) { localRotation_ = (localRotation_ * Quaternion::Euler(eulerDegrees)).Normalized(); }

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
  int SiblingIndex() const;
  void SetSiblingIndex(int index);

 private:
  friend class GameObject;
  friend class Scene;
  friend class Engine;
  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  // Children are owned by their parent's transform; roots by their scene.
  std::vector<std::unique_ptr<GameObject>> children_;
};

}  // namespace engine
