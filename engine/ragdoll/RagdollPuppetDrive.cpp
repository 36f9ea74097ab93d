// The puppet's drive, once per physics step before the solver: each joint turned
// toward the animated pose relative to its parent, and each body pinned toward where
// the animated pose puts it.
#include "engine/ragdoll/RagdollPuppet.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/BehaviourPuppet.h"

namespace engine {

namespace {

// The stability bound of a drive's ω at the fixed step: the notes on Bullet's own
// spring clamp put it at ω·dt = 0.25, and a ragdoll whose bodies each feel several
// drives starts to ring just above it.
constexpr float kMaxOmegaDt = 0.25f;
// Targets that jump farther than this in one step were teleported: no feed-forward.
constexpr float kTeleportDistance = 1.0f;
constexpr float kTeleportAngle = 1.5f;  // radians

// --- Bullet math ---

btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 Ka(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion Bt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }

// The rotation vector (axis × angle, radians) of the shortest turn `q` stands for.
btVector3 RotationVector(btQuaternion q) {
  if (q.w() < 0) q = -q;
  btVector3 v(q.x(), q.y(), q.z());
  btScalar s = v.length();
  if (s < btScalar(1e-6)) return v * 2;
  btScalar angle = 2 * std::atan2(s, q.w());
  return v * (angle / s);
}

btVector3 ClampLength(const btVector3& v, btScalar max) {
  btScalar l2 = v.length2();
  if (l2 <= max * max || l2 <= 0) return v;
  return v * (max / std::sqrt(l2));
}

// Inertia of a point mass at offset r about the origin.
btMatrix3x3 PointInertia(btScalar m, const btVector3& r) {
  btScalar r2 = r.length2();
  return btMatrix3x3(m * (r2 - r.x() * r.x()), -m * r.x() * r.y(), -m * r.x() * r.z(),  //
                     -m * r.y() * r.x(), m * (r2 - r.y() * r.y()), -m * r.y() * r.z(),  //
                     -m * r.z() * r.x(), -m * r.z() * r.y(), m * (r2 - r.z() * r.z()));
}

void Add(btMatrix3x3& a, const btMatrix3x3& b) {
  for (int r = 0; r < 3; ++r) a[r] += b[r];
}

bool Invert(const btMatrix3x3& m, btMatrix3x3& out) {
  btScalar det = m.determinant();
  if (!(std::fabs(det) > btScalar(1e-12))) return false;
  out = m.inverse();
  return true;
}

// Stable PD (the next step's state taken into account) with kp = I·ω², kd = 2·I·ω:
// the acceleration toward `error` against `velocity`, per unit of inertia.
btVector3 StablePd(const btVector3& error, const btVector3& velocity, float omega, float dt) {
  return (error * (omega * omega) - velocity * (omega * omega * dt + 2 * omega)) / (1 + 2 * omega * dt);
}

}  // namespace


// The bodies as they stand at the start of a step, gathered once.
struct RagdollPuppet::BodyNow {
  btRigidBody* body = nullptr;
  btVector3 com, pivot, velocity, angularVelocity;
  btQuaternion rotation;
  btMatrix3x3 inertia;  // world, about the centre of mass
  btScalar mass = 0;
};

RagdollPuppet::RagdollPuppet() { boneToMuscle_.fill(-1); }

RagdollPuppet::~RagdollPuppet() {
  if (physics_ != nullptr && preStepId_ != 0 && Physics::Current() == physics_)
    physics_->RemovePreStepCallback(preStepId_);
}

// --- the step ---

void RagdollPuppet::Step(float dt) {
  if (!built_ || !IsActiveAndEnabled() || dt <= 0) return;
  if (BehaviourPuppet* b = behaviour_.Get(); b != nullptr && b->Enabled()) b->Tick(dt);
  if (!built_) return;  // a listener may have torn the puppet down
  ReadTargets(dt);

  auto& now = now_;
  const size_t n = muscles_.size();
  now.resize(n);
  for (size_t i = 0; i < n; ++i) {
    BodyNow& s = now[i];
    Muscle* m = muscles_[i].Get();
    Rigidbody* rb = m != nullptr ? m->Body() : nullptr;
    s.body = rb != nullptr ? rb->NativeBody() : nullptr;
    if (s.body == nullptr) continue;
    // Driven bodies must never fall asleep: a sleeping limb ignores its drive.
    if (s.body->getActivationState() != DISABLE_DEACTIVATION) s.body->forceActivationState(DISABLE_DEACTIVATION);
    const btTransform& com = s.body->getWorldTransform();
    s.com = com.getOrigin();
    s.pivot = Bt(rb->Position());
    s.rotation = Bt(rb->Rotation());
    s.velocity = s.body->getLinearVelocity();
    s.angularVelocity = s.body->getAngularVelocity();
    s.mass = s.body->getInvMass() > 0 ? 1 / s.body->getInvMass() : 0;
    const btMatrix3x3& basis = com.getBasis();
    s.inertia = basis.scaled(s.body->getLocalInertia()) * basis.transpose();
  }
  DriveJoints(dt);
  DrivePins(dt);
}

void RagdollPuppet::ReadTargets(float dt) {
  const float blend = std::clamp(targetBlend_, 0.0f, 1.0f);
  for (size_t i = 0; i < drives_.size(); ++i) {
    Drive& d = drives_[i];
    Muscle* m = muscles_[i].Get();
    // The prop slot follows the hand's bone at its grip.
    const bool prop = m != nullptr && m->Group() == MuscleGroup::Prop;
    Muscle* owner = prop ? m->Parent() : m;
    Transform* t = owner != nullptr ? owner->Target() : nullptr;
    if (t == nullptr) {
      d.hasTarget = d.hasPrev = false;
      continue;
    }
    Vector3 pos = t->Position();
    Quaternion rot = t->Rotation();
    if (prop) pos = pos + rot * propGrip_;
    if (blend < 1) {
      pos = Vector3::Lerp(d.snapshotPos, pos, blend);
      rot = Quaternion::Slerp(d.snapshotRot, rot, blend);
    }
    Vector3 vel, angVel;
    if (d.hasPrev) {
      Vector3 dp = pos - d.prevTargetPos;
      if (dp.Magnitude() < kTeleportDistance) vel = dp / dt;
      btVector3 turn = RotationVector(Bt(rot) * Bt(d.prevTargetRot).inverse());
      if (turn.length() < kTeleportAngle) angVel = Ka(turn) / dt;
      // Bones move once per frame and steps do not line up with frames: smooth the
      // difference so that the feed-forward does not jitter.
      vel = (vel + d.targetVel) * 0.5f;
      angVel = (angVel + d.targetAngVel) * 0.5f;
    }
    d.targetPos = pos;
    d.targetRot = rot;
    d.targetVel = vel;
    d.targetAngVel = angVel;
    d.prevTargetPos = pos;
    d.prevTargetRot = rot;
    d.hasPrev = true;
    d.hasTarget = true;
  }
}

void RagdollPuppet::DriveJoints(float dt) {
  const auto& now = now_;
  const int n = MuscleCount();
  const float omega = std::min(std::max(config_.driveFrequency, 0.0f), kMaxOmegaDt / dt);
  if (omega <= 0) return;
  const btScalar maxAngle = std::max(config_.maxDriveAngle, 1.0f) * kDeg2Rad;
  const btScalar maxAlpha = omega * omega * maxAngle * 1.5f;
  for (int i = 0; i < n; ++i) {
    Muscle* m = muscles_[static_cast<size_t>(i)].Get();
    if (m == nullptr || m->Group() == MuscleGroup::Prop) continue;
    const int p = m->ParentIndex();
    if (p < 0) continue;
    const BodyNow& c = now[static_cast<size_t>(i)];
    const BodyNow& q = now[static_cast<size_t>(p)];
    const Drive& dc = drives_[static_cast<size_t>(i)];
    const Drive& dp = drives_[static_cast<size_t>(p)];
    if (c.body == nullptr || q.body == nullptr || !dc.hasTarget || !dp.hasTarget) continue;
    const float strength = muscleWeight_ * m->MuscleWeight() * m->MuscleWeightMlp();
    if (strength <= 0) continue;

    // The turn that brings the child's rotation relative to its parent onto the
    // targets' relative rotation, in world axes.
    const btQuaternion relTarget = Bt(dp.targetRot).inverse() * Bt(dc.targetRot);
    const btQuaternion relNow = q.rotation.inverse() * c.rotation;
    btVector3 error = quatRotate(q.rotation, RotationVector(relTarget * relNow.inverse()));
    error = ClampLength(error, maxAngle);
    const btVector3 relVel = c.angularVelocity - q.angularVelocity;
    const btVector3 alpha = ClampLength(StablePd(error, relVel, omega, dt), maxAlpha);

    // The two bodies' inertia about the pivot, in series. The bodies beyond them are
    // left out on purpose: several drives share each body, and counting the rest of the
    // chain as well lets their stiffness add up past what one step can hold.
    const btVector3& pivot = c.pivot;
    btMatrix3x3 side[2];
    side[0] = c.inertia;
    Add(side[0], PointInertia(c.mass, c.com - pivot));
    side[1] = q.inertia;
    Add(side[1], PointInertia(q.mass, q.com - pivot));
    btMatrix3x3 inv0, inv1, reduced;
    if (!Invert(side[0], inv0) || !Invert(side[1], inv1)) continue;
    btMatrix3x3 sum = inv0;
    Add(sum, inv1);
    if (!Invert(sum, reduced)) continue;

    const btVector3 impulse = (reduced * alpha) * (strength * dt);
    c.body->applyTorqueImpulse(impulse);
    q.body->applyTorqueImpulse(-impulse);
  }
}

void RagdollPuppet::DrivePins(float dt) {
  const auto& now = now_;
  const int n = MuscleCount();
  const float omega = std::min(std::max(config_.pinFrequency, 0.0f), kMaxOmegaDt / dt);
  if (omega <= 0 || pinWeight_ <= 0) return;
  const btVector3 gravity = Bt(physics_ != nullptr ? physics_->Gravity() : Vector3{0, -9.81f, 0});
  const btScalar maxAccel = std::max(config_.maxPinAcceleration, 0.0f);
  const btScalar maxAngle = std::max(config_.maxDriveAngle, 1.0f) * kDeg2Rad;
  const btScalar maxAlpha = omega * omega * maxAngle * 1.5f;
  for (int i = 0; i < n; ++i) {
    Muscle* m = muscles_[static_cast<size_t>(i)].Get();
    if (m == nullptr) continue;
    const BodyNow& s = now[static_cast<size_t>(i)];
    const Drive& d = drives_[static_cast<size_t>(i)];
    if (s.body == nullptr || !d.hasTarget) continue;
    // The prop slot is as pinned as the hand that holds it.
    const Muscle* w = m->Group() == MuscleGroup::Prop ? m->Parent() : m;
    if (w == nullptr) continue;
    const float pin = pinWeight_ * w->PinWeight() * w->PinWeightMlp();
    if (pin <= 0) continue;

    // The pin acts on the centre of mass, toward where the target pose puts it: force
    // and error at the same point, so that the pin only ever takes energy out.
    const btVector3 comOffset = quatRotate(s.rotation.inverse(), s.com - s.pivot);
    const btVector3 targetCom = Bt(d.targetPos) + quatRotate(Bt(d.targetRot), comOffset);
    btVector3 accel = StablePd(targetCom - s.com, s.velocity - Bt(d.targetVel), omega, dt);
    accel = ClampLength(accel, maxAccel);
    // The pin also carries the muscle's weight, in proportion to how pinned it is.
    s.body->applyCentralImpulse((accel - gravity) * (s.mass * pin * dt));

    if (m->Group() != MuscleGroup::Hips) continue;
    // The hips also keep the target's world rotation (the rest of the body turns with
    // them through the joint drives and its own pins).
    btVector3 error = ClampLength(RotationVector(Bt(d.targetRot) * s.rotation.inverse()), maxAngle);
    btVector3 alpha =
        ClampLength(StablePd(error, s.angularVelocity - Bt(d.targetAngVel), omega, dt), maxAlpha);
    s.body->applyTorqueImpulse((s.inertia * alpha) * (pin * dt));
  }
}

}  // namespace engine