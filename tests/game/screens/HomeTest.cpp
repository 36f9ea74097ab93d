// The home screen from its scene file on the shipped outfits, and from small screens
// built in code where the number of cards and outfits must differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/ui/ToastOverlay.h"
#include "engine/data/Prefs.h"
#include "engine/data/Resources.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiLayout.h"
#include "game/foundation/Boot.h"
#include "game/foundation/Profile.h"
#include "game/foundation/AntiDoubleClick.h"
#include "game/foundation/SceneMaster.h"
#include "game/items/ArenaItem.h"
#include "game/items/GlobalCoin.h"
#include "game/items/OutfitItem.h"
#include "game/match/CharacterBase.h"
#include "game/match/Hud.h"
#include "game/screens/CharacterCard.h"
#include "game/screens/Home.h"
#include "game/items/ChestRoom.h"
#include "game/screens/KeyShortcut.h"
#include "game/screens/PlayerNameField.h"
#include "tests/game/items/ItemsFixture.h"
#include "tests/support/TestWorld.h"

namespace {

// Drives the home scene through running frames and checks what it leaves behind: loaded scenes,
// queued scene actions, the equipped outfit, saved prefs and the texts on screen. A test opens the
// scene, finds a control by its path under the root object, then either calls the button's click
// handler directly or taps the control's centre through the input. Profile, outfit and scene state
// live in singletons, so balances and unlocks that the opening must see are set before the scene
// loads. A second fixture builds the screen in code to vary the number of cards and outfits. The
// ids below are in card order, and a fresh profile owns only the first.
const std::vector<std::string> kShipped = {"outfit-default", "outfit-ninja",  "outfit-boxer",  "outfit-pirate",
                                           "outfit-robot",   "outfit-cowboy", "outfit-knight", "outfit-zombie"};

class HomeTest : public engine::test::RuntimeTest {
 protected:
  // Asks the engine's scene manager, not SceneMaster's queue, so tests run some frames after
  // OpenScene or CloseScene before they call it.
  bool Loaded(SceneID id) { return E().Scenes().GetSceneByName(SceneName(id)) != nullptr; }
  // Walks the whole scene list because a lookup by name gives back one scene and would hide a
  // second copy.
  int LoadedCount(SceneID id) {
    int n = 0;
    for (int i = 0; i < E().Scenes().SceneCount(); ++i)
      if (engine::Scene* s = E().Scenes().GetSceneAt(i); s != nullptr && s->Name() == SceneName(id)) ++n;
    return n;
  }
  // The game as it starts: the home scene in place of everything.
  Home& OpenHome() {
    E().Scenes().LoadScene(SceneName(SceneID::Home));
    RunFrames(2);
    Home* home = E().FindObjectOfType<Home>();
    EXPECT_NE(home, nullptr);
    return *home;
  }
  // The path is relative to the object named "Home", which must already be loaded. Only a missing
  // child comes back as null.
  engine::GameObject* Child(const std::string& path) {
    engine::Transform* t = E().FindGameObject("Home")->transform().Find(path);
    return t != nullptr ? &t->gameObject() : nullptr;
  }
  CharacterCard* Card(int i) { return Child("Cards/Card" + std::to_string(i))->GetComponent<CharacterCard>(); }
  // As the player's tap reaches the button.
  void Click(engine::GameObject* g) {
    // A failed ASSERT leaves this helper only, and the calling test carries on. The handler is
    // called directly, so the button's interactable state counts but its place on screen and
    // anything covering it do not.
    ASSERT_NE(g, nullptr);
    engine::Button* button = g->GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr);
    engine::PointerEventData click;
    button->OnPointerClick(click);
  }
  std::string TextAt(const std::string& path) {
    engine::GameObject* g = Child(path);
    // A marker text instead of null lets the failed comparison in the test print which path or
    // component was missing.
    if (g == nullptr) return "<missing " + path + ">";
    engine::Text* text = g->GetComponent<engine::Text>();
    return text != nullptr ? text->GetText() : "<no text>";
  }
  engine::Rect ScreenRectOf(const std::string& path) {
    return engine::UiLayout::ScreenRect(*Child(path)->GetComponent<engine::RectTransform>());
  }
  // A real tap on the object's centre, wherever it lands.
  void Tap(const std::string& path) {
    // Goes through the input, so whichever control lies on top at that point gets the tap. The
    // frame that follows lets the tap be handled.
    engine::Input::Current()->Tap(ScreenRectOf(path).Center());
    RunFrames(1);
  }
  // The ids whose display copy is showing.
  std::vector<std::string> Shown(const Home& home) {
    std::vector<std::string> out;
    // Tests compare the whole result with a one-element list, which proves both that the right
    // copy shows and that no second one does.
    for (const auto& [id, ref] : home.previews)
      if (ref && ref->ActiveSelf()) out.push_back(id);
    return out;
  }
};

