/*
 * Builds a physical copy of a humanoid skeleton, one body per layout row plus an optional prop
 * slot, and keeps it linked to the animated bones. BuildHumanoid measures the bones in a rest
 * pose, creates bodies and joints there, and registers a callback that calls Step before physics
 * steps. MatchAnimatedPose may move the bodies only once the native joints exist, either at the
 * end of the build or later from FixedUpdate. A muscle's index is shared by muscles_, drives_, its
 * broadcaster and the bone map, so these must stay in the same order. Hits and contacts go to the
 * registered behaviour while it is enabled.
 */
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

KA_REGISTER_COMPONENT(RagdollPuppet)

namespace {

// --- the humanoid layout ---

struct MuscleEntry {
  HumanBone bone;
  MuscleGroup group;
  HumanBone parent;  // the bone of the parent muscle; Count for the hips
  float massShare;   // of RagdollConfig::totalMass (normalised over the table)
};

// Parents come before their children. Chibi proportions: a heavy torso and head, light
// limbs, with every pair of neighbours within about four times of each other's mass
// so that the solver holds the chain together.
constexpr MuscleEntry kLayout[] = {
    {HumanBone::Hips, MuscleGroup::Hips, HumanBone::Count, 0.17f},
    {HumanBone::Spine, MuscleGroup::Spine, HumanBone::Hips, 0.20f},
    {HumanBone::Head, MuscleGroup::Head, HumanBone::Spine, 0.11f},
    {HumanBone::LeftUpperArm, MuscleGroup::Arm, HumanBone::Spine, 0.045f},
    {HumanBone::LeftLowerArm, MuscleGroup::Arm, HumanBone::LeftUpperArm, 0.035f},
    {HumanBone::LeftHand, MuscleGroup::Hand, HumanBone::LeftLowerArm, 0.022f},
    {HumanBone::RightUpperArm, MuscleGroup::Arm, HumanBone::Spine, 0.045f},
    {HumanBone::RightLowerArm, MuscleGroup::Arm, HumanBone::RightUpperArm, 0.035f},
    {HumanBone::RightHand, MuscleGroup::Hand, HumanBone::RightLowerArm, 0.022f},
    {HumanBone::LeftUpperLeg, MuscleGroup::Leg, HumanBone::Hips, 0.085f},
    {HumanBone::LeftLowerLeg, MuscleGroup::Leg, HumanBone::LeftUpperLeg, 0.06f},
    {HumanBone::LeftFoot, MuscleGroup::Foot, HumanBone::LeftLowerLeg, 0.025f},
    {HumanBone::RightUpperLeg, MuscleGroup::Leg, HumanBone::Hips, 0.085f},
    {HumanBone::RightLowerLeg, MuscleGroup::Leg, HumanBone::RightUpperLeg, 0.06f},
    {HumanBone::RightFoot, MuscleGroup::Foot, HumanBone::RightLowerLeg, 0.025f},
};
// Fifteen rows, so the prop muscle, when built, gets index 15.
constexpr int kBodyMuscles = static_cast<int>(sizeof(kLayout) / sizeof(kLayout[0]));

// The centre is an offset from the bone's own pivot, not from the origin of the character frame.
// Sizes are in world units until addCollider divides them by the object's scale.
struct Shape {
  bool box = false;
  Vector3 center;    // character frame, world units
  Vector3 size;      // box
  float radius = 0;  // capsule
  float height = 0;
  int direction = 1;
};

// For arms and legs the secondary axis runs along the limb, so limitY bounds the twist and limitZ
// the sideways swing. The X range may be lopsided, while Y and Z have one limit each.
struct JointSetup {
  Vector3 axis;       // character frame
  Vector3 secondary;  // character frame
  float lowX = 0, highX = 0, limitY = 0, limitZ = 0;  // degrees
};

// Returns 0, 1 or 2 for x, y or z by absolute size: (0.1, -0.5, 0.2) gives 1. Ties go to the
// earlier axis, so a zero vector gives 0.
int DominantAxis(Vector3 v) {
  float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
  if (ax >= ay && ax >= az) return 0;
  return ay >= az ? 1 : 2;
}

// From the bone's pivot to the next one: the rounded ends reach the two joints.
Shape Capsule(Vector3 from, Vector3 to, float radius) {
  Shape s;
  Vector3 d = to - from;
  s.center = d * 0.5f;
  s.radius = radius;
  // The height includes both round ends, so it may not fall below twice the radius. Two pivots at
  // the same place give a plain ball.
  s.height = std::max(d.Magnitude(), 2.0f * radius);
  // A capsule can only lie along one of the three local axes, so a slanted bone gets the nearest
  // one.
  s.direction = DominantAxis(d);
  return s;
}

Vector3 SafeDir(Vector3 v, Vector3 fallback) {
  Vector3 n = v.Normalized();
  // A normalised vector has squared length 1, so the threshold of 0.5 separates a usable direction
  // from a zero one, as when two bones share a position.
  return n.SqrMagnitude() > 0.5f ? n : fallback;
}

}  // namespace

