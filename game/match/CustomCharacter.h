#pragma once
// The fighter's movement body: the navigation-agent character with a timed push that
// overrides all steering, a look-at target that overrides turning toward the walking
// direction, a distance gate in front of path requests, and the player's stick read
// relative to the camera.
#include "engine/motion/NavigationCharacter.h"

class CustomCharacter : public engine::NavigationCharacter {
  KA_COMPONENT(CustomCharacter)

 public:
  // May be null: then the body turns toward its walking direction.
  engine::Ref<engine::Transform> target;
  float pushTime = 0;  // real time since start-up when the last push began
  float pushDuration = 0;
  engine::Vector3 pushDirection{};

  bool Pushing() const;
  // A fighter that is down (knocked over, getting up, dead) does not walk or turn by
  // itself: while set, the stick and pushes are ignored and the walking direction stays
  // zero. Its fighter sets it and moves the body along with the ragdoll.
  bool Down() const { return down_; }
  void SetDown(bool down);
  void Push(engine::Vector3 direction, float duration);
  void EnableInputAction();
  void MoveToLocation(engine::Vector3 location) override;
  void StopMovement() override;

  // Every body starts with the player's action set (computer fighters clear theirs at
  // Init) and reads its stick relative to the main camera.
  void Awake() override;
  void Start() override;

 protected:
  void HandleInput() override;
  void UpdateRotation(float deltaTime) override;

 private:
  bool down_ = false;
};
