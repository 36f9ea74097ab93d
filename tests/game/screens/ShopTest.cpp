// The shop from its scene file on the shipped outfits (and on smaller lists where the
// case needs one), and the way in from the match's pre-match view and back out.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/data/Prefs.h"
#include "engine/data/Resources.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiLayout.h"
#include "game/foundation/Boot.h"
#include "game/foundation/EventManager.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SceneMaster.h"
#include "game/items/OutfitItem.h"
#include "game/match/Gameplay.h"
#include "game/screens/Shop.h"
#include "game/services/AdsManager.h"
#include "game/services/StatManagerConstants.h"
#include "engine/platform/AdNetwork.h"
#include "engine/platform/RemoteConfig.h"
#include "engine/ui/ToastOverlay.h"
#include "tests/game/foundation/OnDisk.h"
#include "tests/game/items/ItemsFixture.h"

namespace {

// The order matters. Cards, preview models and pages are checked by index against this list, and a
// page holds four cards, so indexes 0 to 3 lie on the first page and outfit-robot, at index 4,
// opens the second.
const std::vector<std::string> kShopShipped = {"outfit-default", "outfit-ninja",  "outfit-boxer",  "outfit-pirate",
                                           "outfit-robot",   "outfit-cowboy", "outfit-knight", "outfit-zombie"};

class ShopTest : public items_test::ItemsFixture {
 protected:
  // Set in the constructor because GoogleTest runs that before SetUp, so the list is in place for
  // any setup that reads it. Tests that need a shorter list call WithOutfits before they open the
  // shop.
  ShopTest() { outfitIds = kShopShipped; }

  bool Loaded(SceneID id) { return E().Scenes().GetSceneByName(SceneName(id)) != nullptr; }
  OutfitItem& Outfits() { return *OutfitItem::Instance(); }
  Profile& Player() { return *Profile::Instance(); }

  // Loads the scene by name and runs two frames so that its objects are up before the lookup.
  // Coins and outfits that should shape the opening state have to be set before this call.
  ShopScene& OpenShop() {
    E().Scenes().LoadScene(SceneName(SceneID::Shop));
    RunFrames(2);
    ShopScene* shop = E().FindObjectOfType<ShopScene>();
    EXPECT_NE(shop, nullptr);
    return *shop;
  }
  // The path is relative to the named root and uses slashes, as in "Scroll/Content/Page0/Card0"
  // under "Shop". A missing root or a missing child gives null, which callers can assert on.
  engine::GameObject* Child(const std::string& root, const std::string& path) {
    engine::GameObject* r = E().FindGameObject(root);
    if (r == nullptr) return nullptr;
    engine::Transform* t = r->transform().Find(path);
    return t != nullptr ? &t->gameObject() : nullptr;
  }
  // Goes through at(), so an index past the last card throws instead of reading beyond the vector.
  ShopItemView& Card(ShopScene& shop, size_t i) { return *shop.itemViews.at(i).Get(); }
  // Calls the button's handler directly, so neither its place on screen nor anything lying over it
  // matters. Tests that care about the pointer path use Input::Tap instead. A failed ASSERT leaves
  // only this helper, and the calling test goes on.
  void Click(engine::GameObject* g) {
    ASSERT_NE(g, nullptr);
    engine::Button* button = g->GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr);
    engine::PointerEventData click;
    button->OnPointerClick(click);
  }
  // Holds the control for two frames and then releases it for two, so both changes are seen and
  // the same key can be pressed again. A call therefore costs four frames, which counts wherever a
  // test depends on timing.
  void Press(const char* key) {
    engine::Input::Current()->SetControlValue(key, 1.0f);
    RunFrames(2);
    engine::Input::Current()->SetControlValue(key, 0.0f);
    RunFrames(2);
  }
  // The ids whose model is showing.
  static std::vector<std::string> Shown(const ShopScene& shop) {
    // Comparing the result with a one-element vector proves two things at once: the right model is
    // showing, and no other one is.
    std::vector<std::string> out;
    for (const auto& [id, ref] : shop.previewModels)
      if (ref && ref->ActiveSelf()) out.push_back(id);
    return out;
  }
  // An empty reference counts as inactive, so EXPECT_TRUE also proves that the object exists,
  // while EXPECT_FALSE accepts a missing one. Only the object's own flag is read, not its
  // parents'.
  static bool Active(const engine::Ref<engine::GameObject>& g) { return g && g->ActiveSelf(); }
  // The player's record as a killed process would find it on disk.
  std::string SavedUser() { return foundation_test::ValueOr(foundation_test::OnDisk(DataDir()).Value(Profile::SAVE_NAME)); }
  std::string SavedOutfits() { return foundation_test::ValueOr(foundation_test::OnDisk(DataDir()).Value(OutfitItem::SaveKey())); }
};

