// "Watch again" on the result screen: the finishing blow plays back from the kept poses
// and the screen comes back as it was, with nothing of the profile changed meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "game/devtools/Autopilot.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SceneMaster.h"
#include "game/items/Result.h"
#include "game/match/CharacterBase.h"
#include "game/match/Gameplay.h"
#include "game/replay/Rewind.h"
#include "tests/support/TestWorld.h"

namespace {

std::string FileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RewindTest : public engine::test::RuntimeTest {
 protected:
  // The autopilot plays one match; the result screen is then left up.
  Result* PlayToTheResult() {
    rewind_ = &E().AddModule(std::make_unique<replay::Rewind>());
    E().Scenes().LoadScene(SceneName(SceneID::Home));
    engine::GameObject* driver = engine::GameObject::Create("Autopilot");
    engine::DontDestroyOnLoad(driver);
    Autopilot* autopilot = driver->AddComponent<Autopilot>();
    E().RunUntil([&] { return E().FindObjectOfType<Result>() != nullptr; }, 200 * 60);
    autopilot->holdTaps = true;
    // The bars fill and the profile is saved before anything is compared; the reward a
    // first win brings is declined (the replay is not offered over it).
    RunSeconds(2);
    for (int i = 0; i < 10; ++i) {
      if (RewardArena* screen = E().FindObjectOfType<RewardArena>()) screen->OnSkipClick();
      if (RewardSkin* screen = E().FindObjectOfType<RewardSkin>()) screen->OnSkipClick();
      RunSeconds(1);
    }
    Result* result = E().FindObjectOfType<Result>();
    EXPECT_FALSE(result != nullptr && result->RewardDue());
    return result;
  }
  // Every fighter part's local position, in walk order.
  std::vector<engine::Vector3> FighterPoses() {
    std::vector<engine::Vector3> out;
    std::vector<engine::Transform*> todo;
    for (CharacterBase* c : E().FindObjectsOfType<CharacterBase>()) todo.push_back(&c->transform());
    while (!todo.empty()) {
      engine::Transform* t = todo.back();
      todo.pop_back();
      out.push_back(t->LocalPosition());
      for (int i = 0; i < t->ChildCount(); ++i) todo.push_back(t->GetChild(i));
    }
    return out;
  }
  replay::Rewind* rewind_ = nullptr;
};

TEST_F(RewindTest, TheBlowPlaysBackAndLeavesEverythingAsItWas) {
  Result* result = PlayToTheResult();
  ASSERT_NE(result, nullptr);
  ASSERT_TRUE(rewind_->HasTape());
  // The last seconds and the fall after, at the slow-motion pace.
  const double seconds = rewind_->PlaybackSeconds();
  EXPECT_NEAR(seconds, (replay::Rewind::kSecondsBefore + replay::Rewind::kSecondsAfter) / replay::Rewind::kSlowMotion, 0.5);
  engine::GameObject* watch = result->watchAgainButton.Get();
  engine::GameObject* cont = result->transform().Find("ContinueButton") != nullptr
                                 ? &result->transform().Find("ContinueButton")->gameObject()
                                 : nullptr;
  ASSERT_NE(watch, nullptr);
  ASSERT_NE(cont, nullptr);
  EXPECT_TRUE(watch->ActiveSelf());

  const engine::PrefRows stored = engine::PrefsStore::Current()->Rows();
  const int coins = Profile::Instance()->Coins();
  const std::string analytics = FileText(DataDir() / "analytics.jsonl");
  const std::string saved = FileText(DataDir() / "prefs.sqlite3");
  const std::vector<engine::Vector3> before = FighterPoses();
  const float timeScale = engine::Time::TimeScale();

  result->WatchAgain();
  ASSERT_TRUE(rewind_->Playing());
  EXPECT_TRUE(result->WatchingAgain());
  EXPECT_EQ(engine::CanvasGroup::AlphaOf(*cont), 0.0f);
  EXPECT_FALSE(cont->GetComponent<engine::Button>()->IsInteractable());
  EXPECT_TRUE(result->replayLabel.Get()->ActiveSelf());
  // Continuing is not taken while it plays.
  result->Close();
  RunSeconds(seconds / 2);
  EXPECT_TRUE(rewind_->Playing());
  EXPECT_NE(FighterPoses(), before) << "the fighters stand as they ended: nothing is played back";
  EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
  E().RunUntil([&] { return !rewind_->Playing(); }, static_cast<int>(seconds * 60));
  // The fighters stand as they did the moment it began: the clock stood still for the match.
  const std::vector<engine::Vector3> after = FighterPoses();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after, before);
  RunSeconds(1);

  EXPECT_FALSE(rewind_->Playing());
  EXPECT_FALSE(result->WatchingAgain());
  EXPECT_EQ(engine::CanvasGroup::AlphaOf(*cont), 1.0f);
  EXPECT_TRUE(cont->GetComponent<engine::Button>()->IsInteractable());
  EXPECT_TRUE(watch->ActiveSelf());
  EXPECT_FALSE(result->replayLabel.Get()->ActiveSelf());
  EXPECT_EQ(engine::Time::TimeScale(), timeScale);
  EXPECT_NE(E().FindObjectOfType<Result>(), nullptr) << "the result screen went away";
  // Nothing of the profile moved: no coins, no stored value, no save, no event.
  EXPECT_EQ(Profile::Instance()->Coins(), coins);
  EXPECT_EQ(engine::PrefsStore::Current()->Rows(), stored);
  EXPECT_EQ(FileText(DataDir() / "prefs.sqlite3"), saved);
  EXPECT_EQ(FileText(DataDir() / "analytics.jsonl"), analytics);
}

}  // namespace
