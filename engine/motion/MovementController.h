#pragma once
// The character controller that walks a fighter's capsule over the arena. It sits on an
// object with a dynamic Rigidbody (rotation frozen) and a CapsuleCollider without
// friction, and adds them in Awake when they are missing. Physics stays in charge of the
// body: walking only changes its velocity in FixedUpdate, by at most Acceleration (or
// BrakingDeceleration) × dt per step, so punches, shoves and ragdoll contacts still move
// it.
//
// Every frame, in Update and in this order: BeforeInput (the navigation variant steers
// along its path there), HandleInput (the stick becomes the movement direction),
// UpdateRotation (the body turns). The next fixed steps walk along the movement direction.
// A disabled controller reads no input, turns nothing, and stops walking (its planar
// velocity is cleared when it is disabled).
//
// The capsule's object origin is taken to be at the feet: the default capsule is 1.8 m
// tall with its centre 0.9 m up.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/input/InputAction.h"
#include "engine/input/InputActionAsset.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

class Transform;

enum class MovementMode {
  None,     // no walking: the body brakes to a stop and stands
  Walking,  // walks along the movement direction
};

enum class RotationMode {
  None,              // never turns
  OrientToMovement,  // turns toward the movement direction at RotationRate
  Custom,            // a derived controller turns the body itself in UpdateRotation
};

class MovementController : public Component {
  KA_COMPONENT(MovementController)

 public:
  static constexpr float kDefaultMaxWalkSpeed = 2.5f;
  static constexpr float kDefaultSprintSpeedMultiplier = 1.5f;
  static constexpr float kDefaultCrouchSpeedMultiplier = 0.5f;
  // Reaches walking speed in an eighth of a second and stops as fast: the fighters are
  // small and the arena is tight, so a snappy body reads better than momentum.
  static constexpr float kDefaultAcceleration = 20.0f;
  static constexpr float kDefaultBrakingDeceleration = 20.0f;
  // Share of the acceleration available while in the air.
  static constexpr float kDefaultAirControl = 0.2f;
  static constexpr float kDefaultRotationRate = 540.0f;  // degrees per second
  static constexpr float kDefaultRadius = 0.3f;
  static constexpr float kDefaultHeight = 1.8f;
  static constexpr float kDefaultCrouchedHeight = 1.0f;
  // How far below the capsule's bottom a surface still counts as standing on it.
  static constexpr float kDefaultGroundProbeDistance = 0.08f;
  static constexpr float kDefaultSlopeLimit = 50.0f;  // degrees
  static constexpr const char* kDefaultMovementInputAction = "Move";

  // --- walking input ---
  // The walking input in world space; its length (0..1, longer is clamped when walking)
  // scales the speed. Only the part in the ground plane is walked.
  Vector3 MovementDirection() const { return movementDirection_; }
  void SetMovementDirection(Vector3 direction) { movementDirection_ = direction; }

  float MaxWalkSpeed() const { return maxWalkSpeed_; }
  void SetMaxWalkSpeed(float speed) { maxWalkSpeed_ = std::max(0.0f, speed); }
  float SprintSpeedMultiplier() const { return sprintSpeedMultiplier_; }
  void SetSprintSpeedMultiplier(float m) { sprintSpeedMultiplier_ = std::max(0.0f, m); }
  float CrouchSpeedMultiplier() const { return crouchSpeedMultiplier_; }
  void SetCrouchSpeedMultiplier(float m) { crouchSpeedMultiplier_ = std::max(0.0f, m); }
  // The speed a full-length movement direction walks at now (sprint and crouch applied).
  float MaxSpeed() const;

  float Acceleration() const { return acceleration_; }
  void SetAcceleration(float a) { acceleration_ = std::max(0.0f, a); }
  float BrakingDeceleration() const { return brakingDeceleration_; }
  void SetBrakingDeceleration(float d) { brakingDeceleration_ = std::max(0.0f, d); }
  float AirControl() const { return airControl_; }
  void SetAirControl(float c) { airControl_ = Mathf::Clamp01(c); }

  void Sprint() { sprinting_ = true; }
  void StopSprinting() { sprinting_ = false; }
  bool IsSprinting() const { return sprinting_; }

  // (Named Get/Set: the enumerations already own the plain names.)
  MovementMode GetMovementMode() const { return movementMode_; }
  void SetMovementMode(MovementMode mode) { movementMode_ = mode; }
  RotationMode GetRotationMode() const { return rotationMode_; }
  void SetRotationMode(RotationMode mode) { rotationMode_ = mode; }
  float RotationRate() const { return rotationRate_; }
  void SetRotationRate(float degreesPerSecond) { rotationRate_ = std::max(0.0f, degreesPerSecond); }

  // --- ground ---
  // As found by the probe of the latest fixed step, and the step before it.
  bool IsOnGround() const { return onGround_; }
  bool WasOnGround() const { return wasOnGround_; }
  // In the air (not standing on walkable ground).
  bool IsFalling() const { return !onGround_; }
  Vector3 GroundNormal() const { return groundNormal_; }
  Vector3 GroundPoint() const { return groundPoint_; }
  // The collider stood on; null in the air.
  Collider* GroundCollider() const { return groundCollider_.Get(); }
  // Layers the ground probe sees. Unless set: every raycast layer but the body's own,
  // so the probe never finds the fighter itself.
  uint32_t GroundLayers() const;
  void SetGroundLayers(uint32_t mask) {
    groundLayers_ = mask;
    groundLayersSet_ = true;
  }
  void ResetGroundLayers() { groundLayersSet_ = false; }
  float GroundProbeDistance() const { return groundProbeDistance_; }
  void SetGroundProbeDistance(float d) { groundProbeDistance_ = std::max(0.0f, d); }
  float SlopeLimit() const { return slopeLimit_; }
  void SetSlopeLimit(float degrees) { slopeLimit_ = std::clamp(degrees, 0.0f, 90.0f); }

