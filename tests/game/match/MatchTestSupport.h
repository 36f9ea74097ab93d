#pragma once
// A headless runtime with the real match scene loaded for a fresh profile.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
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
  std::vector<CharacterBase*> Fighters() { return E().FindObjectsOfType<CharacterBase>(); }
  std::vector<CharacterBase*> Enemies() {
    std::vector<CharacterBase*> out;
    for (CharacterBase* c : Fighters())
      if (!c->isPlayer) out.push_back(c);
    return out;
  }
};

}  // namespace match_test