// With nothing saved, index 0 is the one outfit that is owned and selected, so the loop compares
// each flag with i == 0 or its opposite. The new mark is off even there, since the default is
// already worn.
TEST_F(ShopTest, FreshProfileShowsEveryOutfitWithTheDefaultEquippedAndOnDisplay) {
  ShopScene& shop = OpenShop();
  ASSERT_EQ(shop.itemViews.size(), kShopShipped.size());
  EXPECT_EQ(shop.playerSkins, kShopShipped);
  for (size_t i = 0; i < kShopShipped.size(); ++i) {
    SCOPED_TRACE(kShopShipped[i]);
    ShopItemView& card = Card(shop, i);
    EXPECT_EQ(card.Id(), kShopShipped[i]);
    EXPECT_EQ(Active(card.ownedObject), i == 0);
    EXPECT_EQ(Active(card.lockedObject), i != 0);
    EXPECT_EQ(Active(card.selectedObject), i == 0);
    EXPECT_FALSE(Active(card.newObject));
    ASSERT_TRUE(card.icon);
    EXPECT_EQ(card.icon->Sprite(), "Outfits/Preview/" + kShopShipped[i]);
  }
  ASSERT_EQ(shop.previewModels.size(), kShopShipped.size());
  EXPECT_EQ(Shown(shop), std::vector<std::string>{"outfit-default"});
  engine::Transform* previews = shop.previewTransform.Get();
  ASSERT_NE(previews, nullptr);
  // The child index doubles as the index into kShopShipped, so this checks the order under
  // previewTransform. The size check on previewModels above says nothing about order.
  for (int i = 0; i < previews->ChildCount(); ++i) {
    engine::GameObject& model = previews->GetChild(i)->gameObject();
    EXPECT_EQ(model.Name(), kShopShipped[static_cast<size_t>(i)]) << "models are named by outfit, in list order";
    EXPECT_EQ(model.Layer(), GameConst::Data().UILayer);
  }
  EXPECT_EQ(shop.priceText->GetText(), "500");
  EXPECT_FALSE(shop.unlockButton->Interactable()) << "no coins";
  EXPECT_EQ(shop.pageCount, 2);
  // Two pages leave one step across the normalised range from 0 to 1, so the interval is 1 / (2 -
  // 1) = 1. With three pages it is 1 / (3 - 1) = 0.5, as ThreePagesSnapToHalves checks.
  EXPECT_FLOAT_EQ(shop.interval, 1.0f);
  EXPECT_FLOAT_EQ(shop.scroll->HorizontalNormalizedPosition(), 0.0f);
  // Coins for an advert: with no advert layer started there is nothing to watch, and
  // the tap says so and pays nothing.
  EXPECT_TRUE(shop.getCoinButton->Interactable());
  shop.GetCoin();
  RunFrames(2);
  EXPECT_EQ(Player().Coins(), 0);
  // Has to be an ASSERT, because back() on an empty vector is undefined.
  ASSERT_FALSE(engine::ToastOverlay::Shown().empty());
  EXPECT_EQ(engine::ToastOverlay::Shown().back(), ShopScene::kNoVideo);
}

// The shop's coins and the chest room's key come only once the advert has played to
// its end; one shown before any advert has loaded pays nothing.
TEST_F(ShopTest, ARewardedAdvertPaysTheCoinsOnceWatchedToTheEnd) {
  // These defaults make the facade pick the network implementation. With no value it would fall
  // back to the dummy, which never has a rewarded advert ready. They must be in place before
  // InitAfterATTrack reads them.
  std::map<std::string, std::string> defaults;
  ZenobySDK::StatManagerConstants::AddDefaults(defaults);
  engine::RemoteConfig::SetDefaultsAsync(defaults);
  ShopScene& shop = OpenShop();
  ZenobySDK::AdsManager* ads = ZenobySDK::AdsManager::Instance();
  ads->InitAfterATTrack();
  shop.GetCoin();  // nothing loaded yet
  // Gives the first load time to answer, and also shows that the earlier refused request is not
  // honoured later, once an advert has arrived.
  RunSeconds(2.0);
  EXPECT_EQ(Player().Coins(), 0);
  ASSERT_TRUE(ads->IsRewardedAdReady());
  shop.GetCoin();
  EXPECT_EQ(engine::ads::FullScreenShowing(), engine::ads::FullScreenKind::Rewarded);
  // The two waits straddle the end of the advert. For a length of 10 seconds, the first stops at 5
  // with nothing paid and the second at 10.5 with the coins in, the extra half second being slack
  // for the reward to arrive.
  RunSeconds(engine::ads::CurrentConfig().rewardedDurationSeconds * 0.5);
  EXPECT_EQ(Player().Coins(), 0) << "not before the end";
  RunSeconds(engine::ads::CurrentConfig().rewardedDurationSeconds * 0.5 + 0.5);
  EXPECT_EQ(Player().Coins(), shop.rewardCoinAmount);
  EXPECT_TRUE(engine::ads::TapClose());
  // Lets the close be handled, so a second payment made on closing would show up here.
  RunSeconds(1.0);
  EXPECT_EQ(Player().Coins(), shop.rewardCoinAmount) << "paid once";
}

