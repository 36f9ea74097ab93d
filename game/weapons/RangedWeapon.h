#pragma once
// A gun: every attack flashes at the muzzle and fires one bullet, at the fighter's
// detected target when it has one, else straight out of the muzzle.
#include <memory>

#include "engine/data/SceneFile.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponUtils.h"

class RangedWeapon : public Weapon {
  KA_COMPONENT(RangedWeapon)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    Weapon::DeclareFields(f);
    f("firePoint", &RangedWeapon::firePoint);
    // The bullet is usually written inside the weapon's own file.
    f.Custom("bullet", [](auto& c, const engine::Json::Value& v, engine::FieldContext& ctx) {
      return weapon_utils::ReadTemplate(v, c.bullet, ctx, "bullet");
    });
    f.Custom("fireFX", [](auto& c, const engine::Json::Value& v, engine::FieldContext& ctx) {
      return weapon_utils::ReadTemplate(v, c.fireFX, ctx, "fireFX");
    });
  }

  // The muzzle; the weapon itself when not set.
  engine::Ref<engine::Transform> firePoint;
  // The bullet every shot copies; its root carries a Bullet.
  std::shared_ptr<const engine::Prefab> bullet;
  // The muzzle flash, spawned under the muzzle at the template's own local position.
  std::shared_ptr<const engine::Prefab> fireFX;

  // The last bullet fired; null before the first shot or once it is gone.
  Bullet* LastBullet() const { return lastBullet_.Get(); }

  bool Attack(CharacterBase& fighter) override;

 private:
  engine::Ref<Bullet> lastBullet_;
};
