#pragma once
// The ragdoll puppet: physical bodies ("muscles") that follow the bones of an animated
// skeleton. The skeleton lives under the target root (the fighter's movement body);
// the muscles live under the puppet's own object, one GameObject each, on the puppet's
// layer (see RagdollConfig::layer).
//
// Pose following runs inside every physics step (a pre-step callback), never by
// setting velocities or poses, so that blows and contacts show:
//   - a joint drive per muscle: equal and opposite torques on the muscle and its parent
//     toward the target bones' relative rotation, critically damped (kp = I·ω²,
//     kd = 2·I·ω, in the stable-PD form that looks one step ahead), scaled by the
//     muscle weight and clipped;
//   - a pin per muscle: a force on its centre of mass toward where the target bone's
//     world pose puts it (same PD form, the target's velocity fed forward, the muscle's
//     weight carried), and for the hips also a torque toward the target's world
//     rotation, all scaled by the pin weight.
// Both drives keep ω·dt within 0.25 at the fixed step; a puppet rings above that.
// Effective pin = PinWeight() × muscle PinWeight() × muscle PinWeightMlp(); effective
// strength = MuscleWeight() × muscle MuscleWeight() × muscle MuscleWeightMlp().
//
// Collisions: the muscles of one puppet never touch each other, nor any collider under
// the target root (the movement capsule, anything on the animated skeleton). Muscles
// of different puppets do touch. The bodies never fall asleep. The same scene built the
// same way steps to the same result.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/anim/Skeleton.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/data/Json.h"
#include "engine/ragdoll/Muscle.h"

namespace engine {

class Animator;
class BehaviourPuppet;
class Collider;
class Physics;

// How a humanoid puppet is built and driven. Masses, shapes, drags, the layer and the
// prop slot are read once by BuildHumanoid; the drive settings every step.
struct RagdollConfig {
  float totalMass = 40;        // kg over all muscles, spread in fixed chibi proportions
  float driveFrequency = 10;   // ω of the joint drives, rad/s (at most 0.25 / fixed step)
  float pinFrequency = 12;     // ω of the position pins, rad/s (same bound)
  float maxDriveAngle = 60;    // degrees: drive torques clip at what this error asks for
  float maxPinAcceleration = 60;  // m/s², besides carrying the weight
  float drag = 0;
  float angularDrag = 0.5f;
  float maxAngularVelocity = 50;  // rad/s
  bool angularLimits = true;   // joints limited (true) or free to turn (false)
  bool propMuscle = true;      // build the prop slot on the right hand
  int layer = -1;              // layer of the muscles; -1: the puppet object's layer
  KA_JSON_MEMBERS(totalMass, driveFrequency, pinFrequency, maxDriveAngle, maxPinAcceleration, drag, angularDrag,
                  maxAngularVelocity, angularLimits, propMuscle, layer)
};

class RagdollPuppet final : public Component {
  KA_COMPONENT(RagdollPuppet)

 public:
  // Scene and template fields: "targetRoot", "config", "pinWeight", "muscleWeight".
  // A puppet with a target root that was not built by code builds itself at Start.
  template <class F>
  static void DeclareFields(F& f);

  RagdollPuppet();
  ~RagdollPuppet() override;

  // Builds the muscles from the skeleton found under `targetRoot` (bones by name, see
  // Skeleton): hips, spine (the chest is merged into it), head, upper and lower arms,
  // hands, upper and lower legs, feet, and the prop muscle when configured. Bodies
  // start in the skeleton's rest pose, so that joint limits count from the T-pose, and
  // are moved onto the current pose right away once the physics world has them (or at
  // the next fixed step). False, logged, with nothing built, when the puppet is built
  // already, no physics module runs, or the skeleton lacks a bone.
  bool BuildHumanoid(Transform* targetRoot, const RagdollConfig& config);
  bool IsBuilt() const { return built_; }

  // The movement body subtree that holds the animated skeleton. Null when not set or gone.
  Transform* TargetRoot() const { return targetRoot_.Get(); }
  // Only before building; later changes are ignored with a warning.
  void SetTargetRoot(Transform* root);
  const RagdollConfig& Config() const { return config_; }
  void SetConfig(const RagdollConfig& config);
  // The first Animator under the target root; null when there is none.
  Animator* TargetAnimator() const;
  // The layer the muscles are on (valid once built).
  int MuscleLayer() const { return muscleLayer_; }

