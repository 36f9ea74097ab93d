#pragma once
// Joints tie the Rigidbody on their object to a connected body, or to the world when
// there is none. The joint frame sits at Anchor() (local units on this object) with its
// primary axis along Axis(); the pose of the two bodies when the joint is first built
// is its rest pose (angles and targets are measured from there). The joint is built
// when both bodies are in the world and follows them in and out.
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Collision.h"

class btTypedConstraint;
class btRigidBody;

namespace engine {

class Physics;
class Rigidbody;

namespace physics_detail {
struct BtTransform;
}  // namespace physics_detail

// Angles in degrees.
struct JointLimits {
  float min = 0;
  float max = 0;
  float bounciness = 0;
};

// Target speed in degrees per second, at most `force` (newton-metres).
struct JointMotor {
  float targetVelocity = 0;
  float force = 0;
};

// A symmetric or one-sided limit: degrees for angles, metres for distances.
struct SoftJointLimit {
  float limit = 0;
  float bounciness = 0;
  float contactDistance = 0;
};

// A spring toward a target (newton-metres per radian) with a damper (per radian per
// second). maximumForce is kept for drives that clip their torque.
struct JointDrive {
  float positionSpring = 0;
  float positionDamper = 0;
  float maximumForce = kInfinity;
};

enum class ConfigurableJointMotion { Locked, Limited, Free };

class Joint : public Component {
 public:
  ~Joint() override;

  // Null: the joint holds on to the world.
  Rigidbody* ConnectedBody() const;
  void SetConnectedBody(Rigidbody* body);
  Vector3 Anchor() const { return anchor_; }
  void SetAnchor(Vector3 anchor);
  Vector3 Axis() const { return axis_; }
  void SetAxis(Vector3 axis);
  // Where the anchor sits on the connected body (its local frame), or in the world;
  // known once the joint has been built.
  Vector3 ConnectedAnchor() const { return connectedAnchor_; }
  // Whether the two connected bodies still collide with each other (off by default).
  bool EnableCollision() const { return enableCollision_; }
  void SetEnableCollision(bool enable);
  // The joint breaks when holding needs more than this (newtons); infinite by default.
  float BreakForce() const { return breakForce_; }
  void SetBreakForce(float force);
  float BreakTorque() const { return breakTorque_; }
  void SetBreakTorque(float torque);
  // Called once when the joint breaks, with the break force; the joint component is
  // then destroyed.
  void SetOnBreak(std::function<void(float)> onBreak) { onBreak_ = std::move(onBreak); }
  bool IsBroken() const { return broken_; }

  // The Bullet constraint while the joint is in the world, else null.
  btTypedConstraint* NativeConstraint() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  Joint();
  // rbA is the connected body (or the fixed world body), rbB this object's body; the
  // frames are each body's centre-of-mass frame to the joint frame (x = Axis()).
  virtual std::unique_ptr<btTypedConstraint> CreateConstraint(btRigidBody& rbA, btRigidBody& rbB,
                                                              const physics_detail::BtTransform& frameA,
                                                              const physics_detail::BtTransform& frameB) = 0;
  // Pushes limits, motors and drives into the built constraint.
  virtual void ApplySettings(btTypedConstraint& /*constraint*/) {}
  // The second axis of the joint frame, in this object's local frame.
  virtual Vector3 SecondaryAxisLocal() const { return Vector3::Up(); }
  // Settings that the built constraint can take without being rebuilt.
  void SettingsChanged();
  // Settings that need the constraint rebuilt (frames, bodies).
  void StructureChanged();
  // The joint frame moved on the body: the rest pose is taken again at the rebuild.
  void FramesChanged() {
    framesValid_ = false;
    StructureChanged();
  }
  btTypedConstraint* Constraint() const { return constraint_.get(); }
  // Sleeping bodies do not notice new targets or motors.
  void WakeBodies() const;

 private:
  friend class Physics;

