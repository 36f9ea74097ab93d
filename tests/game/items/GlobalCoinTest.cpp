// The currency counters: they follow the profile's balances through the event bus
// while enabled, count to each new value, and let go of the bus quietly.
#include <gtest/gtest.h>

#include <any>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/foundation/EventManager.h"
#include "game/foundation/Profile.h"
#include "game/items/GlobalCoin.h"
#include "tests/support/TestWorld.h"

namespace {

// Drives the currency counters from outside, through the profile's setters and the event bus, and
// then reads back the label text, the number shown and the bus's listener table. A balance set
// before the counter is made appears at once, while one set afterwards is counted to over frames,
// so the order of SetBalance, Make and the frame-running calls decides what each case sees.
// Further cases cover disabling in the middle of a count, previewed amounts, the target of flying
// icons and shutdown.
class GlobalCoinTest : public engine::test::RuntimeTest {
 protected:
  // A counter as a screen has one: a rect with the number below it.
  GlobalCoin* Make(bool gem, const std::string& name = "Counter") {
    engine::GameObject* g = engine::GameObject::Create(name);
    g->AddComponent<engine::RectTransform>();
    engine::GameObject* label = engine::GameObject::Create("Amount", &g->transform());
    label->AddComponent<engine::RectTransform>();
    label->AddComponent<engine::Text>();
    // The object is inactive while the component is added, so isGem is already set when the
    // counter is first enabled and picks its currency.
    g->SetActive(false);
    GlobalCoin* counter = g->AddComponent<GlobalCoin>();
    counter->isGem = gem;
    g->SetActive(true);
    return counter;
  }
  std::string Label(GlobalCoin* c) { return c->amountText->GetText(); }
  size_t Registered(GameEvent id) {
    auto& table = EventManager::Instance()->Listeners;
    // Looked up with find, because operator[] would add an entry for the event just by asking.
    auto found = table.find(id);
    return found == table.end() ? 0 : found->second->size();
  }
  void SetBalance(bool gem, int value) {
    if (gem) Profile::Instance()->SetGem(value);
    else Profile::Instance()->SetCoins(value);
  }
};

TEST_F(GlobalCoinTest, CountsToEachNewBalanceOfItsOwnCurrencyOnly) {
  for (bool gem : {false, true}) {
    SCOPED_TRACE(gem ? "gems" : "coins");
    Start();
    SetBalance(gem, 40);
    GlobalCoin* counter = Make(gem);
    EXPECT_EQ(Label(counter), "40") << "shown as it is on arrival, no count";
    EXPECT_FALSE(counter->Counting());

    // The other currency leaves it alone.
    SetBalance(!gem, 999);
    RunFrames(1);
    EXPECT_EQ(counter->Shown(), 40);

    SetBalance(gem, 140);
    // Value is the goal and changes with the event itself; Shown only follows as frames run.
    EXPECT_EQ(counter->Value(), 140);
    // Halfway through, only the open range 40 to 140 is required, so the curve of the count is
    // free to change.
    RunSeconds(GlobalCoin::kCountSeconds / 2);
    EXPECT_GT(counter->Shown(), 40) << "counting";
    EXPECT_LT(counter->Shown(), 140);
    EXPECT_EQ(Label(counter), std::to_string(counter->Shown()));

    // A change in the middle carries on from the number on screen, downwards too.
    const int midway = counter->Shown();
    SetBalance(gem, 10);
    RunFrames(1);
    // The upper limit catches a count that first jumps to the old goal of 140 before turning down
    // to 10.
    EXPECT_LE(counter->Shown(), midway);
    EXPECT_GE(counter->Shown(), 10);
    RunSeconds(GlobalCoin::kCountSeconds + 0.1);
    EXPECT_EQ(Label(counter), "10");
    EXPECT_FALSE(counter->Counting());
  }
}

TEST_F(GlobalCoinTest, ADisabledCounterLeavesTheBusAndCatchesUpWhenShownAgain) {
  // Coin changes may have other listeners, so they are compared with this starting figure;
  // previews are expected to have the counter alone.
  const size_t before = Registered(GameEvent::OnCoinChange);
  GlobalCoin* counter = Make(false);
  ASSERT_EQ(Registered(GameEvent::OnCoinChange), before + 1);
  EXPECT_EQ(Registered(GameEvent::OnPreviewCoin), 1u);

  Profile::Instance()->SetCoins(300);  // mid-count when it goes
  RunFrames(2);
  counter->gameObject().SetActive(false);
  EXPECT_EQ(Registered(GameEvent::OnCoinChange), before);
  EXPECT_EQ(Registered(GameEvent::OnPreviewCoin), 0u);
  // Taken after the counter is disabled, so a remaining step of the count to 300 would show as a
  // difference.
  const std::string frozen = Label(counter);
  Profile::Instance()->SetCoins(500);
  RunSeconds(1);
  EXPECT_EQ(Label(counter), frozen) << "neither the event nor the old count reach it";

  counter->gameObject().SetActive(true);
  EXPECT_EQ(Label(counter), "500");
  EXPECT_FALSE(counter->Counting());
  EXPECT_EQ(Registered(GameEvent::OnCoinChange), before + 1) << "registered once, not twice";
}

TEST_F(GlobalCoinTest, PreviewShowsAnAmountUntilItIsWithdrawn) {
  Profile::Instance()->SetCoins(800);
  GlobalCoin* coins = Make(false, "Coins");
  GlobalCoin* gems = Make(true, "Gems");
  // std::any(300) holds an int, and any_cast needs that exact type, so the type posted is part of
  // the event's contract.
  EventManager::Instance()->PostNotification(GameEvent::OnPreviewCoin, nullptr, std::any(300));
  RunSeconds(GlobalCoin::kCountSeconds + 0.1);
  EXPECT_EQ(Label(coins), "300");
  EXPECT_EQ(Profile::Instance()->Coins(), 800) << "only the number on screen";
  EXPECT_EQ(Label(gems), "0");

  // The same event without a parameter ends the preview, and the counter returns to the profile's
  // 800.
  EventManager::Instance()->PostNotification(GameEvent::OnPreviewCoin);
  RunSeconds(GlobalCoin::kCountSeconds + 0.1);
  EXPECT_EQ(Label(coins), "800");
}

TEST_F(GlobalCoinTest, CollectedIconsFlyToTheTargetOrTheCounterItself) {
  GlobalCoin* counter = Make(false);
  // With no target set, the counter's own rect is the answer.
  EXPECT_EQ(counter->Target(), counter->gameObject().GetComponent<engine::RectTransform>());
  engine::GameObject* icon = engine::GameObject::Create("Icon", &counter->transform());
  counter->target = icon->AddComponent<engine::RectTransform>();
  EXPECT_EQ(counter->Target(), counter->target.Get());
}

TEST_F(GlobalCoinTest, QuittingWithCountersOnScreenSaysNothing) {
  Make(false, "Coins");
  Make(true, "Gems");
  Profile::Instance()->SetCoins(120);
  RunFrames(3);
  // Capture starts after the counters have run, so only what Quit and Stop log is judged.
  engine::LogCapture log;
  E().Quit();
  Stop();
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 0);
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
}

}  // namespace
