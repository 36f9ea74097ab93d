#pragma once
// A weighted set of transforms that a camera rig frames as one target.
//
// A member counts while its transform is alive and its weight is above 0. Weights pull
// the group's centre toward the heavier members (the weighted average of their
// positions); the bounding shapes enclose every counted member's sphere (position and
// radius) in full, whatever its weight, so that a rig framing them keeps each member
// in view. Members whose transform is gone are dropped each LateUpdate (and when a
// member is added); until then they are skipped.
//
// Each LateUpdate the group's own transform moves to the centre, so other things can
// follow it. Do not parent the members under the group.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Transform;

class CameraTargetGroup final : public Component {
  KA_COMPONENT(CameraTargetGroup)

 public:
  struct Target {
    Ref<Transform> target;
    float weight = 1.0f;
    float radius = 1.0f;
  };
  struct Sphere {
    Vector3 center;
    float radius = 0;
  };
  // Axis-aligned, in world space.
  struct Box {
    Vector3 center;
    Vector3 extents;  // half the size
    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
  };

  // Field: members, an array of {"target": object path, "weight": 1, "radius": 1}.
  template <class F>
  static void DeclareFields(F& f);

  // Adds `t`, or updates its weight and radius when it is already a member. Negative
  // weights and radii count as 0.
  void AddMember(Transform* t, float weight, float radius);
  // False when `t` was not a member.
  bool RemoveMember(Transform* t);
  // Index in Members(), or -1.
  int FindMember(const Transform* t) const;
  const std::vector<Target>& Members() const { return members_; }
  // Drops the members whose transform is gone; returns how many went.
  int PruneDeadMembers();

  // No member counts (all gone or weightless).
  bool IsEmpty() const;
  // The weighted centre; the group's own position when empty.
  Vector3 Center() const;
  // Around the centre, enclosing every counted member's sphere.
  Sphere BoundingSphere() const;
  Box BoundingBox() const;
  // The radius of the smallest sphere around `point` that encloses every counted
  // member's sphere; 0 when empty.
  float RadiusAround(Vector3 point) const;

  // Whether a member counts: its transform is alive and its weight above 0.
  static bool Counts(const Target& m) { return m.weight > 0 && m.target; }

  void LateUpdate() override;

 private:
  std::vector<Target> members_;
};

}  // namespace engine