  Ref<Rigidbody> connected_;
  Vector3 anchor_{};
  Vector3 axis_{1, 0, 0};
  Vector3 connectedAnchor_{};
  bool enableCollision_ = false;
  float breakForce_ = kInfinity;
  float breakTorque_ = kInfinity;
  std::function<void(float)> onBreak_;

  Physics* physics_ = nullptr;
  std::unique_ptr<btTypedConstraint> constraint_;
  std::unique_ptr<physics_detail::BtTransform> frameInSelf_;       // joint frame in this object's frame
  std::unique_ptr<physics_detail::BtTransform> frameInConnected_;  // in the connected object's frame, or world
  Rigidbody* framesFor_ = nullptr;                                 // connected body the frames were made for
  Rigidbody* builtSelf_ = nullptr;                                 // the bodies of the constraint in the world
  Rigidbody* builtConnected_ = nullptr;
  bool warned_ = false;
  bool framesValid_ = false;
  bool registered_ = false;
  bool dirty_ = true;
  bool inWorld_ = false;
  bool broken_ = false;
};

// Holds the two bodies in their relative pose.
class FixedJoint final : public Joint {
  KA_COMPONENT(FixedJoint)

 protected:
  std::unique_ptr<btTypedConstraint> CreateConstraint(btRigidBody& rbA, btRigidBody& rbB,
                                                      const physics_detail::BtTransform& frameA,
                                                      const physics_detail::BtTransform& frameB) override;
};

// Turns about Axis() only; optional limits (degrees) and motor.
class HingeJoint final : public Joint {
  KA_COMPONENT(HingeJoint)

 public:
  bool UseLimits() const { return useLimits_; }
  void SetUseLimits(bool use);
  JointLimits Limits() const { return limits_; }
  void SetLimits(JointLimits limits);
  bool UseMotor() const { return useMotor_; }
  void SetUseMotor(bool use);
  JointMotor Motor() const { return motor_; }
  void SetMotor(JointMotor motor);
  // Current angle from the rest pose in degrees (0 while not built), and its speed
  // in degrees per second.
  float Angle() const;
  float Velocity() const;

 protected:
  std::unique_ptr<btTypedConstraint> CreateConstraint(btRigidBody& rbA, btRigidBody& rbB,
                                                      const physics_detail::BtTransform& frameA,
                                                      const physics_detail::BtTransform& frameB) override;
  void ApplySettings(btTypedConstraint& constraint) override;

 private:
  bool useLimits_ = false;
  JointLimits limits_{};
  bool useMotor_ = false;
  JointMotor motor_{};
};

// A ball joint with a cone: the body may swing away from Axis() by up to swing1
// (towards the secondary axis) and swing2 (towards the third axis) and twist about
// Axis() by up to ±twist (all degrees).
class ConeTwistJoint final : public Joint {
  KA_COMPONENT(ConeTwistJoint)

 public:
  float Swing1() const { return swing1_; }
  void SetSwing1(float degrees);
  float Swing2() const { return swing2_; }
  void SetSwing2(float degrees);
  float Twist() const { return twist_; }
  void SetTwist(float degrees);
  Vector3 SecondaryAxis() const { return secondaryAxis_; }
  void SetSecondaryAxis(Vector3 axis);

 protected:
  std::unique_ptr<btTypedConstraint> CreateConstraint(btRigidBody& rbA, btRigidBody& rbB,
                                                      const physics_detail::BtTransform& frameA,
                                                      const physics_detail::BtTransform& frameB) override;
  void ApplySettings(btTypedConstraint& constraint) override;
  Vector3 SecondaryAxisLocal() const override { return secondaryAxis_; }