TEST_F(ShopTest, TheRandomUnlockNeedsTheFullPrice) {
  struct Case {
    int coins;
    bool canBuy;
  };
  // The cases share one profile, so their order matters: the refused ones come first because they
  // expect outfit-default to be worn still. After a purchase that no longer holds.
  for (const Case& c : {Case{0, false}, Case{499, false}, Case{500, true}, Case{1250, true}}) {
    SCOPED_TRACE(c.coins);
    Player().SetCoins(c.coins);
    ShopScene& shop = OpenShop();
    EXPECT_EQ(shop.unlockButton->Interactable(), c.canBuy);
    // The button and the call behind it both refuse when short.
    Click(Child("Shop", "UnlockButton"));
    // The save happens at the end of the frame, so this one has to run before SavedUser and
    // SavedOutfits are read below.
    RunFrames(1);
    if (!c.canBuy) {
      shop.UnlockRandom();
      EXPECT_EQ(Player().Coins(), c.coins);
      EXPECT_EQ(Outfits().Current(), "outfit-default");
      continue;
    }
    EXPECT_EQ(Player().Coins(), c.coins - 500);
    // The draw is random, so the test takes whichever outfit is now worn and checks everything
    // else against it. That also covers a draw that hits an outfit bought in the case before.
    const std::string drawn = Outfits().Current();
    EXPECT_TRUE(Outfits().Owned(drawn));
    EXPECT_FALSE(Outfits().IsNew(drawn)) << "bought is worn at once";
    EXPECT_EQ(Shown(shop), std::vector<std::string>{drawn});
    for (size_t i = 0; i < shop.itemViews.size(); ++i)
      EXPECT_EQ(Active(Card(shop, i).selectedObject), Card(shop, i).Id() == drawn);
    // Whatever is left decides the button.
    EXPECT_EQ(shop.unlockButton->Interactable(), Player().Coins() >= 500);
    // A checkpoint: the payment and the outfit are on disk once the frame is over.
    EXPECT_NE(SavedUser().find("\"coins\":" + std::to_string(c.coins - 500)), std::string::npos) << SavedUser();
    // Matches the raw saved text, which has no space after the colon. The closing quote makes the
    // match exact, so a longer id that merely starts the same way would not pass.
    EXPECT_NE(SavedOutfits().find("\"current\":\"" + drawn + "\""), std::string::npos) << SavedOutfits();
  }
}

// No frame runs between SetCoins and the checks, so the button has to follow the change within the
// call itself. The values cross the price in both directions: 499 is short, 500 is enough, 120 is
// short again.
TEST_F(ShopTest, CoinsArrivingWhileOpenSwitchTheUnlockOn) {
  Player().SetCoins(499);
  ShopScene& shop = OpenShop();
  EXPECT_FALSE(shop.unlockButton->Interactable());
  Player().SetCoins(500);
  EXPECT_TRUE(shop.unlockButton->Interactable());
  Player().SetCoins(120);
  EXPECT_FALSE(shop.unlockButton->Interactable());
}

TEST_F(ShopTest, WithOneOutfitTheDrawBuysTheOwnedOneAgain) {
  // Has to come before OpenShop, which fills the cards from the list as it stands at that moment.
  WithOutfits({"outfit-default"});
  Player().SetCoins(1000);
  ShopScene& shop = OpenShop();
  ASSERT_EQ(shop.previewModels.size(), 1u);
  EXPECT_EQ(Card(shop, 0).Id(), "outfit-default");
  // Cards with no outfit are blank, locked and take no taps.
  for (size_t i = 1; i < shop.itemViews.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Card(shop, i).Id().empty());
    EXPECT_TRUE(Active(Card(shop, i).lockedObject));
    EXPECT_FALSE(Card(shop, i).gameObject().GetComponent<engine::Button>()->Interactable());
  }
  auto* listener = Listen();
  // The draw has a single candidate, and it is already owned. The price is still taken, 1000 - 500
  // = 500, and the checks below show that the record gains neither a second entry nor a new mark.
  shop.UnlockRandom();
  EXPECT_EQ(Player().Coins(), 500) << "an owned outfit drawn still costs the price";
  EXPECT_EQ(Outfits().Current(), "outfit-default");
  EXPECT_EQ(Outfits().Define()->list.size(), 1u);
  EXPECT_FALSE(Outfits().HasNew());
  // At least one event is required and further ones are allowed, so the test does not fix how many
  // a purchase sends.
  EXPECT_GE(listener->events, 1);
  EXPECT_EQ(Shown(shop), std::vector<std::string>{"outfit-default"});
}