TEST_F(HomeTest, OpeningTheGameInHomeLoadsTheBootSceneOnce) {
  // The boot must not have happened yet, or the count of one below would say nothing about what
  // opening home does.
  ASSERT_FALSE(GameManager::Initialized());
  OpenHome();
  EXPECT_TRUE(GameManager::Initialized());
  EXPECT_EQ(LoadedCount(SceneID::Main), 1);
  // Coming home again later (from a match) does not boot a second time.
  SceneMaster::Instance()->CloseScene(SceneID::Home);
  RunFrames(3);
  // Home has to be really gone here, otherwise the reopening below would pass without loading
  // anything.
  ASSERT_FALSE(Loaded(SceneID::Home));
  SceneMaster::Instance()->OpenScene(SceneID::Home);
  RunFrames(3);
  EXPECT_TRUE(Loaded(SceneID::Home));
  EXPECT_EQ(LoadedCount(SceneID::Main), 1);
}

TEST_F(HomeTest, FreshProfileShowsEveryOutfitWithOnlyTheDefaultUnlockedAndOnDisplay) {
  Home& home = OpenHome();
  ASSERT_EQ(home.characterCards.size(), kShipped.size());
  for (size_t i = 0; i < kShipped.size(); ++i) {
    SCOPED_TRACE(kShipped[i]);
    CharacterCard* card = home.characterCards[i].Get();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->ID(), kShipped[i]) << "cards follow child order";
    // Index 0 is the default outfit, so cards 1 to 7 must be locked, unselected and not
    // interactable.
    EXPECT_EQ(card->IsLocked(), i != 0);
    EXPECT_EQ(card->selected->ActiveSelf(), i == 0);
    EXPECT_EQ(card->gameObject().GetComponent<engine::Button>()->Interactable(), i == 0);
  }
  ASSERT_EQ(home.previews.size(), kShipped.size());
  EXPECT_EQ(Shown(home), std::vector<std::string>{"outfit-default"});
  engine::GameObject* wrapper = home.previewWrapper.Get();
  ASSERT_NE(wrapper, nullptr);
  for (const auto& [id, ref] : home.previews) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->transform().Parent(), &wrapper->transform());
    // A display copy, not a fighter.
    if (HealthBar* bar = ref->GetComponentInChildren<HealthBar>(true)) {
      EXPECT_FALSE(bar->gameObject().ActiveSelf());
    }
    if (Pointer* pointer = ref->GetComponentInChildren<Pointer>(true)) {
      EXPECT_FALSE(pointer->gameObject().ActiveSelf());
    }
    // The fighter component has to exist and be disabled, while the health bar and pointer above
    // are checked only where a copy has them.
    CharacterBase* fighter = ref->GetComponentInChildren<CharacterBase>(true);
    ASSERT_NE(fighter, nullptr);
    EXPECT_FALSE(fighter->Enabled());
  }
}

