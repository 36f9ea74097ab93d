// The result and reward screens from their scene files, after real matches on the
// shipped content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SceneMaster.h"
#include "game/items/ArenaItem.h"
#include "game/items/OutfitItem.h"
#include "game/items/LoseSummary.h"
#include "game/items/Result.h"
#include "game/items/UnlockProgress.h"
#include "game/match/Hud.h"
#include "tests/game/match/MatchTestSupport.h"

namespace {

// Checks the win and loss views, the payout and the reward offers by driving real scenes and then
// reading back the profile, the item singletons and the set of loaded scenes. Tests reach a screen
// either by playing a match to its end or by opening its scene directly, and then press buttons by
// object path. Scene changes and the unlock bars need frames to pass, so each step is followed by
// a run of frames or seconds before the next check. Profile and item state is shared through
// singletons and saved, so tests with several cases start the runtime again and set the values
// they depend on.
class ResultTest : public match_test::MatchTest {
 protected:
  // Plays a match to its end and waits until the result screen is open.
  void FinishMatch(bool win) {
    LoadMatch();
    Match().Play();
    EndMatch(win);
    // A failed ASSERT here leaves this helper but not the calling test, which is why the tests
    // check their Result pointer again before using it.
    ASSERT_EQ(Gameplay::Win(), win);
  }
  // Opens a screen through the scene flow and lets it build.
  void OpenScreen(SceneID id) {
    SM().OpenScene(id);
    // Opening a scene queues a request, so frames must run before the scene counts as loaded and
    // its objects can be found.
    RunFrames(2);
    ASSERT_TRUE(Loaded(id));
  }
  // Clicks the button at this path as the player would.
  void Click(const std::string& path) {
    // The part before the first slash names a root object and the rest is a path below it:
    // "Result/ContinueButton" finds the root "Result", then its child "ContinueButton". The path
    // must contain a slash.
    const auto slash = path.find('/');
    engine::GameObject* root = E().FindGameObject(path.substr(0, slash));
    ASSERT_NE(root, nullptr) << path;
    engine::Transform* t = root->transform().Find(path.substr(slash + 1));
    engine::GameObject* g = t != nullptr ? &t->gameObject() : nullptr;
    ASSERT_NE(g, nullptr) << path;
    engine::Button* button = g->GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr) << path;
    // The handler is called directly, without a hit test, so a button lying under another screen
    // would react as well.
    engine::PointerEventData click;
    button->OnPointerClick(click);
  }
  template <class C>
  C* Find() {
    return E().FindObjectOfType<C>();
  }
};

TEST_F(ResultTest, LossShowsTheLoseGroupAndPaysNothing) {
  // Coins and level are read before the match, so the checks compare against the starting values
  // and not against fixed amounts.
  const int coins = Profile::Instance()->Coins();
  const int level = Profile::Instance()->Level();
  FinishMatch(false);
  Result* result = Find<Result>();
  ASSERT_NE(result, nullptr);
  EXPECT_FALSE(result->winGroup->ActiveSelf());
  EXPECT_TRUE(result->loseGroup->ActiveSelf());
  EXPECT_EQ(Profile::Instance()->Coins(), coins);
  EXPECT_EQ(Profile::Instance()->Level(), level);
  EXPECT_FLOAT_EQ(OutfitItem::Instance()->UnlockProgress(), 0.0f) << "the bars live on the win view";
  // Two seconds outlast the roughly 1.6 seconds a bar needs to finish, so a reward screen
  // triggered by mistake would be open by now.
  RunSeconds(2);
  EXPECT_FALSE(Loaded(SceneID::RewardArena));
}

TEST_F(ResultTest, WinPaysOnceAndStepsBothBars) {
  const int coins = Profile::Instance()->Coins();
  const int level = Profile::Instance()->Level();
  FinishMatch(true);
  Result* result = Find<Result>();
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(result->winGroup->ActiveSelf());
  EXPECT_FALSE(result->loseGroup->ActiveSelf());
  EXPECT_EQ(Profile::Instance()->Coins(), coins + 100);
  EXPECT_EQ(Profile::Instance()->Level(), level + 1);
  // The new progress is already stored while the bars are still waiting to move: the outfit goes
  // from 0 to 0.35, and the first arena takes its whole step from 0 to 1.
  EXPECT_FLOAT_EQ(OutfitItem::Instance()->UnlockProgress(), 0.35f);
  EXPECT_FLOAT_EQ(ArenaItem::Instance()->UnlockProgress(), 1.0f);
  // Keeps the result screen open over many more frames, so a payout repeated by a later update
  // would show up in the coins.
  RunSeconds(1);
  EXPECT_EQ(Profile::Instance()->Coins(), coins + 100) << "paid once per result screen";
  // The profile reaches the store with the next frame.
  EXPECT_NE(engine::Prefs::GetString(Profile::SAVE_NAME).find("\"coins\":" + std::to_string(coins + 100)),
            std::string::npos);
}

