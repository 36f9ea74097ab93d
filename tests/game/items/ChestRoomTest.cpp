// The chest room from its scene file, and the key a won match brings to it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "engine/input/Input.h"
#include "engine/motion/NavigationCharacter.h"
#include "engine/physics/Collider.h"
#include "engine/data/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ToastOverlay.h"
#include "game/extras/Key.h"
#include "game/foundation/Boot.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SceneMaster.h"
#include "game/items/ChestRoom.h"
#include "game/items/OutfitItem.h"
#include "game/items/Result.h"
#include "game/screens/KeyShortcut.h"
#include "game/services/AdsManager.h"
#include "game/services/StatManagerConstants.h"
#include "engine/platform/AdNetwork.h"
#include "engine/platform/RemoteConfig.h"
#include "tests/game/items/ItemsFixture.h"
#include "tests/game/match/MatchTestSupport.h"

namespace {

using Data = ChestItemView::ChestItemData;

class ChestRoomTest : public match_test::MatchTest {
 protected:
  // Looked up on each call, since tests start the engine over and a kept reference would outlive
  // its profile.
  Profile& P() { return *Profile::Instance(); }

  // The outfit catalogue over this list (templates in the shipped folder), nothing owned
  // but what a first run seeds.
  void UseOutfits(const std::vector<std::string>& list, const std::string& folder = "Outfits") {
    // The catalogue may already be loaded from another list. Clearing its flag, record and
    // definition makes Init read everything again, and the new text has to be in place by then.
    engine::Resources::AddText("OutfitItem", items_test::DefineText(folder, list));
    OutfitItem* outfits = OutfitItem::Instance();
    outfits->Initialized = false;
    outfits->data.reset();
    outfits->define.reset();
    outfits->Init();
  }
  // Opens the room through the scene flow and lets it build.
  ChestRoom& OpenRoom() {
    // The request is queued in the scene flow; the frames after it carry out the load and let the
    // room build itself. The returned reference is good while that scene stays loaded.
    SM().OpenScene(SceneID::ChestRoom);
    RunFrames(2);
    EXPECT_TRUE(Loaded(SceneID::ChestRoom));
    ChestRoom* room = E().FindObjectOfType<ChestRoom>();
    EXPECT_NE(room, nullptr);
    return *room;
  }
  // Looks at the object's own switch and not at its parents'; null counts as not shown.
  static bool Shown(engine::GameObject* g) { return g != nullptr && g->ActiveSelf(); }
  template <class C>
  static bool Shown(const engine::Ref<C>& c) {
    return c.Get() != nullptr && c->gameObject().ActiveSelf();
  }
  // at() throws on an index past the end instead of reading beyond the vector.
  static ChestItemView& Chest(ChestRoom& room, size_t i) { return *room.chests.at(i).Get(); }
  static std::string Amount(ChestItemView& chest) { return chest.gem()->GetComponent<engine::Text>()->GetText(); }
  // Taps the button on this object as the player would.
  static void Tap(engine::GameObject* g) {
    // ASSERT in a helper leaves only the helper: the failure is recorded, and the calling test
    // goes on.
    ASSERT_NE(g, nullptr);
    engine::Button* button = g->GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr) << g->Name();
    engine::PointerEventData click;
    // Calls the button's handler directly, with no raycast, so a panel lying over the button does
    // not stop the tap.
    button->OnPointerClick(click);
  }
};

