#pragma once
// A weapon that hurts whoever it strikes hard enough.
#include "engine/data/SceneFile.h"
#include "engine/ragdoll/Muscle.h"
#include "game/weapons/Weapon.h"

class MeleeWeapon : public Weapon {
  KA_COMPONENT(MeleeWeapon)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    Weapon::DeclareFields(f);
    f("minImpulse", &MeleeWeapon::minImpulse);
    f("relativeVelocity", &MeleeWeapon::relativeVelocity);
    f("collisionFX", &MeleeWeapon::collisionFX);
  }

  float minImpulse = 0;
  float relativeVelocity = 0;
  std::shared_ptr<const engine::Prefab> collisionFX;
  float attackTime = 0;  // real time of the last strike

  // A muscle of `character` was touched by this weapon.
  void OnImpulse(CharacterBase& character, const engine::MuscleCollision& collision);
};
