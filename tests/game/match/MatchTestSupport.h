#pragma once
// A headless runtime with the real match scene loaded for a fresh profile.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "game/foundation/SceneMaster.h"
#include "game/match/CharacterBase.h"
#include "game/match/Gameplay.h"
#include "game/match/PlayerSpawner.h"
#include "tests/support/TestWorld.h"

namespace match_test {

class MatchTest : public engine::test::RuntimeTest {
 protected:
  // Loads "Gameplay" in place of everything and lets it build (warm-up).
  void LoadMatch() {
    E().Scenes().LoadScene("Gameplay");
    RunFrames(2);
  }
  Gameplay& Match() { return *Gameplay::Instance(); }
  bool Loaded(SceneID id) { return E().Scenes().GetSceneByName(SceneName(id)) != nullptr; }
  SceneMaster& SM() { return *SceneMaster::Instance(); }
  // Ends a started match (every opponent down, or the player) and waits for the result
  // screen, which opens 3 s later.
  void EndMatch(bool win) {
    if (win) {
      for (CharacterBase* enemy : Enemies()) enemy->Die();
    } else {
      Match().Player()->Die();
    }
    RunFrames(182);
    ASSERT_TRUE(Loaded(SceneID::Result));
  }
  std::vector<CharacterBase*> Fighters() { return E().FindObjectsOfType<CharacterBase>(); }
  std::vector<CharacterBase*> Enemies() {
    std::vector<CharacterBase*> out;
    for (CharacterBase* c : Fighters())
      if (!c->isPlayer) out.push_back(c);
    return out;
  }
};

}  // namespace match_test