TEST_F(ChestRoomTest, SceneBuildsSixChestsWithTheirPartsAndLoadsCleanly) {
  P();  // a first run's profile says so; that is not the room's doing
  engine::LogCapture log;
  ChestRoom& room = OpenRoom();
  // Opening the room may log information but no warning or error; the offending text is printed on
  // failure.
  for (const auto& entry : log.Entries()) EXPECT_EQ(entry.level, engine::LogLevel::Info) << entry.text;
  ASSERT_GE(room.chests.size(), 6u);
  for (const auto& ref : room.chests) {
    ChestItemView* chest = ref.Get();
    ASSERT_NE(chest, nullptr);
    SCOPED_TRACE(chest->gameObject().Name());
    // The closed state: the chest itself is visible, while the best-prize mark, the coins and the
    // item stay hidden.
    EXPECT_FALSE(Shown(chest->special()));
    EXPECT_TRUE(Shown(chest->chest()));
    EXPECT_FALSE(Shown(chest->gemGroup()));
    EXPECT_NE(chest->gem()->GetComponent<engine::Text>(), nullptr);
    EXPECT_FALSE(Shown(chest->itemGroup()));
    EXPECT_NE(chest->model(), nullptr);
    // The free-opening button, tapped in FreeOpeningKeepsTheKeyAndHidesTheFreeOffers.
    EXPECT_NE(chest->Child(5), nullptr);
    EXPECT_NE(chest->gameObject().GetComponent<engine::Button>(), nullptr);
  }
  for (engine::GameObject* g : {room.previewWraper.Get(), room.gemsModel.Get(), room.guideText.Get(), room.surprise.Get()})
    EXPECT_NE(g, nullptr);
  EXPECT_NE(room.key.Get(), nullptr);
  EXPECT_NE(room.gemText.Get(), nullptr);
  EXPECT_NE(room.getMoreKeyButton.Get(), nullptr);
  EXPECT_NE(room.closeButton.Get(), nullptr);
}

TEST_F(ChestRoomTest, EveryVisitStartsWithOneKeyAndTheCoinCounterFollowsTheProfile) {
  // Keys held before do not add up: 0 becomes 1, and so does 4.
  for (int held : {0, 4}) {
    SCOPED_TRACE(held);
    Start();
    P().SetKeyAmount(held);
    P().SetCoins(321);
    // Set beforehand so that the check below shows the visit clearing it, not a flag that was
    // false anyway.
    Key::Holding = true;
    ChestRoom& room = OpenRoom();
    EXPECT_EQ(P().KeyAmount(), 1);
    EXPECT_FALSE(Key::Holding);
    EXPECT_EQ(room.openCount, 0);
    EXPECT_EQ(room.gemText->GetText(), "321");
    // No frame runs between this change and the read, so the label has to be updated by the change
    // itself.
    P().SetCoins(400);
    EXPECT_EQ(room.gemText->GetText(), "400");
    EXPECT_TRUE(Shown(room.guideText.Get()));
    EXPECT_FALSE(Shown(room.getMoreKeyButton));
    EXPECT_FALSE(Shown(room.closeButton));
  }
}

TEST_F(ChestRoomTest, FirstChestIsNeverTheBestPrizeAndPaysASmallAmount) {
  std::set<int> indices, paid;
  // The seeds are fixed, so the result is repeatable, and 24 of them are enough to bring up both
  // prize positions and several amounts.
  for (uint64_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    Start(seed);
    ChestRoom& room = OpenRoom();
    indices.insert(room.bestPrizeIndex);
    const int coins = P().Coins();
    ChestItemView& chest = Chest(room, 0);
    // This way of opening costs the visit's one key, unlike OpenChestFromUI.
    room.OpenChest(chest);

    const Data& got = chest.data;
    EXPECT_FALSE(got.itemId.has_value());
    EXPECT_EQ(got.itemPreview.Get(), nullptr);
    // Together the three checks allow 50, 100, 150, 200 and 250.
    EXPECT_GE(got.gem, 50);
    EXPECT_LE(got.gem, 250);
    EXPECT_EQ(got.gem % 50, 0);
    paid.insert(got.gem);
    EXPECT_EQ(P().Coins(), coins + got.gem);
    EXPECT_EQ(room.gemText->GetText(), std::to_string(coins + got.gem));
    EXPECT_EQ(P().KeyAmount(), 0);
    EXPECT_EQ(room.openCount, 1);
    // The chest shows its coins.
    EXPECT_FALSE(Shown(chest.special()));
    EXPECT_FALSE(Shown(chest.chest()));
    EXPECT_TRUE(Shown(chest.gemGroup()));
    EXPECT_FALSE(Shown(chest.itemGroup()));
    EXPECT_EQ(Amount(chest), std::to_string(got.gem));
    // Out of keys: the indicator dims and the way out shows.
    EXPECT_EQ(room.key->Color(), engine::Color(0, 0, 0, 0.2f));
    EXPECT_TRUE(Shown(room.getMoreKeyButton));
    EXPECT_TRUE(Shown(room.closeButton));
    EXPECT_FALSE(Shown(room.guideText.Get()));
  }
  // The index counts openings, not places in the room: 1 makes the second chest opened the winner,
  // 2 the third, whichever chests the player picks. It is not 0, so the chest the free key opens
  // cannot hold the best prize.
  EXPECT_EQ(indices, (std::set<int>{1, 2}));
  EXPECT_GE(paid.size(), 3u) << "the amount is drawn";
}

