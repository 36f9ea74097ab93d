/*
 * Checks what is drawn over the fighters in a match: name labels, the player's pointer, health
 * bars, floating panels and the indicators that replace them at the screen's edge. Tests on
 * MatchTest load the scene with LoadMatch, start the fight with Match().Play() where they need it
 * running, and wait up to FighterReveal::kMaxHiddenFrames where panels must be visible, since a
 * fighter stays hidden until posed. The HudViewTest cases need no scene: they feed tables of
 * numbers to HudView::EdgePoint and HudView::StackBoxes, and the scene tests then look for the
 * same behaviour in live panels.
 */
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/ui/UiLayout.h"
#include "game/foundation/NamesGenerator.h"
#include "game/foundation/Profile.h"
#include "tests/game/match/MatchTestSupport.h"

using match_test::MatchTest;

namespace {

TEST_F(MatchTest, NameLabelsAndPointerAppearWhenTheMatchStarts) {
  // Set before LoadMatch, so the name is already in the profile when the match starts and the
  // player's label is filled from it.
  Profile::Instance()->SetPlayerName("Kira");
  LoadMatch();
  for (CharacterBase* c : Fighters()) {
    auto* label = c->gameObject().GetComponentInChildren<PlayerName>(true);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Shown(), "") << "names are chosen when the match starts";
    // The search takes true so that it also finds inactive objects: an enemy carries a pointer
    // too, but it is switched off.
    auto* pointer = c->gameObject().GetComponentInChildren<Pointer>(true);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->gameObject().ActiveSelf(), c->isPlayer) << "the pointer marks the player only";
  }
  Match().Play();
  // Read after Play, because the names are picked at the start. Enemies are only required to show
  // some entry of this list; which one is left open.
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
  // Health runs from 0 to 1 and the bar shows the same fraction: 1.0 less 0.3 leaves 0.7 in both,
  // with no frame run in between.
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
  // The colour is flat from full health down to kWarnAt, then blends linearly to yellow at
  // kDangerAt and on to red at 0. The last case sits halfway between the two marks, so each
  // channel must be the average of green and yellow.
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
  // A copy taken at full health, before the damage recolours the fill, so the two states can be
  // compared. The 0.9 hit leaves about 0.1, near the red end of the ramp.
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
      // Comparing the match itself with isPlayer tests both directions: the player's labels must
      // have the special colour and an enemy's must not.
      EXPECT_EQ(col.r == CharacterBase::kPlayerNameColor.r && col.b == CharacterBase::kPlayerNameColor.b, c->isPlayer);
    }
  }
}

}  // namespace

namespace {

// One fighter position for EdgePoint. The z of screen is the depth, negative behind the camera.
// Where onScreen is true no point is returned, so expected stays at its default and is not read.
struct EdgeCase {
  const char* name;
  engine::Vector3 screen;
  bool onScreen;
  engine::Vector2 expected;
};

// The point lies on the line from the screen's centre to the fighter, cut where it meets the
// border inset by margin. Here the centre is (500, 1000) and the reach is 400 by 900. For (-500,
// 4000) the offset is (-1000, 3000); the top limits it first, at 900 / 3000 = 0.3, giving (200,
// 1900). Behind the camera the offset is turned round: (200, 0) becomes (-200, 0) and stretches to
// (100, 1000).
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
    // An empty result means the fighter is on screen and needs no indicator. Being fatal, this
    // check also guarantees that p holds a value whenever the loop goes past the next line.
    ASSERT_EQ(!p.has_value(), c.onScreen);
    if (!p) continue;
    EXPECT_NEAR(p->x, c.expected.x, 1e-3f);
    EXPECT_NEAR(p->y, c.expected.y, 1e-3f);
  }
}

TEST_F(MatchTest, EveryFightersPanelFloatsOverItsHeadOnTheScreen) {
  LoadMatch();
  Match().Play();
  RunFrames(FighterReveal::kMaxHiddenFrames);  // shown once posed
  for (CharacterBase* c : Fighters()) {
    HudView* view = c->gameObject().GetComponentInChildren<HudView>(true);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->panel);
    EXPECT_TRUE(view->panel->gameObject().ActiveSelf()) << "the camera frames every fighter";
    EXPECT_FALSE(view->indicator->gameObject().ActiveSelf());
    // The four checks ask that the panel overlaps the screen at least partly; it may still stick
    // out over an edge.
    const engine::Rect r = engine::UiLayout::ScreenRect(*view->panel);
    EXPECT_GT(r.x + r.width, 0);
    EXPECT_LT(r.x, engine::Screen::Width());
    EXPECT_GT(r.y + r.height, 0);
    EXPECT_LT(r.y, engine::Screen::Height());
  }
  // A fighter far outside the view gets the indicator instead.
  CharacterBase* enemy = Enemies().front();
  HudView* view = enemy->gameObject().GetComponentInChildren<HudView>(true);
  // The view takes its place from the head muscle, so moving that one is enough. LateUpdate is
  // then called directly, since running whole frames would let the puppet move again before the
  // check.
  enemy->ragdollPuppet->GetMuscle(engine::HumanBone::Head)->transform().SetPosition({400, 1, 0});
  view->LateUpdate();
  EXPECT_FALSE(view->panel->gameObject().ActiveSelf());
  EXPECT_TRUE(view->indicator->gameObject().ActiveSelf());
  EXPECT_EQ(view->indicator->gameObject().GetComponent<engine::Image>()->Color(), Glove::kRed);
  // The arrow points from the middle of the screen out towards the fighter.
  const engine::Vector3 up = view->indicator->transform().LocalRotation() * engine::Vector3::Up();
  // AnchoredPosition is in canvas units; the scale factor turns it into pixels so that it can be
  // compared with the screen's size.
  const float scale = engine::UiLayout::ScaleFactorOf(view->gameObject());
  const engine::Vector2 at = view->indicator->AnchoredPosition() * scale;
  const engine::Vector2 out = engine::Vector2{at.x - engine::Screen::Width() * 0.5f, at.y - engine::Screen::Height() * 0.5f}.Normalized();
  // Both vectors have length one, so this is the cosine of the angle between them: above 0.99
  // means within about 8 degrees. At zero rotation the arrow points up.
  EXPECT_GT(up.x * out.x + up.y * out.y, 0.99f);
}

}  // namespace

