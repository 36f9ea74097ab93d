/*
 * Decides how firmly a ragdoll is held to its animation. Hits lower a pin value per muscle and can
 * knock the puppet down at once, collisions record the step of the latest contact and notify
 * listeners, and Tick heals the pins, picks transitions from these records and writes the
 * resulting weights. The per-muscle arrays are indexed like the puppet's muscles and fitted to
 * their count whenever a hit, collision or tick arrives. Each transition goes through EnterState,
 * which restarts the clocks that later transitions are measured by.
 */
#include "engine/ragdoll/BehaviourPuppet.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/RagdollPuppet.h"

namespace engine {

KA_REGISTER_COMPONENT(BehaviourPuppet)

namespace {

// Legs count here but not in Core below: a leg knocked limp topples the puppet, while a leg that
// merely touches the ground does not.
bool BalanceCritical(MuscleGroup g) {
  return g == MuscleGroup::Hips || g == MuscleGroup::Spine || g == MuscleGroup::Head || g == MuscleGroup::Leg;
}

bool Core(MuscleGroup g) { return g == MuscleGroup::Hips || g == MuscleGroup::Spine || g == MuscleGroup::Head; }

// A collider that belongs to some puppet's muscle (this one's or another's).
bool IsMuscle(const Collider& c) {
  // The muscle is looked up on the body's object because a collider may sit on another object than
  // its body; a collider without a body is checked on its own object.
  const Rigidbody* rb = c.AttachedRigidbody();
  const GameObject& owner = rb != nullptr ? rb->gameObject() : c.gameObject();
  return owner.GetComponent<Muscle>() != nullptr;
}

bool HasState(const Animator& animator, const std::string& name) {
  const AnimatorController* controller = animator.Controller();
  if (controller == nullptr) return false;
  const int hash = Animator::StringToHash(name);
  for (const AnimatorLayer& layer : controller->layers)
    if (layer.FindState(hash) >= 0) return true;
  return false;
}

constexpr float kCollapsed = 1e-4f;

}  // namespace

BehaviourPuppet::BehaviourPuppet() = default;
BehaviourPuppet::~BehaviourPuppet() = default;

RagdollPuppet* BehaviourPuppet::Puppet() const { return puppet_.Get(); }

void BehaviourPuppet::Awake() {
  RagdollPuppet* puppet = gameObject().GetComponentInParent<RagdollPuppet>();
  if (puppet == nullptr) puppet = gameObject().GetComponentInChildren<RagdollPuppet>(true);
  if (puppet == nullptr) {
    Log::Warning("BehaviourPuppet '" + gameObject().Name() + "' found no RagdollPuppet");
    return;
  }
  puppet_ = puppet;
  puppet->RegisterBehaviour(this);
  // If the puppet kept another behaviour, this one lets go of it, and with no puppet the hit and
  // tick methods return early.
  if (puppet->Behaviour() != this) puppet_ = nullptr;
}

void BehaviourPuppet::OnDestroy() {
  if (RagdollPuppet* p = puppet_.Get()) p->UnregisterBehaviour(this);
  puppet_ = nullptr;
}

void BehaviourPuppet::EnsureSized() {
  RagdollPuppet* p = puppet_.Get();
  const size_t n = p != nullptr ? static_cast<size_t>(p->MuscleCount()) : 0;
  if (pinState_.size() != n) pinState_.resize(n, 1.0f);
  // The start value lies far before step 0, so an untouched muscle never looks recently grounded.
  // A start of 0 would pass the `step_ - 2` test at step 1, where the limit is -1.
  if (groundStep_.size() != n) groundStep_.resize(n, -1000);
  if (restStep_.size() != n) restStep_.resize(n, -1000);
}

float BehaviourPuppet::MusclePinState(int index) const {
  if (index < 0 || index >= static_cast<int>(pinState_.size())) return 1;
  return pinState_[static_cast<size_t>(index)];
}

// --- hits and contacts ---

void BehaviourPuppet::Unpin() {
  if (state_ != PuppetState::Unpinned) LoseBalance();
}

void BehaviourPuppet::OnMuscleHit(const MuscleHit& hit) {
  RagdollPuppet* p = puppet_.Get();
  if (p == nullptr) return;
  EnsureSized();
  Muscle* m = p->GetMuscle(hit.muscleIndex);
  if (m == nullptr) return;
  const size_t g = static_cast<size_t>(m->Group());
  // The floor keeps a zero or negative resistance from dividing by zero or turning the loss into a
  // gain.
  const float resistance = std::max(g < knockOutResistance.size() ? knockOutResistance[g] : 1.0f, 1e-3f);
  // With resistance 2, a hit of unpin 1 costs the muscle 0.5 and, at the default neighbourUnpin of
  // 0.5, its parent and children 0.25 each.
  const float loss = std::max(hit.unpin, 0.0f) / resistance;
  auto lower = [&](int index, float amount) {
    // Out-of-range indices are skipped here, so the parent's index needs no check by the caller.
    if (index < 0 || index >= static_cast<int>(pinState_.size())) return;
    float& s = pinState_[static_cast<size_t>(index)];
    s = std::max(0.0f, s - amount);
  };
  lower(hit.muscleIndex, loss);
  lower(m->ParentIndex(), loss * neighbourUnpin);
  for (const auto& ref : p->Muscles())
    if (Muscle* c = ref.Get(); c != nullptr && c->ParentIndex() == hit.muscleIndex)
      lower(c->Index(), loss * neighbourUnpin);
  p->ApplyHitForce(hit);
  // A puppet already down still loses pin but fires no second OnLoseBalance. During GetUp the loss
  // shows at the next Tick, which knows the current blend.
  if (state_ != PuppetState::Unpinned && PinCollapsed()) {
    LoseBalance();
  } else if (state_ == PuppetState::Puppet) {
    WriteWeights(1, 1);  // the hit shows in the very next step
  }
}

void BehaviourPuppet::HandleCollision(const MuscleCollision& mc) {
  RagdollPuppet* p = puppet_.Get();
  EnsureSized();
  const Collision* c = mc.collision;
  // The puppet's own colliders are left out, so limbs lying on each other do not count as ground.
  if (p != nullptr && c != nullptr && c->collider != nullptr && mc.muscleIndex >= 0 &&
      mc.muscleIndex < static_cast<int>(groundStep_.size()) && !p->OwnsCollider(c->collider)) {
    bool upward = false;
    for (const ContactPoint& cp : c->contacts)
      if (cp.normal.y >= groundNormalY) {
        upward = true;
        break;
      }
    if (upward) {
      // Other ragdolls hold a body up (it may rest on them) but are no floor to lose
      // balance on: a glove from below is a blow, not the ground.
      restStep_[static_cast<size_t>(mc.muscleIndex)] = step_;
      if (!IsMuscle(*c->collider)) groundStep_[static_cast<size_t>(mc.muscleIndex)] = step_;
    }
  }
  // Listeners hear of every notice, including those that did not count as ground above.
  onMuscleCollision_.Invoke(mc);
}

// --- the state machine ---

bool BehaviourPuppet::PinCollapsed() const {
  RagdollPuppet* p = puppet_.Get();
  if (p == nullptr) return false;
  for (size_t i = 0; i < pinState_.size(); ++i) {
    Muscle* m = p->GetMuscle(static_cast<int>(i));
    if (m != nullptr && BalanceCritical(m->Group()) && pinState_[i] <= kCollapsed) return true;
  }
  return false;
}

bool BehaviourPuppet::CoreTouchedGroundSince(int64_t step) const {
  RagdollPuppet* p = puppet_.Get();
  if (p == nullptr) return false;
  for (size_t i = 0; i < groundStep_.size(); ++i) {
    Muscle* m = p->GetMuscle(static_cast<int>(i));
    // The comparison is strict: if the state began at step 500, a contact stamped 500 is ignored
    // and one stamped 501 counts. Contacts made while getting up therefore cannot topple the
    // puppet right after it regains balance.
    if (m != nullptr && Core(m->Group()) && groundStep_[i] > step) return true;
  }
  return false;
}

bool BehaviourPuppet::DownOnGround() const {
  RagdollPuppet* p = puppet_.Get();
  if (p == nullptr) return false;
  Muscle* hips = p->GetMuscle(HumanBone::Hips);
  Rigidbody* rb = hips != nullptr ? hips->Body() : nullptr;
  if (rb == nullptr || rb->Velocity().Magnitude() > getUpMaxSpeed) return false;
  // Lying: something other than the feet rests on the ground (or on another ragdoll).
  for (size_t i = 0; i < restStep_.size(); ++i) {
    Muscle* m = p->GetMuscle(static_cast<int>(i));
    if (m == nullptr || m->Group() == MuscleGroup::Foot || m->Group() == MuscleGroup::Prop) continue;
    // Tick advances step_ before asking, so a contact reported since the previous tick is stamped
    // step_ - 1. Accepting step_ - 2 as well lets one step without a notice pass without
    // restarting the getUpDelay count.
    if (restStep_[i] >= step_ - 2) return true;
  }
  return false;
}

void BehaviourPuppet::WriteWeights(float pin, float strength) {
  RagdollPuppet* p = puppet_.Get();
  if (p == nullptr) return;
  for (size_t i = 0; i < pinState_.size(); ++i)
    if (Muscle* m = p->GetMuscle(static_cast<int>(i))) {
      // The state's pin and the muscle's own damage multiply: a blend of 0.5 on a muscle at 0.4
      // gives 0.2.
      m->SetPinWeightMlp(pin * pinState_[i]);
      m->SetMuscleWeightMlp(strength);
    }
}

void BehaviourPuppet::Tick(float dt) {
  RagdollPuppet* p = puppet_.Get();
  if (p == nullptr) return;
  EnsureSized();
  ++step_;
  stateTime_ += dt;
  // Healing comes before the collapse tests below. At a regain speed of 1 and a step of 0.02 s, a
  // pin at 0 is already 0.02 and no longer collapsed, which is why OnMuscleHit tests for collapse
  // itself.
  for (float& s : pinState_) s = std::min(1.0f, s + regainPinSpeed * dt);

  switch (state_) {
    case PuppetState::Puppet:
      if (PinCollapsed() || CoreTouchedGroundSince(stateStep_)) LoseBalance();
      break;
    case PuppetState::Unpinned:
      if (canGetUp_ && stateTime_ >= minDownTime && DownOnGround()) {
        slowOnGroundTime_ += dt;
        if (slowOnGroundTime_ >= getUpDelay) StartGetUp();
      } else {
        // One step of moving too fast or lying on nothing starts the delay again, so the rest must
        // be unbroken.
        slowOnGroundTime_ = 0;
      }
      break;
    case PuppetState::GetUp: {
      if (PinCollapsed()) {
        LoseBalance();
        break;
      }
      bool regained = stateTime_ >= getUpTimeout;
      if (!regained && stateTime_ >= getUpTime) {
        Muscle* hips = p->GetMuscle(HumanBone::Hips);
        Transform* target = hips != nullptr ? hips->Target() : nullptr;
        // A missing hips muscle or target counts as near enough, so getUpTime alone decides then.
        regained = target == nullptr || Vector3::Distance(hips->Position(), target->Position()) <= regainDistance;
      }
      if (regained) RegainBalance();
      break;
    }
  }

  // A listener may have removed the puppet.
  if (puppet_.Get() == nullptr) return;
  // state_ is read again because the switch above may have changed it; the new state's weights
  // then apply in this same step.
  switch (state_) {
    case PuppetState::Puppet: WriteWeights(1, 1); break;
    case PuppetState::Unpinned: WriteWeights(0, unpinnedMuscleWeight); break;
    case PuppetState::GetUp: {
      float t = getUpBlendTime > 0 ? std::clamp(stateTime_ / getUpBlendTime, 0.0f, 1.0f) : 1.0f;
      // Smoothstep, which starts and ends gently: 0.2 s into a blend of 0.8 s, t is 0.25 and the
      // blend about 0.156. With an unpinned weight of 0.3, muscle strength is then about 0.41.
      float blend = t * t * (3 - 2 * t);
      p->SetTargetBlend(blend);
      WriteWeights(blend, unpinnedMuscleWeight + (1 - unpinnedMuscleWeight) * blend);
      break;
    }
  }
}

void BehaviourPuppet::EnterState(PuppetState state) {
  state_ = state;
  stateTime_ = 0;
  stateStep_ = step_;
  slowOnGroundTime_ = 0;
}

// Does not check for being down already; callers must, or OnLoseBalance would fire twice for one
// fall.
void BehaviourPuppet::LoseBalance() {
  EnterState(PuppetState::Unpinned);
  if (RagdollPuppet* p = puppet_.Get()) {
    // Ends a get-up blend that the fall may have interrupted.
    p->SetTargetBlend(1);
    p->ForgetTargetVelocities();
  }
  WriteWeights(0, unpinnedMuscleWeight);
  // Listeners run last, when state and weights are already those of Unpinned, because a listener
  // may remove the puppet.
  onLoseBalance_.Invoke();
}

void BehaviourPuppet::StartGetUp() {
  RagdollPuppet* p = puppet_.Get();
  if (p == nullptr) return;
  Muscle* hips = p->GetMuscle(HumanBone::Hips);
  Muscle* head = p->GetMuscle(HumanBone::Head);
  EnterState(PuppetState::GetUp);
  // The lying pose is captured before the target root moves or the clip starts; blend 0 then
  // starts from that pose.
  p->TakeSnapshot();
  p->SetTargetBlend(0);
  WriteWeights(0, unpinnedMuscleWeight);
  // Without hips there is no position or facing to work from, so the puppet gets up where its
  // target stands and no clip is chosen.
  if (hips == nullptr) return;

  const Vector3 hipsPos = hips->Position();
  const Vector3 facing = hips->Rotation() * p->HipsForwardLocal();
  const bool faceUp = facing.y > 0;
  // Head direction along the ground; the hips' up axis stands in when the head is gone.
  Vector3 toHead = head != nullptr ? head->Position() - hipsPos : hips->Rotation() * Vector3::Up();
  toHead.y = 0;
  Transform* root = p->TargetRoot();
  Vector3 forward = toHead.Normalized();
  // Catches a head straight above or below the hips, where no direction along the ground is left.
  if (forward.SqrMagnitude() < 0.5f) forward = root != nullptr ? root->Forward() : Vector3::Forward();
  // On its back, the character's head points to where its back will be once up: a head toward +x
  // means it must face -x.
  if (faceUp) forward = -forward;
  forward.y = 0;

  // If the puppet hangs below the target root, moving the root would carry the ragdoll along, so
  // it is left in place.
  if (moveTargetRootOnGetUp && root != nullptr && !p->transform().IsChildOf(root)) {
    Vector3 at = root->Position();
    // Only x and z follow the hips; the root keeps its own height, since the hips may lie above
    // the floor or on another body.
    at.x = hipsPos.x;
    at.z = hipsPos.z;
    p->MoveTargetRootLater(at, Quaternion::LookRotation(forward.Normalized(), Vector3::Up()));
  }
  if (Animator* animator = p->TargetAnimator()) {
    const std::string& name = faceUp ? getUpBackState : getUpFrontState;
    // A controller without the state keeps playing what it was playing, and the blend still runs.
    if (HasState(*animator, name)) animator->Play(name);
  }
}

void BehaviourPuppet::RegainBalance() {
  EnterState(PuppetState::Puppet);
  if (RagdollPuppet* p = puppet_.Get()) p->SetTargetBlend(1);
  WriteWeights(1, 1);
  onRegainBalance_.Invoke();
}

}  // namespace engine
