// An arena's tuning of its computer fighters: set on them when the match starts, never
// on the player's fighter, and a 0 leaves the template's value.
#include <gtest/gtest.h>

#include "game/match/EnemyTuning.h"
#include "game/match/Level.h"
#include "tests/game/match/MatchTestSupport.h"

using match_test::MatchTest;

namespace {

TEST_F(MatchTest, AnArenasEnemyTuningReachesItsComputerFightersWhenTheMatchStarts) {
  LoadMatch();
  ASSERT_TRUE(Match().level);
  auto* tuning = Match().level->gameObject().AddComponent<EnemyTuning>();
  tuning->walkSpeed = 1.8f;
  tuning->attackPulse = 0.9f;
  tuning->aimRange = 0;  // keep the template's
  CharacterBase* player = Match().Player();
  ASSERT_NE(player, nullptr);
  const float playerSpeed = player->character->MaxWalkSpeed();
  const float templateAim = player->config.baseAimRange;
  ASSERT_FALSE(Enemies().empty());
  // Nothing changes during the warm-up.
  for (CharacterBase* enemy : Enemies()) EXPECT_FLOAT_EQ(enemy->AttackPulse(), 0.5f);

  Match().Play();
  for (CharacterBase* enemy : Enemies()) {
    EXPECT_FLOAT_EQ(enemy->maxWalkSpeed, 1.8f);
    EXPECT_FLOAT_EQ(enemy->character->MaxWalkSpeed(), 1.8f);
    EXPECT_FLOAT_EQ(enemy->AttackPulse(), 0.9f);
    EXPECT_FLOAT_EQ(enemy->AimRange(), templateAim);
  }
  EXPECT_FLOAT_EQ(player->character->MaxWalkSpeed(), playerSpeed);
  EXPECT_FLOAT_EQ(player->AttackPulse(), 0.5f);
}

}  // namespace
