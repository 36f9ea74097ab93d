/*
 * Moves the bullet and ends its flight: contact and range both lead to Hit, which deactivates the
 * object and disables the component, so that a further contact in the same step is ignored.
 */
#include "game/weapons/Bullet.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "game/devtools/FightStats.h"
#include "game/foundation/SoundManager.h"
#include "game/match/CharacterBase.h"

KA_REGISTER_COMPONENT(Bullet)

void Bullet::FixedUpdate() {
  const float step = speed * engine::Time::FixedDeltaTime();
  transform().SetPosition(transform().Position() + direction * step);
  // Counts the step without the length of direction, so lifeTime is in metres only while direction
  // is a unit vector.
  travel += step;
  if (travel > lifeTime) Hit();
}

void Bullet::OnTriggerEnter(engine::Collider& other) {
  if (!Enabled() || !gameObject().ActiveInHierarchy()) return;  // stopped earlier in this step
  // Triggers (pick-up zones, attack sensors) are no bodies to stop at.
  if (other.IsTrigger() || !weapon_utils::InLayerMask(hitLayers, other.gameObject().Layer())) return;
  CharacterBase* fighter = other.gameObject().GetComponentInParent<CharacterBase>();
  if (fighter != nullptr && fighter == shooter.Get()) return;
  if (fighter != nullptr) {
    // A named local, so that it lives until this block ends and still stands during TakeDamage.
    CharacterBase::BlowFrom blow(shooter.Get());
    fight_stats::Dealt(firedFrom, damage);
    fighter->TakeDamage(damage, DamageType::Bullet);
  }
  Hit();
}

void Bullet::Hit() {
  weapon_utils::PlaySFX(SFXConst::BULLET_HIT());
  if (hitFX) {
    engine::GameObject* fx =
        weapon_utils::SpawnAt(hitFX.get(), transform().Position(), transform().Rotation(), transform().Parent());
    if (fx != nullptr) fx->SetActive(true);
  }
  gameObject().SetActive(false);
  SetEnabled(false);
}
