#pragma once
// A Rigidbody puts its object under the physics simulation: the colliders on it and
// below it (down to the next Rigidbody) form its shape, gravity and forces move it, and
// after every fixed step its pose is written to the Transform. Setting the Transform
// of a simulated body teleports it. A kinematic body is not moved by the simulation:
// it follows its Transform (or MovePosition / MoveRotation) and pushes dynamic bodies.
// The body enters the world when the component is enabled and leaves it when it is
// disabled or destroyed; its colliders then become static again (or join the next
// Rigidbody up the tree). The body takes the shape of its colliders as they sit when
// it is built (after any change to them, their layers or the tree above them); a
// rescaled body object is rebuilt at the next step.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Collision.h"

class btRigidBody;
class btCompoundShape;
class btCollisionShape;

namespace engine {

class Physics;
class Collider;

namespace physics_detail {
struct ObjectInfo;
struct BtTransform;
}  // namespace physics_detail

class Rigidbody final : public Component {
  KA_COMPONENT(Rigidbody)

 public:
  Rigidbody();
  ~Rigidbody() override;

  float Mass() const { return mass_; }
  void SetMass(float mass);
  // Linear and angular drag: the fraction of speed lost per second is about drag × dt
  // per step, as 1 / (1 + drag × dt).
  float Drag() const { return drag_; }
  void SetDrag(float drag);
  float AngularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  bool IsKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);
  // RigidbodyConstraints flags.
  int Constraints() const { return constraints_; }
  void SetConstraints(int flags);
  bool FreezeRotation() const { return (constraints_ & kFreezeRotation) == kFreezeRotation; }
  void SetFreezeRotation(bool freeze);
  // Angular speed is clamped to this (radians per second) before every step.
  float MaxAngularVelocity() const { return maxAngularVelocity_; }
  void SetMaxAngularVelocity(float radiansPerSecond);
  // Multiplies the simulated mass and inertia (Mass() keeps the authored value), so a
  // ragdoll can make a limb heavier or lighter without touching its data.
  float MassScale() const { return massScale_; }
  void SetMassScale(float scale);

  // World velocity of the centre of mass, and angular velocity in radians per second.
  Vector3 Velocity() const;
  void SetVelocity(Vector3 velocity);
  Vector3 AngularVelocity() const;
  void SetAngularVelocity(Vector3 radiansPerSecond);
  // Velocity of a world point moving with the body.
  Vector3 GetPointVelocity(Vector3 worldPoint) const;

  // The body's pose (its object's origin and rotation). Setting it teleports the body
  // and its Transform now.
  Vector3 Position() const;
  void SetPosition(Vector3 position);
  Quaternion Rotation() const;
  void SetRotation(Quaternion rotation);
  // Kinematic bodies move there during the next step, pushing what is in the way;
  // dynamic bodies are placed there at the next step.
  void MovePosition(Vector3 position);
  void MoveRotation(Quaternion rotation);

  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vector3 localForce, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vector3 force, Vector3 worldPosition, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(Vector3 localTorque, ForceMode mode = ForceMode::Force);

  // Centre of mass, from the solid colliders' volumes: in the object's local frame
  // (unscaled world units from the origin, as rotated with the object) and in world.
  Vector3 CenterOfMass() const;
  Vector3 WorldCenterOfMass() const;
  // Principal moments of inertia of the simulated mass.
  Vector3 InertiaTensor() const;

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  // The Bullet body while it is in the world, else null (for the ragdoll drives).
  btRigidBody* NativeBody() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class Physics;
  friend class Collider;

  bool InWorld() const { return inWorld_; }
  // Builds the body now if it is waiting for the next flush (not during a step).
  bool EnsureBody();
  float SimulatedMass() const { return mass_ * massScale_; }
  void ApplyMass();
  void ApplyDamping();
  void ApplyFactors();
  void ApplyGravity();
  void ApplyMaterial();

  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  int constraints_ = kConstraintsNone;
  float maxAngularVelocity_ = 7.0f;
  float massScale_ = 1.0f;

  // Kept while the body is not in the world; handed over when it enters.
  Vector3 velocity_{};
  Vector3 angularVelocity_{};
  Vector3 pendingForce_{};
  Vector3 pendingTorque_{};

  // World state, kept by Physics.
  Physics* physics_ = nullptr;
  std::unique_ptr<btRigidBody> body_;
  std::unique_ptr<btCompoundShape> compound_;
  std::unique_ptr<btCollisionShape> emptyShape_;
  std::unique_ptr<physics_detail::ObjectInfo> info_;
  std::unique_ptr<physics_detail::BtTransform> comLocal_;  // centre-of-mass frame in the object frame
  std::unique_ptr<physics_detail::BtTransform> comLocalInv_;
  std::vector<Collider*> solids_;     // compound children, by creation order
  std::vector<Collider*> followers_;  // triggers riding on the body
  Vector3 unitInertia_{1, 1, 1};      // inertia per unit of simulated mass
  bool registered_ = false;
  bool inWorld_ = false;
  bool needsBuild_ = true;
  bool everBuilt_ = false;
  bool builtKinematic_ = false;
  bool hasMovePosition_ = false;
  bool hasMoveRotation_ = false;
  Vector3 movePosition_{};
  Quaternion moveRotation_{};
  // The Transform's world pose right after the last write-back: a different value at
  // the next step means game code moved it.
  Vector3 snapPos_{};
  Quaternion snapRot_{};
  Vector3 snapScale_{1, 1, 1};
  int depth_ = 0;
  // State at the start of the last step (relative velocities of contacts).
  Vector3 prevVelocity_{};
  Vector3 prevAngularVelocity_{};
  Vector3 prevCenter_{};
};

}  // namespace engine
