/*
 * Runs one fighter by joining its body, ragdoll, animator and weapon, and turns swings into
 * damage, knock-outs and death. Init finds the parts and subscribes to their events, and Start
 * sets up the muscles. After that Update handles animation, aim and computer steering, while
 * FixedUpdate keeps the body with the ragdoll and looks for someone to hit. A bare-handed attack
 * only triggers a clip; the clip's event comes back through OnAnimationEvent to Punch, which calls
 * the victim's TakeDamage, and from there KnockOut, Die and FeelHit follow. The Active flag, set
 * between OnStartGame and OnEndGame, gates most of this.
 */
#include "game/match/CharacterBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/data/SceneFile.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraRig.h"
#include "engine/ragdoll/Muscle.h"
#include "game/foundation/AchievementEarned.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/TimeScale.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/match/Gameplay.h"
#include "game/match/Level.h"
#include "game/weapons/MeleeWeapon.h"

KA_REGISTER_COMPONENT(CharacterBase)
KA_REGISTER_COMPONENT(AnimationEvent)
KA_REGISTER_COMPONENT(TriggerHelper)

namespace {
// The constant exists to run the lambda during static initialization, which registers the reset
// without any call from elsewhere.
const bool kReset = [] {
  engine::Engine::AddStaticReset([] { CharacterBase::ResetForNewProcess(); });
  return true;
}();
}  // namespace

namespace {
void Play(const std::string& sound) {
  if (SoundManager* s = SoundManager::Instance()) s->PlaySFX(sound, 1.0f);
}

// KNOCKABOUT_HIT_TRACE=1 logs every blow that lands, with the frame and where it shows
// on the main camera (viewport fractions from the top left), so that a scripted
// screenshot can be taken of the frames just after one.
void TraceHit(const char* what, engine::Vector3 at, float strength) {
  // Read once, at the first blow. Unset, empty, or starting with 0 means off.
  static const bool on = [] {
    const char* v = std::getenv("KNOCKABOUT_HIT_TRACE");
    return v != nullptr && *v != '\0' && *v != '0';
  }();
  if (!on) return;
  // Without a main camera these values stay, and the flipped y is logged as 2, so the line reads
  // view=-1.000,2.000.
  engine::Vector3 v{-1, -1, 0};
  if (engine::Camera* camera = engine::Camera::Main()) v = camera->WorldToViewportPoint(at);
  char line[160];
  std::snprintf(line, sizeof line, "%s frame=%lld strength=%.2f view=%.3f,%.3f", what,
                static_cast<long long>(engine::Time::FrameCount()), strength, v.x, 1.0f - v.y);
  engine::Log::Info(line);
}

// The zero vector when the two points are 1e-5 or closer.
engine::Vector3 UnitFromTo(engine::Vector3 from, engine::Vector3 to) {
  engine::Vector3 d = to - from;
  float m = d.Magnitude();
  return m <= 1e-5f ? engine::Vector3{} : d / m;
}

// A layer outside 0 to 31 gives an empty mask instead of an undefined shift. Punch depends on this
// when it passes -1 for a fighter without a ragdoll.
uint32_t LayerBit(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }

// 2D Perlin noise at (x, 0): one shared field, so every computer fighter turns by the
// same angle and walks at the same speed factor at any moment. Roughly in [0, 1].
float PerlinNoise(float x) {
  // Runs from 0 to 1 with a flat slope at both ends, so neighbouring lattice cells join without a
  // kink.
  auto fade = [](float t) { return t * t * t * (t * (t * 6 - 15) + 10); };
  // The mixing is done unsigned, where overflow wraps by definition. The same index always gives
  // the same gradient, so the noise is repeatable.
  auto hash = [](int i) {
    uint32_t h = static_cast<uint32_t>(i) * 0x27d4eb2du;
    h ^= h >> 15;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    return h;
  };
  // Gradients of a 2D lattice evaluated on the line y = 0.
  auto grad = [&](int i, float dx) {
    float angle = static_cast<float>(hash(i) & 0xffff) / 65536.0f * 2.0f * engine::kPi;
    return std::cos(angle) * dx;
  };
  // floor, not a plain cast, keeps t in [0, 1) for negative x as well: -0.25 gives x0 = -1 and t =
  // 0.75. At a whole number both t and the fade are 0, so the result there is exactly 0.5.
  int x0 = static_cast<int>(std::floor(x));
  float t = x - static_cast<float>(x0);
  float n = engine::Mathf::LerpUnclamped(grad(x0, t), grad(x0 + 1, t - 1), fade(t));
  return n + 0.5f;  // [-0.5, 0.5] to about [0, 1], as the engine's noise reads
}
}  // namespace

void TriggerHelper::OnTriggerEnter(engine::Collider& other) {
  if (engine::GameObject* t = target.Get())
    if (CharacterBase* fighter = t->GetComponent<CharacterBase>()) fighter->OnSensorTriggerEnter(other);
}