TEST_F(ChestRoomTest, WithoutAKeyATapSaysSoAndChangesNothing) {
  ChestRoom& room = OpenRoom();
  // Spends the one key, so that the next tap finds none.
  Tap(&Chest(room, 0).gameObject());
  ASSERT_EQ(P().KeyAmount(), 0);
  const int coins = P().Coins();
  RunFrames(1);
  engine::LogCapture log;
  Tap(&Chest(room, 1).gameObject());
  // The toast is queued by the tap and reaches the overlay in the next frame.
  RunFrames(1);
  EXPECT_EQ(engine::ToastOverlay::Current(), "Need more key");
  EXPECT_EQ(P().Coins(), coins);
  EXPECT_EQ(P().KeyAmount(), 0);
  EXPECT_EQ(room.openCount, 1);
  EXPECT_TRUE(Shown(Chest(room, 1).chest())) << "still closed";
  EXPECT_FALSE(Shown(Chest(room, 1).gemGroup()));
}

TEST_F(ChestRoomTest, BestPrizeIsACoinPileWhenThereIsNoOutfitModelToShow) {
  struct Case {
    const char* name;
    std::vector<std::string> list;
    std::string folder;
  };
  // Each case stops at a different step: no id to choose, an id whose template does not exist, and
  // a template that loads but holds no model to display.
  const std::vector<Case> cases = {
      {"empty list", {}, "Outfits"},
      {"template missing", {"outfit-nowhere"}, "Outfits"},
      {"template without a model", {"Bat"}, "Weapons"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    // The list goes in before the room opens, because the room settles its best prize while it
    // builds.
    UseOutfits(c.list, c.folder);
    ChestRoom& room = OpenRoom();
    EXPECT_EQ(room.itemPreview.Get(), nullptr);
    EXPECT_FALSE(room.bestPrize.itemId.has_value());
    // With the two checks below this allows 500 to 1000 in steps of 100, above the 250 limit of an
    // ordinary chest.
    EXPECT_GE(room.bestPrize.gem, 500);
    EXPECT_LE(room.bestPrize.gem, 1000);
    EXPECT_EQ(room.bestPrize.gem % 100, 0);
    EXPECT_TRUE(Shown(room.gemsModel.Get()));
    EXPECT_EQ(room.previewWraper->transform().ChildCount(), 0);

    // Opened for free up to the best prize: it pays its coins into the profile.
    for (int i = 0; i < room.bestPrizeIndex; ++i) room.OpenChestFromUI(Chest(room, static_cast<size_t>(i)));
    // Read after the loop, as the ordinary chests have paid coins too.
    const int coins = P().Coins();
    ChestItemView& best = Chest(room, static_cast<size_t>(room.bestPrizeIndex));
    room.OpenChestFromUI(best);
    EXPECT_EQ(P().Coins(), coins + room.bestPrize.gem);
    EXPECT_TRUE(Shown(best.special()));
    EXPECT_TRUE(Shown(best.gemGroup()));
    EXPECT_EQ(Amount(best), std::to_string(room.bestPrize.gem));
    EXPECT_FALSE(Shown(room.surprise.Get())) << "the surprise is for outfits";
  }
}

TEST_F(ChestRoomTest, OutfitPrizeIsShownLiveAndGrantedAsANewUnlock) {
  // A single entry makes the drawn outfit certain, whatever the seed.
  UseOutfits({"outfit-ninja"});
  // Not yet the player's, and something else is worn.
  OutfitItem::Instance()->ClearOwned();
  // Something else has to be worn, or the later check that the prize is not put on would prove
  // nothing.
  OutfitItem::Instance()->SetCurrent("outfit-default");
  ChestRoom& room = OpenRoom();
  ASSERT_EQ(room.rewardSkin, "outfit-ninja");
  engine::GameObject* model = room.itemPreview.Get();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->transform().Parent(), &room.previewWraper->transform());
  EXPECT_EQ(model->transform().LocalPosition(), engine::Vector3::Zero());
  const int ui = GameConst::Data().UILayer;
  EXPECT_EQ(room.previewWraper->Layer(), ui);
  // The true argument includes inactive parts, which must carry the layer as well in case they are
  // switched on later.
  for (engine::Transform* t : model->GetComponentsInChildren<engine::Transform>(true))
    EXPECT_EQ(t->gameObject().Layer(), ui) << t->gameObject().Name();
  CharacterBase* fighter = model->GetComponentInChildren<CharacterBase>(true);
  ASSERT_NE(fighter, nullptr);
  EXPECT_FALSE(fighter->Enabled()) << "on display only";
  // Its movement capsule, now on a drawn layer, must neither show nor meet the limbs.
  for (engine::Collider* collider : model->GetComponentInChildren<engine::NavigationCharacter>(true)
                                        ->gameObject()
                                        .GetComponents<engine::Collider>())
    if (!collider->IsTrigger()) {
      // Triggers are passed over; the solid colliders are the ones that must be off.
      EXPECT_FALSE(collider->Enabled());
    }
  EXPECT_FALSE(Shown(room.gemsModel.Get()));
  // An outfit prize carries a small coin figure too, but it is not paid out: the coin check after
  // the opening expects no change.
  EXPECT_EQ(room.bestPrize.gem, 10);
  EXPECT_EQ(room.bestPrize.itemId, "outfit-ninja");

  for (int i = 0; i < room.bestPrizeIndex; ++i) room.OpenChestFromUI(Chest(room, static_cast<size_t>(i)));
  const int coins = P().Coins();
  // The loop opened at most chests 0 and 1, so chest 5 is still closed. That it wins shows the
  // prize going by the order of opening.
  ChestItemView& best = Chest(room, 5);
  room.OpenChestFromUI(best);
  EXPECT_TRUE(OutfitItem::Instance()->Owned("outfit-ninja"));
  EXPECT_TRUE(OutfitItem::Instance()->IsNew("outfit-ninja"));
  EXPECT_NE(OutfitItem::Instance()->Current(), "outfit-ninja") << "won, not worn";
  EXPECT_EQ(P().Coins(), coins) << "an outfit prize pays no coins";
  EXPECT_TRUE(Shown(best.special()));
  EXPECT_TRUE(Shown(best.itemGroup()));
  EXPECT_FALSE(Shown(best.gemGroup()));
  // The surprise pops up, stays a while and shrinks away.
  ASSERT_TRUE(Shown(room.surprise.Get()));
  // By 0.4 seconds the pop has reached full size; 3 seconds later the scale is down to zero.
  RunSeconds(0.4);
  EXPECT_FLOAT_EQ(room.surprise->transform().LocalScale().x, 1.0f);
  RunSeconds(3.0);
  EXPECT_FLOAT_EQ(room.surprise->transform().LocalScale().x, 0.0f);
}

