#include "game/weapons/Weapon.h"

#include "engine/data/SceneFile.h"
#include "game/match/CharacterBase.h"
#include "game/weapons/MeleeWeapon.h"

KA_REGISTER_COMPONENT(WeaponHolder)

CharacterBase* Weapon::Owner() const { return owner_.Get(); }
void Weapon::SetOwner(CharacterBase* owner) { owner_ = owner; }

// The first cut of the weapon behaviours; the weapon kinds replace these.
void Weapon::Awake() {}
void Weapon::OnPickUpTrigger(engine::Collider&) {}
void Weapon::OnPickUp(CharacterBase& fighter) { SetOwner(&fighter); }
void Weapon::OnDrop(CharacterBase&) { SetOwner(nullptr); }
bool Weapon::Attack(CharacterBase&) { return true; }
void MeleeWeapon::OnImpulse(CharacterBase&, const engine::MuscleCollision&) {}