TEST_F(ShopTest, ADrawWithNoCardCostsNothing) {
  // The only outfit has no model, so no card carries it: every draw finds no card.
  engine::Resources::AddText("Outfits/outfit-plain.prefab", R"({"root": {"name": "outfit-plain"}})");
  WithOutfits({"outfit-plain"});
  Player().SetCoins(500);
  ShopScene& shop = OpenShop();
  ASSERT_TRUE(shop.previewModels.empty());
  // Proves that the price is met, so the unchanged coins below can come only from the draw finding
  // no card, not from a refusal for lack of money.
  ASSERT_TRUE(shop.unlockButton->Interactable());
  shop.UnlockRandom();
  EXPECT_EQ(Player().Coins(), 500);
  EXPECT_FALSE(engine::Prefs::HasKey(OutfitItem::SaveKey())) << "nothing granted, nothing written";
}

TEST_F(ShopTest, ATemplateWithoutAModelShiftsTheLaterCardsUp) {
  engine::Resources::AddText("Outfits/outfit-plain.prefab", R"({"root": {"name": "outfit-plain"}})");
  // Two ids fall out for different reasons: outfit-plain has a prefab that is nothing but a named
  // root, and outfit-missing gets no prefab here. The three left close up, so outfit-boxer moves
  // from list index 4 to card 2 and card 3 stays blank.
  WithOutfits({"outfit-default", "outfit-plain", "outfit-ninja", "outfit-missing", "outfit-boxer"});
  ShopScene& shop = OpenShop();
  EXPECT_EQ(shop.previewModels.size(), 3u);
  EXPECT_EQ(shop.previewModels.count("outfit-plain"), 0u);
  EXPECT_EQ(shop.previewTransform->ChildCount(), 3);
  EXPECT_EQ(Card(shop, 0).Id(), "outfit-default");
  EXPECT_EQ(Card(shop, 1).Id(), "outfit-ninja");
  EXPECT_EQ(Card(shop, 2).Id(), "outfit-boxer");
  EXPECT_TRUE(Card(shop, 3).Id().empty());
}

TEST_F(ShopTest, TappingAnOwnedCardEquipsItAndALockedOneDoesNothing) {
  // The second argument says whether the outfit is also put on. With false it is owned but marked
  // as new until it is first worn.
  Outfits().Unlock("outfit-ninja", false);
  ShopScene& shop = OpenShop();
  ShopItemView& ninja = Card(shop, 1);
  EXPECT_TRUE(Active(ninja.ownedObject));
  EXPECT_TRUE(Active(ninja.newObject)) << "won, not yet worn";
  // Taken after the unlock and the opening, so the count covers the taps alone and can be compared
  // exactly.
  auto* listener = Listen();

  Click(&Card(shop, 2).gameObject());  // a locked outfit
  EXPECT_EQ(Outfits().Current(), "outfit-default");
  EXPECT_EQ(listener->events, 0);

  Click(&ninja.gameObject());
  EXPECT_EQ(Outfits().Current(), "outfit-ninja");
  EXPECT_EQ(listener->events, 1);
  EXPECT_FALSE(Active(ninja.newObject));
  EXPECT_TRUE(Active(ninja.selectedObject));
  EXPECT_FALSE(Active(Card(shop, 0).selectedObject));
  EXPECT_EQ(Shown(shop), std::vector<std::string>{"outfit-ninja"});
  // Equipping is written out at the end of a frame, so the file is read only after this one.
  RunFrames(1);
  EXPECT_NE(SavedOutfits().find("\"current\":\"outfit-ninja\""), std::string::npos) << "equipping is a checkpoint";

  // Number keys press the cards on the page in view.
  Press("<Keyboard>/1");
  // Key 1 stands for the first card on the page in view, which is outfit-default. It is owned, so
  // the press takes the player out of outfit-ninja again.
  EXPECT_EQ(Outfits().Current(), "outfit-default");
}