TEST_F(ChestRoomTest, AnOutfitAlreadyOwnedGrantsNothing) {
  // A first run owns the list's first entry.
  UseOutfits({"outfit-default"});
  // The case means something only if the outfit is owned beforehand, so the test stops here if it
  // is not.
  ASSERT_TRUE(OutfitItem::Instance()->Owned("outfit-default"));
  ChestRoom& room = OpenRoom();
  ASSERT_NE(room.itemPreview.Get(), nullptr);
  for (int i = 0; i < room.bestPrizeIndex; ++i) room.OpenChestFromUI(Chest(room, static_cast<size_t>(i)));
  const int coins = P().Coins();
  // A copy, not a reference, so that a change made by the opening would show up in the comparison.
  const auto owned = OutfitItem::Instance()->data->owned;
  room.OpenChestFromUI(Chest(room, 5));
  EXPECT_EQ(OutfitItem::Instance()->data->owned, owned);
  EXPECT_FALSE(OutfitItem::Instance()->HasNew());
  // The duplicate is not turned into coins either.
  EXPECT_EQ(P().Coins(), coins);
}

// One free opening withdraws the free button, Child(5), from all chests, while Child(4) is hidden
// on the opened chest and stays on chest 0. The count rises as for a paid opening, but the key is
// kept.
TEST_F(ChestRoomTest, FreeOpeningKeepsTheKeyAndHidesTheFreeOffers) {
  ChestRoom& room = OpenRoom();
  ChestItemView& chest = Chest(room, 2);
  Tap(chest.Child(5));
  EXPECT_EQ(P().KeyAmount(), 1);
  EXPECT_EQ(room.openCount, 1);
  EXPECT_FALSE(Shown(chest.chest()));
  EXPECT_TRUE(Shown(room.closeButton));
  EXPECT_TRUE(Shown(room.guideText.Get())) << "the hint is left as it was";
  EXPECT_FALSE(Shown(chest.Child(4)));
  EXPECT_TRUE(Shown(Chest(room, 0).Child(4)));
  for (const auto& ref : room.chests) EXPECT_FALSE(Shown(ref->Child(5))) << ref->gameObject().Name();
  // The key still opens another chest.
  room.OpenChest(Chest(room, 0));
  EXPECT_EQ(P().KeyAmount(), 0);
  EXPECT_EQ(room.openCount, 2);
}

