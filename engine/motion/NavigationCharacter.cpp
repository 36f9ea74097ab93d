/*
 * Turns the agent's remaining path into a movement direction, and hands control back to the base
 * controller's input when there is no path. FollowPath runs from BeforeInput: it updates the agent
 * first, then checks for arrival, then steers, so each decision uses freshly trimmed corners.
 */
#include "engine/motion/NavigationCharacter.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

void NavigationCharacter::Awake() {
  MovementController::Awake();
  NavMeshAgent* agent = gameObject().GetComponent<NavMeshAgent>();
  if (agent == nullptr) agent = gameObject().AddComponent<NavMeshAgent>();
  agent_ = agent;
}

// A refused location leaves a path already being followed in place.
void NavigationCharacter::MoveToLocation(Vector3 location) {
  NavMeshAgent* agent = Agent();
  if (agent == nullptr || !agent->IsOnNavMesh()) return;
  agent->SetDestination(location);
}

void NavigationCharacter::StopMovement() {
  if (NavMeshAgent* agent = Agent()) agent->ResetPath();
  SetMovementDirection({});
}

bool NavigationCharacter::IsFollowingPath() const {
  NavMeshAgent* agent = Agent();
  return agent != nullptr && agent->HasPath();
}

float NavigationCharacter::StoppingDistance() const {
  NavMeshAgent* agent = Agent();
  return agent != nullptr ? agent->StoppingDistance() : NavMeshAgent::kDefaultStoppingDistance;
}

// Has no effect until Awake has set the agent; the getter reports the default until then.
void NavigationCharacter::SetStoppingDistance(float distance) {
  if (NavMeshAgent* agent = Agent()) agent->SetStoppingDistance(distance);
}

void NavigationCharacter::HandleInput() {
  if (IsFollowingPath()) return;
  MovementController::HandleInput();
}

void NavigationCharacter::BeforeInput(float /*deltaTime*/) { FollowPath(); }

void NavigationCharacter::FollowPath() {
  NavMeshAgent* agent = Agent();
  if (agent == nullptr || !agent->HasPath()) return;
  agent->UpdatePath();
  // UpdatePath can drop the path when the mesh goes, so the direction set earlier must be zeroed
  // here.
  if (!agent->HasPath()) {
    SetMovementDirection({});
    return;
  }
  float remaining = agent->RemainingDistance();
  // A stopping distance of 0 still ends the path once the body stands on its end.
  if (remaining <= std::max(agent->StoppingDistance(), kArrivalEpsilon)) {
    agent->ResetPath();
    SetMovementDirection({});
    return;
  }
  Vector3 toCorner = Vector3::ProjectOnPlane(agent->SteeringTarget() - Position(), GetUp());
  float input = 1.0f;
  // With a slowdown of 1 m, 0.75 m left gives input 0.75, and 0.1 m left is raised to 0.3.
  if (slowdownDistance_ > 0 && remaining < slowdownDistance_)
    input = std::max(kMinApproachInput, remaining / slowdownDistance_);
  SetMovementDirection(toCorner.Normalized() * input);
}

}  // namespace engine