TEST_F(ShopTest, TheListOpensOnThePageOfTheEquippedOutfit) {
  struct Case {
    std::string equipped;
    float position;
  };
  // The page is the outfit's index divided by four, rounded down. The middle two cases sit on
  // either side of the boundary: outfit-pirate is index 3 and gives page 0, outfit-robot is index
  // 4 and gives page 1, at position 1.
  for (const Case& c : {Case{"outfit-default", 0.0f}, Case{"outfit-pirate", 0.0f}, Case{"outfit-robot", 1.0f},
                        Case{"outfit-zombie", 1.0f}}) {
    SCOPED_TRACE(c.equipped);
    Outfits().Unlock(c.equipped, true);
    ShopScene& shop = OpenShop();
    EXPECT_FLOAT_EQ(shop.scroll->HorizontalNormalizedPosition(), c.position);
    // Half a second or so of frames in which the snapping could pull the list off the opening
    // page, if the two disagreed about where it lies.
    RunFrames(30);
    EXPECT_FLOAT_EQ(shop.scroll->HorizontalNormalizedPosition(), c.position) << "and stays there";
  }
}

TEST_F(ShopTest, TheListSettlesOnTheNearestPageAndTheDotsAndArrowsFollow) {
  struct Case {
    float from;
    float page;
  };
  // Halfway goes to the even page.
  for (const Case& c : {Case{0.2f, 0.0f}, Case{0.5f, 0.0f}, Case{0.51f, 1.0f}, Case{0.9f, 1.0f}}) {
    SCOPED_TRACE(c.from);
    ShopScene& shop = OpenShop();
    shop.scroll->SetHorizontalNormalizedPosition(c.from);
    // A list at rest is below snapVelocity, so the snapping takes over at once. With speed left
    // over it would coast first, as AFastFlickCoastsBeforeItSnaps shows.
    shop.scroll->SetVelocity({});
    RunFrames(1);
    const float after = shop.scroll->HorizontalNormalizedPosition();
    // Asks only that the first frame shortens the distance, not by how much. From 0.51, for
    // instance, the list must end up less than 0.49 away from 1.
    EXPECT_LT(std::abs(after - c.page), std::abs(c.from - c.page)) << "moves towards the page";
    RunFrames(60);
    EXPECT_NEAR(shop.scroll->HorizontalNormalizedPosition(), c.page, 1e-3f);
    const bool second = c.page == 1.0f;
    EXPECT_EQ(Active(shop.dots[0]), !second);
    EXPECT_EQ(Active(shop.dots[1]), second);
    // An arrow shows only where there is a page to turn to, so on the first of two pages the left
    // one is hidden and on the last the right one.
    EXPECT_EQ(Active(shop.navs[0]), second) << "left arrow";
    EXPECT_EQ(Active(shop.navs[1]), !second) << "right arrow";
  }
}

TEST_F(ShopTest, AFastFlickCoastsBeforeItSnaps) {
  ShopScene& shop = OpenShop();
  // The nearest page from here is 0, so snapping would lower the position. Any rise in the next
  // frame can only be the flick carrying on.
  shop.scroll->SetHorizontalNormalizedPosition(0.3f);
  shop.scroll->SetVelocity({-2000, 0});  // content moving left: towards the second page
  RunFrames(1);
  EXPECT_GT(shop.scroll->HorizontalNormalizedPosition(), 0.3f) << "coasting, not pulled back";
  RunFrames(120);
  const float end = shop.scroll->HorizontalNormalizedPosition();
  // Either page is accepted, because how far the flick carries is not fixed here. What counts is
  // that the list does not rest between pages.
  EXPECT_TRUE(std::abs(end) < 1e-3f || std::abs(end - 1.0f) < 1e-3f) << end;
}

