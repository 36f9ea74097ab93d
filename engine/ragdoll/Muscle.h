#pragma once
// One body of a ragdoll puppet. A muscle is a component on its own GameObject (under
// the puppet's object) that also carries the body's Rigidbody, its collider, its
// MuscleCollisionBroadcaster and, except for the hips, the ConfigurableJoint that ties
// it to its parent muscle. Its target is a bone of the animated skeleton, whose world
// pose the puppet drives the body toward every physics step.
#include <cstdint>

#include "engine/anim/Skeleton.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Collider;
class ConfigurableJoint;
class GameObject;
class RagdollPuppet;
class Rigidbody;
struct Collision;

enum class MuscleGroup : int8_t { Hips, Spine, Head, Arm, Hand, Leg, Foot, Prop };
constexpr int kMuscleGroupCount = 8;

// A blow delivered to a muscle. `force` is in newtons and acts for one fixed step
// (an impulse of force × 0.02 s) at the world `position`; `unpin` is how much pin
// weight the blow knocks out of the muscle before its knock-out resistance.
struct MuscleHit {
  int muscleIndex = -1;
  float unpin = 0;
  Vector3 force;
  Vector3 position;
};

// A collision notice of one muscle body, forwarded to the puppet behaviour. The
// collision (and every pointer in it) is valid only during the call.
struct MuscleCollision {
  int muscleIndex = -1;
  const Collision* collision = nullptr;
  bool isStay = false;  // false: the first step of the contact
};

class Muscle : public Component {
  KA_COMPONENT(Muscle)

 public:
  // Position in the puppet's muscle list; -1 before the puppet has built it.
  int Index() const { return index_; }
  MuscleGroup Group() const { return group_; }
  // The humanoid bone it stands for; Count for the prop muscle.
  HumanBone Bone() const { return bone_; }
  // Null once the puppet is gone.
  RagdollPuppet* Puppet() const;
  int ParentIndex() const { return parentIndex_; }
  Muscle* Parent() const;

  // The parts on this muscle's object; null when destroyed. The hips have no joint.
  Rigidbody* Body() const;
  Collider* MainCollider() const;
  ConfigurableJoint* GetJoint() const;
  // The animated bone it follows; null when that bone is gone (the body then goes limp).
  Transform* Target() const { return target_.Get(); }

  // Authored weights in 0..1 (clamped): how strongly this muscle is pinned to its
  // target's world position, and the strength of its joint drive.
  float PinWeight() const { return pinWeight_; }
  void SetPinWeight(float w);
  float MuscleWeight() const { return muscleWeight_; }
  void SetMuscleWeight(float w);
  // Multipliers the puppet behaviour writes every step (knock-outs, getting up);
  // 1 when no behaviour runs.
  float PinWeightMlp() const { return pinWeightMlp_; }
  void SetPinWeightMlp(float w);
  float MuscleWeightMlp() const { return muscleWeightMlp_; }
  void SetMuscleWeightMlp(float w);

  // The body's mass multiplier and angular drag (see Rigidbody); 1 and the puppet's
  // configured drag when nothing set them.
  float MassScale() const;
  void SetMassScale(float scale);
  float AngularDrag() const;
  void SetAngularDrag(float drag);

  // World pose of the body (of its object: the joint pivot, not the centre of mass).
  Vector3 Position() const;
  Quaternion Rotation() const;

 protected:
  friend class RagdollPuppet;
  int index_ = -1;
  int parentIndex_ = -1;
  MuscleGroup group_ = MuscleGroup::Hips;
  HumanBone bone_ = HumanBone::Count;
  Ref<RagdollPuppet> puppet_;
  Ref<Rigidbody> body_;
  Ref<Collider> collider_;
  Ref<ConfigurableJoint> joint_;
  Ref<Transform> target_;
  float pinWeight_ = 1;
  float muscleWeight_ = 1;
  float pinWeightMlp_ = 1;
  float muscleWeightMlp_ = 1;
};

// The prop slot in the right hand: a muscle locked to the hand that holds one object
// at a time. Attaching parents the prop's object under this muscle (its colliders then
// move with this body, its own Rigidbody is switched off meanwhile) and stops it
// touching this puppet; releasing puts it back under its former parent, switches its
// Rigidbody on again with the hand's velocity, and lets it touch the puppet again.
class PropMuscle final : public Muscle {
  KA_COMPONENT(PropMuscle)

 public:
  // Null when empty (or when the held object was destroyed).
  GameObject* CurrentProp() const { return prop_.Get(); }
  bool HasProp() const { return prop_.Get() != nullptr; }
  // Attaches `prop` at the slot with its local pose reset, releasing any earlier prop
  // first. False (nothing changes) for null, a muscle of a puppet, or an object this
  // puppet is part of.
  bool SetProp(GameObject* prop);
  // Releases the held prop, if any.
  void ClearProp();

 private:
  friend class RagdollPuppet;
  void RestoreEmptyMass();
  Ref<GameObject> prop_;
  Ref<Transform> propFormerParent_;
  Ref<Rigidbody> propBody_;  // the prop's own body, switched off while held
  bool propBodyWasEnabled_ = false;
  float emptyMass_ = 0.5f;
  float handMass_ = 1.0f;
};

// Relays the collision notices of one muscle body to its puppet's behaviour, and takes
// hits for that muscle (the game's punches land through here).
class MuscleCollisionBroadcaster final : public Component {
  KA_COMPONENT(MuscleCollisionBroadcaster)

 public:
  // Null once the puppet is gone.
  RagdollPuppet* Puppet() const;
  int MuscleIndex() const { return muscleIndex_; }
  Muscle* GetMuscle() const;

  // Delivers MuscleHit {MuscleIndex(), unpin, force, position} to the puppet's
  // behaviour (or, without one, applies just the force). Nothing when the puppet is gone.
  void Hit(float unpin, Vector3 force, Vector3 position);

  void OnCollisionEnter(const Collision& collision) override;
  void OnCollisionStay(const Collision& collision) override;

 private:
  friend class RagdollPuppet;
  Ref<RagdollPuppet> puppet_;
  int muscleIndex_ = -1;
};

}  // namespace engine
