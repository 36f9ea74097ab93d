#pragma once
// Lays the arena's weapons out when the match starts. Each child of the spawner's
// object is a spawn point; when GameEvent::OnLevelStart is posted, every spawn point
// gets one weapon template, drawn uniformly (engine::Random) from those on offer, as a
// child of the point with the point's pose.
//
// What is on offer follows the arena catalogue's UnlockIndex, which goes up by one
// with every arena the player unlocks (one per match for the first four matches,
// every few matches after that):
//   UnlockIndex 0 and 1  melee weapons only: the first matches are about walking up to
//                        someone and swinging;
//   UnlockIndex 2        also thrown weapons;
//   UnlockIndex 3        also ranged weapons;
//   UnlockIndex 4 on     also spray weapons: everything.
// A list left empty adds nothing; with nothing on offer no weapon is laid out.
//
// The listener is on the bus exactly while the spawner is active, so a spawner whose
// arena has gone is never called.
#include <any>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/data/SceneFile.h"
#include "game/foundation/EventManager.h"
#include "game/weapons/Weapon.h"

class WeaponSpawn : public engine::Component {
  KA_COMPONENT(WeaponSpawn)

 public:
  // The first UnlockIndex at which each kind is on offer.
  static constexpr int THROWN_FROM = 2;
  static constexpr int RANGED_FROM = 3;
  static constexpr int SPRAY_FROM = 4;

  template <class F>
  static void DeclareFields(F& f) {
    f("meleeWeapons", &WeaponSpawn::meleeWeapons);
    f("thrownWeapons", &WeaponSpawn::thrownWeapons);
    f("rangedWeapons", &WeaponSpawn::rangedWeapons);
    f("sprayWeapons", &WeaponSpawn::sprayWeapons);
  }

  std::vector<std::shared_ptr<const engine::Prefab>> meleeWeapons;
  std::vector<std::shared_ptr<const engine::Prefab>> thrownWeapons;
  std::vector<std::shared_ptr<const engine::Prefab>> rangedWeapons;
  std::vector<std::shared_ptr<const engine::Prefab>> sprayWeapons;

  // The templates on offer at `unlockIndex`, melee first.
  std::vector<std::shared_ptr<const engine::Prefab>> Choices(float unlockIndex) const;
  // Lays one weapon at every spawn point, as at the start of a match.
  void Spawn();
  // The weapons laid out so far (null entries once destroyed).
  const std::vector<engine::Ref<Weapon>>& Spawned() const { return spawned_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnLevelStart(GameEvent, engine::Component*, const std::any&);
  std::vector<engine::Ref<Weapon>> spawned_;
};
