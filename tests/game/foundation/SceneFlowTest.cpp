/*
 * Checks how scene requests, the loading panel and the boot scene behave over time. SceneMaster
 * queues open, close and reload requests and carries out one per frame, so the tests count frames
 * between a call and its effect. The panel belongs to SceneMaster and is driven through it, with
 * its shield timed in physics steps rather than frames. Tests that replace a resource or the
 * screen size do so before the code that reads it runs.
 */
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/data/Resources.h"
#include "game/foundation/Boot.h"
#include "game/foundation/SceneMaster.h"
#include "tests/support/TestWorld.h"

namespace {

class SceneFlowTest : public engine::test::RuntimeTest {
 protected:
  // Asks the engine's scene list rather than SceneMaster, so the answer does not depend on the
  // queue under test.
  bool Loaded(SceneID id) { return E().Scenes().GetSceneByName(SceneName(id)) != nullptr; }
  SceneMaster& SM() { return *SceneMaster::Instance(); }
};

TEST_F(SceneFlowTest, EverySceneIdHasAScene) {
  // The upper bound is written by hand: an id above 8 is not covered until it is raised.
  for (int i = 0; i <= 8; ++i) EXPECT_TRUE(E().Scenes().HasScene(SceneName(static_cast<SceneID>(i)))) << i;
}

TEST_F(SceneFlowTest, OneActionPerFrameInCallOrder) {
  E().Scenes().LoadScene("Gameplay");
  RunFrames(1);
  SceneMaster& sm = SM();
  RunFrames(1);  // frame n: the home screen asks to go
  sm.OpenScene(SceneID::Home);
  sm.CloseScene(SceneID::Gameplay);
  EXPECT_FALSE(Loaded(SceneID::Home)) << "nothing happens before the next frame";
  RunFrames(1);  // n + 1
  EXPECT_TRUE(Loaded(SceneID::Home));
  EXPECT_TRUE(Loaded(SceneID::Gameplay));
  RunFrames(1);  // n + 2
  EXPECT_FALSE(Loaded(SceneID::Gameplay));
  EXPECT_TRUE(Loaded(SceneID::Home));
  // The action carried out last stays readable after the queue has run dry.
  EXPECT_EQ(sm.cachedAction.type, SceneMaster::SceneActionType::Close);
}

TEST_F(SceneFlowTest, ReloadReplacesEverySceneAndALaterCloseFindsNothing) {
  E().Scenes().LoadScene("Gameplay");
  RunFrames(1);
  SM().OpenScene(SceneID::Result);
  RunFrames(2);
  ASSERT_TRUE(Loaded(SceneID::Result));
  SM().ReloadScene(SceneID::Gameplay);
  SM().CloseScene(SceneID::Result);
  SM().CloseScene(SceneID::Shop);  // not loaded: silently skipped
  // Three requests are queued and one runs per frame, so four frames cover the reload, the close
  // of Result that the reload already removed, and the close of Shop.
  RunFrames(4);
  EXPECT_FALSE(Loaded(SceneID::Result));
  EXPECT_TRUE(Loaded(SceneID::Gameplay));
  EXPECT_EQ(E().Scenes().SceneCount(), 1);
  EXPECT_NE(SceneMaster::Instance(), nullptr) << "the manager survives the reload";
  EXPECT_NE(LoadingPanel::Instance(), nullptr);
}

TEST_F(SceneFlowTest, ShieldShowsAndClearsOnThe76thStep) {
  SceneMaster& sm = SM();
  LoadingPanel* panel = sm.loadingPanel.Get();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->loadingObject && panel->shieldObject && panel->CanvasGroup && panel->bannerShield);
  EXPECT_FALSE(panel->gameObject().ActiveSelf()) << "hidden until shown";
  RunFrames(1);
  // 1.5 seconds at 0.02 seconds per physics step make 75 steps, and the shield goes on the step
  // after them, the 76th.
  sm.ShowLoading(1.5f, true);
  EXPECT_TRUE(panel->gameObject().ActiveSelf());
  EXPECT_TRUE(panel->shieldObject->ActiveSelf());
  EXPECT_FALSE(panel->loadingObject->ActiveSelf());
  EXPECT_FLOAT_EQ(panel->CanvasGroup->Alpha(), 1.0f);
  // Count physics steps as they pass: the shield must still be up after 75.
  int steps = 0;
  // The limit of 200 ends the loop if the shield never clears, so the test fails on the count
  // instead of hanging.
  while (panel->shieldObject->ActiveSelf() && steps < 200) {
    // A frame need not hold exactly one physics step, so the steps are derived from the fixed
    // clock: an advance of 0.04 counts as 2. Rounding matters because a quotient such as 1.9999
    // would be cut to 1 by the cast alone.
    double before = engine::Time::FixedTime();
    RunFrames(1);
    steps += static_cast<int>(std::lround((engine::Time::FixedTime() - before) / 0.02));
  }
  EXPECT_EQ(steps, 76);
  EXPECT_TRUE(panel->gameObject().ActiveSelf()) << "only HideLoading hides the root";
  // The second argument chooses what is shown: true gives the shield, false the loading object,
  // and the other one is switched off.
  sm.ShowLoading(0.1f, false);
  EXPECT_TRUE(panel->loadingObject->ActiveSelf());
  EXPECT_FALSE(panel->shieldObject->ActiveSelf());
  sm.HideLoading();
  EXPECT_FALSE(panel->gameObject().ActiveSelf());
}

