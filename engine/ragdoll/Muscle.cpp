/*
 * Gives muscles their guarded access to body, joint and parent, attaches and releases the prop,
 * and relays hits and contacts to the puppet. The stored links are weak in effect: a getter may
 * return null, so the code tests each one where it uses it. SetProp saves the prop's former parent
 * and body state, and ClearProp uses them to undo the attachment. The broadcaster adds its muscle
 * index to what it receives, and the puppet decides what happens next.
 */
#include "engine/ragdoll/Muscle.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/RagdollPuppet.h"

namespace engine {

// --- Muscle ---

RagdollPuppet* Muscle::Puppet() const { return puppet_.Get(); }
Rigidbody* Muscle::Body() const { return body_.Get(); }
Collider* Muscle::MainCollider() const { return collider_.Get(); }
ConfigurableJoint* Muscle::GetJoint() const { return joint_.Get(); }

// The hips keep a parent index of -1, which GetMuscle turns into null, so no separate root test is
// needed.
Muscle* Muscle::Parent() const {
  RagdollPuppet* p = puppet_.Get();
  return p != nullptr ? p->GetMuscle(parentIndex_) : nullptr;
}

void Muscle::SetPinWeight(float w) { pinWeight_ = std::clamp(w, 0.0f, 1.0f); }
void Muscle::SetMuscleWeight(float w) { muscleWeight_ = std::clamp(w, 0.0f, 1.0f); }
void Muscle::SetPinWeightMlp(float w) { pinWeightMlp_ = std::clamp(w, 0.0f, 1.0f); }
void Muscle::SetMuscleWeightMlp(float w) { muscleWeightMlp_ = std::clamp(w, 0.0f, 1.0f); }

float Muscle::MassScale() const {
  Rigidbody* rb = body_.Get();
  return rb != nullptr ? rb->MassScale() : 1.0f;
}

void Muscle::SetMassScale(float scale) {
  if (Rigidbody* rb = body_.Get()) rb->SetMassScale(scale);
}

float Muscle::AngularDrag() const {
  Rigidbody* rb = body_.Get();
  return rb != nullptr ? rb->AngularDrag() : 0.0f;
}

void Muscle::SetAngularDrag(float drag) {
  if (Rigidbody* rb = body_.Get()) rb->SetAngularDrag(drag);
}

// The body's pose is preferred; the transform stands in only when the body is gone.
Vector3 Muscle::Position() const {
  Rigidbody* rb = body_.Get();
  return rb != nullptr ? rb->Position() : transform().Position();
}

Quaternion Muscle::Rotation() const {
  Rigidbody* rb = body_.Get();
  return rb != nullptr ? rb->Rotation() : transform().Rotation();
}

// --- PropMuscle ---

namespace {

// Every collider of `prop` against every muscle collider of `puppet`.
void IgnorePuppet(GameObject& prop, RagdollPuppet* puppet, bool ignore) {
  // Does nothing without a running physics module or a puppet. Destroyed muscles are skipped.
  Physics* physics = Physics::Current();
  if (physics == nullptr || puppet == nullptr) return;
  for (Collider* c : prop.GetComponentsInChildren<Collider>(true))
    for (const auto& ref : puppet->Muscles())
      if (Muscle* m = ref.Get()) physics->IgnoreCollision(c, m->MainCollider(), ignore);
}

}  // namespace

bool PropMuscle::SetProp(GameObject* prop) {
  // All refusals come before the first change, so a false result leaves a held prop in place. An
  // object above this slot is refused because parenting it here would close a loop in the
  // hierarchy.
  if (prop == nullptr || prop == &gameObject()) return false;
  if (prop->GetComponentInChildren<Muscle>(true) != nullptr) return false;
  if (transform().IsChildOf(&prop->transform())) return false;
  RagdollPuppet* puppet = Puppet();
  if (puppet != nullptr) {
    // The animated character may hang under a different object than the puppet, so its root needs
    // its own test.
    Transform* root = puppet->TargetRoot();
    if (root != nullptr && root->IsChildOf(&prop->transform())) return false;
  }
  // Attaching the held prop again must not release it first, which would overwrite the saved
  // parent and body state.
  if (prop_.Get() == prop) return true;
  if (HasProp()) ClearProp();

  propFormerParent_ = prop->transform().Parent();
  Rigidbody* own = prop->GetComponent<Rigidbody>();
  propBody_ = own;
  propBodyWasEnabled_ = own != nullptr && own->Enabled();
  // The effective mass counts the scale: mass 2 at scale 1.5 gives 3. With a hand of mass 1 and an
  // empty slot of 0.5, a prop of 5 is held as 3 and one of 0.2 as 0.5.
  float propMass = own != nullptr ? own->Mass() * own->MassScale() : 0.0f;
  if (own != nullptr) own->SetEnabled(false);

  prop->transform().SetParent(&transform(), true);
  prop->transform().SetLocalPosition(Vector3{});
  prop->transform().SetLocalRotation(Quaternion::Identity());
  // The slot takes the prop's weight, within what the hand's joint chain tolerates.
  if (Rigidbody* rb = Body(); rb != nullptr && own != nullptr)
    rb->SetMass(std::clamp(propMass, emptyMass_, 3.0f * handMass_));
  // Uses the same collider walk as ClearProp, which passes false to undo it.
  IgnorePuppet(*prop, puppet, true);
  prop_ = prop;
  return true;
}

void PropMuscle::ClearProp() {
  GameObject* prop = prop_.Get();
  // The local pointer carries the prop through the rest of the release, while HasProp already
  // reports an empty slot.
  prop_ = nullptr;
  if (prop != nullptr) {
    Rigidbody* rb = Body();
    // Velocity is taken at the prop's held position before it is reparented, so a spinning hand
    // adds its swing to the throw.
    Vector3 velocity = rb != nullptr ? rb->GetPointVelocity(prop->transform().Position()) : Vector3{};
    Vector3 spin = rb != nullptr ? rb->AngularVelocity() : Vector3{};
    prop->transform().SetParent(propFormerParent_.Get(), true);
    IgnorePuppet(*prop, Puppet(), false);
    if (Rigidbody* own = propBody_.Get()) {
      // A body that was disabled before the pickup stays disabled after the release.
      own->SetEnabled(propBodyWasEnabled_);
      // Let go, it flies on with the hand.
      own->SetVelocity(velocity);
      own->SetAngularVelocity(spin);
    }
  }
  // Runs even when the prop was destroyed while held, so no stale state remains and the slot
  // regains its empty mass.
  propFormerParent_ = nullptr;
  propBody_ = nullptr;
  propBodyWasEnabled_ = false;
  RestoreEmptyMass();
}

void PropMuscle::RestoreEmptyMass() {
  if (Rigidbody* rb = Body()) rb->SetMass(emptyMass_);
}

// --- MuscleCollisionBroadcaster ---

RagdollPuppet* MuscleCollisionBroadcaster::Puppet() const { return puppet_.Get(); }

Muscle* MuscleCollisionBroadcaster::GetMuscle() const {
  RagdollPuppet* p = puppet_.Get();
  return p != nullptr ? p->GetMuscle(muscleIndex_) : nullptr;
}

void MuscleCollisionBroadcaster::Hit(float unpin, Vector3 force, Vector3 position) {
  if (RagdollPuppet* p = puppet_.Get()) p->DeliverHit(MuscleHit{muscleIndex_, unpin, force, position});
}

void MuscleCollisionBroadcaster::OnCollisionEnter(const Collision& collision) {
  if (RagdollPuppet* p = puppet_.Get()) p->DeliverCollision(MuscleCollision{muscleIndex_, &collision, false});
}

void MuscleCollisionBroadcaster::OnCollisionStay(const Collision& collision) {
  if (RagdollPuppet* p = puppet_.Get()) p->DeliverCollision(MuscleCollision{muscleIndex_, &collision, true});
}

}  // namespace engine
