// Match runs as the executable makes them (--matches N): the autopilot and the runner
// on their own object, started in Home, playing through the real screens headless.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/data/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/devtools/Autopilot.h"
#include "game/devtools/MatchRunner.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SceneMaster.h"
#include "game/items/ArenaItem.h"
#include "game/items/OutfitItem.h"
#include "game/items/Result.h"
#include "game/match/CharacterBase.h"
#include "game/match/Gameplay.h"
#include "tests/support/TestWorld.h"

namespace {

class MatchRunnerTest : public engine::test::RuntimeTest {
 protected:
  void StartRun(int matches) {
    E().Scenes().LoadScene(SceneName(SceneID::Home));
    engine::GameObject* driver = engine::GameObject::Create("Autopilot");
    engine::DontDestroyOnLoad(driver);
    autopilot_ = driver->AddComponent<Autopilot>();
    runner_ = driver->AddComponent<MatchRunner>();
    runner_->matches = matches;
    runner_->onTimeout = [this] { ++failures_; };
    runner_->print = [this](const std::string& line) {
      lines_.push_back(line);
      if (onLine_) onLine_(line);
    };
  }
  bool Loaded(SceneID id) { return E().Scenes().GetSceneByName(SceneName(id)) != nullptr; }
  // Runs frames until the run has quit (true) or `seconds` have passed; `each` runs
  // after every frame the run is still up.
  bool RunUntilQuit(double seconds, const std::function<void()>& each = {}) {
    const int frames = static_cast<int>(seconds * 60);
    for (int i = 0; i < frames && !E().HasQuit(); ++i) {
      RunFrames(1);
      ++frames_;
      if (each && !E().HasQuit()) each();
    }
    return E().HasQuit();
  }
  // Fells the opponents as soon as a match is under way, so that the player wins.
  void WinEveryMatch() {
    Gameplay* match = Gameplay::Instance();
    if (match == nullptr || !match->IsPlaying() || match->InstanceId() == felledIn_) return;
    felledIn_ = match->InstanceId();
    for (CharacterBase* c : E().FindObjectsOfType<CharacterBase>())
      if (!c->isPlayer) c->Die();
  }
  // The value after "name=" in a match line.
  static int Field(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    int value = -1;
    if (at != std::string::npos) std::sscanf(line.c_str() + at + name.size() + 2, "%d", &value);
    return value;
  }

