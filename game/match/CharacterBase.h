#pragma once
// A fighter: the root of a fighter template. Its children hold the ragdoll puppet, the
// movement body, the animator, the health bar and the gloves.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/input/InputAction.h"
#include "engine/motion/SteeringSensor.h"
#include "engine/physics/Collider.h"
#include "engine/ragdoll/BehaviourPuppet.h"
#include "engine/ragdoll/RagdollPuppet.h"
#include "game/match/AnimationEvent.h"
#include "game/match/CharacterBaseConfig.h"
#include "game/match/CustomCharacter.h"
#include "game/match/Hud.h"
#include "game/match/HitBurst.h"
#include "game/weapons/Weapon.h"

class CharacterBase;

// On the optional attack-sensor sphere: forwards its trigger notices to the fighter.
class TriggerHelper : public engine::Component {
  KA_COMPONENT(TriggerHelper)

 public:
  engine::Ref<engine::GameObject> target;
  void OnTriggerEnter(engine::Collider& other) override;
};

class CharacterBase : public engine::Component {
  KA_COMPONENT(CharacterBase)

 public:
  static constexpr const char* ATTACK_TYPE_ANIM_PARAM = "AttackType";
  static constexpr const char* ATTACK_TRIGGER_ANIM_PARAM = "Attack";
  static constexpr float turnFrequency = 1.0f;
  static constexpr float speedFrequency = 1.0f;
  // Falling out. A blow can fling the ragdoll over a wall while the movement body stays
  // on the floor, so both are watched: the fighter is out of the match (it dies) once
  // its movement body or any muscle of its ragdoll is more than kFallOutDepth below the
  // lowest of the arena's own solids, or more than kFallOutMargin beyond them sideways.
  // The lines come from the arena that was built (Level::SolidBounds), so every arena
  // gets its own. Past them nothing can carry a fighter back, and a flight high above
  // the arena is not out. Without a measured arena, below kFallOutHeight is out.
  static constexpr float kFallOutDepth = 5.0f;
  static constexpr float kFallOutMargin = 5.0f;
  static constexpr float kFallOutHeight = -10.0f;
  static constexpr int Ground = engine::Animator::StringToHash("OnGround");
  static constexpr int Crouch = engine::Animator::StringToHash("Crouch");
  static constexpr int Jump = engine::Animator::StringToHash("Jump");

  template <class F>
  static void DeclareFields(F& f) {
    f("isPlayer", &CharacterBase::isPlayer);
    f("isDummy", &CharacterBase::isDummy);
    f("config", &CharacterBase::config);
    f("puppetConfig", &CharacterBase::puppetConfig);
    f("attackSensorOrigin", &CharacterBase::attackSensorOrigin);
    f("punchTriggerList", &CharacterBase::punchTriggerList);
    f("destinationRange", &CharacterBase::destinationRange);
    f("randomAngleRange", &CharacterBase::randomAngleRange);
    f("randomDestinationPulse", &CharacterBase::randomDestinationPulse);
    f("maxWalkSpeed", &CharacterBase::maxWalkSpeed);
  }

  bool isPlayer = false;
  bool isDummy = false;
  CharacterBaseConfig config;
  engine::RagdollConfig puppetConfig;
  std::vector<engine::Ref<CustomCharacter>> otherList;
  engine::Ref<engine::RagdollPuppet> ragdollPuppet;
  engine::Ref<CustomCharacter> character;
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::PropMuscle> PropMuscle;
  engine::Ref<AnimationEvent> animationEvent;
  engine::InputAction* attackInputAction = nullptr;  // owned by the body's action set
  engine::Ref<HealthBar> healthBar;
  engine::Ref<::WeaponHolder> WeaponHolder;
  engine::Ref<Weapon> weapon;
  bool Active = false;
  engine::Vector3 attackSensorOrigin{0, 0.5f, 0};
  float attackTime = 0;
  std::vector<engine::Collider*> overlapOther;  // this step's query results only
  std::vector<engine::Collider*> hitColliders;
  engine::Ref<CharacterBase> DetectTarget;
  engine::Ref<TriggerHelper> attackSensor;
  engine::Ref<engine::SphereCollider> attackCollider;
  bool Initialized = false;
  std::vector<std::string> punchTriggerList{"Punch1", "Punch2"};
  int punchCountSinceKnockout = 0;
  float minRange = 0;
  float cacheRange = 0;
  engine::Ref<CustomCharacter> FocusTarget;
  float destinationRange = 2;
  float randomAngleRange = 30;
  float randomDestinationPulse = 1;
  float maxWalkSpeed = 2.5f;
  engine::Ref<engine::SteeringSensor> steerSensor;
  engine::Vector3 moveDirection{};
  engine::Vector3 randomDirection{};
  float randomDestinationTime = 0;
  float randomAngle = 0;
  engine::Ref<engine::Muscle> RightHandMuscle;
  engine::Ref<engine::Muscle> LeftHandMuscle;

