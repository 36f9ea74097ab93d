#pragma once
// A spawn point of the arena: the player's, or an enemy's with the outfit it proposes.
#include <any>
#include <string>

#include "engine/core/Component.h"
#include "game/foundation/EventManager.h"

class PlayerSpawner : public engine::Component {
  KA_COMPONENT(PlayerSpawner)

 public:
  enum class PlayerType { Player = 0, Enemy = 1 };
  static constexpr const char* PLAY_COUNT_PREFIX = "PLAY_COUNT_PREFIX_";

  template <class F>
  static void DeclareFields(F& f) {
    f("type", &PlayerSpawner::type);
    f("skin", &PlayerSpawner::skin);
  }

  PlayerType type = PlayerType::Player;
  std::string skin;

  PlayerType Type() const { return type; }
  // The outfit to spawn here: the player's equipped one, or for an enemy its own
  // outfit the first time and a random other one afterwards.
  std::string Skin() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnLevelStart(GameEvent, engine::Component*, const std::any&);
};
