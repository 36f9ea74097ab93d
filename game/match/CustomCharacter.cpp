/*
 * Decides where a fighter's body walks and which way it faces. HandleInput ranks the sources:
 * being down forces a zero direction, then a running push wins, then a path being followed, then
 * the stick. Push and SetDown store state that HandleInput applies again on each call, so a
 * direction set from elsewhere does not outlast them.
 */
#include "game/match/CustomCharacter.h"

#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/data/SceneFile.h"
#include "engine/camera/Camera.h"
#include "engine/input/InputAction.h"
#include "engine/input/InputActionAsset.h"

KA_REGISTER_COMPONENT(CustomCharacter)

namespace {
// Pushes run on real time, unaffected by the time scale.
float Now() { return static_cast<float>(engine::Time::RealtimeSinceStartup()); }
}  // namespace

void CustomCharacter::Awake() {
  NavigationCharacter::Awake();
  // Only the arena counts as ground: a fighter's own ragdoll lies on its own layer and
  // must never hold its body up.
  uint32_t ground = 0;
  // A layer the project lacks gives a negative number and is skipped, since shifting by it would
  // be undefined. Layers 0 and 3, for example, give the mask 0b1001.
  for (const char* layer : {"Default", "Ground", "Wall"})
    if (int n = engine::Layers::NameToLayer(layer); n >= 0) ground |= 1u << n;
  SetGroundLayers(ground);
  if (InputActions() == nullptr) SetInputActions(std::shared_ptr<engine::InputActionMap>(engine::CreatePlayerActions()));
}

void CustomCharacter::Start() {
  // A camera that is already set is kept. With none at all, HandleInput takes the stick along the
  // world axes.
  if (CameraTransform() == nullptr)
    if (engine::Camera* main = engine::Camera::Main()) SetCameraTransform(&main->transform());
}

bool CustomCharacter::Pushing() const { return Now() - pushTime < pushDuration; }

// A new push replaces the running one, and a duration of zero or less is ignored, so it cannot
// cancel a push.
void CustomCharacter::Push(engine::Vector3 direction, float duration) {
  if (duration <= 0) return;
  Sprint();
  pushDirection = direction;
  SetMovementDirection(direction);
  pushTime = Now();
  pushDuration = duration;
}

// The push timer is left running: if the fighter is up again before it ends, the rest of the push
// takes effect.
void CustomCharacter::SetDown(bool down) {
  down_ = down;
  if (down_) SetMovementDirection({});
}

void CustomCharacter::EnableInputAction() {
  if (engine::InputAction* move = MovementInputAction()) move->Enable();
}

void CustomCharacter::MoveToLocation(engine::Vector3 location) {
  engine::NavMeshAgent* agent = Agent();
  if (agent == nullptr || !agent->IsOnNavMesh()) return;
  // Height is left out of the distance. With a stopping distance of 1, a flat offset of (0.6, 0,
  // 0.6) has a square of 0.72, below 1, so no new destination is set and the earlier one stays.
  engine::Vector3 offset = engine::Vector3::ProjectOnPlane(location - transform().Position(), transform().Up());
  float stop = agent->StoppingDistance();
  if (offset.SqrMagnitude() >= stop * stop) agent->SetDestination(location);
}

void CustomCharacter::StopMovement() {
  if (engine::NavMeshAgent* agent = Agent(); agent != nullptr && agent->IsOnNavMesh()) agent->ResetPath();
  SetMovementDirection({});
}

void CustomCharacter::HandleInput() {
  if (down_) {
    SetMovementDirection({});
    return;
  }
  if (pushDuration > Now() - pushTime) {
    SetMovementDirection(pushDirection);
    return;
  }
  // Returning here leaves the direction alone, so a fighter without an action set keeps what other
  // code gave it.
  if (IsFollowingPath() || InputActions() == nullptr) return;
  engine::InputAction* move = MovementInputAction();
  engine::Vector2 stick = move != nullptr ? move->ReadValue<engine::Vector2>() : engine::Vector2{};
  engine::Vector3 input{stick.x, 0, stick.y};
  engine::Transform* camera = CameraTransform();
  SetMovementDirection(camera == nullptr ? input : ConvertToRelativeTo(input, camera));
}

void CustomCharacter::UpdateRotation(float deltaTime) {
  // Getting up, the body was turned to match the pose the ragdoll lies in.
  if (down_) return;
  engine::Transform* look = target.Get();
  if (look == nullptr) {
    NavigationCharacter::UpdateRotation(deltaTime);
    return;
  }
  if (!Enabled() || GetRotationMode() == engine::RotationMode::None) return;
  // Flattened so that a target higher or lower turns the body without tilting it.
  engine::Vector3 toTarget = engine::Vector3::ProjectOnPlane(look->Position() - transform().Position(), transform().Up());
  RotateTowards(toTarget, deltaTime);
}