TEST_F(HomeTest, ClickingAnOwnedCardEquipsItAndSwapsTheDisplay) {
  // The unlock must come before the scene opens, because the button keeps the state it got on
  // opening. The next test unlocks an outfit with the screen already open, and there the same
  // click does nothing.
  OutfitItem::Instance()->Unlock("outfit-ninja", false);
  Home& home = OpenHome();
  // Created after the opening, so it counts only the skin events that the clicks below cause.
  auto* listener = engine::GameObject::Create("Listener")->AddComponent<items_test::SkinListener>();
  ASSERT_FALSE(Card(1)->IsLocked());

  Click(Child("Cards/Card1"));
  EXPECT_EQ(OutfitItem::Instance()->Current(), "outfit-ninja");
  EXPECT_EQ(listener->events, 1);
  // Looks for the id inside the saved string straight after the click, with no frame run in
  // between, so equipping has to write the save itself.
  EXPECT_NE(engine::Prefs::GetString(OutfitItem::SaveKey()).find("outfit-ninja"), std::string::npos);
  EXPECT_EQ(Shown(home), std::vector<std::string>{"outfit-ninja"});
  EXPECT_TRUE(Card(1)->selected->ActiveSelf());
  EXPECT_FALSE(Card(0)->selected->ActiveSelf());

  // The equipped card again: written and announced again, nothing visible changes.
  Click(Child("Cards/Card1"));
  // The count runs on from the first click, so 2 means one more event.
  EXPECT_EQ(listener->events, 2);
  EXPECT_EQ(Shown(home), std::vector<std::string>{"outfit-ninja"});
  EXPECT_TRUE(Card(1)->selected->ActiveSelf());

  // Back to the default outfit.
  Click(Child("Cards/Card0"));
  EXPECT_EQ(OutfitItem::Instance()->Current(), "outfit-default");
  EXPECT_EQ(Shown(home), std::vector<std::string>{"outfit-default"});
}

TEST_F(HomeTest, LockedCardsEquipNothingEvenOnceTheOutfitIsWon) {
  Home& home = OpenHome();
  auto* listener = engine::GameObject::Create("Listener")->AddComponent<items_test::SkinListener>();
  Click(Child("Cards/Card2"));  // swallowed by the non-interactable button
  Card(2)->OnClicked();         // and the card refuses as well
  EXPECT_EQ(OutfitItem::Instance()->Current(), "outfit-default");
  EXPECT_EQ(listener->events, 0);
  EXPECT_EQ(Shown(home), std::vector<std::string>{"outfit-default"});

  // Won while the screen is open: the lock lifts on refresh, the button stays off.
  OutfitItem::Instance()->Unlock("outfit-boxer", false);
  // Refresh updates the lock on the card but not the button, which is why the two checks below
  // differ.
  home.Refresh();
  EXPECT_FALSE(Card(2)->IsLocked());
  EXPECT_FALSE(Card(2)->gameObject().GetComponent<engine::Button>()->Interactable());
  Click(Child("Cards/Card2"));
  EXPECT_EQ(OutfitItem::Instance()->Current(), "outfit-default");
}

TEST_F(HomeTest, StartQueuesTheMatchThenClosesHomeInOneFrame) {
  OpenHome();
  SceneMaster& sm = *SceneMaster::Instance();
  // The queue must start empty, so that entries 0 and 1 below are the ones the click added.
  ASSERT_TRUE(sm.sceneActions.empty());
  Click(Child("StartButton"));
  // Read before any frame runs, while both actions are still waiting. The order matters too: the
  // match comes first, the closing of home second.
  ASSERT_EQ(sm.sceneActions.size(), 2u);
  EXPECT_EQ(sm.sceneActions[0].type, SceneMaster::SceneActionType::Reload);
  EXPECT_EQ(sm.sceneActions[0].sceneID, SceneID::Gameplay);
  EXPECT_EQ(sm.sceneActions[1].type, SceneMaster::SceneActionType::Close);
  EXPECT_EQ(sm.sceneActions[1].sceneID, SceneID::Home);
  EXPECT_EQ(sm.sceneActions[0].frame, sm.sceneActions[1].frame);
  RunFrames(4);
  EXPECT_TRUE(Loaded(SceneID::Gameplay));
  EXPECT_FALSE(Loaded(SceneID::Home));
}

