#pragma once
// On an arena's root: how hard its computer fighters press the player, so that the
// later arenas ask more than the first with the same fighters. When the match starts
// it sets, on every fighter of the arena that the player does not steer, the walking
// speed, the time between attack checks and the aiming radius; 0 keeps what the
// fighter's template says.
#include <any>

#include "engine/core/Component.h"
#include "game/foundation/EventManager.h"

class CharacterBase;

class EnemyTuning : public engine::Component {
  KA_COMPONENT(EnemyTuning)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("walkSpeed", &EnemyTuning::walkSpeed);
    f("attackPulse", &EnemyTuning::attackPulse);
    f("aimRange", &EnemyTuning::aimRange);
  }

  float walkSpeed = 0;    // m/s
  float attackPulse = 0;  // s, bare-handed
  float aimRange = 0;     // m, bare-handed

  void Apply(CharacterBase& fighter) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnLevelStart(GameEvent, engine::Component*, const std::any&);
};