// Rolled anew on every call, so a caller that needs one figure for a blow must keep it.
float CharacterBase::Damage() const {
  if (Weapon* w = weapon.Get()) return engine::Random::Range(w->minDamage, w->maxDamage);
  return engine::Random::Range(0.02f, 0.08f);
}


void CharacterBase::Init() {
  // A second run would subscribe all the listeners again, and each collision would then be handled
  // twice.
  if (Initialized) return;
  // The attack and blow queries fill these every step: their room is made once.
  overlapOther.reserve(64);
  hitColliders.reserve(64);
  ragdollPuppet = gameObject().GetComponentInChildren<engine::RagdollPuppet>(true);
  character = gameObject().GetComponentInChildren<CustomCharacter>(true);
  if (CustomCharacter* body = character.Get()) {
    animator = body->gameObject().GetComponentInChildren<engine::Animator>(true);
    if (engine::Animator* a = animator.Get()) animationEvent = a->gameObject().GetComponent<AnimationEvent>();
  }
  behaviour_ = gameObject().GetComponentInChildren<engine::BehaviourPuppet>(true);
  WeaponHolder = gameObject().GetComponentInChildren<::WeaponHolder>(true);

  // The listeners hold a Ref and check it, since the fighter may be gone when an event arrives.
  // The ids are kept for OnDestroy to unsubscribe with.
  if (engine::BehaviourPuppet* b = behaviour_.Get()) {
    engine::Ref<CharacterBase> self(this);
    muscleCollisionId_ = b->OnMuscleCollision().Add([self](const engine::MuscleCollision& c) {
      if (CharacterBase* me = self.Get()) me->OnMuscleCollision(c);
    });
    loseBalanceId_ = b->OnLoseBalance().Add([self] {
      if (CharacterBase* me = self.Get()) me->OnLoseBalance();
    });
    regainBalanceId_ = b->OnRegainBalance().Add([self] {
      if (CharacterBase* me = self.Get()) me->OnRegainBalance();
    });
  }

  if (CustomCharacter* body = character.Get())
    if (TriggerHelper* sensor = body->gameObject().GetComponentInChildren<TriggerHelper>(true)) {
      // Until this is set, TriggerHelper has nobody to tell and ignores contacts.
      sensor->target = &gameObject();
      attackSensor = sensor;
      attackCollider = sensor->gameObject().GetComponent<engine::SphereCollider>();
    }

  // Has to follow the lookups above: it writes to the animator and sizes the sensor's collider.
  UpdateAttackType();

  if (AnimationEvent* relay = animationEvent.Get()) {
    engine::Ref<CharacterBase> self(this);
    relay->OnAnimationEvent_ = [self](const std::string& data) {
      if (CharacterBase* me = self.Get()) me->OnAnimationEvent(data);
    };
  }

  if (CustomCharacter* body = character.Get(); body != nullptr && body->InputActions() != nullptr) {
    attackInputAction = body->InputActions()->FindAction("Attack");
    if (attackInputAction != nullptr) {
      engine::Ref<CharacterBase> self(this);
      // One handler serves both press and release; Attack(context) drops the release.
      auto handler = [self](const engine::InputAction::CallbackContext& c) {
        if (CharacterBase* me = self.Get()) me->Attack(c);
      };
      attackInputAction->started.Add(handler);
      attackInputAction->canceled.Add(handler);
      attackInputAction->Enable();
    }
  }

  // Everybody under the shared parent except this fighter's own body, which UpdateAutoAim would
  // otherwise find at distance 0. The erase invalidates the iterator, so the loop must stop right
  // after it.
  if (engine::Transform* parent = transform().Parent()) {
    otherList.clear();
    for (CustomCharacter* other : parent->gameObject().GetComponentsInChildren<CustomCharacter>(true)) otherList.emplace_back(other);
    for (auto it = otherList.begin(); it != otherList.end(); ++it)
      if (it->Get() == character.Get()) {
        otherList.erase(it);
        break;
      }
  }

  healthBar = gameObject().GetComponentInChildren<HealthBar>(true);
  // Comes after the health bar lookup, because the player's bar is enlarged in there.
  SetGloves();

  // Comes after the input wiring, because a computer fighter clears its input actions again in
  // InitAIMove.
  if (!isPlayer) InitAIMove();
  Initialized = true;
}

