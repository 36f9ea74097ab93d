#include "game/weapons/PickWeapon.h"

#include "engine/core/GameObject.h"

KA_REGISTER_COMPONENT(PickWeapon)

void PickWeapon::Awake() {
  if (engine::GameObject* o = owner.Get())
    weapon = o->GetComponent<Weapon>();
  else
    weapon = gameObject().GetComponentInParent<Weapon>();
}

void PickWeapon::OnTriggerEnter(engine::Collider& other) {
  Weapon* w = weapon.Get();
  // A fighter takes a weapon with its body; its attack sensor reaching in does not.
  if (w == nullptr || other.IsTrigger()) return;
  w->OnPickUpTrigger(other);
  if (engine::GameObject* fx = weaponFX.Get()) fx->SetActive(!w->IsPickedUp());
}
