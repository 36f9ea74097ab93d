// The reward screens over the result screen: each one whole and alone, opened in turn
// when one match fills both bars, every claim kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/data/Prefs.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"
#include "game/foundation/SceneMaster.h"
#include "game/items/ArenaItem.h"
#include "game/items/OutfitItem.h"
#include "game/items/Result.h"
#include "tests/game/match/MatchTestSupport.h"

namespace {

class RewardScreensTest : public match_test::MatchTest {
 protected:
  engine::GameObject* At(const std::string& path) {
    const auto slash = path.find('/');
    engine::GameObject* root = E().FindGameObject(path.substr(0, slash));
    if (root == nullptr) return nullptr;
    if (slash == std::string::npos) return root;
    engine::Transform* t = root->transform().Find(path.substr(slash + 1));
    return t != nullptr ? &t->gameObject() : nullptr;
  }
  // A real tap on the centre of the object at `path`, wherever it lands.
  void TapOver(const std::string& path) {
    engine::GameObject* g = At(path);
    ASSERT_NE(g, nullptr) << path;
    engine::Input::Current()->Tap(engine::UiLayout::ScreenRect(*g->GetComponent<engine::RectTransform>()).Center());
    RunFrames(1);
  }
  // A first win with the outfit bar three quarters full: both bars complete.
  void WinFillingBothBars() {
    OutfitItem::Instance()->SetUnlockProgress(0.75f);
    LoadMatch();
    Match().Play();
    EndMatch(true);
    RunSeconds(1.7);  // both bars have run
  }
};

TEST_F(RewardScreensTest, BothRewardsOpenOneAfterTheOtherAndBothClaimsAreKept) {
  WinFillingBothBars();
  ASSERT_TRUE(Loaded(SceneID::RewardSkin));
  EXPECT_FALSE(Loaded(SceneID::RewardArena)) << "the second waits for the first";
  const std::string outfit = E().FindObjectOfType<RewardSkin>()->skinInProgress;
  RunSeconds(2);
  EXPECT_FALSE(Loaded(SceneID::RewardArena)) << "waits for the player, not for time";

  TapOver("RewardSkin/ClaimButton");
  // The next screen follows once the first has gone, never beside it.
  bool together = false;
  for (int i = 0; i < 6; ++i) {
    RunFrames(1);
    together = together || (Loaded(SceneID::RewardSkin) && Loaded(SceneID::RewardArena));
  }
  EXPECT_FALSE(together);
  EXPECT_FALSE(Loaded(SceneID::RewardSkin));
  ASSERT_TRUE(Loaded(SceneID::RewardArena));
  const std::string arena = E().FindObjectOfType<RewardArena>()->arenaInProgress;
  ASSERT_FALSE(arena.empty());

  TapOver("RewardArena/ClaimButton");
  RunFrames(4);
  EXPECT_FALSE(Loaded(SceneID::RewardArena));
  EXPECT_TRUE(Loaded(SceneID::Result));
  EXPECT_TRUE(E().FindObjectOfType<Result>()->pendingRewards.empty());

  // Both claims are on disk: a new process still has them.
  Stop();
  Start();
  EXPECT_TRUE(OutfitItem::Instance()->Owned(outfit));
  EXPECT_EQ(OutfitItem::Instance()->Current(), outfit);
  EXPECT_TRUE(ArenaItem::Instance()->Owned(arena));
}

TEST_F(RewardScreensTest, EachRewardScreenCoversTheResultScreenWhole) {
  for (SceneID id : {SceneID::RewardSkin, SceneID::RewardArena}) {
    SCOPED_TRACE(SceneName(id));
    Start();
    SM().OpenScene(SceneID::Result);
    RunFrames(2);
    SM().OpenScene(id);
    RunFrames(2);
    ASSERT_TRUE(Loaded(id));
    const std::string name = SceneName(id);

    engine::GameObject* backdrop = At(name + "/Backdrop");
    ASSERT_NE(backdrop, nullptr);
    EXPECT_FLOAT_EQ(backdrop->GetComponent<engine::Image>()->Color().a, 1.0f) << "opaque";
    const engine::Rect full = engine::UiLayout::ScreenRect(*At(name)->GetComponent<engine::RectTransform>());
    const engine::Rect covered = engine::UiLayout::ScreenRect(*backdrop->GetComponent<engine::RectTransform>());
    EXPECT_EQ(covered, full) << "full-screen";
    EXPECT_GT(At(name)->GetComponent<engine::Canvas>()->SortingOrder(),
              At("Result")->GetComponent<engine::Canvas>()->SortingOrder());

    // A tap where the result's continue button lies stops at the reward screen.
    SM().sceneActions.clear();
    TapOver("Result/ContinueButton");
    RunFrames(3);
    EXPECT_TRUE(Loaded(SceneID::Result));
    EXPECT_TRUE(Loaded(id));
  }
}

TEST_F(RewardScreensTest, ContinueWaitsWhileARewardIsStillDue) {
  WinFillingBothBars();
  Result* result = E().FindObjectOfType<Result>();
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->pendingRewards, std::vector<SceneID>{SceneID::RewardArena});
  At("RewardSkin/ClaimButton")->GetComponent<engine::Button>()->OnPointerClick({});
  // Between the two screens the result screen is bare for a moment; leaving then
  // would drop the arena unseen.
  for (int i = 0; i < 3; ++i) {
    result->Close();
    RunFrames(1);
  }
  ASSERT_TRUE(Loaded(SceneID::RewardArena));
  EXPECT_TRUE(Loaded(SceneID::Result));
  EXPECT_FALSE(Loaded(SceneID::Home));

  At("RewardArena/SkipButton")->GetComponent<engine::Button>()->OnPointerClick({});
  RunFrames(3);
  EXPECT_FALSE(result->RewardDue());
  result->Close();  // an outfit was claimed: home
  RunFrames(4);
  EXPECT_TRUE(Loaded(SceneID::Home));
  EXPECT_FALSE(Loaded(SceneID::Result));
}

TEST_F(RewardScreensTest, ARewardScreenThatNeverOpensDoesNotHoldTheWayOn) {
  SM().OpenScene(SceneID::Result);
  RunFrames(2);
  Result* result = E().FindObjectOfType<Result>();
  ASSERT_NE(result, nullptr);
  result->rewardShowing = SceneID::RewardSkin;  // asked for, but it never came
  EXPECT_FALSE(result->RewardDue());
  result->Close();
  EXPECT_FALSE(SM().sceneActions.empty());
  RunFrames(4);
  EXPECT_FALSE(Loaded(SceneID::Result));
}

}  // namespace