void CharacterBase::SetGloves() {
  for (Glove* glove : gameObject().GetComponentsInChildren<Glove>(true))
    glove->SetColor(isPlayer ? Glove::Color::Blue : Glove::Color::Red);
  // The pointer marks the player's fighter only.
  for (Pointer* pointer : gameObject().GetComponentsInChildren<Pointer>(true)) pointer->gameObject().SetActive(isPlayer);
  // So do a gold name and a larger bar, to find oneself in a crowd at a glance.
  if (!isPlayer) return;
  for (PlayerName* name : gameObject().GetComponentsInChildren<PlayerName>(true))
    if (engine::Text* label = name->label.Get()) label->SetColor(kPlayerNameColor);
  // Set from a unit scale, not multiplied onto the current one, so repeated calls do not keep
  // enlarging the bar.
  if (HealthBar* bar = healthBar.Get()) bar->transform().SetLocalScale(engine::Vector3::One() * kPlayerBarScale);
}

void CharacterBase::Start() { UpdateConfig(); }

void CharacterBase::UpdateConfig() {
  engine::RagdollPuppet* puppet = ragdollPuppet.Get();
  if (puppet == nullptr) return;
  // The template names the skeleton to follow; the muscles are made from it here, before
  // anything asks for them.
  if (!puppet->IsBuilt() && puppet->TargetRoot() != nullptr) puppet->BuildHumanoid(puppet->TargetRoot(), puppetConfig);
  // These lookups need the built muscles, so they must stay below BuildHumanoid.
  RightHandMuscle = puppet->GetMuscle(engine::HumanBone::RightHand);
  LeftHandMuscle = puppet->GetMuscle(engine::HumanBone::LeftHand);
  PropMuscle = puppet->GetPropMuscle();
  for (const auto& join : config.joinConfigs) {
    int index = puppet->GetMuscleIndex(join.bone);
    // A configured bone that this skeleton lacks is passed over, and the other joints are still
    // set.
    if (index < 0 || index >= puppet->MuscleCount()) continue;
    puppet->SetMuscleLowHighAngularXLimit(index, join.lowAngularLimitX, join.highAngularLimitX);
    puppet->SetMuscleMassScale(index, join.massScale);
    puppet->SetMuscleAngularDrag(index, join.angularDrag);
  }
  puppet->SetAngularLimits(config.angularLimits);
}

// Prepares a fighter's object so that Init and UpdateConfig find what they need: the ragdoll gets
// its skeleton and settings, and the animator's object gets the event relay. Both parts are
// checked first, so a failure changes nothing.
void CharacterBase::Validate() {
  engine::RagdollPuppet* puppet = gameObject().GetComponentInChildren<engine::RagdollPuppet>(true);
  CustomCharacter* body = gameObject().GetComponentInChildren<CustomCharacter>(true);
  if (puppet == nullptr) {
    engine::Log::Error("Not contains PuppetMaster");
    return;
  }
  if (body == nullptr) {
    engine::Log::Error("Not contains Character");
    return;
  }
  puppet->SetTargetRoot(&body->transform());
  puppet->SetConfig(puppetConfig);
  engine::Animator* anim = body->gameObject().GetComponentInChildren<engine::Animator>(true);
  if (anim != nullptr && anim->gameObject().GetComponent<AnimationEvent>() == nullptr)
    anim->gameObject().AddComponent<AnimationEvent>();
}

void CharacterBase::OnStartGame() {
  Active = true;
  if (isPlayer)
    if (CustomCharacter* body = character.Get()) body->EnableInputAction();
}

void CharacterBase::OnEndGame() {
  if (CustomCharacter* body = character.Get()) body->SetMovementMode(engine::MovementMode::None);
  if (engine::Animator* a = animator.Get()) {
    // Die takes away the ability to get up, so a dead fighter gets false here and a survivor true.
    a->SetBool("Victory", Behaviour() != nullptr && Behaviour()->CanGetUp());
    // UpdateAnimator no longer runs once Active is false, so the walk has to be stopped here.
    a->SetFloat("Velocity", 0);
  }
  Active = false;
}

namespace {
// The slow motion that follows a death, until the match's end call lets go of it.
const char kDeathSlowMotion = 0;
}  // namespace

void CharacterBase::Die() {
  // The address of the constant identifies the request, and all fighters share it.
  TimeScale::Request(&kDeathSlowMotion, 0.5f);
  if (engine::BehaviourPuppet* b = Behaviour()) {
    b->Unpin();
    // This also marks the fighter as dead for others: TakeDamage uses it to avoid a second death
    // and OnEndGame to withhold the victory pose.
    b->SetCanGetUp(false);
  }
  // A fighter that left the arena may still have health showing. After a deadly blow the bar is
  // already at 0 and this is skipped.
  if (HealthBar* bar = healthBar.Get(); bar != nullptr && bar->Value() != 0) {
    bar->SetValue(0);
    bar->Refresh();
  }
  if (Gameplay* match = Gameplay::Instance()) {
    // The knock-out is reported only while the match is still running, and before EndGame is
    // called.
    if (match->CurrentState() != Gameplay::State::End) {
      match->OnKnockOut(*this);
      if (CustomCharacter* body = character.Get()) TraceHit("knock-out", body->Position(), kKillingHit);
    }
    match->EndGame();
  }
}

