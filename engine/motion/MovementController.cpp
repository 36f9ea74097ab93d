/*
 * Walks a capsule-shaped rigidbody by nudging its planar velocity toward a wanted one. Update
 * reads the input into movementDirection_ and turns the body; FixedUpdate probes the ground,
 * retries a pending stand-up and then applies the walk, which depends on the probe's result. Awake
 * finds or adds the body and capsule that the rest relies on. Crouching resizes the same capsule
 * that the ground probe measures.
 */
#include "engine/motion/MovementController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {

Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
  Vector3 d = target - current;
  float len = d.Magnitude();
  // Landing on the target when it is within reach prevents overshoot: from 4 toward 5 with a step
  // of 2 gives 5, not 6.
  if (len <= maxDelta || len < 1e-6f) return target;
  return current + d * (maxDelta / len);
}

// The probe sphere is a little smaller than the capsule's own lower sphere and shares its
// centre, so it starts clear of anything the capsule rests on or leans against.
constexpr float kProbeRadiusShare = 0.9f;

}  // namespace

float MovementController::MaxSpeed() const {
  float speed = maxWalkSpeed_;
  // The multipliers stack: a walk speed of 4 with sprint 2 and crouch 0.5 gives 4 when both are
  // on.
  if (sprinting_) speed *= sprintSpeedMultiplier_;
  if (crouched_) speed *= crouchSpeedMultiplier_;
  return speed;
}

uint32_t MovementController::GroundLayers() const {
  // A mask set explicitly is used as it is, even if it includes the object's own layer.
  if (groundLayersSet_) return groundLayers_;
  int layer = gameObject().Layer();
  // Shifting a 32-bit value by 32 or more, or by a negative count, is undefined, so a layer
  // outside 0..31 excludes nothing.
  uint32_t own = (layer >= 0 && layer < 32) ? (1u << layer) : 0u;
  return kDefaultRaycastLayers & ~own;
}

Vector3 MovementController::Position() const { return transform().Position(); }

Vector3 MovementController::Velocity() const {
  Rigidbody* rb = Body();
  return rb != nullptr ? rb->Velocity() : Vector3{};
}

Vector3 MovementController::GetUp() const { return transform().Up(); }
Vector3 MovementController::Forward() const { return transform().Forward(); }

Vector3 MovementController::ConvertToRelativeTo(Vector3 input, const Transform* relativeTo, Vector3 up) {
  if (relativeTo == nullptr) return input;
  Vector3 n = up.Normalized();
  if (n.SqrMagnitude() < 0.5f) n = Vector3::Up();
  Vector3 forward = Vector3::ProjectOnPlane(relativeTo->Forward(), n);
  // A camera looking straight down: the top of the screen is "away".
  if (forward.SqrMagnitude() < 1e-6f) forward = Vector3::ProjectOnPlane(relativeTo->Up(), n);
  forward = forward.Normalized();
  // With no usable forward axis the input keeps its world axes and is only flattened onto the
  // plane.
  if (forward.SqrMagnitude() < 0.5f) return Vector3::ProjectOnPlane(input, n);
  // Up cross forward gives right here: for a camera facing +X, forward is (1,0,0) and right is
  // (0,0,-1), so pushing the stick up moves along +X.
  Vector3 right = Vector3::Cross(n, forward);
  return right * input.x + forward * input.z;
}

InputAction* MovementController::MovementInputAction() const {
  if (!inputActions_) return nullptr;
  return inputActions_->FindAction(movementActionName_);
}

void MovementController::EnableMovementInput() {
  if (InputAction* action = MovementInputAction()) action->Enable();
}

void MovementController::HandleInput() {
  InputAction* action = MovementInputAction();
  // Without an action the movement direction is left alone, so one set from elsewhere stays in
  // force.
  if (action == nullptr) return;
  Vector2 stick = action->ReadValue<Vector2>();
  Vector3 input{stick.x, 0, stick.y};
  Transform* camera = CameraTransform();
  SetMovementDirection(camera != nullptr ? ConvertToRelativeTo(input, camera) : input);
}

void MovementController::UpdateRotation(float deltaTime) {
  if (rotationMode_ != RotationMode::OrientToMovement) return;
  RotateTowards(movementDirection_, rotationRate_ * deltaTime);
}

void MovementController::RotateTowards(Vector3 worldDirection, float maxDegrees) {
  Vector3 up = GetUp();
  Vector3 planar = Vector3::ProjectOnPlane(worldDirection, up);
  // No planar direction means no heading to look along, so the current facing is kept when the
  // stick is released.
  if (planar.SqrMagnitude() < 1e-8f || maxDegrees <= 0) return;
  Quaternion current = transform().Rotation();
  Quaternion goal = Quaternion::LookRotation(planar, up);
  Quaternion next = Quaternion::RotateTowards(current, goal, maxDegrees);
  Rigidbody* rb = Body();
  if (rb != nullptr && rb->IsActiveAndEnabled()) {
    rb->SetRotation(next);
  } else {
    transform().SetRotation(next);
  }
}

