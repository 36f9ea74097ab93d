#pragma once
// The pick-up trigger of a weapon: a trigger collider on a child of the weapon. A
// fighter walking into it may take the weapon; the highlight shows while it lies free.
#include "engine/core/Component.h"
#include "engine/data/SceneFile.h"
#include "game/weapons/Weapon.h"

class PickWeapon : public engine::Component {
  KA_COMPONENT(PickWeapon)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("owner", &PickWeapon::owner);
    f("weaponFX", &PickWeapon::weaponFX);
  }

  // The weapon's object; when not set, the nearest weapon above this object.
  engine::Ref<engine::GameObject> owner;
  // Shown while the weapon lies free (brought up to date on trigger entries only).
  engine::Ref<engine::GameObject> weaponFX;
  // Looked up when the component is created.
  engine::Ref<Weapon> weapon;

  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;
};
