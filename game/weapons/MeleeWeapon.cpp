/*
 * Turns touches of a held weapon into damage. A touch counts when it passes both the impulse and
 * the speed threshold and comes at least attackPulse after the last one that counted. The strike
 * then hurts the touched fighter and pushes its body away from the weapon.
 */
#include "game/weapons/MeleeWeapon.h"

#include "engine/core/Random.h"
#include "engine/physics/Collision.h"
#include "game/devtools/FightStats.h"
#include "game/foundation/SoundManager.h"
#include "game/match/CharacterBase.h"
#include "game/weapons/WeaponUtils.h"

KA_REGISTER_COMPONENT(MeleeWeapon)

void MeleeWeapon::OnImpulse(CharacterBase& character, const engine::MuscleCollision& collision) {
  if (!IsPickedUp()) return;
  const float now = weapon_utils::RealNow();
  // With attackPulse at 0.8, a touch counted at 10.0 s makes one at 10.5 s ignored and one at 10.9
  // s eligible again.
  if (now - attackTime < attackPulse) return;
  const engine::Collision* c = collision.collision;
  if (c == nullptr) return;
  if (!(c->impulse.Magnitude() > minImpulse) || !(c->relativeVelocity.Magnitude() > relativeVelocity)) return;
  CharacterBase* owner = Owner();
  if (c->contactCount() > 0 && owner != nullptr) {
    weapon_utils::SpawnAt(collisionFX.get(), c->GetContact(0).point, engine::Quaternion::Identity(),
                          &owner->transform());
    CharacterBase::BlowFrom blow(owner);
    const float damage = engine::Random::Range(minDamage, maxDamage);
    fight_stats::Dealt(fight_stats::KindOf(this), damage);
    character.TakeDamage(damage, DamageType::MeleeWeapon);
    if (CustomCharacter* body = character.character.Get())
      body->Push(weapon_utils::UnitFromTo(transform().Position(), body->Position()), engine::Random::Range(0.5f, 0.7f));
    weapon_utils::PlaySFX(SFXConst::LIGHT_COLLISION());
  }
  attackTime = now;
}