void MovementController::Crouch() {
  // Also cancels a stand-up still waiting for headroom.
  wantsToStand_ = false;
  if (crouched_) return;
  crouched_ = true;
  // The smaller height wins, so crouching cannot make the capsule taller.
  ApplyCapsuleHeight(std::min(crouchedHeight_, standingHeight_));
}

void MovementController::UnCrouch() {
  if (!crouched_) return;
  // The wish outlives a blocked attempt: FixedUpdate tries again each step until there is room or
  // Crouch withdraws it.
  wantsToStand_ = true;
  TryStandUp();
}

void MovementController::TryStandUp() {
  if (!crouched_ || !wantsToStand_) return;
  Vector3 lower;
  float radius;
  if (Physics* physics = Physics::Current(); physics != nullptr && LowerSphere(lower, radius)) {
    // The standing capsule's upper sphere must be free of anything but this body.
    float scaleY = std::fabs(transform().LossyScale().y);
    // Distance between the centres of the lower and upper spheres: standing height 2 at scale 1
    // with radius 0.5 gives a rise of 1.
    float rise = std::max(0.0f, standingHeight_ * scaleY - 2.0f * radius);
    Vector3 upper = lower + GetUp() * rise;
    // The slightly smaller radius keeps a wall the capsule merely touches from counting as an
    // obstacle overhead.
    for (Collider* c : physics->OverlapSphere(upper, radius * 0.95f, GroundLayers(), QueryTriggerInteraction::Ignore)) {
      if (c->AttachedRigidbody() != Body()) return;
    }
  }
  crouched_ = false;
  wantsToStand_ = false;
  ApplyCapsuleHeight(standingHeight_);
}

void MovementController::ApplyCapsuleHeight(float height) {
  CapsuleCollider* capsule = Capsule();
  if (capsule == nullptr) return;
  Vector3 centre = capsule->Center();
  // Holding the bottom fixed keeps the feet in place: height 2 centred at 1 has its bottom at 0,
  // so height 1 moves the centre to 0.5.
  float bottom = centre.y - capsule->Height() * 0.5f;
  centre.y = bottom + height * 0.5f;
  capsule->SetHeight(height);
  capsule->SetCenter(centre);
}

bool MovementController::LowerSphere(Vector3& centre, float& radius) const {
  CapsuleCollider* capsule = Capsule();
  if (capsule == nullptr) return false;
  Vector3 s = transform().LossyScale();
  float sx = std::fabs(s.x), sy = std::fabs(s.y), sz = std::fabs(s.z);
  Vector3 mid = transform().TransformPoint(capsule->Center());
  // A capsule not aligned with direction 1 is approximated by one sphere around its middle.
  if (capsule->Direction() != 1) {
    radius = capsule->Radius() * std::max({sx, sy, sz});
    centre = mid;
    return true;
  }
  radius = capsule->Radius() * std::max(sx, sz);
  // Drops to zero when the capsule is no taller than its two caps, leaving a plain sphere at the
  // centre.
  float halfSegment = std::max(0.0f, capsule->Height() * sy * 0.5f - radius);
  centre = mid - GetUp() * halfSegment;
  return true;
}

void MovementController::ProbeGround() {
  // Saved before the reset; the early returns below then all mean "not on ground", with the normal
  // pointing up.
  wasOnGround_ = onGround_;
  onGround_ = false;
  groundCollider_.Reset();
  groundNormal_ = GetUp();
  Physics* physics = Physics::Current();
  Vector3 centre;
  float radius;
  if (physics == nullptr || !LowerSphere(centre, radius)) return;

  Vector3 up = GetUp();
  uint32_t mask = GroundLayers();
  float probeRadius = radius * kProbeRadiusShare;
  // The sweep makes up for the smaller probe: radius 0.5 gives a probe of 0.45 and 0.05 of extra
  // travel, so it reaches exactly groundProbeDistance_ below the capsule.
  std::optional<RaycastHit> hit = physics->SphereCast(centre, probeRadius, -up, radius - probeRadius + groundProbeDistance_,
                                                      mask, QueryTriggerInteraction::Ignore);
  // The null test matters: static ground has no rigidbody and must not match a missing Body().
  if (hit && hit->rigidbody != nullptr && hit->rigidbody == Body()) hit.reset();
  // A body that sank into the floor starts its sweep inside it; the ray still finds it.
  if (!hit) {
    hit = physics->Raycast(centre, -up, radius + groundProbeDistance_, mask, QueryTriggerInteraction::Ignore);
    if (hit && hit->rigidbody != nullptr && hit->rigidbody == Body()) hit.reset();
  }
  if (!hit) return;
  // The small tolerance keeps a slope right at the limit walkable despite rounding.
  float minCos = std::cos(slopeLimit_ * kDeg2Rad) - 1e-4f;
  if (Vector3::Dot(hit->normal.Normalized(), up) < minCos) return;
  onGround_ = true;
  groundNormal_ = hit->normal.Normalized();
  groundPoint_ = hit->point;
  groundCollider_ = hit->collider;
}

