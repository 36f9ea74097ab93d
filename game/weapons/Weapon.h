#pragma once
// A weapon lying in the arena or held by a fighter. The base of the melee, ranged,
// spray and thrown kinds; while held its numbers replace the fighter's bare hands.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

class CharacterBase;

// The order matters: the fighter's animator gets "AttackType" = value / 3.
enum class WeaponType : int32_t { Boxing = 0, Melee = 1, Shooting = 2, Thrower = 3 };
constexpr int kWeaponTypeCount = 4;

enum class DamageType : int32_t { Punch = 0, Bullet = 1, Fire = 2, MeleeWeapon = 3, Thrower = 4 };

class Weapon : public engine::Component {
  KA_COMPONENT(Weapon)

 public:
  static constexpr const char* TAG = "Weapon";
  // Seconds of real time after a drop before the weapon can be taken again.
  static constexpr float PICK_UP_LOCK = 3.0f;

  template <class F>
  static void DeclareFields(F& f) {
    f("type", &Weapon::type);
    f("attackRange", &Weapon::attackRange);
    f("impactRadius", &Weapon::impactRadius);
    f("aimRange", &Weapon::aimRange);
    f("attackPulse", &Weapon::attackPulse);
    f("minDamage", &Weapon::minDamage);
    f("maxDamage", &Weapon::maxDamage);
    f("characterLayers", &Weapon::characterLayers);
  }

  WeaponType type = WeaponType::Boxing;
  float attackRange = 1.5f;
  float impactRadius = 1.0f;
  float aimRange = 4.0f;
  float attackPulse = 0.8f;
  float minDamage = 0.05f;
  float maxDamage = 0.1f;
  uint32_t characterLayers = 0;
  std::vector<engine::Ref<engine::Collider>> weaponColliders;

  // The holding fighter; null while the weapon lies free.
  CharacterBase* Owner() const;
  void SetOwner(CharacterBase* owner);
  bool IsPickedUp() const;
  float DropTime() const { return static_cast<float>(dropTime_); }
  void SetDropTime(float t) { dropTime_ = t; }
  // The weapon's live rigid body; null while it is held.
  engine::Rigidbody* Body() const;
  // Whether the drop lock is over: PICK_UP_LOCK seconds of real time since DropTime.
  bool PickUpLockOver() const;

  // The pick-up trigger saw `collider` enter.
  void OnPickUpTrigger(engine::Collider& collider);
  virtual void OnPickUp(CharacterBase& fighter);
  virtual void OnDrop(CharacterBase& fighter);
  // True: the fighter plays its held-weapon attack. False: no attack this time.
  virtual bool Attack(CharacterBase& fighter);

  // The creation step: collects every collider of the weapon's hierarchy.
  void Awake() override;
  // Lets a dropped weapon meet its old holder again, pair by pair as they come apart.
  void FixedUpdate() override;

 private:
  // Keeps the weapon's solids off the fighter holding it.
  void IgnoreHolder(CharacterBase& fighter);
  // Lets them meet again: every pair at once (`all`), or only the pairs whose two
  // colliders no longer overlap.
  void ReleaseHolder(bool all);

  // The (weapon solid, holder solid) pairs IgnoreHolder set apart and not yet released.
  std::vector<std::pair<engine::Ref<engine::Collider>, engine::Ref<engine::Collider>>> holderPairs_;

  engine::Ref<CharacterBase> owner_;
  // Kept at full precision, so that a lock of 3 s ends on the frame 3 s later however
  // long the game has been running.
  double dropTime_ = 0;
};

// The fighter's hand mount: held weapons are parented to it.
class WeaponHolder : public engine::Component {
  KA_COMPONENT(WeaponHolder)
};