  // --- crouch ---
  // Crouch shrinks the capsule to CrouchedHeight, keeping its bottom where it is.
  // UnCrouch stands up again as soon as there is room above the head.
  bool IsCrouching() const { return crouched_; }
  void Crouch();
  void UnCrouch();
  float CrouchedHeight() const { return crouchedHeight_; }
  void SetCrouchedHeight(float h) { crouchedHeight_ = std::max(0.0f, h); }
  float StandingHeight() const { return standingHeight_; }

  // --- the body ---
  Rigidbody* Body() const { return body_.Get(); }
  CapsuleCollider* Capsule() const { return capsule_.Get(); }
  Vector3 Position() const;
  Vector3 Velocity() const;
  Vector3 GetUp() const;
  Vector3 Forward() const;

  // --- camera and input ---
  // May be null: then the stick maps straight onto world x / z.
  Transform* CameraTransform() const { return camera_.Get(); }
  void SetCameraTransform(Transform* camera) { camera_ = camera; }

  // The planar re-expression: `input` read as (right, -, forward) in the frame of
  // `relativeTo`'s heading, flattened onto the ground plane (normal `up`). The input's
  // planar length is kept. A null `relativeTo` leaves the input as it is. A transform
  // that looks straight along `up` takes its own up vector as its heading.
  static Vector3 ConvertToRelativeTo(Vector3 input, const Transform* relativeTo, Vector3 up);
  // The same with this body's up vector.
  Vector3 ConvertToRelativeTo(Vector3 input, const Transform* relativeTo) const {
    return ConvertToRelativeTo(input, relativeTo, GetUp());
  }

  // The input action set. Every controller starts with its own copy of the player's
  // actions (CreatePlayerActions: "Move" and "Attack", all disabled; a disabled "Move"
  // reads zero). Bodies nobody steers by hand (computer fighters) clear it, and their
  // movement direction is then left to whoever writes it.
  InputActionMap* InputActions() const { return inputActions_.get(); }
  void SetInputActions(std::shared_ptr<InputActionMap> actions) { inputActions_ = std::move(actions); }
  void ClearInputActions() { inputActions_.reset(); }
  const std::string& MovementInputActionName() const { return movementActionName_; }
  void SetMovementInputActionName(std::string name) { movementActionName_ = std::move(name); }
  // The set's action of that name ("Move"); null without a set or without the action.
  InputAction* MovementInputAction() const;
  void EnableMovementInput();

  // --- the per-frame step (see the top of this file) ---
  // Reads the movement action (x, y) as (x, 0, y) into the movement direction, turned
  // relative to the camera when there is one. Without an input action set (or without
  // its movement action) the direction is left alone.
  virtual void HandleInput();
  // OrientToMovement: turns toward the planar movement direction at RotationRate.
  // None and Custom: nothing.
  virtual void UpdateRotation(float deltaTime);
  // Turns the body about its up axis toward the planar part of `worldDirection`, by at
  // most `maxDegrees`.
  void RotateTowards(Vector3 worldDirection, float maxDegrees);

  void Awake() override;
  void OnDisable() override;
  void Update() override;
  void FixedUpdate() override;

 protected:
  // First in the per-frame step; nothing here.
  virtual void BeforeInput(float /*deltaTime*/) {}

 private:
  void FindOrAddBody();
  void ProbeGround();
  void Walk(float dt);
  // Sliding speed the ground's friction takes back in one step.
  float FrictionLoss(float dt) const;
  void TryStandUp();
  // World centre of the capsule's lower sphere and its world radius; false without capsule.
  bool LowerSphere(Vector3& centre, float& radius) const;
  void ApplyCapsuleHeight(float height);

  Vector3 movementDirection_{};
  float maxWalkSpeed_ = kDefaultMaxWalkSpeed;
  float sprintSpeedMultiplier_ = kDefaultSprintSpeedMultiplier;
  float crouchSpeedMultiplier_ = kDefaultCrouchSpeedMultiplier;
  float acceleration_ = kDefaultAcceleration;
  float brakingDeceleration_ = kDefaultBrakingDeceleration;
  float airControl_ = kDefaultAirControl;
  bool sprinting_ = false;
  MovementMode movementMode_ = MovementMode::Walking;
  RotationMode rotationMode_ = RotationMode::OrientToMovement;
  float rotationRate_ = kDefaultRotationRate;

  bool onGround_ = false;
  bool wasOnGround_ = false;
  Vector3 groundNormal_{0, 1, 0};
  Vector3 groundPoint_{};
  Ref<Collider> groundCollider_;
  uint32_t groundLayers_ = 0;
  bool groundLayersSet_ = false;
  float groundProbeDistance_ = kDefaultGroundProbeDistance;
  float slopeLimit_ = kDefaultSlopeLimit;

  bool crouched_ = false;
  bool wantsToStand_ = false;
  float crouchedHeight_ = kDefaultCrouchedHeight;
  float standingHeight_ = kDefaultHeight;

  Ref<Rigidbody> body_;
  Ref<CapsuleCollider> capsule_;
  Ref<Transform> camera_;
  std::shared_ptr<InputActionMap> inputActions_{CreatePlayerActions()};
  std::string movementActionName_ = kDefaultMovementInputAction;
};

}  // namespace engine