TEST_F(HomeTest, TheTopBarShowsCoinsGemsKeysAndLevel) {
  Profile& profile = *Profile::Instance();
  // The four values all differ, so a counter wired to the wrong balance would show up.
  profile.SetCoins(1234);
  profile.SetGem(56);
  profile.SetKeyAmount(3);
  profile.SetLevel(7);
  OpenHome();
  EXPECT_EQ(TextAt("TopBar/CoinCounter/Amount"), "1234");
  EXPECT_EQ(TextAt("TopBar/GemCounter/Amount"), "56");
  EXPECT_EQ(TextAt("TopBar/Keys/Amount"), "3");
  EXPECT_EQ(TextAt("TopBar/Level/Text"), "LEVEL 7");
  // Both counters use the same component, and this flag tells the gem counter from the coin
  // counter.
  EXPECT_FALSE(Child("TopBar/CoinCounter")->GetComponent<GlobalCoin>()->isGem);
  EXPECT_TRUE(Child("TopBar/GemCounter")->GetComponent<GlobalCoin>()->isGem);

  // The counters follow the balances while the screen is open.
  profile.SetCoins(1334);
  // Coins rise by 100 while gems fall by 50, so the counting is checked in both directions.
  profile.SetGem(6);
  // The shown number runs towards the new balance over kCountSeconds, and the extra 0.1 s makes
  // sure that it has arrived.
  RunSeconds(GlobalCoin::kCountSeconds + 0.1);
  EXPECT_EQ(TextAt("TopBar/CoinCounter/Amount"), "1334");
  EXPECT_EQ(TextAt("TopBar/GemCounter/Amount"), "6");
}

TEST_F(HomeTest, HubButtonsOpenTheShopBehindTheShieldAndTheSettings) {
  // One row for each hub button: the scene it asks for, whether the loading shield must cover the
  // screen, and the first key of its shortcut.
  struct Case {
    const char* button;
    SceneID scene;
    bool shield;
    const char* key;
  };
  for (const Case& c : {Case{"ShopButton", SceneID::Shop, true, "<Keyboard>/s"},
                        Case{"SettingsButton", SceneID::Settings, false, "<Keyboard>/o"}}) {
    SCOPED_TRACE(c.button);
    // Each case starts the runtime anew before it opens home, so that the shop's queue and shield
    // are not what the settings case sees.
    Start();
    OpenHome();
    engine::GameObject* button = Child(c.button);
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->GetComponent<AntiDoubleClick>(), nullptr);
    KeyShortcut* shortcut = button->GetComponent<KeyShortcut>();
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->keys.front(), c.key);

    SceneMaster& sm = *SceneMaster::Instance();
    // Emptied after the opening, so that the size of 1 below counts the tap alone.
    sm.sceneActions.clear();
    Tap(c.button);
    ASSERT_EQ(sm.sceneActions.size(), 1u);
    EXPECT_EQ(sm.sceneActions[0].type, SceneMaster::SceneActionType::Open);
    EXPECT_EQ(sm.sceneActions[0].sceneID, c.scene);
    LoadingPanel* panel = sm.loadingPanel.Get();
    ASSERT_NE(panel, nullptr);
    // The shield is visible only if the panel and the shield object inside it are both active. The
    // object's own flag may be on under a hidden panel, and that has to read as no shield.
    EXPECT_EQ(panel->gameObject().ActiveSelf() && panel->shieldObject->ActiveSelf(), c.shield);
    if (c.shield) {
      // The tolerance is there because Tap has already run a frame, which may have been taken off
      // the 1.5 s.
      EXPECT_NEAR(sm.showLoadingTime, 1.5f, 0.05f) << "counting down from 1.5 s";
    }
    // A quick second tap does not ask twice.
    Tap(c.button);
    // At most one rather than exactly one, because the first request may already have left the
    // queue when the second tap's frame ends.
    EXPECT_LE(sm.sceneActions.size(), 1u);
  }
}