TEST_F(ResultTest, ContinueGoesToTheNextMatchOrHomeWhenAnOutfitIsSuggested) {
  struct Case {
    const char* suggestion;
    SceneID expected;
    SceneID other;
  };
  for (Case c : {Case{"", SceneID::Gameplay, SceneID::Home}, Case{"outfit-ninja", SceneID::Home, SceneID::Gameplay}}) {
    SCOPED_TRACE(c.suggestion);
    Start();
    // The suggestion is written in both cases after the restart, so neither depends on what the
    // other left behind. It decides where the continue button leads: with outfit-ninja suggested
    // to Home, otherwise straight to Gameplay.
    OutfitItem::Instance()->SetSuggestItem(c.suggestion);
    OpenScreen(SceneID::Result);
    Click("Result/ContinueButton");
    RunFrames(4);
    EXPECT_TRUE(Loaded(c.expected));
    EXPECT_FALSE(Loaded(c.other));
    EXPECT_FALSE(Loaded(SceneID::Result));
  }
}

TEST_F(ResultTest, FirstWinCompletesTheArenaBarAndClaimingGrantsTheArena) {
  FinishMatch(true);
  // The bar ends about 1.6 seconds after it is shown. The two waits bracket that moment: at 1.5
  // seconds no reward may be open, at 1.7 seconds it must be.
  RunSeconds(1.5);
  EXPECT_FALSE(Loaded(SceneID::RewardArena)) << "only once the bar has run";
  RunSeconds(0.2);
  ASSERT_TRUE(Loaded(SceneID::RewardArena));
  EXPECT_FALSE(Loaded(SceneID::RewardSkin)) << "the outfit bar is only at 35 %";
  RewardArena* reward = Find<RewardArena>();
  ASSERT_NE(reward, nullptr);
  // The name is kept by the screen because opening it already moves the arena cycle on: the index
  // goes from 0 to 1 and the progress back to 0. Ownership follows only with the claim below.
  const std::string arena = reward->arenaInProgress;
  EXPECT_EQ(arena, "level-1");
  EXPECT_EQ(ArenaItem::Instance()->NewestItem(), arena);
  EXPECT_FLOAT_EQ(ArenaItem::Instance()->UnlockIndex(), 1.0f) << "the next cycle starts with the offer";
  EXPECT_FLOAT_EQ(ArenaItem::Instance()->UnlockProgress(), 0.0f);
  EXPECT_FALSE(ArenaItem::Instance()->Owned(arena));

  Click("RewardArena/ClaimButton");
  RunFrames(3);
  EXPECT_FALSE(Loaded(SceneID::RewardArena));
  EXPECT_TRUE(Loaded(SceneID::Result));
  EXPECT_TRUE(ArenaItem::Instance()->Owned(arena));
  EXPECT_TRUE(ArenaItem::Instance()->IsNew(arena));
}

TEST_F(ResultTest, SkippedArenaStaysUnownedButIsPlayedNext) {
  OpenScreen(SceneID::RewardArena);
  const std::string arena = Find<RewardArena>()->arenaInProgress;
  ASSERT_FALSE(arena.empty());
  Click("RewardArena/SkipButton");
  RunFrames(3);
  EXPECT_FALSE(Loaded(SceneID::RewardArena));
  EXPECT_FALSE(ArenaItem::Instance()->Owned(arena));
  // Skipping denies ownership but not the next match: RandomOwnedItem() can return an arena the
  // player does not own.
  EXPECT_EQ(ArenaItem::Instance()->RandomOwnedItem(""), arena);
}

