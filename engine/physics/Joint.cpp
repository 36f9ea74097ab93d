/*
 * Builds the Bullet constraints behind the joint components and keeps them in step with their
 * settings. A setter takes one of two paths: a change to frames, bodies or pair collision goes
 * through StructureChanged, which hands the joint to Physics, while a change to limits, motors or
 * drives goes through SettingsChanged, which writes into the live constraint and wakes the bodies.
 * Enabling registers the joint with the current Physics; disabling or destruction takes it out
 * through the stored physics_ pointer. The public side works in degrees and newtons, Bullet in
 * radians and impulses per step, so conversions happen where values are pushed or read.
 */
#include "engine/physics/Joint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsDetail.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using namespace physics_detail;

namespace {

float Rad(float degrees) { return degrees * kDeg2Rad; }

// Bullet keeps one breaking threshold per constraint, as an impulse per step, so the smaller limit
// wins whatever its unit: force 500 and torque 200 give 200 times the step length. If the smaller
// one is infinite, the joint cannot break.
btScalar ImpulseThreshold(float breakForce, float breakTorque) {
  float limit = std::min(breakForce, breakTorque);
  return std::isfinite(limit) ? limit * Engine::kFixedDeltaTime : SIMD_INFINITY;
}

}  // namespace

// --- Joint ---

Joint::Joint() : frameInSelf_(std::make_unique<BtTransform>()), frameInConnected_(std::make_unique<BtTransform>()) {}

Joint::~Joint() {
  // The derived part is already gone here, so Unregister must not call CreateConstraint or
  // ApplySettings on this joint.
  if (physics_ != nullptr) physics_->Unregister(*this);
}

Rigidbody* Joint::ConnectedBody() const { return connected_.Get(); }

void Joint::SetConnectedBody(Rigidbody* body) {
  if (connected_.Get() == body) return;
  connected_ = body;
  FramesChanged();
}

void Joint::SetAnchor(Vector3 anchor) {
  if (anchor_ == anchor) return;
  anchor_ = anchor;
  // The old frames describe the old anchor, so they are dropped before Physics hears of the
  // change.
  framesValid_ = false;
  StructureChanged();
}

void Joint::SetAxis(Vector3 axis) {
  if (axis_ == axis) return;
  axis_ = axis;
  framesValid_ = false;
  StructureChanged();
}

void Joint::SetEnableCollision(bool enable) {
  if (enableCollision_ == enable) return;
  enableCollision_ = enable;
  // framesValid_ stays as it is: the frames have not moved, so the rest pose survives this change.
  StructureChanged();
}

void Joint::SetBreakForce(float force) {
  breakForce_ = force;
  // Both limits go in each time because they share one threshold.
  if (constraint_) constraint_->setBreakingImpulseThreshold(ImpulseThreshold(breakForce_, breakTorque_));
}

void Joint::SetBreakTorque(float torque) {
  breakTorque_ = torque;
  if (constraint_) constraint_->setBreakingImpulseThreshold(ImpulseThreshold(breakForce_, breakTorque_));
}

// The constraint object can exist while it is out of the world; callers see null then, so they
// never read stale angles.
btTypedConstraint* Joint::NativeConstraint() const { return inWorld_ ? constraint_.get() : nullptr; }

void Joint::StructureChanged() {
  if (physics_ != nullptr) physics_->JointChanged(*this);
}

void Joint::SettingsChanged() {
  // Outside the world the setter has only stored its value.
  if (!constraint_ || !inWorld_) return;
  ApplySettings(*constraint_);
  WakeBodies();
}

// Uses the bodies the constraint was built with, since connected_ may already name another one.
// builtConnected_ is null for a joint held by the world.
void Joint::WakeBodies() const {
  if (builtSelf_ != nullptr) builtSelf_->WakeUp();
  if (builtConnected_ != nullptr) builtConnected_->WakeUp();
}

void Joint::OnEnable() {
  // With no current Physics the joint stays unregistered, and its setters then just store values.
  if (Physics* p = Physics::Current()) p->Register(*this);
}

void Joint::OnDisable() {
  if (physics_ != nullptr) physics_->Unregister(*this);
}

void Joint::OnDestroy() {}

// --- FixedJoint ---

std::unique_ptr<btTypedConstraint> FixedJoint::CreateConstraint(btRigidBody& rbA, btRigidBody& rbB,
                                                                const BtTransform& frameA, const BtTransform& frameB) {
  return std::make_unique<btFixedConstraint>(rbA, rbB, frameA.t, frameB.t);
}

// --- HingeJoint ---