// A key kept from a won match opens the chest room from home; with none, the counter
// says how to get one. The room closes into a fresh match, as it does after a result.
TEST_F(HomeTest, TheKeysCounterOpensTheChestRoomWhileAKeyIsHeld) {
  OpenHome();
  SceneMaster& sm = *SceneMaster::Instance();
  sm.sceneActions.clear();
  // The fresh profile holds no key, so this tap must end in a hint and not in a scene.
  Tap("TopBar/Keys");
  RunFrames(2);
  EXPECT_FALSE(Loaded(SceneID::ChestRoom));
  // Stops the test on an empty list, on which back() in the next check would be undefined.
  ASSERT_FALSE(engine::ToastOverlay::Shown().empty());
  EXPECT_EQ(engine::ToastOverlay::Shown().back(), Home::kNoKeyHint);

  Profile::Instance()->SetKeyAmount(1);
  RunSeconds(1.0);  // past the double-tap guard
  Tap("TopBar/Keys");
  RunFrames(3);
  ASSERT_TRUE(Loaded(SceneID::ChestRoom));
  ChestRoom* room = E().FindObjectOfType<ChestRoom>();
  ASSERT_NE(room, nullptr);
  room->OpenChest(*room->chests.at(0).Get());
  room->Close();
  RunFrames(6);
  EXPECT_FALSE(Loaded(SceneID::ChestRoom));
  EXPECT_TRUE(Loaded(SceneID::Gameplay));
}

TEST_F(HomeTest, EveryControlIsOnScreenAndClearOfTheOthersOnSmallAndLargePhones) {
  // Four of the eight cards stand in for the rest.
  const std::vector<std::string> controls = {"TopBar/CoinCounter", "TopBar/GemCounter", "TopBar/Keys", "TopBar/Level",
                                             "ShopButton", "SettingsButton", "NameField", "StartButton",
                                             "Cards/Card0", "Cards/Card3", "Cards/Card4", "Cards/Card7"};
  // Strict comparisons let two controls share an edge: one from x 0 with width 100 and one from x
  // 100 do not overlap, since 100 < 100 is false.
  auto overlap = [](const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  // Both sizes have the same 9:16 shape, so this checks the layout's scaling and not other
  // proportions.
  for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Start();
    // The size is set before home opens, so the layout is built for it.
    engine::Screen::SetSize(w, h);
    OpenHome();
    const engine::Rect screen{0, 0, static_cast<float>(w), static_cast<float>(h)};
    for (size_t i = 0; i < controls.size(); ++i) {
      const engine::Rect r = ScreenRectOf(controls[i]);
      EXPECT_TRUE(screen.Contains(r.Min()) && screen.Contains(r.Max())) << controls[i];
      // A thumb's width at the least: a fifth of an inch on a phone's 160 units per inch.
      EXPECT_GE(std::min(r.width, r.height), 0.04f * w) << controls[i];
      // Starting at i + 1 compares each pair once, 66 pairs for the 12 controls.
      for (size_t j = i + 1; j < controls.size(); ++j)
        EXPECT_FALSE(overlap(r, ScreenRectOf(controls[j]))) << controls[i] << " / " << controls[j];
    }
    // And what a tap on each hub button reaches is that button.
    SceneMaster::Instance()->sceneActions.clear();
    Tap("SettingsButton");
    ASSERT_EQ(SceneMaster::Instance()->sceneActions.size(), 1u);
    EXPECT_EQ(SceneMaster::Instance()->sceneActions[0].sceneID, SceneID::Settings);
  }
}