TEST_F(ResultTest, OutfitScreenDisplaysTheOutfitStandingStillAndStartsTheNextCycle) {
  // Fills the bar by hand so that no match is needed. Opening the screen must then use it up, with
  // progress going from 1 to 0 and the index from 0 to 1.
  OutfitItem::Instance()->SetUnlockProgress(1.0f);
  OpenScreen(SceneID::RewardSkin);
  RewardSkin* reward = Find<RewardSkin>();
  ASSERT_NE(reward, nullptr);
  EXPECT_EQ(reward->skinInProgress, "outfit-ninja");
  EXPECT_FLOAT_EQ(OutfitItem::Instance()->UnlockIndex(), 1.0f);
  EXPECT_FLOAT_EQ(OutfitItem::Instance()->UnlockProgress(), 0.0f);
  engine::GameObject* shown = reward->skinInstance.Get();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->transform().Parent(), &reward->skinWraper->transform());
  // The argument true includes inactive objects in the search. The health bar's object is switched
  // off, so it could not be found otherwise. The fighter's component is disabled while its model
  // stays on display, which keeps it standing still.
  CharacterBase* fighter = shown->GetComponentInChildren<CharacterBase>(true);
  ASSERT_NE(fighter, nullptr);
  EXPECT_FALSE(fighter->Enabled());
  HealthBar* bar = shown->GetComponentInChildren<HealthBar>(true);
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->gameObject().ActiveSelf());
}

TEST_F(ResultTest, ClaimOrSkipTheOutfit) {
  struct Case {
    const char* button;
    bool owned;
  };
  for (Case c : {Case{"RewardSkin/ClaimButton", true}, Case{"RewardSkin/SkipButton", false}}) {
    SCOPED_TRACE(c.button);
    // A fresh install per case: the claim of the first one is a checkpoint, on disk.
    Stop();
    // The directory is swapped between Stop() and Start(): assigning the new one destroys the old,
    // so the runtime must no longer be using it, and the next start must read from the empty one.
    dir_ = std::make_unique<engine::test::TempDir>();
    Start();
    // Needed for the skip case, where the outfit worn before has to be worn still. A claim puts
    // the new outfit on and also suggests it.
    const std::string before = OutfitItem::Instance()->Current();
    OpenScreen(SceneID::RewardSkin);
    const std::string outfit = Find<RewardSkin>()->skinInProgress;
    Click(c.button);
    RunFrames(3);
    EXPECT_FALSE(Loaded(SceneID::RewardSkin));
    EXPECT_EQ(OutfitItem::Instance()->Owned(outfit), c.owned);
    EXPECT_EQ(OutfitItem::Instance()->Current(), c.owned ? outfit : before);
    EXPECT_EQ(OutfitItem::Instance()->SuggestItem(), c.owned ? outfit : "");
    EXPECT_FLOAT_EQ(OutfitItem::Instance()->UnlockIndex(), 1.0f) << "the cycle moved on either way";
    EXPECT_FLOAT_EQ(OutfitItem::Instance()->UnlockProgress(), 0.0f);
    EXPECT_EQ(E().FindObjectOfType<CharacterBase>(true), nullptr) << "the displayed fighter went with its screen";
  }
}

TEST_F(ResultTest, ScreensLoadCleanly) {
  // Every field, object path and handler of the three files is known.
  engine::LogCapture log;
  // The capture has to exist before the first scene opens, since problems are logged during
  // loading. The screens are opened on top of one another, and any entry above Info level fails
  // the test.
  for (SceneID id : {SceneID::Result, SceneID::RewardSkin, SceneID::RewardArena}) OpenScreen(id);
  for (const auto& entry : log.Entries())
    EXPECT_EQ(entry.level, engine::LogLevel::Info) << entry.text;
}

TEST_F(ResultTest, SceneHandlersRunInOrderAndSkipWhatIsMissing) {
  engine::GameObject* target = engine::GameObject::Create("Target");
  // A bare object with a Result component is enough here, as the event finds its handlers by
  // object and method name.
  target->AddComponent<Result>();
  engine::GameObject* gone = engine::GameObject::Create("Gone");
  SceneEvent event;
  // The order of the calls matters. OnNewArena comes first and requests its screen at once, so the
  // last call, OnNewOutfit, finds a reward under way and goes into pendingRewards. The two calls
  // between them must not stop the run.
  event.calls = {{target, "OnNewArena"}, {gone, "OnNewOutfit"}, {target, "NoSuchMethod"}, {target, "OnNewOutfit"}};
  int listened = 0;
  event.AddListener([&] { ++listened; });
  engine::Object::Destroy(gone);
  // Lets the destruction take effect, so that Invoke() meets a call whose target is gone.
  RunFrames(1);
  engine::LogCapture log;
  event.Invoke();
  EXPECT_EQ(listened, 1);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "No method 'NoSuchMethod' on 'Target'"), 1);
  // The destroyed target was skipped; the second reward waits behind the first.
  ASSERT_EQ(SM().sceneActions.size(), 1u);
  EXPECT_EQ(SM().sceneActions[0].sceneID, SceneID::RewardArena);
  EXPECT_EQ(target->GetComponent<Result>()->pendingRewards, std::vector<SceneID>{SceneID::RewardSkin});
}

