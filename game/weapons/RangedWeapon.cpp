/*
 * Each attack spawns a muzzle flash, then a bullet that is given its shooter, weapon kind and
 * direction before it is moved to the muzzle and switched on. The direction is the muzzle's own
 * unless the owner has a detected target with a body.
 */
#include "game/weapons/RangedWeapon.h"

#include "engine/core/GameObject.h"
#include "game/devtools/FightStats.h"
#include "game/foundation/SoundManager.h"
#include "game/match/CharacterBase.h"

KA_REGISTER_COMPONENT(RangedWeapon)

bool RangedWeapon::Attack(CharacterBase& /*fighter*/) {
  engine::Transform& muzzle = firePoint ? *firePoint.Get() : transform();
  if (fireFX) {
    // Instantiate places the flash at the template's own local position under the muzzle.
    if (engine::GameObject* flash = engine::Instantiate(fireFX, &muzzle)) flash->SetActive(true);
  }

  CharacterBase* owner = Owner();
  engine::GameObject* shot = engine::Instantiate(bullet, owner != nullptr ? &owner->transform() : nullptr);
  Bullet* b = shot != nullptr ? shot->GetComponent<Bullet>() : nullptr;
  if (b != nullptr) {
    engine::Vector3 dir = muzzle.Forward();
    CharacterBase* target = owner != nullptr ? owner->DetectTarget.Get() : nullptr;
    CustomCharacter* body = target != nullptr ? target->character.Get() : nullptr;
    if (body != nullptr) {
      // At the target's body, raised to the muzzle's height.
      engine::Vector3 aim = body->Position() + engine::Vector3::Up() * muzzle.Position().y;
      dir = weapon_utils::UnitFromTo(muzzle.Position(), aim);
    }
    b->shooter = owner;
    b->firedFrom = fight_stats::KindOf(this);
    b->Fire(dir);
    // Set in world space, because the bullet was created under the owner and not under the muzzle.
    shot->transform().SetPosition(muzzle.Position());
    shot->SetActive(true);
    lastBullet_ = b;
  }
  weapon_utils::PlaySFX(SFXConst::SHOOT_PISTOL());
  // True even when no bullet could be made, so the fighter still plays its attack.
  return true;
}
