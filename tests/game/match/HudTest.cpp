#include <gtest/gtest.h>

#include "game/foundation/NamesGenerator.h"
#include "game/foundation/Profile.h"
#include "tests/game/match/MatchTestSupport.h"

using match_test::MatchTest;

namespace {

TEST_F(MatchTest, NameLabelsAndPointerAppearWhenTheMatchStarts) {
  Profile::Instance()->SetPlayerName("Kira");
  LoadMatch();
  for (CharacterBase* c : Fighters()) {
    auto* label = c->gameObject().GetComponentInChildren<PlayerName>(true);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Shown(), "") << "names are chosen when the match starts";
    auto* pointer = c->gameObject().GetComponentInChildren<Pointer>(true);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->gameObject().ActiveSelf(), c->isPlayer) << "the pointer marks the player only";
  }
  Match().Play();
  const auto* names = AINamesGenerator::Utils::CurrentNamesList();
  ASSERT_NE(names, nullptr);
  for (CharacterBase* c : Fighters()) {
    const std::string& shown = c->gameObject().GetComponentInChildren<PlayerName>(true)->Shown();
    if (c->isPlayer) {
      EXPECT_EQ(shown, "Kira");
    } else {
      EXPECT_NE(std::find(names->names.begin(), names->names.end(), shown), names->names.end()) << shown;
    }
  }
}

TEST_F(MatchTest, TheHealthBarShowsTheFightersHealth) {
  LoadMatch();
  CharacterBase* enemy = Enemies().front();
  HealthBar* bar = enemy->healthBar.Get();
  ASSERT_NE(bar, nullptr);
  EXPECT_FLOAT_EQ(bar->Value(), 1.0f);
  enemy->TakeDamage(0.3f, DamageType::Bullet);
  EXPECT_FLOAT_EQ(bar->Value(), 0.7f);
  EXPECT_FLOAT_EQ(enemy->Health(), 0.7f);
}

}  // namespace