TEST_F(ShopTest, LettingGoOfASlowDragStopsTheListAndItEasesToTheNearestPage) {
  ShopScene& shop = OpenShop();
  engine::Input& in = *engine::Input::Current();
  const engine::Vector2 start = engine::UiLayout::ScreenRect(*shop.scroll->gameObject().GetComponent<engine::RectTransform>()).Center();
  // Finger steps below are in canvas units and are multiplied by this to get screen pixels, so the
  // drag covers the same share of a page at any resolution.
  const float scale = engine::UiLayout::ScaleFactorOf(shop.gameObject());
  // A quick pull a third of a page to the left, then a slow creep, then let go.
  engine::Vector2 at = start;
  // The same pointer id runs through Down, Move and Up, which makes them one gesture.
  in.QueuePointer(engine::PointerPhase::Down, 1, at);
  RunFrames(1);
  // Twelve steps of 30 make 360 canvas units, a third of a page 1080 units wide. The creep adds 40
  // * 0.4 = 16 more, so the list stands at about 0.35, inside the bounds asserted below.
  for (int i = 0; i < 12; ++i) {
    at.x -= 30.0f * scale;
    in.QueuePointer(engine::PointerPhase::Move, 1, at);
    RunFrames(1);
  }
  // The list's speed follows the finger with some lag; long enough for it to catch up.
  for (int i = 0; i < 40; ++i) {
    at.x -= 0.4f * scale;  // 24 canvas units a second: below the snapping speed
    in.QueuePointer(engine::PointerPhase::Move, 1, at);
    RunFrames(1);
  }
  const float dragged = shop.scroll->HorizontalNormalizedPosition();
  ASSERT_GT(dragged, 0.1f);
  ASSERT_LT(dragged, 0.5f);
  // The speed must still be above zero just before the release. Otherwise the zero checked after
  // it would prove nothing about letting go.
  ASSERT_GT(shop.scroll->Velocity().Magnitude(), 0.0f);
  ASSERT_LT(shop.scroll->Velocity().Magnitude(), shop.snapVelocity);
  in.QueuePointer(engine::PointerPhase::Up, 1, at);
  RunFrames(1);
  EXPECT_EQ(shop.scroll->Velocity().Magnitude(), 0.0f) << "no coasting after a slow release";
  RunFrames(60);
  EXPECT_NEAR(shop.scroll->HorizontalNormalizedPosition(), 0.0f, 1e-3f);
}

TEST_F(ShopTest, ThreePagesSnapToHalves) {
  ShopScene& shop = OpenShop();
  engine::RectTransform* content = shop.scroll->content.Get();
  ASSERT_NE(content, nullptr);
  // An empty object with a RectTransform is enough to count as a page. It needs no cards, because
  // this test looks at positions alone.
  engine::GameObject* extra = engine::GameObject::Create("Page2");
  extra->AddComponent<engine::RectTransform>();
  extra->transform().SetParent(&content->transform(), false);
  // Three pages of 1080 units each. The width has to grow with the page count, or the normalised
  // positions would not line up with the pages.
  content->SetSizeDelta({3240, 0});
  // Page count and interval were worked out when the shop opened, so they have to be worked out
  // again after the content has changed.
  shop.InitScroll();
  EXPECT_EQ(shop.pageCount, 3);
  EXPECT_FLOAT_EQ(shop.interval, 0.5f);
  // With an interval of 0.5, the target is the nearest multiple. 0.6 / 0.5 = 1.2 rounds to 1 and
  // gives 0.5, while 0.8 / 0.5 = 1.6 rounds to 2 and gives 1.
  for (auto [from, page] : {std::pair{0.2f, 0.0f}, std::pair{0.6f, 0.5f}, std::pair{0.8f, 1.0f}}) {
    SCOPED_TRACE(from);
    shop.scroll->SetHorizontalNormalizedPosition(from);
    shop.scroll->SetVelocity({});
    RunFrames(60);
    EXPECT_NEAR(shop.scroll->HorizontalNormalizedPosition(), page, 1e-3f);
  }
}

TEST_F(ShopTest, PageArrowsAndTheirKeysTurnThePage) {
  ShopScene& shop = OpenShop();
  Press("<Keyboard>/rightArrow");
  EXPECT_FLOAT_EQ(shop.scroll->HorizontalNormalizedPosition(), 1.0f);
  RunFrames(10);
  // The position is still exact after more frames, so the snapping treats the turned page as its
  // target and does not pull back to the old one.
  EXPECT_FLOAT_EQ(shop.scroll->HorizontalNormalizedPosition(), 1.0f);
  // The position is checked with no frame in between: a page turn jumps straight to its target,
  // where a released drag eases.
  Click(Child("Shop", "PrevPage"));
  EXPECT_FLOAT_EQ(shop.scroll->HorizontalNormalizedPosition(), 0.0f);
}

