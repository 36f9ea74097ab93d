/*
 * Holds a simulated object's settings and passes them on to its Bullet body when there is one.
 * Setters store the value first and then call an Apply method that returns early without a body,
 * so a setting made before the build is kept. Velocities live in the body while it exists and in
 * plain fields otherwise. Registering, building and teleporting are left to Physics, reached
 * through physics_. The force methods call EnsureBody first, so that a body still waiting to be
 * built gets the push itself.
 */
#include "engine/physics/Rigidbody.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsDetail.h"

namespace engine {

using namespace physics_detail;

namespace {

// Solves (1 - d)^dt = keep for d. With a dt of 0.02 and a drag of 5, keep is 1 / 1.1 = 0.909, its
// 50th power is about 0.0085, and d comes out as 0.9915.
btScalar BulletDamping(float drag) {
  if (drag <= 0) return 0;
  // Keeps 1 / (1 + drag × dt) of the speed per step; Bullet scales by (1 - d)^dt.
  const double dt = Engine::kFixedDeltaTime;
  double keep = 1.0 / (1.0 + static_cast<double>(drag) * dt);
  return static_cast<btScalar>(std::clamp(1.0 - std::pow(keep, 1.0 / dt), 0.0, 1.0));
}

// A set flag gives 0 and so cancels that axis when multiplied in: with only the y flag set the
// result is (1, 0, 1).
Vector3 FreezeFactor(int flags, int x, int y, int z) {
  return {(flags & x) ? 0.0f : 1.0f, (flags & y) ? 0.0f : 1.0f, (flags & z) ? 0.0f : 1.0f};
}

}  // namespace

Rigidbody::Rigidbody()
    : info_(std::make_unique<ObjectInfo>()),
      comLocal_(std::make_unique<BtTransform>()),
      comLocalInv_(std::make_unique<BtTransform>()) {}

Rigidbody::~Rigidbody() {
  // The members that own the body and its shapes are freed after this runs, and a Bullet world
  // keeps plain pointers, so the body has to leave first.
  if (physics_ != nullptr) physics_->Unregister(*this);
}

void Rigidbody::OnEnable() {
  if (Physics* p = Physics::Current()) p->Register(*this);
}

void Rigidbody::OnDisable() {
  if (physics_ != nullptr) physics_->Unregister(*this);
}

void Rigidbody::OnDestroy() {}

// Can return false: during a step nothing is flushed, and without a physics_ there is nobody to
// build the body. Callers need a path for that.
bool Rigidbody::EnsureBody() {
  if (inWorld_) return true;
  if (physics_ != nullptr && !physics_->InStep()) physics_->Flush();
  return inWorld_;
}

// --- settings ---

void Rigidbody::SetMass(float mass) {
  // The floor keeps force / mass finite. Bullet also takes a mass of 0 to mean a static body.
  mass_ = std::max(mass, 1e-7f);
  ApplyMass();
}

void Rigidbody::SetMassScale(float scale) {
  // Both floors together can still give 1e-7 × 1e-6 = 1e-13, which is why ApplyMass clamps the
  // product again.
  massScale_ = std::max(scale, 1e-6f);
  ApplyMass();
}

void Rigidbody::SetDrag(float drag) {
  drag_ = std::max(0.0f, drag);
  ApplyDamping();
}

void Rigidbody::SetAngularDrag(float drag) {
  angularDrag_ = std::max(0.0f, drag);
  ApplyDamping();
}

void Rigidbody::SetUseGravity(bool use) {
  if (useGravity_ == use) return;
  useGravity_ = use;
  ApplyGravity();
  // A sleeping body is not integrated, so it would hang where it is until something else woke it.
  if (body_) body_->activate();
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (isKinematic_ == kinematic) return;
  isKinematic_ = kinematic;
  if (physics_ != nullptr) physics_->BodyChanged(*this);
}

void Rigidbody::SetConstraints(int flags) {
  // Bits outside kFreezeAll are dropped.
  constraints_ = flags & kFreezeAll;
  ApplyFactors();
}

void Rigidbody::SetFreezeRotation(bool freeze) {
  // Only the rotation bits change; frozen position axes stay frozen.
  SetConstraints(freeze ? (constraints_ | kFreezeRotation) : (constraints_ & ~kFreezeRotation));
}

void Rigidbody::SetMaxAngularVelocity(float radiansPerSecond) {
  maxAngularVelocity_ = std::max(0.0f, radiansPerSecond);
}

void Rigidbody::ApplyMass() {
  if (!body_) return;
  if (isKinematic_) {
    body_->setMassProps(0, btVector3(0, 0, 0));
    int flags = body_->getCollisionFlags();
    // setMassProps marks a body of mass 0 as static. That flag has to go again, or the body would
    // count as both static and kinematic.
    body_->setCollisionFlags((flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT);
  } else {
    float m = std::max(SimulatedMass(), 1e-7f);
    // Inertia grows in step with mass: a unit inertia of 0.4 at mass 2 gives 0.8.
    body_->setMassProps(m, ToBt(unitInertia_) * m);
    body_->setCollisionFlags(body_->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
  }
  // The world-space inertia is a cached value that setMassProps leaves as it was.
  body_->updateInertiaTensor();
  // setMassProps scales gravity by the new mass.
  ApplyGravity();
}

void Rigidbody::ApplyDamping() {
  if (body_) body_->setDamping(BulletDamping(drag_), BulletDamping(angularDrag_));
}

void Rigidbody::ApplyFactors() {
  if (!body_) return;
  // Bullet applies these factors to forces and solver impulses but not in setLinearVelocity or
  // setAngularVelocity, so AddForce and AddTorque scale their direct velocity changes themselves.
  body_->setLinearFactor(ToBt(FreezeFactor(constraints_, kFreezePositionX, kFreezePositionY, kFreezePositionZ)));
  body_->setAngularFactor(ToBt(FreezeFactor(constraints_, kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ)));
}

void Rigidbody::ApplyGravity() {
  if (!body_) return;
  int flags = body_->getFlags();
  if (useGravity_) {
    // While the flag is set, Bullet's world skips this body when it hands out its own gravity,
    // both on adding the body and on a change of world gravity.
    body_->setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
    body_->setGravity(physics_ != nullptr ? ToBt(physics_->Gravity()) : btVector3(0, -9.81f, 0));
  } else {
    body_->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
    body_->setGravity(btVector3(0, 0, 0));
  }
}

void Rigidbody::ApplyMaterial() {
  if (!body_) return;
  // One material serves the whole body: that of the first solid collider, or the defaults when
  // there is none.
  PhysicsMaterial m = solids_.empty() ? PhysicsMaterial{} : solids_.front()->Material();
  body_->setFriction(m.dynamicFriction);
  body_->setRestitution(m.bounciness);
}

// --- velocities and pose ---

Vector3 Rigidbody::Velocity() const { return body_ ? FromBt(body_->getLinearVelocity()) : velocity_; }

void Rigidbody::SetVelocity(Vector3 velocity) {
  if (body_) {
    body_->setLinearVelocity(ToBt(velocity));
    // Setting zero does not wake the body, so code that stops it every frame lets it sleep.
    if (!(velocity == Vector3{})) body_->activate();
  } else {
    velocity_ = velocity;
  }
}

Vector3 Rigidbody::AngularVelocity() const { return body_ ? FromBt(body_->getAngularVelocity()) : angularVelocity_; }

void Rigidbody::SetAngularVelocity(Vector3 radiansPerSecond) {
  if (body_) {
    body_->setAngularVelocity(ToBt(radiansPerSecond));
    if (!(radiansPerSecond == Vector3{})) body_->activate();
  } else {
    angularVelocity_ = radiansPerSecond;
  }
}

Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
  // Spin adds angular velocity × offset: turning at (0, 2, 0), a point 3 along x from the centre
  // moves at (0, 0, -6).
  if (!body_) return velocity_ + Vector3::Cross(angularVelocity_, worldPoint - WorldCenterOfMass());
  // Bullet wants the offset from the centre of mass in world axes, and the body's origin is that
  // centre.
  return FromBt(body_->getVelocityInLocalPoint(ToBt(worldPoint) - body_->getWorldTransform().getOrigin()));
}

Vector3 Rigidbody::Position() const {
  if (!inWorld_) return transform().Position();
  // The body's frame sits at the centre of mass, so the inverse offset leads back to the object's
  // origin. With the centre 0.5 above the origin and an unrotated body at height 2, the object is
  // at 1.5.
  return FromBt((body_->getWorldTransform() * comLocalInv_->t).getOrigin());
}

Quaternion Rigidbody::Rotation() const {
  if (!inWorld_) return transform().Rotation();
  return FromBt((body_->getWorldTransform() * comLocalInv_->t).getRotation());
}

void Rigidbody::SetPosition(Vector3 position) {
  // Teleport is given no pose, so the Transform must hold the new one before the call.
  transform().SetPosition(position);
  if (physics_ != nullptr) physics_->Teleport(*this);
}

void Rigidbody::SetRotation(Quaternion rotation) {
  transform().SetRotation(rotation);
  if (physics_ != nullptr) physics_->Teleport(*this);
}

void Rigidbody::MovePosition(Vector3 position) {
  // An unregistered body has no step to carry out the move, so the Transform is set at once.
  // Otherwise the target is only stored, and a later call before the step replaces it.
  if (!registered_) {
    transform().SetPosition(position);
    return;
  }
  movePosition_ = position;
  hasMovePosition_ = true;
}

void Rigidbody::MoveRotation(Quaternion rotation) {
  if (!registered_) {
    transform().SetRotation(rotation);
    return;
  }
  moveRotation_ = rotation.Normalized();
  hasMoveRotation_ = true;
}

// These read the built body: a body added this frame is built first.
Vector3 Rigidbody::CenterOfMass() const {
  const_cast<Rigidbody*>(this)->EnsureBody();
  return FromBt(comLocal_->t.getOrigin());
}

Vector3 Rigidbody::WorldCenterOfMass() const {
  const_cast<Rigidbody*>(this)->EnsureBody();
  if (inWorld_) return FromBt(body_->getWorldTransform().getOrigin());
  // No scale is applied, because the local centre is already in unscaled world units.
  return transform().Position() + transform().Rotation() * CenterOfMass();
}

Vector3 Rigidbody::InertiaTensor() const {
  const_cast<Rigidbody*>(this)->EnsureBody();
  return unitInertia_ * SimulatedMass();
}

// --- forces ---

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  // The body may still be missing afterwards, as during a step; the push then collects in the
  // pending and velocity fields.
  EnsureBody();
  if (isKinematic_) return;
  const float m = SimulatedMass();
  btRigidBody* b = body_.get();
  Vector3 factor = FreezeFactor(constraints_, kFreezePositionX, kFreezePositionY, kFreezePositionZ);
  switch (mode) {
    case ForceMode::Force:
    case ForceMode::Acceleration: {
      // Bullet divides by mass, so an acceleration is multiplied by it first: 3 at mass 2 becomes
      // a force of 6.
      Vector3 f = mode == ForceMode::Force ? force : force * m;
      if (b)
        b->applyCentralForce(ToBt(f));
      else
        pendingForce_ += f;
      break;
    }
    case ForceMode::Impulse:
    case ForceMode::VelocityChange: {
      // An impulse of 10 on a mass of 4 changes the speed by 2.5; VelocityChange ignores mass.
      Vector3 dv = mode == ForceMode::Impulse ? force / m : force;
      if (b)
        b->setLinearVelocity(b->getLinearVelocity() + ToBt(Vector3::Scale(dv, factor)));
      else
        velocity_ += Vector3::Scale(dv, factor);
      break;
    }
  }
  // Bullet's force calls do not wake a sleeping body.
  if (b && !(force == Vector3{})) b->activate();
}

void Rigidbody::AddRelativeForce(Vector3 localForce, ForceMode mode) { AddForce(Rotation() * localForce, mode); }

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 worldPosition, ForceMode mode) {
  EnsureBody();
  if (isKinematic_) return;
  const float m = SimulatedMass();
  btRigidBody* b = body_.get();
  // Measured after EnsureBody, since building the body settles where the centre of mass is.
  Vector3 rel = worldPosition - WorldCenterOfMass();
  switch (mode) {
    case ForceMode::Force:
    case ForceMode::Acceleration: {
      Vector3 f = mode == ForceMode::Force ? force : force * m;
      if (b) {
        b->applyForce(ToBt(f), ToBt(rel));
      } else {
        pendingForce_ += f;
        pendingTorque_ += Vector3::Cross(rel, f);
      }
      break;
    }
    case ForceMode::Impulse:
    case ForceMode::VelocityChange: {
      // The reverse of AddForce: a velocity change is turned into an impulse, because applyImpulse
      // also works out the spin from the offset.
      Vector3 j = mode == ForceMode::Impulse ? force : force * m;
      if (b)
        b->applyImpulse(ToBt(j), ToBt(rel));
      else
        velocity_ += j / m;
      break;
    }
  }
  if (b && !(force == Vector3{})) b->activate();
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
  EnsureBody();
  if (isKinematic_) return;
  const float dt = Engine::kFixedDeltaTime;
  btRigidBody* b = body_.get();
  Vector3 factor = FreezeFactor(constraints_, kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ);
  switch (mode) {
    case ForceMode::Force:
      if (b)
        b->applyTorque(ToBt(torque));
      else
        pendingTorque_ += torque;
      break;
    case ForceMode::Impulse:
      if (b) {
        b->applyTorqueImpulse(ToBt(torque));
      } else {
        Vector3 inertia = InertiaTensor();
        angularVelocity_ += Vector3::Scale({torque.x / inertia.x, torque.y / inertia.y, torque.z / inertia.z}, factor);
      }
      break;
    case ForceMode::Acceleration:
    case ForceMode::VelocityChange: {
      // Acceleration is applied here as one step's worth of angular velocity: 50 with a dt of 0.02
      // adds 1 radian per second.
      Vector3 dw = mode == ForceMode::Acceleration ? torque * dt : torque;
      dw = Vector3::Scale(dw, factor);
      if (b)
        b->setAngularVelocity(b->getAngularVelocity() + ToBt(dw));
      else
        angularVelocity_ += dw;
      break;
    }
  }
  if (b && !(torque == Vector3{})) b->activate();
}

void Rigidbody::AddRelativeTorque(Vector3 localTorque, ForceMode mode) { AddTorque(Rotation() * localTorque, mode); }

// --- sleep ---

void Rigidbody::Sleep() {
  if (!body_ || isKinematic_) return;
  body_->setLinearVelocity(btVector3(0, 0, 0));
  body_->setAngularVelocity(btVector3(0, 0, 0));
  // Forced, because setActivationState leaves a body alone whose deactivation is disabled. The
  // velocities are zeroed first so that it does not resume its old motion on waking.
  body_->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (body_ && !isKinematic_) body_->activate(true);
}

bool Rigidbody::IsSleeping() const { return inWorld_ && body_->getActivationState() == ISLAND_SLEEPING; }

btRigidBody* Rigidbody::NativeBody() const { return inWorld_ ? body_.get() : nullptr; }

}  // namespace engine