  // --- muscles ---
  // By index; entries read null once a muscle's object is destroyed.
  const std::vector<Ref<Muscle>>& Muscles() const { return muscles_; }
  int MuscleCount() const { return static_cast<int>(muscles_.size()); }
  // Null when out of range or gone.
  Muscle* GetMuscle(int index) const;
  Muscle* GetMuscle(HumanBone bone) const { return GetMuscle(GetMuscleIndex(bone)); }
  // -1 when the bone has no muscle (or before building). The chest maps to the spine.
  int GetMuscleIndex(HumanBone bone) const;
  // Null when built without one.
  PropMuscle* GetPropMuscle() const { return prop_.Get(); }
  // Whether `collider` belongs to one of this puppet's muscles (a held prop included).
  bool OwnsCollider(const Collider* collider) const;

  // --- weights, 0..1 (clamped) ---
  float PinWeight() const { return pinWeight_; }
  void SetPinWeight(float w);
  float MuscleWeight() const { return muscleWeight_; }
  void SetMuscleWeight(float w);

  // --- per-muscle tuning; false for a bad index or a muscle without the part ---
  bool AngularLimits() const { return angularLimits_; }
  // Limited (true) or free (false) angular motion on every joint but the prop's.
  void SetAngularLimits(bool on);
  // Degrees about the joint's primary axis, positive bending the spine, head and arms
  // forward and the legs backward (a knee bends positive); bounciness and contact
  // distance are kept.
  bool SetMuscleLowHighAngularXLimit(int index, float low, float high);
  bool SetMuscleMassScale(int index, float scale);
  bool SetMuscleAngularDrag(int index, float drag);

  // The balance behaviour that takes this puppet's hits and collisions; null when none.
  BehaviourPuppet* Behaviour() const;

  // Hands a hit to the behaviour, or with none applies only its force.
  void DeliverHit(const MuscleHit& hit);
  // Hands a collision notice to the behaviour (nothing without one).
  void DeliverCollision(const MuscleCollision& collision);
  // Applies a hit's force to its muscle's body; false for a bad index.
  bool ApplyHitForce(const MuscleHit& hit);

  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  friend class BehaviourPuppet;
  friend class PropMuscle;

  // What the drives keep per muscle between steps.
  struct Drive {
    Vector3 targetPos;
    Quaternion targetRot;
    Vector3 targetVel;
    Vector3 targetAngVel;
    Vector3 prevTargetPos;
    Quaternion prevTargetRot;
    bool hasPrev = false;
    bool hasTarget = false;
    Vector3 snapshotPos;  // the pose blended from while getting up
    Quaternion snapshotRot;
  };

  void Step(float dt);
  void ReadTargets(float dt);
  void DriveJoints(float dt);
  void DrivePins(float dt);
  void MatchAnimatedPose();
  bool JointsBuilt() const;
  void RegisterBehaviour(BehaviourPuppet* behaviour);
  void UnregisterBehaviour(BehaviourPuppet* behaviour);
  // For the behaviour while getting up: the bodies' current pose becomes the pose the
  // targets blend from; 0 follows that pose, 1 the animation.
  void TakeSnapshot();
  void SetTargetBlend(float blend) { targetBlend_ = blend; }
  // Moves the target root at the next FixedUpdate (moving it inside a step would be
  // undone by the step's write-back).
  void MoveTargetRootLater(Vector3 position, Quaternion rotation);
  // The bodies' forward in the hips' frame, for telling front from back.
  Vector3 HipsForwardLocal() const { return hipsForwardLocal_; }
  void ForgetTargetVelocities();

  Ref<Transform> targetRoot_;
  RagdollConfig config_;
  bool built_ = false;
  bool poseMatched_ = false;
  float pinWeight_ = 1;
  float muscleWeight_ = 1;
  bool angularLimits_ = true;
  int muscleLayer_ = 0;
  std::vector<Ref<Muscle>> muscles_;
  std::vector<Drive> drives_;
  std::array<int, kHumanBoneCount> boneToMuscle_{};
  Ref<PropMuscle> prop_;
  Ref<BehaviourPuppet> behaviour_;
  Vector3 hipsForwardLocal_{0, 0, 1};
  float targetBlend_ = 1;
  bool rootMovePending_ = false;
  Vector3 rootMovePos_;
  Quaternion rootMoveRot_;
  Physics* physics_ = nullptr;
  int preStepId_ = 0;
  Vector3 propGrip_;               // the prop slot in the right hand's frame
  struct BodyNow;                  // the bodies at the start of a step
  std::vector<BodyNow> now_;
};

template <class F>
void RagdollPuppet::DeclareFields(F& f) {
  f("targetRoot", &RagdollPuppet::targetRoot_)("config", &RagdollPuppet::config_)(
      "pinWeight", &RagdollPuppet::pinWeight_)("muscleWeight", &RagdollPuppet::muscleWeight_);
}

}  // namespace engine