TEST_F(ShopTest, EveryControlIsOnScreenClearOfTheOthersAndTappableOnSmallAndLargePhones) {
  const std::vector<std::string> controls = {"CloseButton", "Coins",      "Preview",      "Scroll/Content/Page0/Card0",
                                             "Scroll/Content/Page0/Card1", "Scroll/Content/Page0/Card2",
                                             "Scroll/Content/Page0/Card3", "NextPage",     "UnlockButton",
                                             "GetCoinButton"};
  const std::vector<std::string> tappable = {"CloseButton", "Scroll/Content/Page0/Card0", "Scroll/Content/Page0/Card3",
                                             "NextPage", "UnlockButton"};
  // The comparisons are strict, so rectangles that merely share an edge do not overlap: one from 0
  // to 10 and one from 10 to 20 pass.
  auto overlap = [](const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    // Set before the scene is loaded, so the shop is laid out for this size from its first frame.
    engine::Screen::SetSize(w, h);
    OpenShop();
    const engine::Rect screen{0, 0, static_cast<float>(w), static_cast<float>(h)};
    std::vector<engine::Rect> rects;
    // Adds one rectangle per path, in the same order, so that an index in the pair check names the
    // right control in its message.
    for (const std::string& path : controls) {
      engine::GameObject* g = Child("Shop", path);
      ASSERT_NE(g, nullptr) << path;
      rects.push_back(engine::UiLayout::ScreenRect(*g->GetComponent<engine::RectTransform>()));
      const engine::Rect& r = rects.back();
      EXPECT_TRUE(screen.Contains(r.Min()) && screen.Contains(r.Max())) << path << " leaves the screen";
      // A finger's width even on the small phone.
      EXPECT_GE(std::min(r.width, r.height), 0.03f * static_cast<float>(h)) << path;
    }
    // Starting j at i + 1 compares each pair once and never a control with itself, which makes 45
    // pairs for the ten controls.
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size(); ++j)
        EXPECT_FALSE(overlap(rects[i], rects[j])) << controls[i] << " overlaps " << controls[j];
    for (const std::string& path : tappable) {
      engine::GameObject* g = Child("Shop", path);
      // Being in view is not enough, since something lying on top could take the tap. This asks
      // whether a tap at the centre really arrives at the control.
      EXPECT_TRUE(engine::UiLayout::TapReaches(engine::UiLayout::ScreenRect(*g->GetComponent<engine::RectTransform>()).Center(), *g))
          << path;
    }
    // The second page lies off screen until it is turned to.
    engine::GameObject* hidden = Child("Shop", "Scroll/Content/Page1/Card4");
    EXPECT_FALSE(screen.Contains(engine::UiLayout::ScreenRect(*hidden->GetComponent<engine::RectTransform>()).Center()));
  }
}

// --- the way in and out ---

class LevelStartListener : public engine::Component {
  KA_COMPONENT(LevelStartListener)

 public:
  int heard = 0;
  // Subscribing happens on enable, so the moment the component is added decides its place behind
  // listeners that are already there.
  void OnEnable() override {
    EventManager::Instance()->AddListener(GameEvent::OnLevelStart,
                                          EventManager::OnEvent::Bind(this, &LevelStartListener::OnStart));
  }
  void OnStart(GameEvent, engine::Component*, const std::any&) { ++heard; }
};

class ShopFlowTest : public ShopTest {
 protected:
  void LoadMatch() {
    E().Scenes().LoadScene(SceneName(SceneID::Gameplay));
    RunFrames(2);
  }
  // Looks the button up afresh on each call. Reloading the match replaces the object, so a pointer
  // kept from before must not be used afterwards.
  ShopButton* Button() { return E().FindObjectOfType<ShopButton>(); }
};

TEST_F(ShopFlowTest, TheShopButtonOpensTheShopBehindTheShieldAndCloseGoesBackToANewMatch) {
  LoadMatch();
  ShopButton* button = Button();
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->gameObject().ActiveInHierarchy());

  // Through the pointer path, as a finger would: the button, not the panel under it.
  const engine::Vector2 centre =
      engine::UiLayout::ScreenRect(*button->gameObject().GetComponent<engine::RectTransform>()).Center();
  engine::Input::Current()->Tap(centre);
  // After a single frame the panel is up but the shop is not yet expected. The shield alone shows,
  // without the loading display, and the scene itself follows within the next three frames.
  RunFrames(1);
  LoadingPanel* panel = LoadingPanel::Instance();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->gameObject().ActiveSelf());
  EXPECT_TRUE(panel->shieldObject->ActiveSelf());
  EXPECT_FALSE(panel->loadingObject->ActiveSelf());
  RunFrames(3);
  EXPECT_TRUE(Loaded(SceneID::Shop));
  EXPECT_TRUE(Loaded(SceneID::Gameplay)) << "the shop lies over the match";
  EXPECT_EQ(Gameplay::Instance()->CurrentState(), Gameplay::State::WarmUp) << "the tap did not start the fight";

  // The shield keeps the shop's keys from acting until it clears.
  RunSeconds(1.6);
  EXPECT_FALSE(panel->shieldObject->ActiveSelf());

  Press("<Keyboard>/escape");
  RunFrames(4);
  EXPECT_FALSE(Loaded(SceneID::Shop));
  EXPECT_TRUE(Loaded(SceneID::Gameplay));
  // Fetched again rather than through the earlier pointer, because closing the shop reloaded the
  // match and its view with it.
  ASSERT_NE(Button(), nullptr);
  EXPECT_TRUE(Button()->gameObject().ActiveInHierarchy()) << "a fresh pre-match view";
  // The cards leaving took every skin listener with them, but not the new view's badge.
  Outfits().Unlock("outfit-pirate", false);
  EXPECT_TRUE(Active(Button()->noticeAnimation));
}