 private:
  float swing1_ = 45;
  float swing2_ = 45;
  float twist_ = 20;
  Vector3 secondaryAxis_{0, 1, 0};
};

// Per-axis freedom in the joint frame (x = Axis(), y = SecondaryAxis(), z = x × y):
// each linear and angular axis is locked, limited or free. Angular limits are in
// degrees: x from LowAngularXLimit to HighAngularXLimit, y and z within ±their limit
// (y at most 90°). With a drive the body is sprung toward TargetRotation: the
// rotation of this body's joint frame relative to the connected body's, identity
// being the rest pose.
class ConfigurableJoint final : public Joint {
  KA_COMPONENT(ConfigurableJoint)

 public:
  Vector3 SecondaryAxis() const { return secondaryAxis_; }
  void SetSecondaryAxis(Vector3 axis);

  ConfigurableJointMotion XMotion() const { return motion_[0]; }
  void SetXMotion(ConfigurableJointMotion m) { SetMotion(0, m); }
  ConfigurableJointMotion YMotion() const { return motion_[1]; }
  void SetYMotion(ConfigurableJointMotion m) { SetMotion(1, m); }
  ConfigurableJointMotion ZMotion() const { return motion_[2]; }
  void SetZMotion(ConfigurableJointMotion m) { SetMotion(2, m); }
  ConfigurableJointMotion AngularXMotion() const { return motion_[3]; }
  void SetAngularXMotion(ConfigurableJointMotion m) { SetMotion(3, m); }
  ConfigurableJointMotion AngularYMotion() const { return motion_[4]; }
  void SetAngularYMotion(ConfigurableJointMotion m) { SetMotion(4, m); }
  ConfigurableJointMotion AngularZMotion() const { return motion_[5]; }
  void SetAngularZMotion(ConfigurableJointMotion m) { SetMotion(5, m); }

  // Distance each limited linear axis may move either way.
  SoftJointLimit LinearLimit() const { return linearLimit_; }
  void SetLinearLimit(SoftJointLimit limit);
  SoftJointLimit LowAngularXLimit() const { return lowAngularX_; }
  void SetLowAngularXLimit(SoftJointLimit limit);
  SoftJointLimit HighAngularXLimit() const { return highAngularX_; }
  void SetHighAngularXLimit(SoftJointLimit limit);
  SoftJointLimit AngularYLimit() const { return angularY_; }
  void SetAngularYLimit(SoftJointLimit limit);
  SoftJointLimit AngularZLimit() const { return angularZ_; }
  void SetAngularZLimit(SoftJointLimit limit);

  // Spring and damper on the three angular axes toward TargetRotation().
  JointDrive AngularDrive() const { return angularDrive_; }
  void SetAngularDrive(JointDrive drive);
  Quaternion TargetRotation() const { return targetRotation_; }
  void SetTargetRotation(Quaternion rotation);

 protected:
  std::unique_ptr<btTypedConstraint> CreateConstraint(btRigidBody& rbA, btRigidBody& rbB,
                                                      const physics_detail::BtTransform& frameA,
                                                      const physics_detail::BtTransform& frameB) override;
  void ApplySettings(btTypedConstraint& constraint) override;
  Vector3 SecondaryAxisLocal() const override { return secondaryAxis_; }

 private:
  void SetMotion(int axis, ConfigurableJointMotion motion);
  void ApplyDrive(btTypedConstraint& constraint) const;

  Vector3 secondaryAxis_{0, 1, 0};
  ConfigurableJointMotion motion_[6] = {ConfigurableJointMotion::Free, ConfigurableJointMotion::Free,
                                        ConfigurableJointMotion::Free, ConfigurableJointMotion::Free,
                                        ConfigurableJointMotion::Free, ConfigurableJointMotion::Free};
  SoftJointLimit linearLimit_{};
  SoftJointLimit lowAngularX_{};
  SoftJointLimit highAngularX_{};
  SoftJointLimit angularY_{};
  SoftJointLimit angularZ_{};
  JointDrive angularDrive_{0, 0, kInfinity};
  Quaternion targetRotation_{};
};

}  // namespace engine