TEST_F(ChestRoomTest, CloseCoversTheScreenAndStartsTheNextMatch) {
  ChestRoom& room = OpenRoom();
  room.OpenChest(Chest(room, 0));
  Tap(&room.closeButton->gameObject());
  // Checked before any frame runs, while the queue still holds the three steps. ASSERT guards the
  // indexing that follows.
  ASSERT_EQ(SM().sceneActions.size(), 3u);
  using T = SceneMaster::SceneActionType;
  EXPECT_EQ(SM().sceneActions[0].type, T::Close);
  EXPECT_EQ(SM().sceneActions[0].sceneID, SceneID::RewardSkin);
  EXPECT_EQ(SM().sceneActions[1].type, T::Reload);
  EXPECT_EQ(SM().sceneActions[1].sceneID, SceneID::Gameplay);
  EXPECT_EQ(SM().sceneActions[2].type, T::Close);
  EXPECT_EQ(SM().sceneActions[2].sceneID, SceneID::ChestRoom);
  // Read from the scene flow right after the tap, before a frame can change it.
  EXPECT_FLOAT_EQ(SM().showLoadingTime, 3.0f);
  ASSERT_NE(LoadingPanel::Instance(), nullptr);
  EXPECT_TRUE(LoadingPanel::Instance()->gameObject().ActiveSelf());
  EXPECT_FALSE(LoadingPanel::Instance()->shieldObject->ActiveSelf()) << "no input shield";
  RunFrames(6);
  EXPECT_TRUE(Loaded(SceneID::Gameplay));
  EXPECT_FALSE(Loaded(SceneID::ChestRoom));
}

TEST_F(ChestRoomTest, ChestsAndTheWayOutWorkFromTheKeyboard) {
  ChestRoom& room = OpenRoom();
  const auto press = [&](const char* key) {
    // Held for two frames and released for two, so the room sees a full press and the next key
    // starts from rest.
    engine::Input::Current()->SetControlValue(key, 1.0f);
    RunFrames(2);
    engine::Input::Current()->SetControlValue(key, 0.0f);
    RunFrames(2);
  };
  // Keys count from 1 and chests from 0, so 4 opens the chest at index 3.
  press("<Keyboard>/4");
  EXPECT_EQ(room.openCount, 1);
  EXPECT_FALSE(Shown(Chest(room, 3).chest())) << "the fourth chest";
  EXPECT_TRUE(Shown(Chest(room, 0).chest()));
  // Enter takes the place of the close button, which is on show by now because a chest has been
  // opened.
  press("<Keyboard>/enter");
  RunFrames(4);
  EXPECT_FALSE(Loaded(SceneID::ChestRoom));
}

// --- the key a match brings ---

class ResultKeyTest : public ChestRoomTest {
 protected:
  // Plays a match to its end with the key flag as the arena left it, then waits for
  // the result screen.
  void FinishMatch(bool win, bool holding) {
    LoadMatch();
    Match().Play();
    // Set once the match is under way, so that its start cannot overwrite the value, and before
    // the end, where the result reads it.
    Key::Holding = holding;
    EndMatch(win);
  }
};

