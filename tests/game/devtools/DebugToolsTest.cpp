/*
 * Checks the developer tools: level buttons, frame time read-out and the reset button, first on
 * objects built here and then as the Gameplay scene carries them. The buttons change the Profile
 * at once, while saving and scene reloads are queued and need frames. The tests therefore check
 * the immediate effect first, then run frames and look at the store and the loaded scenes. SetUp
 * starts from an empty scene, so that a reload can be told from the scene that was there before.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/data/Prefs.h"
#include "engine/ui/Button.h"
#include "game/devtools/GameDebug.h"
#include "game/devtools/MyGameManager.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SceneMaster.h"
#include "tests/support/TestWorld.h"

namespace {

class DebugToolsTest : public engine::test::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    E().Scenes().RegisterScene("Workbench", [](engine::Scene&) {});
    E().Scenes().LoadScene("Workbench");
    RunFrames(1);
  }
  bool Loaded(const char* name) { return E().Scenes().GetSceneByName(name) != nullptr; }
};

TEST_F(DebugToolsTest, LevelButtonsStepTheLevelWithoutBoundsAndRestartTheMatch) {
  struct Step {
    // Plain function pointers suffice because Prev and Next are static; no GameDebug object exists
    // in this test.
    void (*press)();
    int levelAfter;
  };
  // From a fresh profile at level 1: down twice goes below zero, then back up.
  const Step steps[] = {{GameDebug::Prev, 0}, {GameDebug::Prev, -1}, {GameDebug::Next, 0}, {GameDebug::Next, 1}};
  Profile* profile = Profile::Instance();
  ASSERT_EQ(profile->Level(), 1);
  for (const Step& step : steps) {
    step.press();
    EXPECT_EQ(profile->Level(), step.levelAfter);
    EXPECT_TRUE(profile->needSave) << "the new level is saved with the next frame";
    // The request is looked at before a frame runs, while it still waits in the queue. ASSERT is
    // needed because back() on an empty container is undefined.
    ASSERT_FALSE(SceneMaster::Instance()->sceneActions.empty());
    EXPECT_EQ(SceneMaster::Instance()->sceneActions.back().type, SceneMaster::SceneActionType::Reload);
    EXPECT_EQ(SceneMaster::Instance()->sceneActions.back().sceneID, SceneID::Gameplay);
    // Gives the queued reload time to go through. In the first round this moves from Workbench to
    // Gameplay; in later rounds Gameplay replaces itself.
    RunFrames(3);
    EXPECT_TRUE(Loaded("Gameplay"));
    EXPECT_FALSE(Loaded("Workbench")) << "the reload replaces every scene";
  }
  // The record in the store holds what the buttons left.
  GameDebug::Prev();
  // The press only marks the profile for saving, and the store is written during this frame. The
  // loop ended at level 1, so one more Prev leaves 0.
  RunFrames(1);
  EXPECT_NE(engine::Prefs::GetString(Profile::SAVE_NAME).find("\"level\":0"), std::string::npos)
      << engine::Prefs::GetString(Profile::SAVE_NAME);
}

TEST_F(DebugToolsTest, FrameTimeIsSmoothedOverFramesAndReadsInMillisecondsAndFps) {
  auto* debug = engine::GameObject::Create("Debug")->AddComponent<GameDebug>();
  EXPECT_FALSE(debug->debug) << "drawn only when a scene asks for it";
  RunFrames(1);
  // One step of a tenth from zero towards the fixed clock's 1/60 s.
  EXPECT_NEAR(debug->deltaTime, 0.1f / 60.0f, 1e-6f);
  // The gap to the target shrinks by a tenth per frame. After 121 frames about 0.9^121, or 3
  // millionths, of 1/60 s is left, well inside the tolerance.
  RunFrames(120);
  EXPECT_NEAR(debug->deltaTime, 1.0f / 60.0f, 1e-6f);

  const std::pair<float, const char*> readOuts[] = {
      {1.0f / 60.0f, "16.7 ms (60 fps)"}, {0.02f, "20.0 ms (50 fps)"}, {0.1f, "100.0 ms (10 fps)"}, {0, "0.0 ms (0 fps)"}};
  for (const auto& [seconds, text] : readOuts) EXPECT_EQ(GameDebug::ReadOut(seconds), text) << seconds;
}

TEST_F(DebugToolsTest, ResetButtonWipesEverySaveAndReloadsTheScreen) {
  Profile::Instance()->SetCoins(500);
  Profile::Instance()->SetLevel(7);
  // These two keys are written straight to the store, past the profile, to show that the wipe
  // covers more than the profile's own record.
  engine::Prefs::SetString("OutfitItem_SAVE_DATA", R"({"current":"outfit-ninja"})");
  engine::Prefs::SetInt("some-counter", 3);
  // Lets the changed profile reach the store, so there is an old save for the reset to remove.
  RunFrames(1);

  engine::GameObject* tools = engine::GameObject::Create("DevTools");
  engine::GameObject* buttonObject = engine::GameObject::Create("ResetButton", &tools->transform());
  auto* button = buttonObject->AddComponent<engine::Button>();
  auto* manager = tools->AddComponent<MyGameManager>();
  manager->DebugResetButton = button;
  // Made at run time and so not part of the registered scene. It disappears only if the scene is
  // really loaded again.
  engine::GameObject::Create("Leftover");
  RunFrames(1);  // Start registers the click

  engine::LogCapture log;
  // The listener runs inside Invoke, so the wipe can be checked straight away; only the reload
  // further down needs frames.
  button->OnClick().Invoke();
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "DebugReset"), 1);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Init game data!"), 1) << "the profile starts over";
  EXPECT_EQ(Profile::Instance()->Coins(), 0);
  EXPECT_EQ(Profile::Instance()->Level(), 1);
  EXPECT_FALSE(engine::Prefs::HasKey("OutfitItem_SAVE_DATA"));
  EXPECT_FALSE(engine::Prefs::HasKey("some-counter"));
  RunFrames(2);
  engine::Scene* scene = E().Scenes().GetSceneByName("Workbench");
  ASSERT_NE(scene, nullptr) << "the screen it sits on comes back";
  for (engine::GameObject* root : scene->GetRootGameObjects()) EXPECT_NE(root->Name(), "Leftover") << "a fresh copy of it";
  Start();
  EXPECT_EQ(Profile::Instance()->Coins(), 0) << "nothing of the old save comes back";
}

TEST_F(DebugToolsTest, TheMatchCarriesTheToolsSwitchedOffAndWiredForADeveloper) {
  E().Scenes().LoadScene("Gameplay");
  RunFrames(2);
  engine::Scene* scene = E().Scenes().GetSceneByName("Gameplay");
  ASSERT_NE(scene, nullptr);
  engine::GameObject* tools = scene->FindByPath("DevTools");
  ASSERT_NE(tools, nullptr);
  EXPECT_FALSE(tools->ActiveSelf()) << "players never see them";
  auto* debug = tools->GetComponent<GameDebug>();
  auto* manager = tools->GetComponent<MyGameManager>();
  // Both pointers are checked before use, because the lines below read fields through them.
  ASSERT_TRUE(debug != nullptr && manager != nullptr);
  EXPECT_TRUE(debug->debug) << "switching the object on is all it takes";
  engine::Button* button = manager->DebugResetButton.Get();
  ASSERT_NE(button, nullptr);
  // The click is registered in the manager's Start, which an object switched off has not had yet,
  // hence the frame that follows.
  tools->SetActive(true);
  RunFrames(1);
  Profile::Instance()->SetCoins(40);
  engine::LogCapture log;
  button->OnClick().Invoke();
  EXPECT_EQ(log.Count("DebugReset"), 1);
  EXPECT_EQ(Profile::Instance()->Coins(), 0);
}

}  // namespace