void RagdollPuppet::SetTargetRoot(Transform* root) {
  if (built_) {
    // The muscles hold bones found under the old root, and the ignored collision pairs were set up
    // against its colliders, so a new root would leave both pointing at the wrong character.
    Log::Warning("RagdollPuppet '" + gameObject().Name() + "': the target root cannot change once built");
    return;
  }
  targetRoot_ = root;
}

void RagdollPuppet::SetConfig(const RagdollConfig& config) {
  config_ = config;
  if (built_) {
    // The drive settings take effect at once; masses and shapes stay as built.
    SetAngularLimits(config.angularLimits);
  }
}

Animator* RagdollPuppet::TargetAnimator() const {
  Transform* root = targetRoot_.Get();
  return root == nullptr ? nullptr : root->gameObject().GetComponentInChildren<Animator>(true);
}

BehaviourPuppet* RagdollPuppet::Behaviour() const { return behaviour_.Get(); }

Muscle* RagdollPuppet::GetMuscle(int index) const {
  if (index < 0 || index >= MuscleCount()) return nullptr;
  return muscles_[static_cast<size_t>(index)].Get();
}

// Returns -1 for a value outside the bone range or a bone without a muscle. Several bones can
// share one muscle: the chest maps to the spine's.
int RagdollPuppet::GetMuscleIndex(HumanBone bone) const {
  int b = BoneIndex(bone);
  if (b < 0 || b >= kHumanBoneCount) return -1;
  return boneToMuscle_[static_cast<size_t>(b)];
}

bool RagdollPuppet::OwnsCollider(const Collider* collider) const {
  if (collider == nullptr) return false;
  // Asking for the attached body first lets a collider on a child object count for the muscle that
  // carries it. A collider without a body is judged by its own object.
  const Rigidbody* rb = collider->AttachedRigidbody();
  const GameObject& owner = rb != nullptr ? rb->gameObject() : collider->gameObject();
  const Muscle* m = owner.GetComponent<Muscle>();
  return m != nullptr && m->Puppet() == this;
}

void RagdollPuppet::SetPinWeight(float w) { pinWeight_ = std::clamp(w, 0.0f, 1.0f); }
void RagdollPuppet::SetMuscleWeight(float w) { muscleWeight_ = std::clamp(w, 0.0f, 1.0f); }

void RagdollPuppet::SetAngularLimits(bool on) {
  angularLimits_ = on;
  // Both copies are updated because Start passes config_ to BuildHumanoid, which sets the flag
  // from it again. A choice made before the build is thus kept.
  config_.angularLimits = on;
  const auto motion = on ? ConfigurableJointMotion::Limited : ConfigurableJointMotion::Free;
  for (const auto& ref : muscles_) {
    Muscle* m = ref.Get();
    // The prop joint has to stay locked on its angular axes; setting it Free or Limited here would
    // let the prop turn in the hand.
    if (m == nullptr || m->Group() == MuscleGroup::Prop) continue;
    if (ConfigurableJoint* j = m->GetJoint()) {
      j->SetAngularXMotion(motion);
      j->SetAngularYMotion(motion);
      j->SetAngularZMotion(motion);
    }
  }
}

bool RagdollPuppet::SetMuscleLowHighAngularXLimit(int index, float low, float high) {
  Muscle* m = GetMuscle(index);
  ConfigurableJoint* j = m != nullptr ? m->GetJoint() : nullptr;
  if (j == nullptr) return false;
  // The limits are read, changed and written back so that their other settings survive; only the
  // angles, in degrees, are replaced. The hips have no joint and return false.
  SoftJointLimit lo = j->LowAngularXLimit();
  SoftJointLimit hi = j->HighAngularXLimit();
  lo.limit = low;
  hi.limit = high;
  j->SetLowAngularXLimit(lo);
  j->SetHighAngularXLimit(hi);
  return true;
}

bool RagdollPuppet::SetMuscleMassScale(int index, float scale) {
  Muscle* m = GetMuscle(index);
  if (m == nullptr || m->Body() == nullptr) return false;
  m->SetMassScale(scale);
  return true;
}

bool RagdollPuppet::SetMuscleAngularDrag(int index, float drag) {
  Muscle* m = GetMuscle(index);
  if (m == nullptr || m->Body() == nullptr) return false;
  m->SetAngularDrag(drag);
  return true;
}