TEST_F(ResultTest, WinWithBothBarsFullOffersBothRewardsAndLeadsHomeAfterAClaim) {
  // With the first match's step this gives 0.75 + 0.35 = 1.10, which is clamped to 1, so the
  // outfit bar completes together with the arena bar.
  OutfitItem::Instance()->SetUnlockProgress(0.75f);
  FinishMatch(true);  // a first match: the arena cycle is at index 0, so the outfit steps 0.35
  RunSeconds(1.7);
  ASSERT_TRUE(Loaded(SceneID::RewardSkin));
  EXPECT_FALSE(Loaded(SceneID::RewardArena)) << "one reward screen at a time";
  const std::string outfit = Find<RewardSkin>()->skinInProgress;
  Click("RewardSkin/ClaimButton");
  // The claimed screen has to close before the waiting one is requested and built, which takes
  // more frames than opening a single screen.
  RunFrames(4);
  ASSERT_TRUE(Loaded(SceneID::RewardArena));
  Click("RewardArena/SkipButton");
  RunFrames(4);
  EXPECT_FALSE(Loaded(SceneID::RewardSkin));
  EXPECT_FALSE(Loaded(SceneID::RewardArena));
  EXPECT_EQ(OutfitItem::Instance()->Current(), outfit);
  // The outfit claim left a suggestion behind, so this button leads home even though the arena was
  // skipped afterwards.
  Click("Result/ContinueButton");
  RunFrames(4);
  EXPECT_TRUE(Loaded(SceneID::Home));
  EXPECT_FALSE(Loaded(SceneID::Result));
}

}  // namespace

namespace {

// A loss still shows where the unlock bars stand (without moving them) and offers the
// next match by name when that is where the button leads.
TEST_F(ResultTest, TheLoseScreenShowsTheBarsAsTheyStandAndOffersToPlayAgain) {
  struct Case {
    const char* suggestion;
    float outfit, arena;
    const char* button;
  };
  // The two bars hold different values within each case, so a label or fill wired to the wrong
  // item would fail.
  const Case cases[] = {
      {"", 0.35f, 0.5f, LoseSummary::kPlayAgain},
      {"outfit-ninja", 0.7f, 0.0f, "CONTINUE"},  // an outfit waits at home: the way on is home
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suggestion);
    Start();
    OutfitItem::Instance()->SetUnlockProgress(c.outfit);
    ArenaItem::Instance()->SetUnlockProgress(c.arena);
    OutfitItem::Instance()->SetSuggestItem(c.suggestion);
    OpenScreen(SceneID::Result);  // no match won: a loss
    auto* summary = Find<LoseSummary>();
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(summary->outfitFill && summary->arenaFill && summary->continueLabel);
    // The fills are compared after just the two frames of OpenScreen(), so the loss view has to
    // show the stored values at once, without a delay or a run-up.
    EXPECT_FLOAT_EQ(summary->outfitFill->FillAmount(), c.outfit);
    EXPECT_FLOAT_EQ(summary->arenaFill->FillAmount(), c.arena);
    EXPECT_EQ(summary->outfitText->GetText(), "NEXT OUTFIT  " + UnlockProgressBase::PercentText(c.outfit));
    EXPECT_EQ(summary->arenaText->GetText(), "NEXT ARENA  " + UnlockProgressBase::PercentText(c.arena));
    EXPECT_EQ(summary->continueLabel->GetText(), c.button);
    EXPECT_FLOAT_EQ(OutfitItem::Instance()->UnlockProgress(), c.outfit) << "a loss moves no bar";
    // Closes the screen and lets the request run before the next case starts the runtime again.
    SM().CloseScene(SceneID::Result);
    RunFrames(2);
  }
}

}  // namespace
