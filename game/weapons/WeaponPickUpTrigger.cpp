/*
 * Gives the prop to the first standing fighter on a listed layer whose prop muscle is empty, and
 * does nothing while the prop is already carried.
 */
#include "game/weapons/WeaponPickUpTrigger.h"

#include "engine/core/GameObject.h"
#include "engine/ragdoll/Muscle.h"
#include "game/match/CharacterBase.h"
#include "game/weapons/WeaponUtils.h"

KA_REGISTER_COMPONENT(WeaponPickUpTrigger)

bool WeaponPickUpTrigger::PropPickedUp() const {
  engine::GameObject* p = prop.Get();
  if (p == nullptr) return false;
  engine::Transform* parent = p->transform().Parent();
  if (parent == nullptr) return false;
  auto* slot = parent->gameObject().GetComponent<engine::PropMuscle>();
  // Being parented to a prop muscle is not enough: the muscle must also name this object as its
  // current prop.
  return slot != nullptr && slot->CurrentProp() == p;
}

void WeaponPickUpTrigger::OnTriggerEnter(engine::Collider& other) {
  engine::GameObject* p = prop.Get();
  if (p == nullptr || PropPickedUp()) return;
  if (!weapon_utils::InLayerMask(characterLayers, other.gameObject().Layer())) return;
  CharacterBase* fighter = other.gameObject().GetComponentInParent<CharacterBase>();
  if (fighter == nullptr || !fighter->Standing()) return;
  engine::PropMuscle* slot = fighter->PropMuscle.Get();
  // A fighter already carrying something keeps it, and this prop stays for the next one to enter.
  if (slot == nullptr || slot->HasProp()) return;
  slot->SetProp(p);
}