void RagdollPuppet::RegisterBehaviour(BehaviourPuppet* behaviour) {
  if (behaviour == nullptr) return;
  // The first live behaviour keeps its place. Registering the same one again is harmless, and a
  // destroyed one reads as null and can be replaced.
  if (BehaviourPuppet* current = behaviour_.Get(); current != nullptr && current != behaviour) {
    Log::Warning("RagdollPuppet '" + gameObject().Name() + "' already has a BehaviourPuppet; the later one is ignored");
    return;
  }
  behaviour_ = behaviour;
}

void RagdollPuppet::UnregisterBehaviour(BehaviourPuppet* behaviour) {
  // A behaviour that was refused at registration must not detach the active one when it goes away.
  if (behaviour_.Get() != behaviour) return;
  behaviour_ = nullptr;
  for (const auto& ref : muscles_)
    if (Muscle* m = ref.Get()) {
      // No behaviour is left to raise these multipliers again, so a muscle knocked down to 0.2
      // would stay weak without this reset.
      m->SetPinWeightMlp(1);
      m->SetMuscleWeightMlp(1);
    }
  targetBlend_ = 1;
}

void RagdollPuppet::DeliverHit(const MuscleHit& hit) {
  // An enabled behaviour takes over the whole hit, and the force is not applied here as well.
  // Without one, only the force acts and the unpin value is ignored.
  if (BehaviourPuppet* b = behaviour_.Get(); b != nullptr && b->Enabled()) {
    b->OnMuscleHit(hit);
    return;
  }
  ApplyHitForce(hit);
}

void RagdollPuppet::DeliverCollision(const MuscleCollision& collision) {
  // Contacts have no fallback: without an enabled behaviour the notice is dropped.
  if (BehaviourPuppet* b = behaviour_.Get(); b != nullptr && b->Enabled()) b->HandleCollision(collision);
}

bool RagdollPuppet::ApplyHitForce(const MuscleHit& hit) {
  Muscle* m = GetMuscle(hit.muscleIndex);
  Rigidbody* rb = m != nullptr ? m->Body() : nullptr;
  // False means there is no body to push. A hit with zero force on a live body still returns true.
  if (rb == nullptr) return false;
  if (!(hit.force == Vector3{})) rb->AddForceAtPosition(hit.force, hit.position, ForceMode::Force);
  return true;
}

// --- building ---

