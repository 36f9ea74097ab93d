#pragma once
// The movement controller that can also walk a navigation mesh path. It finds or adds a
// NavMeshAgent on its object in Awake. While the agent has a path, the controller steers
// itself first thing every frame: the movement direction points at the next corner with
// length 1, shortened over the last SlowdownDistance, and once the body is within the
// stopping distance of the end the path is reset and the movement direction zeroed.
// While a path is followed the stick is not read.
#include "engine/motion/MovementController.h"
#include "engine/motion/NavMeshAgent.h"

namespace engine {

class NavigationCharacter : public MovementController {
  KA_COMPONENT(NavigationCharacter)

 public:
  static constexpr float kDefaultSlowdownDistance = 1.0f;
  // The shortest movement direction used near the end, so the body never creeps.
  static constexpr float kMinApproachInput = 0.3f;
  static constexpr float kArrivalEpsilon = 0.05f;

  NavMeshAgent* Agent() const { return agent_.Get(); }

  // Asks the agent for a path to `location` (nothing when the agent is off the mesh).
  virtual void MoveToLocation(Vector3 location);
  // Drops the path and zeroes the movement direction.
  virtual void StopMovement();
  bool IsFollowingPath() const;

  float StoppingDistance() const;
  void SetStoppingDistance(float distance);
  float SlowdownDistance() const { return slowdownDistance_; }
  void SetSlowdownDistance(float d) { slowdownDistance_ = std::max(0.0f, d); }

  void HandleInput() override;
  void Awake() override;

 protected:
  void BeforeInput(float deltaTime) override;
  // Steers along the agent's path (see the top of this file).
  virtual void FollowPath();

 private:
  Ref<NavMeshAgent> agent_;
  float slowdownDistance_ = kDefaultSlowdownDistance;
};

}  // namespace engine