TEST_F(HomeTest, ALockedCardSaysWhatUnlocksItAndATapToastsIt) {
  OpenHome();
  // Fresh profile: the ninja is the outfit the bar works towards, the boxer later.
  ASSERT_EQ(OutfitItem::Instance()->GetItemInProgress(), "outfit-ninja");
  // Only the outfit in progress shows a percentage, and the other locked ones just say so.
  EXPECT_EQ(TextAt("Cards/Card1/Locked/Hint"), "NEXT 0%");
  EXPECT_EQ(TextAt("Cards/Card2/Locked/Hint"), "LOCKED");

  // Needs Tap and not Click: a locked card's button is not interactable, and Click would go to
  // that button alone.
  Tap("Cards/Card1");
  RunFrames(1);
  EXPECT_EQ(engine::ToastOverlay::Current(), "Win 4 more matches to unlock this outfit (0%)");
  Tap("Cards/Card2");
  RunFrames(1);
  EXPECT_EQ(engine::ToastOverlay::Current(),
            "Win matches to unlock outfits one by one, or try a random one in the SHOP");
  EXPECT_EQ(OutfitItem::Instance()->Current(), "outfit-default") << "a tap on a lock equips nothing";

  // An owned card is equipped, not explained.
  const size_t toasts = engine::ToastOverlay::Shown().size();
  Tap("Cards/Card0");
  RunFrames(1);
  // Compares the length of the toast history, because the message from the earlier tap may still
  // be the current one.
  EXPECT_EQ(engine::ToastOverlay::Shown().size(), toasts);
}

TEST(CharacterCardHint, WinsToFillFollowTheOutfitBarsPace) {
  // Worked rows: at arena 5 an empty bar takes four wins of 0.25. At arena 0, 0.7 plus one win of
  // 0.35 is past 1. An empty bar at arena 0 needs 4, although three wins of 0.35 would make 1.05,
  // so the slower pace must set in on the way. A full bar still gives 1, not 0.
  struct Case {
    float progress;
    float arenaIndex;
    int wins;
  };
  // 0.35 a win until the first arena cycle is done, 0.25 afterwards.
  for (Case c : {Case{0.0f, 0, 4}, Case{0.35f, 1, 3}, Case{0.5f, 1, 2}, Case{0.75f, 2, 1}, Case{0.7f, 0, 1},
                 Case{1.0f, 3, 1}, Case{0.0f, 5, 4}}) {
    SCOPED_TRACE(std::to_string(c.progress) + " at arena " + std::to_string(c.arenaIndex));
    EXPECT_EQ(CharacterCard::WinsToFill(c.progress, c.arenaIndex), c.wins);
  }
}

TEST_F(HomeTest, NameFieldShowsTheSavedNameAndSavesEdits) {
  OpenHome();
  engine::InputField* field = Child("NameField")->GetComponent<engine::InputField>();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->Text(), "Player");
  field->EndEdit("Rocky");
  EXPECT_EQ(Profile::Instance()->PlayerName(), "Rocky");
  // The profile has the new name at once, but the saved text is looked at only after a frame has
  // run.
  RunFrames(1);
  EXPECT_NE(engine::Prefs::GetString(Profile::SAVE_NAME).find("\"playerName\":\"Rocky\""), std::string::npos);

  // A new process shows the name it saved.
  E().Quit();
  // Ends the runtime and starts another over the same prefs, so the name below can only come from
  // the save.
  Stop();
  Start();
  OpenHome();
  EXPECT_EQ(Child("NameField")->GetComponent<engine::InputField>()->Text(), "Rocky");
}

TEST_F(HomeTest, ThePlayerTypesANameIntoTheFieldAndItIsSavedOnEnter) {
  OpenHome();
  engine::GameObject* nameField = Child("NameField");
  engine::Input& input = *engine::Input::Current();
  input.Tap(engine::UiLayout::ScreenRect(*nameField->GetComponent<engine::RectTransform>()).Center());
  RunFrames(1);
  // The text queued below is meant for the focused field, so without focus the rest would test
  // nothing.
  ASSERT_TRUE(nameField->GetComponent<engine::InputField>()->IsFocused());
  EXPECT_TRUE(nameField->GetComponent<engine::InputField>()->AllSelected()) << "the saved name is typed over";
  input.QueueText("Rocky the Rock, the longest name");
  input.QueueTextKey(engine::TextEditKey::Submit);
  RunFrames(1);
  // The first sixteen bytes are "Rocky the Rock, " with a space at the end. Dropping that space
  // leaves fifteen.
  EXPECT_EQ(Profile::Instance()->PlayerName(), "Rocky the Rock,") << "sixteen bytes at most, no trailing space";
  // The field's visible text must be the shortened name as well, not what was typed.
  EXPECT_EQ(nameField->transform().Find("Text")->gameObject().GetComponent<engine::Text>()->GetText(), "Rocky the Rock,");
}