namespace {
// Bullet hinges turn about the frame's z axis; ours about x.
const btTransform kHingeFrame(btMatrix3x3(0, 0, 1, 1, 0, 0, 0, 1, 0));
}  // namespace

std::unique_ptr<btTypedConstraint> HingeJoint::CreateConstraint(btRigidBody& rbA, btRigidBody& rbB,
                                                                const BtTransform& frameA, const BtTransform& frameB) {
  // kHingeFrame is applied on the right, so it turns the axes inside the joint frame: its third
  // column (1, 0, 0) lays Bullet's z along our x. The last argument selects the reference frame
  // and with it the sign of Bullet's angle, which the negations in ApplySettings and Angle depend
  // on.
  return std::make_unique<btHingeConstraint>(rbA, rbB, frameA.t * kHingeFrame, frameB.t * kHingeFrame, false);
}

// Bullet measures the hinge angle the other way round: limits and motor flip sign.
void HingeJoint::ApplySettings(btTypedConstraint& constraint) {
  auto& h = static_cast<btHingeConstraint&>(constraint);
  // Negating a range also swaps its ends: min -30 and max 90 become -90 to 30. Without limits, the
  // reversed pair 1, -1 tells Bullet the hinge is free.
  if (useLimits_)
    h.setLimit(Rad(-limits_.max), Rad(-limits_.min), 0.9f, 0.3f, 1.0f);
  else
    h.setLimit(1, -1);
  // Bullet caps the motor by impulse per step, hence force times the step length.
  h.enableAngularMotor(useMotor_, Rad(-motor_.targetVelocity), std::max(0.0f, motor_.force) * Engine::kFixedDeltaTime);
}

void HingeJoint::SetUseLimits(bool use) {
  useLimits_ = use;
  SettingsChanged();
}

void HingeJoint::SetLimits(JointLimits limits) {
  limits_ = limits;
  SettingsChanged();
}

void HingeJoint::SetUseMotor(bool use) {
  useMotor_ = use;
  SettingsChanged();
}

void HingeJoint::SetMotor(JointMotor motor) {
  motor_ = motor;
  SettingsChanged();
}

float HingeJoint::Angle() const {
  btTypedConstraint* c = NativeConstraint();
  if (c == nullptr) return 0;
  return -static_cast<btHingeConstraint*>(c)->getHingeAngle() * kRad2Deg;
}

float HingeJoint::Velocity() const {
  btTypedConstraint* c = NativeConstraint();
  if (c == nullptr) return 0;
  auto* h = static_cast<btHingeConstraint*>(c);
  // Column 2 is the hinge's z axis in body A's frame, turned here into world space. The speed is
  // this object's spin minus the connected body's along it, so no sign flip is needed.
  btVector3 axis = h->getRigidBodyA().getCenterOfMassTransform().getBasis() * h->getAFrame().getBasis().getColumn(2);
  btScalar w = (h->getRigidBodyB().getAngularVelocity() - h->getRigidBodyA().getAngularVelocity()).dot(axis);
  return w * kRad2Deg;
}

// --- ConeTwistJoint ---

std::unique_ptr<btTypedConstraint> ConeTwistJoint::CreateConstraint(btRigidBody& rbA, btRigidBody& rbB,
                                                                    const BtTransform& frameA,
                                                                    const BtTransform& frameB) {
  return std::make_unique<btConeTwistConstraint>(rbA, rbB, frameA.t, frameB.t);
}

void ConeTwistJoint::ApplySettings(btTypedConstraint& constraint) {
  auto& c = static_cast<btConeTwistConstraint&>(constraint);
  // A negative span is treated as 0.
  c.setLimit(Rad(std::max(0.0f, swing1_)), Rad(std::max(0.0f, swing2_)), Rad(std::max(0.0f, twist_)), 1.0f, 0.3f, 1.0f);
}

void ConeTwistJoint::SetSwing1(float degrees) {
  swing1_ = degrees;
  SettingsChanged();
}

void ConeTwistJoint::SetSwing2(float degrees) {
  swing2_ = degrees;
  SettingsChanged();
}

void ConeTwistJoint::SetTwist(float degrees) {
  twist_ = degrees;
  SettingsChanged();
}

void ConeTwistJoint::SetSecondaryAxis(Vector3 axis) {
  if (secondaryAxis_ == axis) return;
  secondaryAxis_ = axis;
  // The secondary axis decides which way swing1 and swing2 point, so the frame itself changes.
  FramesChanged();
}

// --- ConfigurableJoint ---