namespace {

TEST(HudViewTest, StackedBoxesRiseClearOfEveryLowerOne) {
  using Box = HudView::Box;
  struct Case {
    const char* name;
    std::vector<Box> in;
    std::vector<float> wantY0;  // where each box's foot ends up
  };
  // A box that has to rise ends with its foot this far above the top of the one below: a top at 50
  // puts the next foot at 60.
  const float gap = 10;
  const Case cases[] = {
      {"apart: left alone", {{0, 0, 100, 50}, {200, 0, 300, 50}}, {0, 0}},
      {"side by side but touching is apart", {{0, 0, 100, 50}, {100, 20, 200, 70}}, {0, 20}},
      {"the higher of two overlapping rises", {{0, 0, 100, 50}, {50, 20, 150, 70}}, {0, 60}},
      {"the order given does not matter", {{50, 20, 150, 70}, {0, 0, 100, 50}}, {60, 0}},
      {"just less than the gap apart counts", {{0, 0, 100, 50}, {0, 55, 100, 105}}, {0, 60}},
      {"a column of three", {{0, 0, 100, 50}, {10, 5, 110, 55}, {20, 10, 120, 60}}, {0, 60, 120}},
      // Rising above the first lands on the third, placed higher: it rises again.
      {"rising into a higher box", {{0, 0, 100, 50}, {0, 30, 100, 80}, {150, 40, 250, 90}, {90, 45, 190, 95}},
       {0, 60, 40, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // StackBoxes changes the boxes in place, so it gets a copy and c.in keeps the original sizes.
    // Results are read by the same index, so the boxes must also stay in the order given.
    std::vector<Box> boxes = c.in;
    HudView::StackBoxes(boxes, gap);
    ASSERT_EQ(boxes.size(), c.wantY0.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_FLOAT_EQ(boxes[i].y0, c.wantY0[i]) << "box " << i;
      EXPECT_FLOAT_EQ(boxes[i].y1 - boxes[i].y0, c.in[i].y1 - c.in[i].y0) << "keeps its height";
      EXPECT_FLOAT_EQ(boxes[i].x0, c.in[i].x0) << "never moves sideways";
    }
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j) EXPECT_FALSE(boxes[i].Overlaps(boxes[j])) << i << " and " << j;
  }
}

// Where a fighter's body reaches highest on the screen.
float BodyTopOnScreen(const CharacterBase& c) {
  // Starts far below any screen position, so the first muscle replaces it. Screen y grows upwards,
  // which makes the largest y the top.
  float top = -1e9f;
  for (const auto& m : c.ragdollPuppet->Muscles())
    top = std::max(top, engine::Camera::Main()->WorldToScreenPoint(m->transform().Position()).y);
  return top;
}

TEST_F(MatchTest, PanelsOfFightersInAHuddleNeitherOverlapNorCoverTheirFighters) {
  LoadMatch();
  Match().Play();
  RunFrames(FighterReveal::kMaxHiddenFrames);  // shown once posed
  // Everyone piles onto the player: their panels would all land in one place.
  CharacterBase* player = Match().Player();
  ASSERT_NE(player, nullptr);
  const auto& playerMuscles = player->ragdollPuppet->Muscles();
  // Each enemy stands a further 0.25 to the side of the player: 0.25, 0.5 and so on. The bodies
  // nearly coincide without being identical.
  float shift = 0.25f;
  for (CharacterBase* enemy : Enemies()) {
    const auto& muscles = enemy->ragdollPuppet->Muscles();
    ASSERT_EQ(muscles.size(), playerMuscles.size());
    for (size_t i = 0; i < muscles.size(); ++i)
      muscles[i]->transform().SetPosition(playerMuscles[i]->transform().Position() + engine::Vector3{shift, 0, 0});
    shift += 0.25f;
  }
  std::vector<HudView*> views;
  for (CharacterBase* c : Fighters()) views.push_back(c->gameObject().GetComponentInChildren<HudView>(true));
  // All views update before any rectangle is read, so the measurements below come from one
  // finished layout.
  for (HudView* v : views) v->LateUpdate();

  std::vector<engine::Rect> shown;
  for (CharacterBase* c : Fighters()) {
    HudView* v = c->gameObject().GetComponentInChildren<HudView>(true);
    ASSERT_TRUE(v->panel->gameObject().ActiveSelf());
    const engine::Rect r = engine::UiLayout::ScreenRect(*v->panel);
    EXPECT_GT(r.y, BodyTopOnScreen(*c)) << c->gameObject().Name() << ": the panel sits above its own fighter";
    // Centred over the head, the player's larger overlay too.
    const float headX =
        engine::Camera::Main()->WorldToScreenPoint(c->ragdollPuppet->GetMuscle(engine::HumanBone::Head)->transform().Position()).x;
    // Stacking may lift a panel but must not push it sideways, so the centre stays within 6 pixels
    // of the head.
    EXPECT_NEAR(r.x + r.width * 0.5f, headX, 6.0f) << c->gameObject().Name();
    shown.push_back(r);
  }
  ASSERT_GE(shown.size(), 3u);
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const engine::Rect& a = shown[i];
      const engine::Rect& b = shown[j];
      // Strict comparisons, so panels that merely touch do not count: one ending at y 150 and
      // another starting at 150 are apart.
      const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
      EXPECT_FALSE(overlap) << "panels " << i << " and " << j;
    }
}

TEST_F(MatchTest, TheOverlayFadesOutWhenTheMatchEndsAndTheNameHasAShadow) {
  Profile::Instance()->SetPlayerName("Kira");
  LoadMatch();
  Match().Play();
  RunFrames(FighterReveal::kMaxHiddenFrames);  // shown once posed
  HudView* view = Match().Player()->gameObject().GetComponentInChildren<HudView>(true);
  auto* name = Match().Player()->gameObject().GetComponentInChildren<PlayerName>(true);
  ASSERT_TRUE(name->shadow);
  EXPECT_EQ(name->shadow->GetText(), "Kira");
  auto* group = view->gameObject().GetComponent<engine::CanvasGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_FLOAT_EQ(group->Alpha(), 1.0f);

  Match().Player()->Die();
  RunFrames(6);  // a tenth of a second
  EXPECT_TRUE(view->panel->gameObject().ActiveSelf()) << "still there, fading";
  EXPECT_GT(group->Alpha(), 0.0f);
  EXPECT_LT(group->Alpha(), 1.0f);
  // A full fade length on top of the tenth of a second already run, so the fade is surely over and
  // the panel has been switched off.
  RunSeconds(HudView::kFadeSeconds);
  EXPECT_FLOAT_EQ(group->Alpha(), 0.0f);
  EXPECT_FALSE(view->panel->gameObject().ActiveSelf());
  EXPECT_FALSE(view->indicator->gameObject().ActiveSelf());
}

}  // namespace