bool RagdollPuppet::BuildHumanoid(Transform* targetRoot, const RagdollConfig& config) {
  const std::string who = "RagdollPuppet '" + gameObject().Name() + "'";
  // The checks from here to the bone search return before any member changes, so after a failed
  // build the call can be repeated.
  if (built_) {
    Log::Warning(who + " is built already");
    return false;
  }
  Physics* physics = Physics::Current();
  if (physics == nullptr) {
    Log::Error(who + ": no physics module is running");
    return false;
  }
  if (physics->InStep()) {
    Log::Error(who + ": cannot be built inside a physics step");
    return false;
  }
  if (targetRoot == nullptr) {
    Log::Error(who + ": no target root");
    return false;
  }
  Skeleton skeleton(targetRoot);
  // Every humanoid bone is required, even those without a muscle of their own. The code below
  // therefore uses the results of Get without null tests.
  for (int b = 0; b < kHumanBoneCount; ++b) {
    if (skeleton.Get(static_cast<HumanBone>(b)) == nullptr) {
      Log::Error(who + ": the skeleton under '" + targetRoot->gameObject().Name() + "' has no bone '" +
                 std::string(HumanBoneName(static_cast<HumanBone>(b))) + "'");
      return false;
    }
  }
  if (transform().IsChildOf(targetRoot))
    Log::Warning(who + " lies under its target root; it will move with the animated body");

  targetRoot_ = targetRoot;
  config_ = config;
  pinWeight_ = std::clamp(pinWeight_, 0.0f, 1.0f);
  muscleWeight_ = std::clamp(muscleWeight_, 0.0f, 1.0f);
  // A negative layer in the config means the puppet object's own layer. The result is held to
  // 0..31.
  muscleLayer_ = std::clamp(config.layer >= 0 ? config.layer : gameObject().Layer(), 0, 31);

  // The rest pose: every bone at its local position with identity local rotations (the
  // T-pose the clips are authored against), in the frame of the hips' parent.
  Transform* hips = skeleton.Get(HumanBone::Hips);
  // The hips' parent may be null, in which case the world itself serves as the frame with scale
  // one.
  Transform* frame = hips->Parent();
  const Quaternion frameRot = frame != nullptr ? frame->Rotation() : Quaternion::Identity();
  const Vector3 framePos = frame != nullptr ? frame->Position() : Vector3{};
  const Vector3 frameScale = frame != nullptr ? frame->LossyScale() : Vector3::One();
  std::array<Vector3, kHumanBoneCount> rest{};  // character frame, world units
  for (int b = 0; b < kHumanBoneCount; ++b) {
    const Transform* t = skeleton.Get(static_cast<HumanBone>(b));
    // Walks up to the frame, adding local positions and applying each ancestor's scale but no
    // rotation. A bone at 0.5 under a parent at 1 with scale 2 ends at 1 + 2 × 0.5 = 2. The bone's
    // own scale is left out because it only affects its children.
    Vector3 acc = t->LocalPosition();
    for (const Transform* u = t->Parent(); u != nullptr && u != frame; u = u->Parent())
      acc = u->LocalPosition() + Vector3::Scale(u->LocalScale(), acc);
    rest[static_cast<size_t>(b)] = Vector3::Scale(frameScale, acc);
  }
  auto P = [&](HumanBone b) { return rest[static_cast<size_t>(BoneIndex(b))]; };
  // The frame's scale is already in the rest positions, so only rotation and translation are added
  // here.
  auto toWorld = [&](Vector3 c) { return framePos + frameRot * c; };
  const Vector3 fwd = Vector3::Forward();

  // Shapes, from bone lengths.
  const float upperLegLen = (P(HumanBone::LeftLowerLeg) - P(HumanBone::LeftUpperLeg)).Magnitude();
  const float lowerLegLen = (P(HumanBone::LeftFoot) - P(HumanBone::LeftLowerLeg)).Magnitude();
  const float lowerArmLen = (P(HumanBone::LeftHand) - P(HumanBone::LeftLowerArm)).Magnitude();
  const float spineLen = (P(HumanBone::Head) - P(HumanBone::Spine)).Magnitude();
  const float upperLegRadius = 0.18f * upperLegLen;
  const float handRadius = 0.36f * lowerArmLen;

  auto shapeOf = [&](HumanBone bone) -> Shape {
    Vector3 at = P(bone);
    switch (bone) {
      case HumanBone::Hips: {
        Vector3 l = P(HumanBone::LeftUpperLeg), r = P(HumanBone::RightUpperLeg);
        // The box spans the two thigh pivots plus a margin for the thighs: pivots 0.2 apart and a
        // radius of 0.05 give 0.2 + 0.07 = 0.27. The lower bound of 0.05 keeps the box from
        // collapsing when bones coincide.
        float width = std::max((r - l).Magnitude() + 1.4f * upperLegRadius, 0.05f);
        float top = P(HumanBone::Spine).y - at.y;
        // The box reaches from half a thigh radius below the lower thigh pivot up to the spine
        // pivot, both measured from the hips' own pivot.
        float bottom = std::min(l.y, r.y) - at.y - 0.5f * upperLegRadius;
        Shape s;
        s.box = true;
        s.size = {width, std::max(top - bottom, 0.05f), 0.6f * width};
        s.center = {(l.x + r.x) * 0.5f - at.x, (top + bottom) * 0.5f, 0};
        return s;
      }
      case HumanBone::Spine: {
        // As wide as the distance between the shoulder pivots, and centred halfway between the
        // spine and head pivots.
        float width = std::max((P(HumanBone::RightUpperArm) - P(HumanBone::LeftUpperArm)).Magnitude(), 0.05f);
        Shape s;
        s.box = true;
        s.size = {width, std::max(spineLen, 0.05f), 0.6f * width};
        s.center = (P(HumanBone::Head) - at) * 0.5f;
        return s;
      }
      case HumanBone::Head: {
        // The head has no further bone to measure, so it is sized from the spine. A length of 0.4
        // gives radius 0.18 and height 0.378. Its centre lies 0.189 beyond the pivot, half the
        // height, so the capsule starts at the neck joint.
        float r = std::max(0.45f * spineLen, 0.03f);
        Shape s;
        s.radius = r;
        s.height = 2.1f * r;
        s.center = SafeDir(P(HumanBone::Head) - P(HumanBone::Spine), Vector3::Up()) * (1.05f * r);
        s.direction = DominantAxis(s.center);
        return s;
      }
      case HumanBone::LeftUpperArm:
      case HumanBone::RightUpperArm: {
        Vector3 elbow = P(bone == HumanBone::LeftUpperArm ? HumanBone::LeftLowerArm : HumanBone::RightLowerArm);
        return Capsule(at, elbow, 0.24f * (elbow - at).Magnitude());
      }
      case HumanBone::LeftLowerArm: return Capsule(at, P(HumanBone::LeftHand), 0.24f * lowerArmLen);
      case HumanBone::RightLowerArm: return Capsule(at, P(HumanBone::RightHand), 0.24f * lowerArmLen);
      case HumanBone::LeftHand:
      case HumanBone::RightHand: {
        HumanBone lower = bone == HumanBone::LeftHand ? HumanBone::LeftLowerArm : HumanBone::RightLowerArm;
        // The hand continues the line of the forearm. If wrist and elbow coincide, each side falls
        // back to its own outward direction.
        Vector3 d = SafeDir(at - P(lower), bone == HumanBone::LeftHand ? -Vector3::Right() : Vector3::Right());
        Shape s;
        s.radius = std::max(handRadius, 0.02f);
        s.height = 2.2f * s.radius;
        // Half the height, so the capsule begins at the wrist and extends outward.
        s.center = d * (1.1f * s.radius);
        s.direction = DominantAxis(d);
        return s;
      }
      case HumanBone::LeftUpperLeg: return Capsule(at, P(HumanBone::LeftLowerLeg), upperLegRadius);
      case HumanBone::RightUpperLeg: return Capsule(at, P(HumanBone::RightLowerLeg), upperLegRadius);
      case HumanBone::LeftLowerLeg: return Capsule(at, P(HumanBone::LeftFoot), 0.16f * lowerLegLen);
      case HumanBone::RightLowerLeg: return Capsule(at, P(HumanBone::RightFoot), 0.16f * lowerLegLen);
      case HumanBone::LeftFoot:
      case HumanBone::RightFoot: {
        // The skeleton's owner stands on the ground at its origin: the sole sits just
        // above it.
        float ankle = at.y > 0.02f ? at.y : 0.2f * lowerLegLen;
        // With the ankle at 0.1 the height is 0.095 and the centre lies 0.0475 below the pivot.
        // The sole is then 0.095 below it, or 0.005 above the ground. Raising the height to its
        // minimum of 0.02 moves the top, not the sole.
        float h = std::max(ankle - 0.005f, 0.02f);
        float length = 0.55f * lowerLegLen;
        Shape s;
        s.box = true;
        s.size = {0.28f * lowerLegLen, h, length};
        // Shifting the box forward by a quarter of its length puts one quarter behind the ankle
        // and three quarters in front.
        s.center = {0, -ankle + 0.005f + 0.5f * h, 0.25f * length};
        return s;
      }
      default: return {};
    }
  };

  auto jointOf = [&](HumanBone bone) -> JointSetup {
    auto armDir = [&](HumanBone from, HumanBone to) { return SafeDir(P(to) - P(from), Vector3::Right()); };
    // With forward along +Z, an arm along +X gives the axis -Y and one along -X gives +Y. The axes
    // mirror each other, so one set of limits bends both arms forward. An arm that points straight
    // forward gives no cross product and falls back to up.
    auto bendAxis = [&](Vector3 d) { return SafeDir(Vector3::Cross(d, fwd), Vector3::Up()); };
    const Vector3 right = Vector3::Right(), up = Vector3::Up();
    switch (bone) {
      // Positive X bends forward (spine, head, arms), backward at the hips' and knees'
      // joints (legs hang down, so the same turn swings them back).
      case HumanBone::Spine: return {right, up, -25, 45, 30, 25};
      case HumanBone::Head: return {right, up, -40, 45, 50, 30};
      case HumanBone::LeftUpperArm:
      case HumanBone::RightUpperArm: {
        HumanBone lower = bone == HumanBone::LeftUpperArm ? HumanBone::LeftLowerArm : HumanBone::RightLowerArm;
        Vector3 d = armDir(bone, lower);
        return {bendAxis(d), d, -45, 110, 60, 85};
      }
      case HumanBone::LeftLowerArm:
      case HumanBone::RightLowerArm: {
        HumanBone hand = bone == HumanBone::LeftLowerArm ? HumanBone::LeftHand : HumanBone::RightHand;
        Vector3 d = armDir(bone, hand);
        // Nearly a hinge: 145 degrees of bend, 5 the other way and 5 sideways, while the 60 degree
        // twist lets the forearm roll.
        return {bendAxis(d), d, -5, 145, 60, 5};
      }
      case HumanBone::LeftHand:
      case HumanBone::RightHand: {
        HumanBone lower = bone == HumanBone::LeftHand ? HumanBone::LeftLowerArm : HumanBone::RightLowerArm;
        Vector3 d = armDir(lower, bone);
        return {bendAxis(d), d, -60, 60, 30, 30};
      }
      case HumanBone::LeftUpperLeg:
      case HumanBone::RightUpperLeg: {
        HumanBone lower = bone == HumanBone::LeftUpperLeg ? HumanBone::LeftLowerLeg : HumanBone::RightLowerLeg;
        return {right, SafeDir(P(lower) - P(bone), -up), -110, 35, 30, 45};
      }
      case HumanBone::LeftLowerLeg:
      case HumanBone::RightLowerLeg: {
        HumanBone foot = bone == HumanBone::LeftLowerLeg ? HumanBone::LeftFoot : HumanBone::RightFoot;
        // The knee works like the elbow but has almost no twist.
        return {right, SafeDir(P(foot) - P(bone), -up), -5, 140, 5, 5};
      }
      case HumanBone::LeftFoot:
      case HumanBone::RightFoot: return {right, -up, -40, 45, 15, 25};
      default: return {right, up, 0, 0, 0, 0};
    }
  };

  // The shares add up to 1.024, not 1, so each is divided by the sum. With a total mass of 10.24
  // the hips weigh 1.7 and the spine 2.0. The prop slot's mass comes on top of the total.
  float shareSum = 0;
  for (const MuscleEntry& s : kLayout) shareSum += s.massShare;
  const float totalMass = std::max(config.totalMass, 0.1f);
  const auto motion = config.angularLimits ? ConfigurableJointMotion::Limited : ConfigurableJointMotion::Free;
  angularLimits_ = config.angularLimits;

  auto addCollider = [&](GameObject* g, const Shape& s) -> Collider* {
    // Collider sizes are local, so world sizes are divided by the object's scale: 0.3 under a
    // scale of 2 is stored as 0.15. Only x is read, which relies on the puppet being scaled
    // evenly. A scale near zero counts as 1 to avoid dividing by it.
    float scale = g->transform().LossyScale().x;
    if (!(std::fabs(scale) > 1e-6f)) scale = 1;
    const float inv = 1.0f / scale;
    if (s.box) {
      auto* c = g->AddComponent<BoxCollider>();
      c->SetSize(s.size * inv);
      c->SetCenter(s.center * inv);
      return c;
    }
    auto* c = g->AddComponent<CapsuleCollider>();
    c->SetDirection(s.direction);
    c->SetRadius(s.radius * inv);
    c->SetHeight(s.height * inv);
    c->SetCenter(s.center * inv);
    return c;
  };

  auto makeBody = [&](GameObject* g, float mass) {
    auto* rb = g->AddComponent<Rigidbody>();
    rb->SetMass(mass);
    rb->SetDrag(config.drag);
    rb->SetAngularDrag(config.angularDrag);
    rb->SetMaxAngularVelocity(config.maxAngularVelocity);
    return rb;
  };

  muscles_.clear();
  drives_.clear();
  boneToMuscle_.fill(-1);
  // Plain pointers in muscle order, used only during the build for looking up parents and pairing
  // colliders.
  std::vector<Muscle*> made;
  for (int i = 0; i < kBodyMuscles; ++i) {
    const MuscleEntry& entry = kLayout[i];
    GameObject* g = GameObject::Create(std::string(HumanBoneName(entry.bone)) + " Muscle", &transform());
    g->SetLayer(muscleLayer_);
    g->transform().SetPosition(toWorld(P(entry.bone)));
    // Every body starts with the frame's rotation, so the character-frame offsets and axes from
    // shapeOf and jointOf can be used directly as local ones.
    g->transform().SetRotation(frameRot);
    Rigidbody* rb = makeBody(g, totalMass * entry.massShare / shareSum);
    Collider* col = addCollider(g, shapeOf(entry.bone));
    auto* relay = g->AddComponent<MuscleCollisionBroadcaster>();
    auto* m = g->AddComponent<Muscle>();
    m->index_ = i;
    m->group_ = entry.group;
    m->bone_ = entry.bone;
    m->puppet_ = this;
    m->body_ = rb;
    m->collider_ = col;
    m->target_ = skeleton.Get(entry.bone);
    relay->puppet_ = this;
    relay->muscleIndex_ = i;
    if (entry.parent != HumanBone::Count) {
      // Valid because the parent's row was built earlier and has already filled its entry. A child
      // listed before its parent would read -1 here and index outside the list.
      const int parent = boneToMuscle_[static_cast<size_t>(BoneIndex(entry.parent))];
      m->parentIndex_ = parent;
      JointSetup js = jointOf(entry.bone);
      auto* j = g->AddComponent<ConfigurableJoint>();
      j->SetConnectedBody(made[static_cast<size_t>(parent)]->Body());
      // The pivot is the body's own origin, which lies on the bone's pivot. With linear motion
      // locked, the limb can turn there but not pull away.
      j->SetAnchor(Vector3{});
      // The joint reports a turn of this body about its axis as a negative angle: the
      // axis is flipped so that the limits read as the table says.
      j->SetAxis(-js.axis);
      j->SetSecondaryAxis(js.secondary);
      j->SetXMotion(ConfigurableJointMotion::Locked);
      j->SetYMotion(ConfigurableJointMotion::Locked);
      j->SetZMotion(ConfigurableJointMotion::Locked);
      j->SetAngularXMotion(motion);
      j->SetAngularYMotion(motion);
      j->SetAngularZMotion(motion);
      // Set even when the axes are free, so SetAngularLimits can switch the limits on later
      // without setting the angles again.
      j->SetLowAngularXLimit({js.lowX, 0, 0});
      j->SetHighAngularXLimit({js.highX, 0, 0});
      j->SetAngularYLimit({js.limitY, 0, 0});
      j->SetAngularZLimit({js.limitZ, 0, 0});
      m->joint_ = j;
    }
    boneToMuscle_[static_cast<size_t>(BoneIndex(entry.bone))] = i;
    made.push_back(m);
    muscles_.emplace_back(m);
  }
  // The spine's box already reaches up to the head, so a lookup by chest bone finds that same
  // body.
  boneToMuscle_[static_cast<size_t>(BoneIndex(HumanBone::Chest))] = boneToMuscle_[BoneIndex(HumanBone::Spine)];

  if (config.propMuscle) {
    const int hand = boneToMuscle_[static_cast<size_t>(BoneIndex(HumanBone::RightHand))];
    Muscle* handMuscle = made[static_cast<size_t>(hand)];
    const Shape handShape = shapeOf(HumanBone::RightHand);
    GameObject* g = GameObject::Create("Prop Muscle", &transform());
    g->SetLayer(muscleLayer_);
    // The slot sits at the middle of the hand's capsule rather than at the wrist, so a prop is
    // held inside the fist.
    g->transform().SetPosition(toWorld(P(HumanBone::RightHand) + handShape.center));
    g->transform().SetRotation(frameRot);
    const float handMass = handMuscle->Body()->Mass();
    Rigidbody* rb = makeBody(g, 0.5f * handMass);
    // A small ball inside the fist gives the empty slot a sensible inertia; it never
    // reaches past the hand's own collider.
    auto* ball = g->AddComponent<SphereCollider>();
    float scale = g->transform().LossyScale().x;
    ball->SetRadius(0.5f * handShape.radius / (std::fabs(scale) > 1e-6f ? scale : 1.0f));
    auto* relay = g->AddComponent<MuscleCollisionBroadcaster>();
    auto* pm = g->AddComponent<PropMuscle>();
    const int index = static_cast<int>(made.size());
    pm->index_ = index;
    pm->group_ = MuscleGroup::Prop;
    pm->bone_ = HumanBone::Count;
    pm->puppet_ = this;
    pm->body_ = rb;
    pm->collider_ = ball;
    // No bone belongs to the slot; MatchAnimatedPose places it from the right hand's target
    // instead.
    pm->target_ = nullptr;
    pm->parentIndex_ = hand;
    // Gives SetProp its range: an empty slot weighs half a hand, and a held prop counts for at
    // most three hands.
    pm->emptyMass_ = 0.5f * handMass;
    pm->handMass_ = handMass;
    relay->puppet_ = this;
    relay->muscleIndex_ = index;
    auto* j = g->AddComponent<ConfigurableJoint>();
    j->SetConnectedBody(handMuscle->Body());
    // Locked on all six axes: a fixed joint that can take a prop's weight.
    j->SetXMotion(ConfigurableJointMotion::Locked);
    j->SetYMotion(ConfigurableJointMotion::Locked);
    j->SetZMotion(ConfigurableJointMotion::Locked);
    j->SetAngularXMotion(ConfigurableJointMotion::Locked);
    j->SetAngularYMotion(ConfigurableJointMotion::Locked);
    j->SetAngularZMotion(ConfigurableJointMotion::Locked);
    pm->joint_ = j;
    // Kept for MatchAnimatedPose, which turns this offset with the hand bone to find the slot's
    // place in an animated pose.
    propGrip_ = handShape.center;
    made.push_back(pm);
    muscles_.emplace_back(pm);
    prop_ = pm;
  }

  // No muscle touches another of this puppet, nor anything on the animated side.
  std::vector<Collider*> cols;
  // With the prop slot there are 16 colliders, which makes 16 × 15 / 2 = 120 pairs.
  for (Muscle* m : made) cols.push_back(m->MainCollider());
  for (size_t a = 0; a < cols.size(); ++a)
    for (size_t b = a + 1; b < cols.size(); ++b) physics->IgnoreCollision(cols[a], cols[b]);
  // Covers the colliders present at build time. One added to the animated side later is not
  // ignored by this loop.
  for (Collider* other : targetRoot->gameObject().GetComponentsInChildren<Collider>(true))
    for (Collider* c : cols) physics->IgnoreCollision(c, other);

  // One drive per muscle at the same index; TakeSnapshot uses an index into drives_ to read
  // muscles_.
  drives_.assign(made.size(), Drive{});
  hipsForwardLocal_ = Vector3::Forward();
  targetBlend_ = 1;
  built_ = true;
  poseMatched_ = false;
  physics_ = physics;
  // The callback captures this object, so it must be removed before the component goes away;
  // OnDestroy does that with the stored id.
  preStepId_ = physics->AddPreStepCallback([this](float dt) { Step(dt); });
  if (BehaviourPuppet* b = gameObject().GetComponentInChildren<BehaviourPuppet>(true)) RegisterBehaviour(b);

  // Build the joints now, in the rest pose, then put the bodies onto the animated pose.
  // Inside a batch the bodies wait for their wake-up; FixedUpdate then does it.
  physics->SyncTransforms();
  if (JointsBuilt()) MatchAnimatedPose();
  return true;
}