void CharacterBase::OnDestroy() {
  engine::BehaviourPuppet* b = behaviour_.Get();
  if (b == nullptr || !b->HasCollisionListeners()) return;
  b->OnMuscleCollision().Remove(muscleCollisionId_);
  b->OnLoseBalance().Remove(loseBalanceId_);
  b->OnRegainBalance().Remove(regainBalanceId_);
}

void CharacterBase::UpdateAttackType() {
  float type = 0;
  // Spreads the weapon types evenly over 0 to 1 for the animator; with five types, number 2 would
  // give 2 / 4 = 0.5. Bare fists use 0, the same as the first type. The casts prevent an integer
  // division.
  if (Weapon* w = weapon.Get()) type = static_cast<float>(w->type) / static_cast<float>(kWeaponTypeCount - 1);
  if (engine::Animator* a = animator.Get()) a->SetFloat(ATTACK_TYPE_ANIM_PARAM, type);
  if (attackSensor && attackCollider) attackCollider->SetRadius(AttackRange());
}

void CharacterBase::Update() {
  if (!Active || Death()) return;
  // A fighter thrown out of the arena is out of the match: it would fall for ever and
  // the match would never end.
  if (OutOfArena()) {
    Die();
    return;
  }
  UpdateAnimator();
  // Picks FocusTarget, which UpdateAIMove below walks towards, so the order matters.
  UpdateAutoAim();
  if (!isPlayer && !isDummy && Standing()) UpdateAIMove();
}

void CharacterBase::FixedUpdate() {
  // Runs before the Active check, so a fallen fighter's body stays with its ragdoll after the
  // match has ended too.
  KeepBodyWithRagdoll();
  if (!Active || Death()) return;
  float now = engine::Time::TimeSinceStart();
  // Limits the search to once per attack pulse. OnSensorTriggerEnter restarts the same clock.
  if (now - attackTime > AttackPulse()) {
    CheckAttack();
    attackTime = now;
  }
}

bool CharacterBase::OutOfArena() const {
  std::optional<engine::Bounds> arena;
  if (Gameplay* match = Gameplay::Instance())
    if (Level* level = match->level.Get()) arena = level->SolidBounds();
  auto out = [&arena](engine::Vector3 p) {
    // Tested first because every comparison with NaN is false, and a broken position would
    // otherwise count as inside.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return true;
    if (!arena) return p.y < kFallOutHeight;
    engine::Vector3 lo = arena->Min(), hi = arena->Max();
    // There is no upper limit: a fighter thrown high above the arena may still come down in it.
    return p.y < lo.y - kFallOutDepth || p.x < lo.x - kFallOutMargin || p.x > hi.x + kFallOutMargin ||
           p.z < lo.z - kFallOutMargin || p.z > hi.z + kFallOutMargin;
  };
  // One part beyond the limits is enough, be it the body or a single muscle.
  if (CustomCharacter* body = character.Get(); body != nullptr && out(body->Position())) return true;
  if (engine::RagdollPuppet* puppet = ragdollPuppet.Get())
    for (const auto& ref : puppet->Muscles())
      if (engine::Muscle* m = ref.Get(); m != nullptr && out(m->Position())) return true;
  return false;
}

void CharacterBase::KeepBodyWithRagdoll() {
  CustomCharacter* body = character.Get();
  engine::BehaviourPuppet* b = Behaviour();
  if (body == nullptr || b == nullptr) return;
  body->SetDown(!b->IsStanding());
  // Getting up moves the body under the hips itself and then stands up from there.
  if (b->State() != engine::PuppetState::Unpinned) return;
  engine::RagdollPuppet* puppet = ragdollPuppet.Get();
  engine::Muscle* hips = puppet != nullptr ? puppet->GetMuscle(engine::HumanBone::Hips) : nullptr;
  // A ragdoll gone over the edge is not followed: the body stays in the arena.
  if (hips == nullptr || OutOfArena()) return;
  engine::Vector3 at = body->Position();
  const engine::Vector3 to = hips->Position();
  // Only x and z follow the hips. The height stays the body's own, since the hips of a lying
  // ragdoll are not where its feet should be.
  at.x = to.x;
  at.z = to.z;
  if (engine::Rigidbody* rb = body->Body(); rb != nullptr && rb->Enabled()) {
    rb->SetPosition(at);
    // Sideways speed is dropped so that the body does not drift off the hips between steps; the
    // vertical speed is kept so that a fall goes on.
    rb->SetVelocity({0, rb->Velocity().y, 0});
  } else {
    body->transform().SetPosition(at);
  }
}

