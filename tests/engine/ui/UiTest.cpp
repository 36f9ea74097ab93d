/*
 * Checks UI rules mostly without a real pointer. Clicks are handed straight to EventSystem::Click
 * with a chosen object, so positions and hit-testing play no part; what counts is whether that
 * object accepts the pointer and which handler on it or above it takes the click. The click tables
 * build a small tree per row, change one thing, click, compare the counters, then destroy the tree
 * and run a frame. Later tests read canvas group alpha, rectangle sizes and canvas scale directly
 * after setting them, with no frame in between. The toast tests do need running frames, since a
 * toast goes away with time.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ToastOverlay.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Counts the clicks it receives.
class ClickCounter : public Component, public IPointerClickHandler {
  KA_COMPONENT(ClickCounter)

 public:
  void OnPointerClick(const PointerEventData&) override { ++clicks; }
  int clicks = 0;
};

class UiTest : public test::CoreTest {};

// --- click dispatch ---------------------------------------------------------------------

// root (CanvasGroup) -> panel (ClickCounter) -> target (Image, ClickCounter)
struct ClickTree {
  GameObject* root;
  GameObject* panel;
  GameObject* target;
  CanvasGroup* group;
  ClickCounter* panelCounter;
  // Makes the target something a pointer can hit. The panel has no graphic, so it gets a click by
  // way of the target.
  Image* image;
  ClickCounter* targetCounter;

  // Both the panel and the target count clicks, so a click that passes the target shows up one
  // level higher instead of vanishing.
  ClickTree() {
    root = GameObject::Create("root");
    group = root->AddComponent<CanvasGroup>();
    panel = GameObject::Create("panel", &root->transform());
    panelCounter = panel->AddComponent<ClickCounter>();
    target = GameObject::Create("target", &panel->transform());
    image = target->AddComponent<Image>();
    targetCounter = target->AddComponent<ClickCounter>();
  }
};

struct DispatchCase {
  const char* name;
  std::function<void(ClickTree&)> arrange;
  // False both when the target refuses the pointer and when no handler is found.
  bool taken;       // what Click returns
  int targetClicks;
  int panelClicks;
};

TEST_F(UiTest, ClickReachesOnlyObjectsThatAcceptThePointer) {
  // Two outcomes to keep apart: a target that refuses the pointer ends the click, and the panel
  // above hears nothing either. A target that accepts it but has no enabled handler passes the
  // click up to the panel, as in the last row.
  const std::vector<DispatchCase> cases = {
      {"plain hit", [](ClickTree&) {}, true, 1, 0},
      {"graphic not a raycast target", [](ClickTree& t) { t.image->SetRaycastTarget(false); }, false, 0, 0},
      {"graphic disabled", [](ClickTree& t) { t.image->SetEnabled(false); }, false, 0, 0},
      {"second graphic still hit",
       [](ClickTree& t) {
         // The Image no longer counts, but the Text added next does: one graphic that accepts the
         // pointer is enough for the object.
         t.image->SetRaycastTarget(false);
         t.target->AddComponent<Text>();
       },
       true, 1, 0},
      {"group above blocks no raycasts", [](ClickTree& t) { t.group->SetBlocksRaycasts(false); }, false, 0, 0},
      {"disabled group has no say",
       [](ClickTree& t) {
         t.group->SetBlocksRaycasts(false);
         // The blocking setting stays at false; switching the component off is what takes it out
         // of the decision.
         t.group->SetEnabled(false);
       },
       true, 1, 0},
      {"inactive target", [](ClickTree& t) { t.target->SetActive(false); }, false, 0, 0},
      {"no handler on target: nearest ancestor takes it", [](ClickTree& t) { t.targetCounter->SetEnabled(false); },
       true, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClickTree tree;
    c.arrange(tree);
    EXPECT_EQ(EventSystem::Click(*tree.target), c.taken);
    EXPECT_EQ(tree.targetCounter->clicks, c.targetClicks);
    EXPECT_EQ(tree.panelCounter->clicks, c.panelClicks);
    // Destroys the whole tree through its root, after the counters are read, because they belong
    // to the tree.
    Object::Destroy(tree.root);
    RunFrames(1);
  }
}

TEST_F(UiTest, ObjectWithoutAnyHandlerAboveItLetsTheClickGo) {
  GameObject* lone = GameObject::Create("lone");
  // With an Image the object does accept the pointer, so the false below comes from the missing
  // handler.
  lone->AddComponent<Image>();
  EXPECT_FALSE(EventSystem::Click(*lone));
}

TEST_F(UiTest, EveryHandlerOnTheTargetGetsTheClick) {
  GameObject* go = GameObject::Create("button");
  go->AddComponent<Image>();
  auto* first = go->AddComponent<ClickCounter>();
  auto* button = go->AddComponent<Button>();
  // One counter before the Button and one after it, to show that neither a counter nor the Button
  // keeps the click from the handlers that follow.
  auto* second = go->AddComponent<ClickCounter>();
  int fired = 0;
  button->OnClick().AddListener([&] { ++fired; });

  EXPECT_TRUE(EventSystem::Click(*go));
  EXPECT_EQ(first->clicks, 1);
  EXPECT_EQ(second->clicks, 1);
  EXPECT_EQ(fired, 1);
}

struct ButtonCase {
  const char* name;
  // Gets the group on the root as well as the button, so a row can switch off input on the object
  // or above it.
  std::function<void(Button&, CanvasGroup&)> arrange;
  PointerButton pointer;
  int fired;
};

TEST_F(UiTest, ButtonFiresOnlyWhenInteractable) {
  const std::vector<ButtonCase> cases = {
      {"interactable", [](Button&, CanvasGroup&) {}, PointerButton::Left, 1},
      {"not interactable", [](Button& b, CanvasGroup&) { b.SetInteractable(false); }, PointerButton::Left, 0},
      {"group above not interactable", [](Button&, CanvasGroup& g) { g.SetInteractable(false); },
       PointerButton::Left, 0},
      {"right button", [](Button&, CanvasGroup&) {}, PointerButton::Right, 0},
      {"button component disabled", [](Button& b, CanvasGroup&) { b.SetEnabled(false); }, PointerButton::Left, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* root = GameObject::Create("root");
    auto* group = root->AddComponent<CanvasGroup>();
    GameObject* go = GameObject::Create("button", &root->transform());
    go->AddComponent<Image>();
    auto* button = go->AddComponent<Button>();
    int fired = 0;
    button->OnClick().AddListener([&] { ++fired; });
    c.arrange(*button, *group);

    // Sets the mouse button and leaves the rest of the event at its defaults. The result is
    // ignored, since the question here is whether the listeners run and not whether the click was
    // taken.
    EventSystem::Click(*go, PointerEventData{.button = c.pointer});
    EXPECT_EQ(fired, c.fired);
    Object::Destroy(root);
    RunFrames(1);
  }
}

TEST_F(UiTest, InteractableButtonFiresListenersOncePerClickInOrder) {
  GameObject* go = GameObject::Create("button");
  go->AddComponent<Image>();
  auto* button = go->AddComponent<Button>();
  std::vector<std::string> calls;
  button->OnClick().AddListener([&] { calls.push_back("a"); });
  button->OnClick().AddListener([&] {
    calls.push_back("b");
    // Added during the call: runs from the next click on.
    button->OnClick().AddListener([&] { calls.push_back("late"); });
  });

  EventSystem::Click(*go);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));

  // Removes "late" too, so the next click must leave the count at the 2 entries from the first
  // one.
  button->OnClick().RemoveAllListeners();
  EventSystem::Click(*go);
  EXPECT_EQ(calls.size(), 2u);
  button->OnClick().AddListener([&] { calls.push_back("c"); });
  // Runs the listeners directly, with no event and no check of the graphic or the groups.
  button->OnClick().Invoke();
  EXPECT_EQ(calls.back(), "c");
}

TEST_F(UiTest, ChildGroupIgnoringParentsRestoresInteraction) {
  GameObject* root = GameObject::Create("root");
  root->AddComponent<CanvasGroup>()->SetInteractable(false);
  GameObject* go = GameObject::Create("button", &root->transform());
  // The root's group says no, but a group that ignores its parents ends the walk upwards, so its
  // own setting decides.
  go->AddComponent<CanvasGroup>()->SetIgnoreParentGroups(true);
  auto* button = go->AddComponent<Button>();
  EXPECT_TRUE(button->IsInteractable());
}

// --- canvas groups ----------------------------------------------------------------------

TEST_F(UiTest, CanvasGroupAlphaMultipliesDownTheHierarchy) {
  GameObject* root = GameObject::Create("root");
  auto* outer = root->AddComponent<CanvasGroup>();
  outer->SetAlpha(0.5f);
  // An object without a group passes on what is above it: AlphaOf gives 0.5 here, and the leaf
  // below still multiplies to 0.5 * 0.4 = 0.2.
  GameObject* middle = GameObject::Create("middle", &root->transform());  // no group
  GameObject* leaf = GameObject::Create("leaf", &middle->transform());
  auto* inner = leaf->AddComponent<CanvasGroup>();
  inner->SetAlpha(0.4f);

  EXPECT_FLOAT_EQ(outer->EffectiveAlpha(), 0.5f);
  EXPECT_FLOAT_EQ(inner->EffectiveAlpha(), 0.2f);
  EXPECT_FLOAT_EQ(CanvasGroup::AlphaOf(*middle), 0.5f);

  inner->SetIgnoreParentGroups(true);
  EXPECT_FLOAT_EQ(inner->EffectiveAlpha(), 0.4f);
  inner->SetIgnoreParentGroups(false);

  // A disabled group counts as 1 in the product, so the leaf is back at its own 0.4.
  outer->SetEnabled(false);
  EXPECT_FLOAT_EQ(inner->EffectiveAlpha(), 0.4f);
  outer->SetEnabled(true);

  outer->SetAlpha(3.0f);  // clamped
  EXPECT_FLOAT_EQ(outer->Alpha(), 1.0f);
  // Zero above hides everything below: 0 * 0.4 = 0, whatever the leaf's own alpha is.
  outer->SetAlpha(0);
  EXPECT_FLOAT_EQ(inner->EffectiveAlpha(), 0.0f);
}

// --- layout -----------------------------------------------------------------------------

TEST_F(UiTest, RectSizeFollowsAnchorsAndSetSizeKeepsThem) {
  GameObject* canvasObject = GameObject::Create("canvas");
  canvasObject->AddComponent<Canvas>();
  auto* canvasRect = canvasObject->AddComponent<RectTransform>();
  // The canvas gives its rectangle the size of the screen in canvas units, which the stretched
  // strip below depends on.
  EXPECT_EQ(canvasRect->Rect().Size(), Vector2(1080, 1920));

  // Fixed size: anchors together.
  GameObject* box = GameObject::Create("box", &canvasObject->transform());
  auto* boxRect = box->AddComponent<RectTransform>();
  boxRect->SetSizeDelta({200, 80});
  // The rectangle is measured from the pivot. With the pivot at the top left, the box runs from x
  // = 0 to 200 and from y = -80 up to 0.
  boxRect->SetPivot({0, 1});
  EXPECT_EQ(boxRect->Rect(), (Rect{0, -80, 200, 80}));

  // A strip along the bottom, stretched over the width.
  GameObject* strip = GameObject::Create("strip", &canvasObject->transform());
  auto* stripRect = strip->AddComponent<RectTransform>();
  stripRect->SetAnchorMin({0, 0});
  stripRect->SetAnchorMax({1, 0});
  // Across, the anchors are 1080 apart, so the delta adds to that: 1080 - 40 = 1040. Upwards they
  // coincide, so 50 is the height itself.
  stripRect->SetSizeDelta({-40, 50});
  EXPECT_EQ(stripRect->Rect().Size(), Vector2(1040, 50));

  // Changes one axis; the width of 1040 has to survive.
  stripRect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 150);
  EXPECT_EQ(stripRect->Rect().Size(), Vector2(1040, 150));
  // The wanted size is turned into a delta against the stretched width, 500 - 1080 = -580, and the
  // anchors stay apart.
  stripRect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 500);
  EXPECT_EQ(stripRect->Rect().Size(), Vector2(500, 150));
  EXPECT_FLOAT_EQ(stripRect->SizeDelta().x, -580);
  EXPECT_EQ(stripRect->AnchorMax(), Vector2(1, 0));
}

struct ScaleCase {
  int width, height;
  // 0 follows the width and 1 the height; values between blend the two.
  float match;
  float scale;
};

// The blend multiplies and does not average. For 2160 x 1920 at 0.5 the ratios are 2 and 1, giving
// the square root of 2 and not 1.5. For 1080 x 1080 they are 1 and 0.5625, giving 0.75.
TEST_F(UiTest, CanvasScaleMatchesWidthOrHeight) {
  const std::vector<ScaleCase> cases = {
      {1080, 1920, 0, 1.0f},  {540, 960, 0, 0.5f},   {540, 960, 1, 0.5f},  {1080, 1080, 0, 1.0f},
      {1080, 1080, 1, 0.5625f}, {1080, 1080, 0.5f, 0.75f}, {2160, 1920, 0.5f, std::sqrt(2.0f)},
  };
  GameObject* go = GameObject::Create("canvas");
  auto* canvas = go->AddComponent<Canvas>();
  // One canvas serves all rows, so the scale has to follow a new screen size or match value at
  // once.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " match " + std::to_string(c.match));
    Screen::SetSize(c.width, c.height);
    canvas->SetMatchWidthOrHeight(c.match);
    EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-5f);
    // Size times scale must give the screen back. For 1080 x 1080 matched to the height, the
    // canvas is 1920 units wide, and 1920 * 0.5625 = 1080.
    EXPECT_NEAR(canvas->Size().x * canvas->ScaleFactor(), static_cast<float>(c.width), 1e-2f);
  }
}

// --- toast overlay ----------------------------------------------------------------------

class ToastTest : public test::RuntimeTest {};

TEST_F(ToastTest, ToastStaysForItsRealTimeThenGoes) {
  // Has to exist before the toast is shown, because Show writes the log line that is counted
  // below.
  LogCapture log;
  EXPECT_FALSE(ToastOverlay::Current());
  Time::SetTimeScale(0);  // a paused game still sees its toast expire

  ToastOverlay::Show("Not enough keys", 1.0f);
  EXPECT_EQ(ToastOverlay::Current(), "Not enough keys");
  EXPECT_EQ(log.Count(LogLevel::Info, "toast: Not enough keys"), 1);

  RunSeconds(0.5);
  EXPECT_EQ(ToastOverlay::Current(), "Not enough keys");
  // Adds up to 1.1 seconds, just past the 1 second asked for.
  RunSeconds(0.6);
  EXPECT_FALSE(ToastOverlay::Current());
  EXPECT_EQ(ToastOverlay::Remaining(), 0);

  // The default is the short duration; a newer toast replaces the older.
  ToastOverlay::Show("first");
  // Replaces "first" and does not queue behind it: once "second" has expired nothing is showing.
  ToastOverlay::Show("second");
  EXPECT_EQ(ToastOverlay::Current(), "second");
  // 1.9 seconds still shows it and 2.1 does not, which places the default duration between the
  // two.
  RunSeconds(1.9);
  EXPECT_EQ(ToastOverlay::Current(), "second");
  RunSeconds(0.2);
  EXPECT_FALSE(ToastOverlay::Current());

  // The history keeps toasts in the order of the Show calls, including expired ones and the one
  // that was replaced at once.
  EXPECT_EQ(ToastOverlay::Shown(), (std::vector<std::string>{"Not enough keys", "first", "second"}));
}

TEST_F(ToastTest, HistoryStartsEmptyWithEachEngine) {
  LogCapture log;
  ToastOverlay::Show("left over");
  // Makes sure there is something to lose; otherwise the empty history after the restart would
  // prove nothing.
  ASSERT_EQ(ToastOverlay::Shown().size(), 1u);
  // Starts a new engine while the toast is still up. No frame has run since Show, so it is the
  // restart and not the passing of time that removes it.
  Start();
  EXPECT_TRUE(ToastOverlay::Shown().empty());
  EXPECT_FALSE(ToastOverlay::Current());
}

}  // namespace