TEST_F(ResultKeyTest, OnlyAWonMatchWithAKeyAddsItAndOffersTheChestRoom) {
  struct Case {
    bool win, holding;
  };
  // All four combinations run: a key is gained only with both a win and the flag, taking 2 to 3,
  // and the other three stay at 2.
  for (Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message() << "win=" << c.win << " holding=" << c.holding);
    // The engine stops before its data folder is replaced, as replacing the TempDir destroys the
    // old one. The new folder keeps the profile saved in one case out of the next.
    Stop();
    dir_ = std::make_unique<engine::test::TempDir>();
    Start();
    P().SetKeyAmount(2);
    FinishMatch(c.win, c.holding);
    Result* result = E().FindObjectOfType<Result>();
    ASSERT_NE(result, nullptr);
    const bool brought = c.win && c.holding;
    EXPECT_EQ(P().KeyAmount(), brought ? 3 : 2);
    EXPECT_EQ(result->keyBrought, brought);
    ASSERT_NE(result->chestRoomButton.Get(), nullptr);
    EXPECT_EQ(result->chestRoomButton->ActiveSelf(), brought);
    EXPECT_FALSE(Key::Holding) << "spent either way";
    // The new count is a checkpoint, on disk with the rest of the result.
    RunFrames(1);
    // Searches the saved text itself, which has no space after the colon: a key brought along must
    // read "keyAmount":3.
    EXPECT_NE(engine::Prefs::GetString(Profile::SAVE_NAME).find(std::string("\"keyAmount\":") + (brought ? "3" : "2")),
              std::string::npos);
  }
}

TEST_F(ResultKeyTest, TheChestRoomButtonLeavesTheResultForTheRoom) {
  FinishMatch(true, true);
  Result* result = E().FindObjectOfType<Result>();
  ASSERT_NE(result, nullptr);
  ASSERT_TRUE(result->chestRoomButton->ActiveSelf());
  Tap(result->chestRoomButton.Get());
  ASSERT_NE(LoadingPanel::Instance(), nullptr);
  EXPECT_TRUE(LoadingPanel::Instance()->gameObject().ActiveSelf());
  RunFrames(4);
  EXPECT_TRUE(Loaded(SceneID::ChestRoom));
  EXPECT_FALSE(Loaded(SceneID::Result));
  // The room sets the count to one on entry, whatever total the result screen had.
  EXPECT_EQ(P().KeyAmount(), 1) << "a visit is played with one key";
}

}  // namespace

namespace {

// Out of keys, a rewarded advert watched to its end brings one more, and the room offers
// the way to it only while a player could still use it; with nothing to watch the
// button says so.
TEST_F(ChestRoomTest, GetMoreKeyPaysAKeyForAWatchedAdvert) {
  ChestRoom& room = OpenRoom();
  // Leaves the player with no key, the state in which the button for more is offered.
  room.OpenChest(Chest(room, 0));  // the visit's key
  ASSERT_EQ(Profile::Instance()->KeyAmount(), 0);
  ASSERT_TRUE(Shown(room.getMoreKeyButton));
  // A request made before adverts are started gives no key, only the toast checked below.
  room.GetMoreKey();  // no advert layer yet
  RunFrames(2);
  EXPECT_EQ(Profile::Instance()->KeyAmount(), 0);
  ASSERT_FALSE(engine::ToastOverlay::Shown().empty());
  EXPECT_EQ(engine::ToastOverlay::Shown().back(), ChestRoom::kNoVideo);

  std::map<std::string, std::string> defaults;
  ZenobySDK::StatManagerConstants::AddDefaults(defaults);
  engine::RemoteConfig::SetDefaultsAsync(defaults);
  // Starts the advert layer on the default settings given just above; the two seconds let a first
  // rewarded advert load, which the readiness check needs.
  ZenobySDK::AdsManager::Instance()->InitAfterATTrack();
  RunSeconds(2.0);
  ASSERT_TRUE(ZenobySDK::AdsManager::Instance()->IsRewardedAdReady());
  room.GetMoreKey();
  // Runs half a second past the advert's full length, so that it counts as watched to its end.
  RunSeconds(engine::ads::CurrentConfig().rewardedDurationSeconds + 0.5);
  EXPECT_EQ(Profile::Instance()->KeyAmount(), 1);
  EXPECT_FALSE(Shown(room.getMoreKeyButton)) << "a key in hand: nothing more to fetch";
  // The advert is still open at this point: the key was paid when the time ran out, not on
  // closing.
  EXPECT_TRUE(engine::ads::TapClose());
  // The earned key is an ordinary one: it opens another chest and is used up by it.
  room.OpenChest(Chest(room, 1));  // the advert's key
  EXPECT_EQ(Profile::Instance()->KeyAmount(), 0);
}

}  // namespace