// Tells whether the rest pose has served its purpose. A missing native body or joint means the
// bodies must not move yet, or the joints would be created in the animated pose and their limits
// measured from there. Destroyed muscles do not hold up the rest.
bool RagdollPuppet::JointsBuilt() const {
  for (const auto& ref : muscles_) {
    Muscle* m = ref.Get();
    if (m == nullptr) continue;
    if (m->Body() == nullptr || m->Body()->NativeBody() == nullptr) return false;
    if (ConfigurableJoint* j = m->GetJoint(); j != nullptr && j->NativeConstraint() == nullptr) return false;
  }
  return true;
}

void RagdollPuppet::MatchAnimatedPose() {
  // Set at the start, so FixedUpdate does not snap the bodies back onto the animation in later
  // steps.
  poseMatched_ = true;
  Muscle* hand = GetMuscle(HumanBone::RightHand);
  for (const auto& ref : muscles_) {
    Muscle* m = ref.Get();
    if (m == nullptr) continue;
    Transform& t = m->transform();
    if (m->Group() == MuscleGroup::Prop) {
      Transform* bone = hand != nullptr ? hand->Target() : nullptr;
      if (bone == nullptr) continue;
      // The stored offset is rotated by the hand bone, so the slot stays in the fist whichever way
      // the hand points.
      t.SetPosition(bone->Position() + bone->Rotation() * propGrip_);
      t.SetRotation(bone->Rotation());
    } else if (Transform* bone = m->Target()) {
      t.SetPosition(bone->Position());
      t.SetRotation(bone->Rotation());
    }
    // Bullet puts slow bodies to sleep; with deactivation disabled they stay awake and keep
    // responding to the drives.
    if (btRigidBody* b = m->Body() != nullptr ? m->Body()->NativeBody() : nullptr)
      b->forceActivationState(DISABLE_DEACTIVATION);
  }
  // The bodies have just been moved, so velocities worked out for the old pose no longer apply.
  ForgetTargetVelocities();
}