TEST_F(HomeTest, NameFieldWithoutAnInputLeavesTheNameAlone) {
  // The object has no InputField beside the component, so the update has no field to work with and
  // the default name must stay.
  auto* name = engine::GameObject::Create("Name")->AddComponent<PlayerNameField>();
  name->UpdatePlayerName("Ghost");
  EXPECT_EQ(Profile::Instance()->PlayerName(), "Player");
}

// A screen built in code: `cards` cards over a catalogue of `outfits`.
class HomeCountsTest : public engine::test::RuntimeTest {
 protected:
  // The order matters: the catalogue text and the cards must exist before Home is added, because
  // tests read its cards and display copies right after this returns, with no frame run. Home is
  // therefore added last, on the parent of the cards.
  Home* Build(int cards, const std::vector<std::string>& outfits) {
    engine::Resources::AddText("OutfitItem", items_test::DefineText("Outfits", outfits));
    engine::GameObject* root = engine::GameObject::Create("Screen");
    for (int i = 0; i < cards; ++i) {
      engine::GameObject* g = engine::GameObject::Create("Card" + std::to_string(i), &root->transform());
      g->AddComponent<engine::Button>();
      CharacterCard* card = g->AddComponent<CharacterCard>();
      // In the shipped scene these two objects come with the card, so here they are made by hand
      // for the card to switch on and off.
      card->locked = engine::GameObject::Create("Locked", &g->transform());
      card->selected = engine::GameObject::Create("Selected", &g->transform());
    }
    return root->AddComponent<Home>();
  }
};

TEST_F(HomeCountsTest, TheShorterOfCardsAndOutfitsDecides) {
  struct Case {
    int cards;
    std::vector<std::string> outfits;
    size_t used;
  };
  // The expected count is the smaller of the two numbers: 3 cards and 2 outfits give 2, 2 cards
  // and 3 outfits give 2, and an empty catalogue gives 0.
  for (const Case& c : {Case{3, {"outfit-default", "outfit-ninja"}, 2},
                        Case{2, {"outfit-default", "outfit-ninja", "outfit-boxer"}, 2}, Case{2, {}, 0}}) {
    SCOPED_TRACE(c.cards);
    Start();
    Home* home = Build(c.cards, c.outfits);
    ASSERT_EQ(home->characterCards.size(), static_cast<size_t>(c.cards));
    EXPECT_EQ(home->previews.size(), c.used) << "no card, no display copy";
    for (size_t i = 0; i < home->characterCards.size(); ++i) {
      CharacterCard* card = home->characterCards[i].Get();
      const bool used = i < c.used;
      // A card beyond the catalogue keeps an empty id and no click handler, yet it still counts in
      // characterCards.
      EXPECT_EQ(card->ID(), used ? c.outfits[i] : "");
      EXPECT_EQ(static_cast<bool>(card->OnClick), used) << "card " << i;
    }
    home->Refresh();  // the extra cards stay as they were
    for (size_t i = c.used; i < home->characterCards.size(); ++i) EXPECT_EQ(home->characterCards[i]->ID(), "");
  }
}

TEST_F(HomeCountsTest, AnOutfitWithoutATemplateGetsACardButNoDisplay) {
  Home* home = Build(2, {"outfit-default", "outfit-missing"});
  // With true the outfit is also equipped, unlike the false used in the tests above, and the
  // checks after the refresh rely on that.
  OutfitItem::Instance()->Unlock("outfit-missing", true);
  EXPECT_EQ(home->previews.count("outfit-missing"), 0u);
  EXPECT_EQ(home->characterCards[1]->ID(), "outfit-missing");
  home->Refresh();
  // The default's copy is hidden although the equipped outfit has none to take its place, so the
  // display is empty while the card is still marked as selected.
  EXPECT_FALSE(home->previews.at("outfit-default")->ActiveSelf());
  EXPECT_TRUE(home->characterCards[1]->selected->ActiveSelf());
}

}  // namespace
