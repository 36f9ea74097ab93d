/*
 * The thrower field is the switch for a flying weapon: Attack sets it, and the trigger hurts
 * nobody while it is null. It is cleared by the first hit, by a new pick-up or by the timer that
 * Attack starts. The owner cannot serve here, since dropping the weapon clears it.
 */
#include "game/weapons/ThrowWeapon.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/Muscle.h"
#include "engine/ragdoll/RagdollPuppet.h"
#include "game/devtools/FightStats.h"
#include "game/foundation/SoundManager.h"
#include "game/match/CharacterBase.h"
#include "game/weapons/WeaponUtils.h"

KA_REGISTER_COMPONENT(ThrowWeapon)

void ThrowWeapon::OnPickUp(CharacterBase& fighter) {
  Weapon::OnPickUp(fighter);
  // A weapon caught in flight stops being a throw, so it cannot hit while it is carried.
  thrower = nullptr;
  pickUpTime = weapon_utils::RealNow();
}

bool ThrowWeapon::Attack(CharacterBase& fighter) {
  if (weapon_utils::RealNow() - pickUpTime < THROW_DELAY) return false;

  CustomCharacter* body = fighter.character.Get();
  // Used when there is no focus target, when the target is the fighter itself or when it has no
  // head muscle; the range check is then skipped too.
  engine::Vector3 direction = body != nullptr ? body->Forward() : fighter.transform().Forward();
  if (CustomCharacter* focus = fighter.FocusTarget.Get()) {
    CharacterBase* other = focus->gameObject().GetComponentInParent<CharacterBase>();
    engine::RagdollPuppet* puppet = other != nullptr && other != &fighter ? other->ragdollPuppet.Get() : nullptr;
    if (engine::Muscle* head = puppet != nullptr ? puppet->GetMuscle(engine::HumanBone::Head) : nullptr) {
      direction = head->Position() - transform().Position();
      // Leaves before the drop, so a refused throw keeps the weapon in the hand.
      if (direction.Magnitude() < minThrowRange) return false;
    }
  }

  if (CharacterBase* owner = Owner()) {
    thrower = owner;
    // Must come before the push: a held weapon has no live rigid body, and OnDrop adds the one
    // that takes the force.
    owner->Drop();
  }
  if (engine::Rigidbody* rb = Body())
    rb->AddForce(weapon_utils::UnitFromTo({}, direction) * throwForce, engine::ForceMode::Force);

  // Stops the timer of an earlier throw. Thrown at 0 s, handed on at 1 s and thrown again at 3 s,
  // the weapon would otherwise stop hitting at 5 s instead of 8 s.
  delayTween.Kill();
  engine::Ref<ThrowWeapon> self(this);
  delayTween = engine::Tweening::DelayedCall(
                   FLIGHT_TIME,
                   [self] {
                     if (ThrowWeapon* w = self.Get()) w->thrower = nullptr;
                   },
                   true)
                   .SetTarget(this);
  return true;
}

void ThrowWeapon::OnTriggerEnter(engine::Collider& other) {
  // Only solid things are hit: another trigger (a fighter's attack sensor) is no body.
  CharacterBase* from = thrower.Get();
  if (from == nullptr || other.IsTrigger() || !weapon_utils::InLayerMask(throwToLayers, other.gameObject().Layer()))
    return;
  CharacterBase* fighter = other.gameObject().GetComponentInParent<CharacterBase>();
  if (fighter == nullptr || fighter == from) return;
  // Cleared first: the blow may end the match, and nothing it sets off may hit again.
  thrower = nullptr;
  weapon_utils::PlaySFX(SFXConst::THROW_HIT());
  CharacterBase::BlowFrom blow(from);
  const float damage = engine::Random::Range(minDamage, maxDamage);
  fight_stats::Dealt(fight_stats::KindOf(this), damage);
  fighter->TakeDamage(damage, DamageType::Thrower);
  CustomCharacter* body = fighter->character.Get();
  engine::Vector3 at = body != nullptr ? body->Position() : fighter->transform().Position();
  fighter->KnockOut(weapon_utils::UnitFromTo(transform().Position(), at) * hitForce + engine::Vector3::Up() * 20000.0f);
}

void ThrowWeapon::OnDestroy() { delayTween.Kill(); }