namespace {

TEST_F(MatchTest, ANewFighterStaysOutOfSightUntilItsLimbsHaveLeftTheRestPose) {
  LoadMatch();
  std::vector<CharacterBase*> fighters = Fighters();
  ASSERT_FALSE(fighters.empty());
  for (CharacterBase* c : fighters) {
    EXPECT_FALSE(FighterReveal::ShownOn(c->gameObject())) << c->gameObject().Name() << " in its rest pose";
    HudView* view = c->gameObject().GetComponentInChildren<HudView>(true);
    EXPECT_FALSE(view->panel->gameObject().ActiveSelf()) << "no label over a fighter not shown";
  }
  int frames = 0;
  auto allShown = [&] {
    for (CharacterBase* c : fighters)
      if (!FighterReveal::ShownOn(c->gameObject())) return false;
    return true;
  };
  while (!allShown() && frames < FighterReveal::kMaxHiddenFrames) {
    // One frame at a time, so that frames tells exactly when the last fighter appeared.
    RunFrames(1);
    ++frames;
  }
  EXPECT_TRUE(allShown()) << "never left hidden";
  // A fighter is shown after kMaxHiddenFrames even if unposed, so a count close to that limit
  // would not prove that the pose was what revealed it.
  EXPECT_LT(frames, FighterReveal::kMaxHiddenFrames - 1) << "shown because posed, not because it waited long enough";
  for (CharacterBase* c : fighters) {
    // Shown because posed: every limb near its bone.
    for (const auto& m : c->ragdollPuppet->Muscles()) {
      // Props and muscles without a target bone have no pose to reach, so there is no distance to
      // measure.
      if (m->Group() == engine::MuscleGroup::Prop || m->Target() == nullptr) continue;
      EXPECT_LE(engine::Vector3::Distance(m->transform().Position(), m->Target()->Position()),
                FighterReveal::kPosedDistance + 1e-3f);
    }
  }
  // Anything on a fighter without a reveal is drawn as always.
  EXPECT_TRUE(FighterReveal::ShownOn(*engine::GameObject::Create("Prop")));
}

}  // namespace