TEST_F(SceneFlowTest, MissingPanelTemplateLeavesThePanelOperationsHarmless) {
  // The empty template must be in place before SM() first creates the manager, which builds its
  // panel from it. The calls below then pass by not touching the missing panel.
  engine::Resources::AddText("LoadingPanel.prefab", "{}");
  engine::LogCapture log;
  SceneMaster& sm = SM();
  EXPECT_FALSE(sm.loadingPanel);
  sm.ShowLoading(1, true);
  sm.HideLoading();
  sm.ShowBannerShield();
  RunFrames(2);
}

TEST(BannerShieldTest, HeightFollowsTheScreenDensity) {
  struct Case {
    int width;
    float dpi;
    float height;
  };
  // The expected heights are 50 or 90 units of dpi / 160 pixels. For 1080 px at 480 dpi a unit is
  // 3 px, the screen is 360 units wide, and 50 * 3 = 150. For 2048 px at 320 dpi it is 1024 units
  // wide, and 90 * 2 = 180. A width of 720 units still gets the lower banner.
  for (Case c : {Case{1080, 480, 150}, Case{2048, 320, 180}, Case{720, 160, 50}, Case{1440, 160, 90}})
    EXPECT_FLOAT_EQ(LoadingPanel::BannerShieldHeight(c.width, c.dpi), c.height) << c.width << " px at " << c.dpi;
}

TEST_F(SceneFlowTest, BannerShieldSizedForTheScreen) {
  engine::Screen::SetSize(2048, 3000);
  engine::Screen::SetDpi(320);
  SceneMaster& sm = SM();
  sm.ShowBannerShield();
  engine::RectTransform* rect = sm.loadingPanel->bannerShield.Get();
  EXPECT_FLOAT_EQ(rect->SizeDelta().y, 180);
  EXPECT_TRUE(rect->gameObject().ActiveSelf());
}

TEST_F(SceneFlowTest, BootSceneRunsOnceFromHome) {
  EXPECT_FALSE(GameManager::Initialized());
  E().Scenes().LoadScene("Home");
  RunFrames(2);
  EXPECT_TRUE(GameManager::Initialized());
  EXPECT_TRUE(Loaded(SceneID::Main));
  EXPECT_EQ(engine::Application::TargetFrameRate(), 60);
  // GameManager's object is kept; a second visit home does not boot again.
  E().Scenes().LoadScene("Home");
  RunFrames(2);
  // A second boot that kept its own object would make this 2.
  EXPECT_EQ(E().FindObjectsOfType<GameManager>().size(), 1u);
}

TEST_F(SceneFlowTest, GameConstNamesTheLayersOfTheLayerTable) {
  EXPECT_EQ(engine::Layers::LayerToName(GameConst::Data().characterLayer), "Character");
  EXPECT_EQ(engine::Layers::LayerToName(GameConst::Data().UILayer), "UI");
}

TEST_F(SceneFlowTest, MissingGameConstReadsZero) {
  // Text that cannot be parsed gives a record of zeros, not a failure, so callers of Data() always
  // get something to read here.
  engine::Resources::AddText("GameConst", "not json");
  EXPECT_EQ(GameConst::Data().characterLayer, 0);
  EXPECT_EQ(GameConst::Data().UILayer, 0);
}

}  // namespace