void CharacterBase::CheckAttack() {
  if (!Standing()) return;
  CustomCharacter* body = character.Get();
  engine::Physics* physics = engine::Physics::Current();
  if (body == nullptr || physics == nullptr) return;
  // The mask holds just the body's own layer, which is the same filter OnSensorTriggerEnter
  // applies to its contacts.
  physics->OverlapSphere(body->Position() + attackSensorOrigin, AttackRange(), overlapOther,
                         LayerBit(body->gameObject().Layer()));
  DetectTarget = nullptr;
  for (engine::Collider* c : overlapOther) {
    // The sphere is centred near the fighter itself, so its own collider can be among the results
    // and would make it swing at nobody.
    if (&c->gameObject() == &body->gameObject()) continue;
    DetectTarget = c->gameObject().GetComponentInParent<CharacterBase>();
  }
  if (DetectTarget) Attack();
}

void CharacterBase::OnSensorTriggerEnter(engine::Collider& other) {
  // The sensor rides on the body, also while the fighter lies on the floor or the match
  // is over: only a standing fighter in play swings.
  if (!Active || Death() || !Standing()) return;
  CustomCharacter* body = character.Get();
  if (body == nullptr || other.gameObject().Layer() != body->gameObject().Layer() || &other.gameObject() == &body->gameObject())
    return;
  Attack();
  DetectTarget = other.gameObject().GetComponentInParent<CharacterBase>();
  // Restarts the pulse, so that CheckAttack does not add another swing right behind this one.
  attackTime = engine::Time::TimeSinceStart();
}

// Called at the moment the clip says the fist lands, with the hand's position as the centre. Looks
// for ragdoll parts, not bodies, and only a head that belongs to another puppet counts; a fist on
// a chest or arm does nothing here.
void CharacterBase::Punch(engine::Vector3 center) {
  engine::RagdollPuppet* own = ragdollPuppet.Get();
  engine::Physics* physics = engine::Physics::Current();
  if (physics == nullptr) return;
  int layer = own != nullptr ? own->MuscleLayer() : -1;
  physics->OverlapSphere(center, ImpactRadius(), hitColliders, LayerBit(layer));
  engine::RagdollPuppet* hitPuppet = nullptr;
  for (engine::Collider* c : hitColliders) {
    auto* relay = c->gameObject().GetComponent<engine::MuscleCollisionBroadcaster>();
    if (relay == nullptr || relay->Puppet() == own) continue;
    engine::Muscle* muscle = relay->GetMuscle();
    if (muscle == nullptr || muscle->Group() != engine::MuscleGroup::Head) continue;
    engine::Vector3 at = muscle->Position();
    // Pushes the head away from the fist. If the two coincide, UnitFromTo gives zero and no
    // direction is made up.
    relay->Hit(config.attackPower, UnitFromTo(center, at) * config.attackForce, at);
    // Each head in reach is pushed, but the damage goes to one fighter, the last one found.
    hitPuppet = relay->Puppet();
  }
  if (hitPuppet == nullptr) return;
  CharacterBase* victim = hitPuppet->gameObject().GetComponentInParent<CharacterBase>();
  if (victim == nullptr) return;
  HitBurst* burst = SpawnHitFX(center);
  {
    // The scope ends straight after TakeDamage, so only knock-outs caused by this blow are
    // credited to this fighter.
    BlowFrom blow(this);
    victim->TakeDamage(Damage(), DamageType::Punch);
  }
  // Played once the blow has told how hard it was.
  if (burst != nullptr) burst->Play(victim->LastHitStrength());
  TraceHit("hit", center, victim->LastHitStrength());
  // The body gets its own push beside the ragdoll's, because the two are moved separately.
  if (CustomCharacter* body = victim->character.Get())
    body->Push(UnitFromTo(center, body->Position()), engine::Random::Range(0.0f, 0.5f));
}

void CharacterBase::TakeDamage(float damage, DamageType damageType) {
  // Bare fists deal 0.02 to 0.08 (0.85 to 1.15 here); a blow of 0.15 or more (a bomb)
  // is heavy enough to stop the game for a moment.
  float strength = std::clamp(0.75f + damage * 5.0f, 0.75f, 1.6f);
  if (damageType == DamageType::Punch) {
    ++punchCountSinceKnockout;
    // Three punches only hurt, and the fourth knocks down. If the fourth lands on a fighter who is
    // not standing, the count is kept and the next punch to land on a standing one does it. Other
    // kinds of damage do not count.
    if (punchCountSinceKnockout >= 4 && Standing()) {
      if (engine::BehaviourPuppet* b = Behaviour()) b->Unpin();
      KnockOut(engine::Vector3::Up() * 5000.0f);
      if (Holding()) Drop();
      punchCountSinceKnockout = 0;
      strength = kHeavyHit;
      Play(SFXConst::PUNCH_HEAVY());
    } else {
      Play(SFXConst::PUNCH());
    }
  }
  float health = Health();
  float next = health - damage;
  if (next != health) {
    // A blow larger than the health left stops at 0: 0.05 less 0.08 becomes 0, not -0.03.
    next = std::clamp(next, 0.0f, 1.0f);
    health_ = next;
    if (HealthBar* bar = healthBar.Get()) {
      bar->SetValue(next);
      bar->Refresh();
    }
  }
  // A fourth punch that also empties the health reaches KnockOut twice. The mission still advances
  // once, since blowCounted_ is set by the first call.
  if (Health() <= 0) KnockOut(engine::Vector3::Up() * 18000.0f);
  // Die clears CanGetUp, so further blows to a dead fighter do not kill it again. This has to be
  // worked out before Die is called.
  const bool killing = Health() <= 0 && Behaviour() != nullptr && Behaviour()->CanGetUp();
  if (killing) {
    strength = kKillingHit;
    Die();
  }
  // Comes last, when strength has its final value; Punch reads it back through LastHitStrength for
  // the burst.
  FeelHit(strength, damageType);
}

