#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/ui/UiLayout.h"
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

// Green while healthy, yellow at the danger mark, red near the end; the fill keeps its
// own colour at full health and takes the ramp as health falls.
TEST_F(MatchTest, TheHealthBarTurnsFromGreenThroughYellowToRed) {
  const engine::Color green{0.35f, 0.9f, 0.3f, 1};
  struct Case {
    float value;
    engine::Color want;
  };
  const Case cases[] = {
      {1.0f, green},
      {HealthBar::kWarnAt, green},
      {HealthBar::kDangerAt, HealthBar::kYellow},
      {0.0f, HealthBar::kRed},
      {(HealthBar::kWarnAt + HealthBar::kDangerAt) / 2,
       {(green.r + HealthBar::kYellow.r) / 2, (green.g + HealthBar::kYellow.g) / 2, (green.b + HealthBar::kYellow.b) / 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const engine::Color got = HealthBar::ColorAt(c.value, green);
    EXPECT_NEAR(got.r, c.want.r, 1e-4f);
    EXPECT_NEAR(got.g, c.want.g, 1e-4f);
    EXPECT_NEAR(got.b, c.want.b, 1e-4f);
  }
  LoadMatch();
  CharacterBase* enemy = Enemies().front();
  HealthBar* bar = enemy->healthBar.Get();
  const engine::Color full = bar->fill->Color();
  enemy->TakeDamage(0.9f, DamageType::Bullet);
  EXPECT_GT(bar->fill->Color().r, full.r) << "reddened";
  EXPECT_LT(bar->fill->Color().g, full.g);
}

TEST_F(MatchTest, ThePlayersOwnNameAndBarStandOut) {
  LoadMatch();
  for (CharacterBase* c : Fighters()) {
    SCOPED_TRACE(c->isPlayer);
    const float scale = c->healthBar->transform().LocalScale().x;
    EXPECT_FLOAT_EQ(scale, c->isPlayer ? CharacterBase::kPlayerBarScale : 1.0f);
    for (PlayerName* name : c->gameObject().GetComponentsInChildren<PlayerName>(true)) {
      const engine::Color col = name->label->Color();
      EXPECT_EQ(col.r == CharacterBase::kPlayerNameColor.r && col.b == CharacterBase::kPlayerNameColor.b, c->isPlayer);
    }
  }
}

}  // namespace

namespace {

struct EdgeCase {
  const char* name;
  engine::Vector3 screen;
  bool onScreen;
  engine::Vector2 expected;
};

TEST(HudViewTest, IndicatorsSitOnTheInsetBorderTowardsTheFighter) {
  const engine::Vector2 size{1000, 2000};
  const float margin = 100;
  const EdgeCase cases[] = {
      {"inside", {500, 900, 10}, true, {}},
      {"on the edge counts as inside", {1000, 2000, 10}, true, {}},
      {"far right", {3000, 1000, 10}, false, {900, 1000}},
      {"far below", {500, -5000, 10}, false, {500, 100}},
      {"up and left, the top edge first", {-500, 4000, 10}, false, {500 - 1000.0f * 900 / 3000, 1900}},
      {"behind the camera is mirrored", {700, 1000, -5}, false, {100, 1000}},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = HudView::EdgePoint(c.screen, size, margin);
    ASSERT_EQ(!p.has_value(), c.onScreen);
    if (!p) continue;
    EXPECT_NEAR(p->x, c.expected.x, 1e-3f);
    EXPECT_NEAR(p->y, c.expected.y, 1e-3f);
  }
}

TEST_F(MatchTest, EveryFightersPanelFloatsOverItsHeadOnTheScreen) {
  LoadMatch();
  Match().Play();
  RunFrames(3);
  for (CharacterBase* c : Fighters()) {
    HudView* view = c->gameObject().GetComponentInChildren<HudView>(true);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->panel);
    EXPECT_TRUE(view->panel->gameObject().ActiveSelf()) << "the camera frames every fighter";
    EXPECT_FALSE(view->indicator->gameObject().ActiveSelf());
    const engine::Rect r = engine::UiLayout::ScreenRect(*view->panel);
    EXPECT_GT(r.x + r.width, 0);
    EXPECT_LT(r.x, engine::Screen::Width());
    EXPECT_GT(r.y + r.height, 0);
    EXPECT_LT(r.y, engine::Screen::Height());
  }
  // A fighter far outside the view gets the indicator instead.
  CharacterBase* enemy = Enemies().front();
  HudView* view = enemy->gameObject().GetComponentInChildren<HudView>(true);
  enemy->ragdollPuppet->GetMuscle(engine::HumanBone::Head)->transform().SetPosition({400, 1, 0});
  view->LateUpdate();
  EXPECT_FALSE(view->panel->gameObject().ActiveSelf());
  EXPECT_TRUE(view->indicator->gameObject().ActiveSelf());
  EXPECT_EQ(view->indicator->gameObject().GetComponent<engine::Image>()->Color(), Glove::kRed);
  // The arrow points from the middle of the screen out towards the fighter.
  const engine::Vector3 up = view->indicator->transform().LocalRotation() * engine::Vector3::Up();
  const float scale = engine::UiLayout::ScaleFactorOf(view->gameObject());
  const engine::Vector2 at = view->indicator->AnchoredPosition() * scale;
  const engine::Vector2 out = engine::Vector2{at.x - engine::Screen::Width() * 0.5f, at.y - engine::Screen::Height() * 0.5f}.Normalized();
  EXPECT_GT(up.x * out.x + up.y * out.y, 0.99f);
}

}  // namespace