void RagdollPuppet::Start() {
  // Builds from a root and config set beforehand. If BuildHumanoid was already called directly,
  // this does nothing.
  if (!built_ && targetRoot_) BuildHumanoid(targetRoot_.Get(), config_);
}

void RagdollPuppet::FixedUpdate() {
  if (!built_) return;
  // Catches up for a build whose native joints were not ready when BuildHumanoid returned.
  if (!poseMatched_ && JointsBuilt()) MatchAnimatedPose();
  if (rootMovePending_) {
    // Cleared before the root is looked up, so a request for a destroyed root is dropped instead
    // of kept.
    rootMovePending_ = false;
    if (Transform* root = targetRoot_.Get()) {
      Rigidbody* rb = root->gameObject().GetComponent<Rigidbody>();
      // An enabled body is moved through the body itself; otherwise the transform is set directly.
      if (rb != nullptr && rb->Enabled()) {
        rb->SetPosition(rootMovePos_);
        rb->SetRotation(rootMoveRot_);
      } else {
        root->SetPosition(rootMovePos_);
        root->SetRotation(rootMoveRot_);
      }
      ForgetTargetVelocities();
    }
  }
}

void RagdollPuppet::OnDestroy() {
  // The stored module is compared with the current one before it is used, so a module that has
  // since been replaced is never called.
  if (physics_ != nullptr && preStepId_ != 0 && Physics::Current() == physics_)
    physics_->RemovePreStepCallback(preStepId_);
  preStepId_ = 0;
  physics_ = nullptr;
}

// Records where the bodies are now, not where the animation wants them. Entries of destroyed
// muscles keep their old values.
void RagdollPuppet::TakeSnapshot() {
  for (size_t i = 0; i < drives_.size(); ++i) {
    Muscle* m = muscles_[i].Get();
    if (m == nullptr) continue;
    drives_[i].snapshotPos = m->Position();
    drives_[i].snapshotRot = m->Rotation();
  }
  ForgetTargetVelocities();
}

void RagdollPuppet::MoveTargetRootLater(Vector3 position, Quaternion rotation) {
  // Only stores the request; FixedUpdate carries it out. A second call before then replaces the
  // first, so the last pose wins.
  rootMovePending_ = true;
  rootMovePos_ = position;
  rootMoveRot_ = rotation;
}

// Needed after every jump of the targets. A move of 1 m, taken as motion over one 0.02 s step,
// would otherwise look like 50 m/s. The stored snapshots are left alone.
void RagdollPuppet::ForgetTargetVelocities() {
  for (Drive& d : drives_) {
    d.hasPrev = false;
    d.targetVel = {};
    d.targetAngVel = {};
  }
}

}  // namespace engine
