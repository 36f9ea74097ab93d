#include "game/match/CharacterBase.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/data/SceneFile.h"
#include "engine/ragdoll/Muscle.h"
#include "game/foundation/SoundManager.h"
#include "game/match/Gameplay.h"

KA_REGISTER_COMPONENT(CharacterBase)
KA_REGISTER_COMPONENT(AnimationEvent)

namespace {
void Play(const std::string& sound) {
  if (SoundManager* s = SoundManager::Instance()) s->PlaySFX(sound, 1.0f);
}
}  // namespace

void CharacterBase::Init() {
  if (Initialized) return;
  ragdollPuppet = gameObject().GetComponentInChildren<engine::RagdollPuppet>(true);
  character = gameObject().GetComponentInChildren<CustomCharacter>(true);
  if (CustomCharacter* body = character.Get()) {
    animator = body->gameObject().GetComponentInChildren<engine::Animator>(true);
    if (engine::Animator* a = animator.Get()) animationEvent = a->gameObject().GetComponent<AnimationEvent>();
  }
  behaviour_ = gameObject().GetComponentInChildren<engine::BehaviourPuppet>(true);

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
      auto handler = [self](const engine::InputAction::CallbackContext& c) {
        if (CharacterBase* me = self.Get()) me->Attack(c);
      };
      attackInputAction->started.Add(handler);
      attackInputAction->canceled.Add(handler);
      attackInputAction->Enable();
    }
  }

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
  SetGloves();

  if (!isPlayer) {
    steerSensor = gameObject().GetComponentInChildren<engine::SteeringSensor>(true);
    if (CustomCharacter* body = character.Get()) {
      randomDirection = body->Forward();
      if (engine::SteeringSensor* s = steerSensor.Get()) s->SetDestination(body->Position() + randomDirection * destinationRange);
      body->SetMaxWalkSpeed(maxWalkSpeed);
      body->ClearInputActions();
      attackInputAction = nullptr;  // it lived in the set just cleared
    }
  }
  Initialized = true;
}

void CharacterBase::SetGloves() {
  for (Glove* glove : gameObject().GetComponentsInChildren<Glove>(true))
    glove->SetColor(isPlayer ? Glove::Color::Blue : Glove::Color::Red);
  // The pointer marks the player's fighter only.
  for (Pointer* pointer : gameObject().GetComponentsInChildren<Pointer>(true)) pointer->gameObject().SetActive(isPlayer);
}

void CharacterBase::Start() { UpdateConfig(); }

void CharacterBase::UpdateConfig() {
  engine::RagdollPuppet* puppet = ragdollPuppet.Get();
  if (puppet == nullptr) return;
  // The template names the skeleton to follow; the muscles are made from it here, before
  // anything asks for them.
  if (!puppet->IsBuilt() && puppet->TargetRoot() != nullptr) puppet->BuildHumanoid(puppet->TargetRoot(), puppetConfig);
  RightHandMuscle = puppet->GetMuscle(engine::HumanBone::RightHand);
  LeftHandMuscle = puppet->GetMuscle(engine::HumanBone::LeftHand);
  PropMuscle = puppet->GetPropMuscle();
  for (const auto& join : config.joinConfigs) {
    int index = puppet->GetMuscleIndex(join.bone);
    if (index < 0 || index >= puppet->MuscleCount()) continue;
    puppet->SetMuscleLowHighAngularXLimit(index, join.lowAngularLimitX, join.highAngularLimitX);
    puppet->SetMuscleMassScale(index, join.massScale);
    puppet->SetMuscleAngularDrag(index, join.angularDrag);
  }
  puppet->SetAngularLimits(config.angularLimits);
}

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
    a->SetBool("Victory", Behaviour() != nullptr && Behaviour()->CanGetUp());
    a->SetFloat("Velocity", 0);
  }
  Active = false;
}

void CharacterBase::Die() {
  engine::Time::SetTimeScale(0.5f);
  if (engine::BehaviourPuppet* b = Behaviour()) {
    b->Unpin();
    b->SetCanGetUp(false);
  }
  if (HealthBar* bar = healthBar.Get(); bar != nullptr && bar->Value() != 0) {
    bar->SetValue(0);
    bar->Refresh();
  }
  if (Gameplay* match = Gameplay::Instance()) match->EndGame();
}

void CharacterBase::OnDestroy() {
  engine::BehaviourPuppet* b = behaviour_.Get();
  if (b == nullptr || !b->HasCollisionListeners()) return;
  b->OnMuscleCollision().Remove(muscleCollisionId_);
  b->OnLoseBalance().Remove(loseBalanceId_);
  b->OnRegainBalance().Remove(regainBalanceId_);
}

void CharacterBase::UpdateAttackType() {
  if (engine::Animator* a = animator.Get()) a->SetFloat(ATTACK_TYPE_ANIM_PARAM, 0.0f);
}

void CharacterBase::Update() {
  if (!Active || Death()) return;
  UpdateAnimator();
  UpdateAutoAim();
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
  if (move.SqrMagnitude() > 1e-10f && forward.SqrMagnitude() > 1e-10f) {
    float unsignedAngle = engine::Vector3::Angle(forward, move);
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
    if (cacheRange <= AimRange()) FocusTarget = other;
  }
  CustomCharacter* focus = FocusTarget.Get();
  body->target = focus != nullptr ? &focus->transform() : nullptr;
}

void CharacterBase::OnMuscleCollision(const engine::MuscleCollision&) {}

void CharacterBase::OnLoseBalance() {
  Play(SFXConst::HURT());
  if (engine::Animator* a = animator.Get()) a->SetLayerWeight(1, 0);
}

void CharacterBase::OnRegainBalance() {
  if (engine::Animator* a = animator.Get()) a->SetLayerWeight(1, 1);
}

void CharacterBase::OnAnimationEvent(const std::string&) {}

void CharacterBase::Attack(const engine::InputAction::CallbackContext& context) {
  if (!context.canceled()) Attack();
}

void CharacterBase::Attack() {
  engine::Animator* a = animator.Get();
  if (a == nullptr || punchTriggerList.empty()) return;
  a->SetTrigger(punchTriggerList[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(punchTriggerList.size())))]);
}