// Returns the burst for the caller to play, or null when there is no template or it holds no
// HitBurst.
HitBurst* CharacterBase::SpawnHitFX(engine::Vector3 at) {
  if (!config.hitFX) return nullptr;
  // A burst that has played out has switched itself off: it is free again.
  engine::GameObject* fx = nullptr;
  // Entries whose object is gone are removed first, because the loop below uses each reference
  // without checking it.
  std::erase_if(hitFXPool_, [](const engine::Ref<engine::GameObject>& r) { return r.Get() == nullptr; });
  for (auto& ref : hitFXPool_)
    if (!ref->ActiveSelf()) {
      fx = ref.Get();
      break;
    }
  if (fx == nullptr) {
    // The pool grows only when every burst in it is still playing.
    fx = engine::Instantiate(config.hitFX.get(), &transform());
    if (fx == nullptr) return nullptr;
    hitFXPool_.emplace_back(fx);
  }
  fx->transform().SetPosition(at);  // at the blow, in world space
  // The burst is a child of the fighter and would otherwise turn with it.
  fx->transform().SetRotation(engine::Quaternion::Identity());
  HitBurst* burst = fx->GetComponent<HitBurst>();
  // Anything else in the template (a sound, a timer) starts over as it comes back on.
  if (burst == nullptr) {
    fx->SetActive(false);
    fx->SetActive(true);
  }
  return burst;
}

void CharacterBase::FeelHit(float strength, DamageType damageType) {
  lastHitStrength_ = strength;
  // Real time, so that slow motion and hit stops do not stretch the tint. HitTint reads the same
  // clock.
  tintStart_ = engine::Time::RealtimeSinceStartup();
  tintStrength_ = std::min(0.8f, 0.3f + 0.22f * strength);
  // The flamethrower licks many times a second: its licks tint, but only a kill shakes.
  if (damageType == DamageType::Fire && strength < kKillingHit) return;
  if (engine::Camera* camera = engine::Camera::Main())
    if (auto* rig = camera->gameObject().GetComponent<engine::CameraRig>())
      rig->Shake(0.035f * strength * strength, 0.12f + 0.1f * strength);
  if (Gameplay* match = Gameplay::Instance()) {
    if (strength >= kHitStopFrom) match->HitStop(0.03f + 0.04f * strength);
    if (strength >= kKillingHit) match->KillingBlowSlowMotion();
  }
}

float CharacterBase::HitTint() const {
  // A negative start means that no blow has landed yet.
  if (tintStart_ < 0) return 0;
  const float seconds = kHitTintSeconds * std::max(1.0f, lastHitStrength_);
  const float t = static_cast<float>(engine::Time::RealtimeSinceStartup() - tintStart_) / seconds;
  if (t < 0 || t >= 1) return 0;
  // Fades slowly at first and faster towards the end: halfway through, 1 - 0.25 leaves three
  // quarters of the tint.
  return tintStrength_ * (1.0f - t * t);
}

// Marks the attacker for the KnockOut calls made during its lifetime and starts with the blow
// uncounted. The former values are put back on destruction, so one blow may be nested in another.
CharacterBase::BlowFrom::BlowFrom(const CharacterBase* attacker) : previous_(blowFrom_), previousCounted_(blowCounted_) {
  blowFrom_ = attacker;
  blowCounted_ = false;
}

CharacterBase::BlowFrom::~BlowFrom() {
  blowFrom_ = previous_;
  blowCounted_ = previousCounted_;
}