std::unique_ptr<btTypedConstraint> ConfigurableJoint::CreateConstraint(btRigidBody& rbA, btRigidBody& rbB,
                                                                       const BtTransform& frameA,
                                                                       const BtTransform& frameB) {
  // The x-y-z order must match matrixToEulerXYZ in ApplyDrive and the tighter clamp on the y
  // limit.
  return std::make_unique<btGeneric6DofSpring2Constraint>(rbA, rbB, frameA.t, frameB.t, RO_XYZ);
}

void ConfigurableJoint::ApplySettings(btTypedConstraint& constraint) {
  auto& g = static_cast<btGeneric6DofSpring2Constraint&>(constraint);
  // Axes 0 to 2 are linear and 3 to 5 angular. Bullet reads equal ends as locked and low above
  // high as free.
  auto apply = [&](int axis, float lo, float hi) {
    switch (motion_[axis]) {
      case ConfigurableJointMotion::Locked:
        g.setLimit(axis, 0, 0);
        break;
      case ConfigurableJointMotion::Limited:
        g.setLimit(axis, lo, hi);
        break;
      case ConfigurableJointMotion::Free:
        g.setLimit(axis, 1, -1);
        break;
    }
  };
  float d = std::fabs(linearLimit_.limit);
  for (int axis = 0; axis < 3; ++axis) {
    apply(axis, -d, d);
    g.setBounce(axis, linearLimit_.bounciness);
  }
  // Passed on unsorted, so a limited x axis needs low no greater than high; a reversed pair would
  // leave it free.
  apply(3, Rad(lowAngularX_.limit), Rad(highAngularX_.limit));
  // The middle Euler angle of Bullet's x-y-z order cannot pass ±90°.
  float y = Rad(std::min(std::fabs(angularY_.limit), 89.5f));
  apply(4, -y, y);
  float z = Rad(std::min(std::fabs(angularZ_.limit), 180.0f));
  apply(5, -z, z);
  // Bullet has one bounce value per axis, so the livelier end of the x range serves both.
  g.setBounce(3, std::max(lowAngularX_.bounciness, highAngularX_.bounciness));
  g.setBounce(4, angularY_.bounciness);
  g.setBounce(5, angularZ_.bounciness);
  ApplyDrive(constraint);
}

void ConfigurableJoint::ApplyDrive(btTypedConstraint& constraint) const {
  auto& g = static_cast<btGeneric6DofSpring2Constraint&>(constraint);
  btVector3 target;
  btGeneric6DofSpring2Constraint::matrixToEulerXYZ(btMatrix3x3(ToBt(targetRotation_)), target);
  // A damper alone also switches the spring on; with zero stiffness it slows the turn without
  // pulling toward the target.
  const bool on = angularDrive_.positionSpring > 0 || angularDrive_.positionDamper > 0;
  for (int i = 0; i < 3; ++i) {
    int axis = 3 + i;
    g.enableSpring(axis, on);
    g.setStiffness(axis, std::max(0.0f, angularDrive_.positionSpring));
    g.setDamping(axis, std::max(0.0f, angularDrive_.positionDamper));
    g.setEquilibriumPoint(axis, target[i]);
  }
}

void ConfigurableJoint::SetSecondaryAxis(Vector3 axis) {
  if (secondaryAxis_ == axis) return;
  secondaryAxis_ = axis;
  FramesChanged();
}

void ConfigurableJoint::SetMotion(int axis, ConfigurableJointMotion motion) {
  // The index is not checked and must be 0 to 5.
  motion_[axis] = motion;
  SettingsChanged();
}

void ConfigurableJoint::SetLinearLimit(SoftJointLimit limit) {
  linearLimit_ = limit;
  SettingsChanged();
}

void ConfigurableJoint::SetLowAngularXLimit(SoftJointLimit limit) {
  lowAngularX_ = limit;
  SettingsChanged();
}

void ConfigurableJoint::SetHighAngularXLimit(SoftJointLimit limit) {
  highAngularX_ = limit;
  SettingsChanged();
}

void ConfigurableJoint::SetAngularYLimit(SoftJointLimit limit) {
  angularY_ = limit;
  SettingsChanged();
}

void ConfigurableJoint::SetAngularZLimit(SoftJointLimit limit) {
  angularZ_ = limit;
  SettingsChanged();
}

void ConfigurableJoint::SetAngularDrive(JointDrive drive) {
  angularDrive_ = drive;
  SettingsChanged();
}

void ConfigurableJoint::SetTargetRotation(Quaternion rotation) {
  targetRotation_ = rotation.Normalized();
  if (NativeConstraint() != nullptr) {
    // Only the drive is pushed, so a target that changes often does not rewrite the limits.
    ApplyDrive(*NativeConstraint());
    WakeBodies();
  }
}

}  // namespace engine