  Autopilot* autopilot_ = nullptr;
  MatchRunner* runner_ = nullptr;
  std::vector<std::string> lines_;
  std::function<void(const std::string&)> onLine_;
  int failures_ = 0;
  int frames_ = 0;
  uint64_t felledIn_ = 0;
};

// After a win that fills both unlock bars, the two reward screens come one after the
// other over the result screen. The autopilot must claim the first, wait for the
// second (the result screen lies bare for a moment in between) and claim it too.
TEST_F(MatchRunnerTest, WithTwoRewardsDueTheAutopilotClaimsEachInTurn) {
  StartRun(2);
  RunFrames(2);
  // The arena bar fills at every one of the first wins; the outfit bar needs a push.
  OutfitItem::Instance()->SetUnlockProgress(0.9f);

  std::string outfit, arena;  // what the reward screens offered
  bool bothOpen = false;      // the second reward waits until the first is claimed
  const bool quit = RunUntilQuit(200, [&] {
    WinEveryMatch();
    if (Loaded(SceneID::RewardSkin) && Loaded(SceneID::RewardArena)) bothOpen = true;
    if (const RewardSkin* screen = E().FindObjectOfType<RewardSkin>()) outfit = screen->skinInProgress;
    if (const RewardArena* screen = E().FindObjectOfType<RewardArena>()) arena = screen->arenaInProgress;
  });
  ASSERT_TRUE(quit) << "the run never ended; the autopilot was at " << autopilot_->LookingAtPath();
  EXPECT_FALSE(bothOpen);
  EXPECT_EQ(failures_, 0);
  ASSERT_EQ(lines_.size(), 2u);
  for (const std::string& line : lines_) EXPECT_NE(line.find(" result=won "), std::string::npos) << line;
  // Both claimed: what the saves say after the orderly quit.
  engine::PrefsStore disk(DataDir());
  ASSERT_FALSE(outfit.empty());
  ASSERT_FALSE(arena.empty());
  EXPECT_NE(disk.GetString("OutfitItem_SAVE_DATA").find("\"" + outfit + "\""), std::string::npos);
  EXPECT_NE(disk.GetString("ArenaItem_SAVE_DATA").find("\"" + arena + "\""), std::string::npos);
}

// A run killed right after a line was printed must find that line's coins and level in
// its saves: the line waits until the store has written them.
TEST_F(MatchRunnerTest, EachLineIsPrintedOnceItsResultIsOnDisk) {
  StartRun(3);
  int checked = 0;
  onLine_ = [&](const std::string& line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(engine::PrefsStore::Current()->PendingChanges(), 0u);
    EXPECT_FALSE(Profile::Instance()->needSave);
    engine::PrefsStore disk(DataDir());
    UserData saved;
    ASSERT_TRUE(engine::Json::FromJson(disk.GetString(Profile::SAVE_NAME), saved)) << "nothing saved yet";
    EXPECT_EQ(saved.coins, Field(line, "coins"));
    EXPECT_EQ(saved.level, Field(line, "level"));
    ++checked;
  };
  ASSERT_TRUE(RunUntilQuit(400, [&] { WinEveryMatch(); }));
  EXPECT_EQ(checked, 3);
  EXPECT_EQ(failures_, 0);
  ASSERT_EQ(lines_.size(), 3u);
  EXPECT_EQ(Field(lines_[2], "coins"), 300);
  EXPECT_EQ(Field(lines_[2], "level"), 4);
}

// Screens that do not move on end the run as a failure after a minute of standing
// still, with the scenes and the button in the log, instead of spinning for ever.
TEST_F(MatchRunnerTest, AStuckScreenEndsTheRunAfterAMinute) {
  struct Case {
    const char* name;
    void (*jam)(engine::GameObject& start);
    const char* says;
    // With nothing reachable the first button on the autopilot's list is named: the
    // settings, which it looks at once before its first match.
    const char* at;
  };
  const std::vector<Case> cases = {
      {"covered by a screen with no button",
       [](engine::GameObject&) {
         engine::GameObject* cover = engine::GameObject::Create("Cover");
         cover->AddComponent<engine::Canvas>()->SetSortingOrder(500);
         cover->AddComponent<engine::RectTransform>();
         cover->AddComponent<engine::Image>();
       },
       "which a tap cannot reach", "Home/SettingsButton"},
      {"a button that does nothing",
       [](engine::GameObject& start) { start.GetComponent<engine::Button>()->SetInteractable(false); },
       "Home/StartButton", "Home/StartButton"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stop();
    Start();
    lines_.clear();
    failures_ = 0;
    frames_ = 0;
    engine::LogCapture log;
    StartRun(1);
    RunFrames(2);
    engine::GameObject* home = E().FindGameObject("Home");
    ASSERT_NE(home, nullptr);
    c.jam(home->transform().Find("StartButton")->gameObject());
    const int jammedAt = frames_;
    ASSERT_TRUE(RunUntilQuit(MatchRunner::kStuckSeconds + 10));
    EXPECT_EQ(failures_, 1);
    EXPECT_TRUE(lines_.empty());
    const double stoodStill = (frames_ - jammedAt) / 60.0;
    EXPECT_GE(stoodStill, MatchRunner::kStuckSeconds - 1.0);
    // The autopilot's one look at the settings screen may come first (about 2 s).
    EXPECT_LE(stoodStill, MatchRunner::kStuckSeconds + 4.0);
    EXPECT_EQ(log.CountContaining("nothing has changed on the screens for 60 s"), 1);
    EXPECT_EQ(log.CountContaining("scenes: Home, Main"), 1);
    EXPECT_EQ(log.CountContaining(std::string("the autopilot is at ") + c.at), 1);
    EXPECT_EQ(log.CountContaining(c.says), 1);
  }
}

}  // namespace