void MovementController::Walk(float dt) {
  Rigidbody* rb = Body();
  if (rb == nullptr || rb->IsKinematic() || !rb->IsActiveAndEnabled()) return;
  Vector3 up = GetUp();
  Vector3 velocity = rb->Velocity();
  Vector3 planar = Vector3::ProjectOnPlane(velocity, up);
  Vector3 desired{};
  if (movementMode_ == MovementMode::Walking)
    desired = Vector3::ClampMagnitude(Vector3::ProjectOnPlane(movementDirection_, up), 1.0f) * MaxSpeed();
  bool accelerating = desired.SqrMagnitude() > 1e-8f;
  float rate = accelerating ? acceleration_ : brakingDeceleration_;
  // Air control scales braking as well as acceleration, so a low value preserves momentum in a
  // jump.
  if (!onGround_) rate *= airControl_;
  Vector3 target = MoveTowards(planar, desired, rate * dt);
  if (onGround_ && accelerating) target += target.Normalized() * std::min(FrictionLoss(dt), target.Magnitude());
  // Only the planar difference is applied, leaving falling and jumping speed to physics.
  Vector3 change = target - planar;
  if (change.SqrMagnitude() > 1e-12f) rb->AddForce(change, ForceMode::VelocityChange);
}

float MovementController::FrictionLoss(float dt) const {
  // Touching surfaces share the average of their friction, and the solver takes up to
  // friction × (the weight's impulse) of sliding speed back in every step. Handing it
  // back in advance keeps the walking speed the one asked for. Only on static ground: a
  // body underfoot moves, and its own motion decides the slip.
  Collider* ground = GroundCollider();
  CapsuleCollider* capsule = Capsule();
  Physics* physics = Physics::Current();
  if (ground == nullptr || capsule == nullptr || physics == nullptr || ground->AttachedRigidbody() != nullptr) return 0;
  float mu = 0.5f * (ground->Material().dynamicFriction + capsule->Material().dynamicFriction);
  float g = std::fabs(Vector3::Dot(physics->Gravity(), GetUp()));
  // With ground friction 0.6, capsule friction 0, gravity 9.81 and a 0.02 s step, this gives 0.3 ×
  // 9.81 × 0.02, about 0.059 of speed.
  return std::max(0.0f, mu) * g * dt;
}

void MovementController::FindOrAddBody() {
  GameObject& go = gameObject();
  Rigidbody* rb = go.GetComponent<Rigidbody>();
  if (rb == nullptr) rb = go.AddComponent<Rigidbody>();
  // Walk skips kinematic bodies, so the body has to be dynamic to move at all.
  rb->SetIsKinematic(false);
  // Keeps contacts from tipping the capsule over; RotateTowards does the turning.
  rb->SetFreezeRotation(true);
  body_ = rb;

  CapsuleCollider* capsule = go.GetComponent<CapsuleCollider>();
  if (capsule == nullptr) {
    capsule = go.AddComponent<CapsuleCollider>();
    capsule->SetRadius(kDefaultRadius);
    capsule->SetHeight(kDefaultHeight);
    // Half the height up, so the capsule's bottom sits at the object's origin.
    capsule->SetCenter({0, kDefaultHeight * 0.5f, 0});
  }
  // Without friction the capsule slides along walls and its speed is the controller's alone.
  PhysicsMaterial material = capsule->Material();
  material.dynamicFriction = 0;
  material.staticFriction = 0;
  material.bounciness = 0;
  capsule->SetMaterial(material);
  capsule_ = capsule;
  // Taken from the capsule as found, so an existing collider keeps its size and standing up
  // returns to it.
  standingHeight_ = capsule->Height();
}

void MovementController::Awake() { FindOrAddBody(); }

void MovementController::OnDisable() {
  // A disabled controller stops walking: drop the planar speed it gave the body.
  Rigidbody* rb = Body();
  if (rb == nullptr || !rb->IsActiveAndEnabled() || rb->IsKinematic() || Physics::Current() == nullptr) return;
  Vector3 up = GetUp();
  Vector3 v = rb->Velocity();
  // Keeps just the part along up, so a controller disabled in mid-air goes on falling.
  rb->SetVelocity(up * Vector3::Dot(v, up));
}

void MovementController::Update() {
  float dt = Time::DeltaTime();
  BeforeInput(dt);
  HandleInput();
  UpdateRotation(dt);
}

void MovementController::FixedUpdate() {
  // Must precede Walk, which chooses air control and friction compensation from this step's
  // ground.
  ProbeGround();
  TryStandUp();
  Walk(Time::DeltaTime());
}

}  // namespace engine
