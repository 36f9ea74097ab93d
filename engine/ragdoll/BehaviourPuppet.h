#pragma once
// The balance behaviour of a ragdoll puppet. Put it on the puppet's object (or below
// it); it takes the puppet's hits and collision notices and runs this state machine,
// ticked inside every physics step (so it never stalls with a timer of its object):
//
//   Puppet    normal: pinned to the animation. Hits knock pin weight out of the hit
//             muscle and its neighbours, and it comes back at regainPinSpeed per
//             second. Balance is lost when the pin of the hips, spine, head or a leg
//             collapses to nothing, or when the hips, spine or head touch the ground.
//   Unpinned  knocked down: no pin at all, muscles at unpinnedMuscleWeight. Once the
//             fighter can get up, has been down at least minDownTime and its hips have
//             lain slow on the ground for getUpDelay, it gets up.
//   GetUp     the target root is moved under the hips and turned to face the way the
//             get-up clip starts ("GetUpBack" when lying face up: head toward the
//             character's back; "GetUpFront" face down: head toward its front), the
//             target animator plays that state when it has it, and every muscle's
//             target blends from the pose it lay in into the animation while pin and
//             strength come back, over getUpBlendTime. Balance is regained once
//             getUpTime has passed and the hips are near their target (or after
//             getUpTimeout in any case). Hits can knock it down again meanwhile.
//
// "Ground" is anything but a ragdoll's muscle touched with a normal at least
// groundNormalY up; for lying still before getting up, another ragdoll will do too.
//
// OnLoseBalance fires on every change into Unpinned, OnRegainBalance on every change
// from GetUp into Puppet, OnMuscleCollision on every collision notice (enter and stay)
// of a muscle.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ragdoll/Listeners.h"
#include "engine/ragdoll/Muscle.h"

namespace engine {

class RagdollPuppet;

enum class PuppetState { Puppet, Unpinned, GetUp };

class BehaviourPuppet final : public Component {
  KA_COMPONENT(BehaviourPuppet)

 public:
  // Scene and template fields: every tuning field below by its name.
  template <class F>
  static void DeclareFields(F& f);

  BehaviourPuppet();
  ~BehaviourPuppet() override;

  // --- tuning ---
  // Pin weight a hit of unpin 1 takes out of a muscle is 1 / resistance of its group
  // (by MuscleGroup; a missing entry counts as 1); its parent and children lose
  // neighbourUnpin times as much.
  std::vector<float> knockOutResistance{3, 3, 2, 1, 1, 2, 1.5f, 1000};
  float neighbourUnpin = 0.5f;
  float regainPinSpeed = 1;         // per second, in every state
  float unpinnedMuscleWeight = 0.3f;
  float groundNormalY = 0.5f;       // a contact counts as ground when its normal points this much up
  float minDownTime = 1.0f;         // s
  float getUpDelay = 0.6f;          // s the hips must lie slow on the ground
  float getUpMaxSpeed = 0.4f;       // m/s: "slow" for the hips
  float getUpBlendTime = 0.8f;      // s
  float getUpTime = 1.0f;           // s before balance can be regained
  float getUpTimeout = 3.0f;        // s after which it is regained anyway
  float regainDistance = 0.35f;     // m between the hips and their target
  bool moveTargetRootOnGetUp = true;
  std::string getUpFrontState = "GetUpFront";
  std::string getUpBackState = "GetUpBack";

  // --- state ---
  PuppetState State() const { return state_; }
  // In the normal, pinned state.
  bool IsStanding() const { return state_ == PuppetState::Puppet; }
  // Cleared: stays down for good (death).
  bool CanGetUp() const { return canGetUp_; }
  void SetCanGetUp(bool can) { canGetUp_ = can; }
  // Knocks the puppet down now (losing balance unless already down).
  void Unpin();
  // Lowers the hit muscle's and its neighbours' pin weights, applies the force, and
  // loses balance at once when that collapses a pin. Bad indices are ignored.
  void OnMuscleHit(const MuscleHit& hit);
  // The knock-out state of a muscle's pin, 0..1 (1 when unhurt); 1 for a bad index.
  float MusclePinState(int index) const;
  // The puppet it runs; null when none was found.
  RagdollPuppet* Puppet() const;

  // --- notices ---
  Listeners<>& OnLoseBalance() { return onLoseBalance_; }
  Listeners<>& OnRegainBalance() { return onRegainBalance_; }
  Listeners<const MuscleCollision&>& OnMuscleCollision() { return onMuscleCollision_; }
  bool HasCollisionListeners() const { return !onMuscleCollision_.Empty(); }

  void Awake() override;
  void OnDestroy() override;

 private:
  friend class RagdollPuppet;

  // Inside the physics step, before the drives.
  void Tick(float dt);
  void HandleCollision(const MuscleCollision& collision);
  void EnsureSized();
  void EnterState(PuppetState state);
  void LoseBalance();
  void StartGetUp();
  void RegainBalance();
  bool PinCollapsed() const;
  bool CoreTouchedGroundSince(int64_t step) const;
  bool DownOnGround() const;
  void WriteWeights(float pin, float strength);

  Ref<RagdollPuppet> puppet_;
  PuppetState state_ = PuppetState::Puppet;
  bool canGetUp_ = true;
  std::vector<float> pinState_;         // knock-out state per muscle
  std::vector<int64_t> groundStep_;     // last step a muscle touched the ground
  std::vector<int64_t> restStep_;       // ... or lay on anything, other ragdolls included
  int64_t step_ = 0;                    // physics steps seen
  int64_t stateStep_ = 0;               // step the current state began
  float stateTime_ = 0;                 // s in the current state
  float slowOnGroundTime_ = 0;
  float getUpFromPin_ = 0, getUpFromStrength_ = 0;
  Listeners<> onLoseBalance_, onRegainBalance_;
  Listeners<const MuscleCollision&> onMuscleCollision_;
};

template <class F>
void BehaviourPuppet::DeclareFields(F& f) {
  f("knockOutResistance", &BehaviourPuppet::knockOutResistance)("neighbourUnpin", &BehaviourPuppet::neighbourUnpin)(
      "regainPinSpeed", &BehaviourPuppet::regainPinSpeed)("unpinnedMuscleWeight",
                                                           &BehaviourPuppet::unpinnedMuscleWeight)(
      "groundNormalY", &BehaviourPuppet::groundNormalY)("minDownTime", &BehaviourPuppet::minDownTime)(
      "getUpDelay", &BehaviourPuppet::getUpDelay)("getUpMaxSpeed", &BehaviourPuppet::getUpMaxSpeed)(
      "getUpBlendTime", &BehaviourPuppet::getUpBlendTime)("getUpTime", &BehaviourPuppet::getUpTime)(
      "getUpTimeout", &BehaviourPuppet::getUpTimeout)("regainDistance", &BehaviourPuppet::regainDistance)(
      "moveTargetRootOnGetUp", &BehaviourPuppet::moveTargetRootOnGetUp)(
      "getUpFrontState", &BehaviourPuppet::getUpFrontState)("getUpBackState", &BehaviourPuppet::getUpBackState);
}

}  // namespace engine