  // The puppet behaviour; null when there is none.
  engine::BehaviourPuppet* Behaviour() const { return behaviour_.Get(); }
  bool Standing() const { return Behaviour() != nullptr && Behaviour()->IsStanding(); }
  bool Death() const { return Behaviour() != nullptr && !Behaviour()->CanGetUp(); }
  bool Holding() const { return weapon.Get() != nullptr; }
  // The held weapon's numbers, else the bare hands'.
  float AttackRange() const { return Holding() ? weapon->attackRange : config.baseAttackRange; }
  float ImpactRadius() const { return Holding() ? weapon->impactRadius : config.baseImpactRadius; }
  float AimRange() const { return Holding() ? weapon->aimRange : config.baseAimRange; }
  float AttackPulse() const { return Holding() ? weapon->attackPulse : config.baseAttackPulse; }
  // One hit's damage: the weapon's range, or 2 % to 8 % of the health bar bare-handed.
  float Damage() const;
  // 0 (dead) to 1 (full).
  float Health() const { return healthBar ? healthBar->Value() : health_; }

  void Init();
  void UpdateConfig();
  void Validate();
  void OnStartGame();
  void OnEndGame();
  void Die();
  void UpdateAttackType();
  void UpdateAnimator();
  void UpdateAutoAim();
  void InitAIMove();
  void UpdateAIMove();

  // Whether the fighter has left the arena for good (see kFallOutDepth).
  bool OutOfArena() const;

  void CheckAttack();
  void Punch(engine::Vector3 center);
  void TakeDamage(float damage, DamageType damageType);
  void KnockOut(engine::Vector3 force);
  // Knock-outs of every fighter since the process started.
  static int KnockOutCount() { return knockOuts_; }
  static void ResetForNewProcess() { knockOuts_ = 0; }
  void PickUp(Weapon* weapon);
  void Drop();

  // The player's own name and health bar stand out from the others'.
  static constexpr engine::Color kPlayerNameColor{1.0f, 0.85f, 0.1f, 1};
  static constexpr float kPlayerBarScale = 1.25f;

  // Names who deals the blow applied while it lives (fists, a held, shot or thrown
  // weapon), so that a knock-out it causes counts for them: one per blow, however
  // many knock-outs the blow sets off.
  class BlowFrom {
   public:
    explicit BlowFrom(const CharacterBase* attacker);
    ~BlowFrom();
    BlowFrom(const BlowFrom&) = delete;
    BlowFrom& operator=(const BlowFrom&) = delete;

   private:
    const CharacterBase* previous_;
    bool previousCounted_;
  };

  // How hard the last blow this fighter took landed: 0 before any, 1 a plain punch, more
  // for heavier damage, a knock-down (kHeavyHit) and the blow that kills (kKillingHit).
  // The spark, the shake, the hit-stop and the tint all scale with it.
  float LastHitStrength() const { return lastHitStrength_; }
  static constexpr float kHeavyHit = 1.7f;
  static constexpr float kKillingHit = 2.4f;
  // From blows this strong up the game stops for a few frames.
  static constexpr float kHitStopFrom = 1.5f;
  // How far the body is tinted towards kHitTintColor now (0 to 1). On real time, so that
  // the flash shows through a hit-stop and ends on time in slow motion.
  float HitTint() const;
  static constexpr engine::Color kHitTintColor{1.0f, 0.22f, 0.18f, 1};
  static constexpr float kHitTintSeconds = 0.14f;
  // The hit effect shows where a blow lands and is reused once it has played out.
  HitBurst* SpawnHitFX(engine::Vector3 at);
  const std::vector<engine::Ref<engine::GameObject>>& HitFXPool() const { return hitFXPool_; }

  // The attack sensor's trigger notices, relayed by its TriggerHelper.
  void OnSensorTriggerEnter(engine::Collider& other);

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  void OnMuscleCollision(const engine::MuscleCollision& collision);
  void OnLoseBalance();
  void OnRegainBalance();
  void OnAnimationEvent(const std::string& data);
  void Attack(const engine::InputAction::CallbackContext& context);
  void Attack();

 private:
  void SetGloves();
  // Only a standing fighter walks. While it lies on the floor its movement body keeps to
  // the ragdoll's hips, so that what rides on the body (health bar, name, attack
  // sensor, camera target) stays on the fighter; getting up starts from there too.
  void KeepBodyWithRagdoll();
  // The feel of a blow taken: tint, camera shake, hit-stop.
  void FeelHit(float strength, DamageType damageType);
  std::vector<engine::Ref<engine::GameObject>> hitFXPool_;
  float lastHitStrength_ = 0;
  double tintStart_ = -1;
  float tintStrength_ = 0;
  engine::Ref<engine::BehaviourPuppet> behaviour_;
  float health_ = 1.0f;  // used when the fighter has no health bar
  static inline int knockOuts_ = 0;
  static inline const CharacterBase* blowFrom_ = nullptr;
  static inline bool blowCounted_ = false;
  int loseBalanceId_ = 0;
  int regainBalanceId_ = 0;
  int muscleCollisionId_ = 0;
};