void CharacterBase::KnockOut(engine::Vector3 force) {
  // Counted before the early returns, so a fighter without a ragdoll has its knock-outs counted
  // too.
  ++knockOuts_;
  // Mission progress needs a blow by the player's fighter against somebody else, and one blow
  // advances it at most once.
  if (blowFrom_ != nullptr && blowFrom_ != this && blowFrom_->isPlayer && !blowCounted_) {
    blowCounted_ = true;
    ReportMissionProgress("knock-out");
  }
  engine::BehaviourPuppet* b = Behaviour();
  engine::RagdollPuppet* puppet = ragdollPuppet.Get();
  if (b == nullptr) return;
  // The ragdoll is released before the force arrives, so that the hips can be thrown by it.
  b->Unpin();
  int hips = puppet != nullptr ? puppet->GetMuscleIndex(engine::HumanBone::Hips) : -1;
  engine::Muscle* muscle = puppet != nullptr ? puppet->GetMuscle(hips) : nullptr;
  if (muscle == nullptr) return;
  b->OnMuscleHit(engine::MuscleHit{hips, 100.0f, force, muscle->Position()});
}

void CharacterBase::PickUp(Weapon* w) {
  // One weapon at a time: a fighter already holding one must Drop it first.
  if (w == nullptr || Holding()) return;
  weapon = w;
  w->OnPickUp(*this);
  UpdateAttackType();
  if (isPlayer) ReportMissionProgress("pick-weapon");
}

void CharacterBase::Drop() {
  Weapon* w = weapon.Get();
  if (w == nullptr) return;
  w->transform().SetParent(&transform());
  w->OnDrop(*this);
  // Cleared only after OnDrop, and before UpdateAttackType, which then switches the animator and
  // the sensor back to bare fists.
  weapon = nullptr;
  UpdateAttackType();
}

void CharacterBase::InitAIMove() {
  steerSensor = gameObject().GetComponentInChildren<engine::SteeringSensor>(true);
  // Steer around the arena only: other fighters are what it walks to, and its own
  // ragdoll surrounds the body.
  if (engine::SteeringSensor* s = steerSensor.Get()) {
    uint32_t obstacles = 0;
    // A layer name the project does not define is left out of the mask.
    for (const char* layer : {"Default", "Wall"})
      if (int n = engine::Layers::NameToLayer(layer); n >= 0) obstacles |= 1u << n;
    s->SetObstacleLayers(obstacles);
  }
  CustomCharacter* body = character.Get();
  if (body == nullptr) return;
  randomDirection = body->Forward();
  if (engine::SteeringSensor* s = steerSensor.Get()) s->SetDestination(body->Position() + randomDirection * destinationRange);
  body->SetMaxWalkSpeed(maxWalkSpeed);
  body->ClearInputActions();
  attackInputAction = nullptr;  // it lived in the set just cleared
}

void CharacterBase::UpdateAIMove() {
  CustomCharacter* body = character.Get();
  if (body == nullptr) return;
  // While a push is under way the steering keeps out of it.
  if (body->Pushing()) return;
  if (body->IsSprinting()) body->StopSprinting();
  if (body->MovementDirection().Magnitude() < 0.05f) body->SetMovementDirection(body->Forward());
  engine::SteeringSensor* sensor = steerSensor.Get();
  if (sensor == nullptr) return;
  const float now = engine::Time::TimeSinceStart();
  // A new destination is chosen once per pulse; in the frames between, the fighter keeps steering
  // towards the last one.
  if (randomDestinationTime > randomDestinationPulse) {
    float noise = engine::Mathf::Clamp01(PerlinNoise(now));
    // Maps noise of 0 to 1 onto the range either side of straight ahead: with a range of 40, noise
    // of 0.75 turns by +20.
    randomAngle = -randomAngleRange + 2.0f * randomAngleRange * noise;
    engine::Vector3 steer = sensor->SteeringVector();
    engine::Vector3 unit = steer.Magnitude() <= 1e-5f ? engine::Vector3{} : steer.Normalized();
    randomDirection = engine::Quaternion::AngleAxis(randomAngle, engine::Vector3::Up()) * unit;
    engine::Vector3 destination;
    if (CustomCharacter* focus = FocusTarget.Get()) {
      // A uniformly random point on the unit sphere, its x and z only.
      float z = engine::Random::Range(-1.0f, 1.0f);
      float a = engine::Random::Range(0.0f, 2.0f * engine::kPi);
      float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
      engine::Vector3 onSphere{r * std::cos(a), r * std::sin(a), z};
      engine::Vector3 t = focus->Position();
      // Aims for a spot beside the target at no more than 80% of the attack range, so that
      // arriving there puts the target within reach.
      float reach = AttackRange() * 0.8f;
      destination = {t.x + onSphere.x * reach, body->Position().y, t.z + onSphere.z * reach};
    } else {
      float m = randomDirection.Magnitude();
      destination = (m <= 1e-5f ? engine::Vector3{} : randomDirection / m) * destinationRange;
    }
    sensor->SetDestination(destination);
    randomDestinationTime = 0;
  }
  moveDirection = sensor->SteeringVector();
  float m = moveDirection.Magnitude();
  moveDirection = m <= 1e-5f ? engine::Vector3{} : moveDirection / m;
  // Varies the walk between 60% and 100% of full speed; noise of 0.5 gives 80%.
  moveDirection = moveDirection * (0.6f + 0.4f * engine::Mathf::Clamp01(PerlinNoise(now)));
  body->SetMovementDirection(moveDirection);
  randomDestinationTime += engine::Time::DeltaTime();
}