TEST_F(ShopFlowTest, TheShopKeyOpensTheShop) {
  LoadMatch();
  RunFrames(2);
  Press("<Keyboard>/s");
  RunFrames(2);
  EXPECT_TRUE(Loaded(SceneID::Shop));
  EXPECT_EQ(Gameplay::Instance()->CurrentState(), Gameplay::State::WarmUp);
}

TEST_F(ShopFlowTest, TheShopButtonIsOnScreenAndClearOfTheHomeButtonOnSmallAndLargePhones) {
  for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    engine::Screen::SetSize(w, h);
    LoadMatch();
    ASSERT_NE(Button(), nullptr);
    const engine::Rect shop = engine::UiLayout::ScreenRect(*Button()->gameObject().GetComponent<engine::RectTransform>());
    const engine::Rect home = engine::UiLayout::ScreenRect(*Child("MatchUI", "HomeButton")->GetComponent<engine::RectTransform>());
    const engine::Rect screen{0, 0, static_cast<float>(w), static_cast<float>(h)};
    EXPECT_TRUE(screen.Contains(shop.Min()) && screen.Contains(shop.Max()));
    // The two buttons must be apart horizontally, whatever their heights. Touching edges are
    // allowed.
    EXPECT_TRUE(shop.x >= home.x + home.width || home.x >= shop.x + shop.width);
    EXPECT_TRUE(engine::UiLayout::TapReaches(shop.Center(), Button()->gameObject()));
  }
}

TEST_F(ShopFlowTest, CloseReloadsTheMatchThenClosesTheShopInOneFrame) {
  LoadMatch();
  // Goes through SceneMaster so that the shop is laid over the match, which closing then has to
  // reload.
  SceneMaster::Instance()->OpenScene(SceneID::Shop);
  RunFrames(2);
  SceneMaster& sm = *SceneMaster::Instance();
  Click(Child("Shop", "CloseButton"));
  // No frame has run since the click, so both actions are still queued and their order can be
  // read. The match is reloaded first and the shop closed second.
  ASSERT_EQ(sm.sceneActions.size(), 2u);
  EXPECT_EQ(sm.sceneActions[0].type, SceneMaster::SceneActionType::Reload);
  EXPECT_EQ(sm.sceneActions[0].sceneID, SceneID::Gameplay);
  EXPECT_EQ(sm.sceneActions[1].type, SceneMaster::SceneActionType::Close);
  EXPECT_EQ(sm.sceneActions[1].sceneID, SceneID::Shop);
}

TEST_F(ShopFlowTest, TheBadgeShowsWhileAnOutfitWaitsAndTheButtonGoesWhenTheFightStarts) {
  LoadMatch();
  ShopButton* button = Button();
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(Active(button->noticeAnimation));
  // Both badge changes are checked without running a frame: unlocking without wearing turns it on,
  // and wearing the outfit turns it off.
  Outfits().Unlock("outfit-robot", false);
  EXPECT_TRUE(Active(button->noticeAnimation));
  Outfits().SetCurrent("outfit-robot");
  EXPECT_FALSE(Active(button->noticeAnimation));

  // Whoever listens after the button still hears the fight start.
  auto* after = engine::GameObject::Create("LevelStartListener")->AddComponent<LevelStartListener>();
  Gameplay::Instance()->Play();
  EXPECT_EQ(after->heard, 1);
  RunFrames(1);
  EXPECT_FALSE(button->gameObject().ActiveSelf());
}

TEST_F(ShopFlowTest, TheBadgeIsUpAlreadyWhenTheMatchOpensWithANewOutfit) {
  // The unlock happens before there is a button to hear of it, so the badge has to come from the
  // saved state when the view opens and not from an event.
  Outfits().Unlock("outfit-robot", false);
  LoadMatch();
  ASSERT_NE(Button(), nullptr);
  EXPECT_TRUE(Active(Button()->noticeAnimation));
}

}  // namespace