void CharacterBase::UpdateAnimator() {
  CustomCharacter* body = character.Get();
  engine::Animator* a = animator.Get();
  if (body == nullptr || a == nullptr) return;
  const float dt = engine::Time::DeltaTime();
  engine::Vector3 move = body->MovementDirection();
  a->SetFloat("Velocity", move.Magnitude() * 1.5f, dt, dt);
  engine::Vector3 forward = body->Forward();
  float angle = 0;
  // The angle to a zero vector is undefined, so a fighter at rest reports straight ahead.
  if (move.SqrMagnitude() > 1e-10f && forward.SqrMagnitude() > 1e-10f) {
    float unsignedAngle = engine::Vector3::Angle(forward, move);
    // Angle has no sign, so the cross product against up tells the side. The result is scaled to
    // -1 to 1 below: 90 degrees gives 0.5 or -0.5.
    float sign = engine::Vector3::Dot(engine::Vector3::Up(), engine::Vector3::Cross(forward, move)) < 0 ? -1.0f : 1.0f;
    angle = unsignedAngle * sign;
  }
  a->SetFloat("Direction", angle / 180.0f, dt, dt);
  a->SetBool(Crouch, body->IsCrouching());
  a->SetBool(Ground, body->IsOnGround() || body->WasOnGround());
  if (body->IsFalling() && !body->IsOnGround())
    a->SetFloat(Jump, engine::Vector3::Dot(body->Velocity(), body->GetUp()), 0.3333f, dt);
}

void CharacterBase::UpdateAutoAim() {
  CustomCharacter* body = character.Get();
  if (body == nullptr) return;
  FocusTarget = nullptr;
  for (auto& ref : otherList) {
    CustomCharacter* other = ref.Get();
    if (other == nullptr) continue;
    cacheRange = engine::Vector3::Distance(body->Position(), other->Position());
    // With several fighters in range, the last in list order becomes the focus.
    if (cacheRange <= AimRange()) FocusTarget = other;
  }
  CustomCharacter* focus = FocusTarget.Get();
  // Also clears the body's target once nobody is in range.
  body->target = focus != nullptr ? &focus->transform() : nullptr;
}

void CharacterBase::OnMuscleCollision(const engine::MuscleCollision& collision) {
  if (collision.collision == nullptr || collision.collision->collider == nullptr) return;
  engine::GameObject& other = collision.collision->collider->gameObject();
  // Contacts with the floor, walls and other bodies end here; only weapon colliders go on, and the
  // melee weapon decides what the contact does.
  if (!other.CompareTag(Weapon::TAG)) return;
  auto* melee = other.GetComponentInParent<MeleeWeapon>();
  if (melee != nullptr) melee->OnImpulse(*this, collision);
}

void CharacterBase::OnLoseBalance() {
  Play(SFXConst::HURT());
  // Layer 1 is silenced while the fighter is down, and OnRegainBalance restores it.
  if (engine::Animator* a = animator.Get()) a->SetLayerWeight(1, 0);
}

void CharacterBase::OnRegainBalance() {
  if (engine::Animator* a = animator.Get()) a->SetLayerWeight(1, 1);
}

void CharacterBase::OnAnimationEvent(const std::string& data) {
  if (data == "left_punch") {
    // An armed fighter ignores the punch events, as its weapon deals the damage. Event names other
    // than these two are ignored.
    if (!Holding())
      if (engine::Muscle* hand = LeftHandMuscle.Get()) Punch(hand->Position());
  } else if (data == "right_punch") {
    if (!Holding())
      if (engine::Muscle* hand = RightHandMuscle.Get()) Punch(hand->Position());
  }
}

void CharacterBase::Attack(const engine::InputAction::CallbackContext& context) {
  // As with the sensor: no swings from the floor, before the start or after the end.
  if (!context.canceled() && Active && !Death() && Standing()) Attack();
}

void CharacterBase::Attack() {
  engine::Animator* a = animator.Get();
  if (Weapon* w = weapon.Get()) {
    // The weapon may refuse, and then no swing is shown. Either way the method returns, so an
    // armed fighter never falls through to a punch.
    if (w->Attack(*this) && a != nullptr) a->SetTrigger(ATTACK_TRIGGER_ANIM_PARAM);
    return;
  }
  // Picking from an empty list would read out of bounds.
  if (punchTriggerList.empty()) return;
  const std::string& trigger =
      punchTriggerList[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(punchTriggerList.size())))];
  if (a != nullptr) a->SetTrigger(trigger);
}
