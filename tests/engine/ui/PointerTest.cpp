// The UI's pointer rules through the real path: samples queued on the input module,
// hit-tested and dispatched at the next frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiLayout.h"
#include "tests/engine/ui/UiBoard.h"

using namespace engine;
using namespace engine::test;

namespace {

// The default screen is 1080 x 1920, so canvas units are pixels here.
constexpr Vector2 kA{540, 960};
// 360 units below A. At 150 high, A covers y 885 to 1035 and B covers 525 to 675, so no point lies
// on both.
constexpr Vector2 kB{540, 600};
constexpr Vector2 kEmptyPoint{100, 100};
constexpr Vector2 kButtonSize{300, 150};

// A canvas with buttons A and B that write their names into `clicks`.
struct Board {
  GameObject* canvas = nullptr;
  Button* a = nullptr;
  Button* b = nullptr;
  std::string clicks;
  // Holds the root canvases for Clear. A canvas made outside this list would stay in the world and
  // could take the taps of the next case.
  std::vector<GameObject*> roots;

  // A and B go in before a case is arranged, so whatever the case adds to this canvas is a later
  // sibling and lies on top unless it is moved.
  Board() {
    canvas = NewCanvas();
    roots.push_back(canvas);
    a = AddButton("A", canvas, kA);
    b = AddButton("B", canvas, kB);
  }
  Button* AddButton(const char* name, GameObject* parent, Vector2 at) {
    auto* button = Panel(name, parent, at, kButtonSize)->AddComponent<Button>();
    // The listener writes through `this`, so a Board must stay where it was built while its
    // buttons can be clicked. The name is copied into the lambda and does not depend on the
    // caller's pointer.
    button->OnClick().AddListener([this, n = std::string(name)] { clicks += n; });
    return button;
  }
  // An Image without a Button: it can be hit but handles no click, which is what lets it cover a
  // button.
  GameObject* Overlay(Vector2 at) { return Panel("overlay", canvas, at, kButtonSize); }
  // A second root canvas, so its order against the first comes from the sorting order and not from
  // sibling order.
  GameObject* Canvas2(int sortingOrder) {
    GameObject* c = NewCanvas("canvas2", sortingOrder);
    roots.push_back(c);
    return c;
  }
  // Call this while the Board is still in scope and run a frame before the next Board is built, as
  // the case loop does.
  void Clear() {
    for (GameObject* r : roots) Object::Destroy(r);
  }
};

enum class Step { Tap, Down, Move, Up };
struct Action {
  Step step;
  Vector2 at;
  // Tells the fingers of a case apart. The default matches that of Down, MoveTo and Up; the mouse
  // rows pass 0.
  int id = 1;
  PointerButton button = PointerButton::Left;
};

struct ClickCase {
  const char* name;
  std::function<void(Board&)> arrange;
  std::vector<Action> actions;
  // The names of the clicked buttons in click order: "BA" means B clicked first, and an empty
  // string that nothing did.
  const char* clicks;
};

class PointerTest : public UiBoardTest {
 protected:
  // Plays one step through the fixture's helpers, each of which queues its samples and runs one
  // frame. A list of three steps therefore takes three frames.
  void Run(const Action& a) {
    switch (a.step) {
      // A tap passes on the position alone, so an id or button set on a Tap step has no effect.
      // Use Down and Up where those matter.
      case Step::Tap: Tap(a.at); break;
      case Step::Down: Down(a.at, a.id, a.button); break;
      case Step::Move: MoveTo(a.at, a.id); break;
      case Step::Up: Up(a.at, a.id, a.button); break;
    }
  }
};

TEST_F(PointerTest, ClicksReachTheButtonOnTop) {
  const std::vector<Action> tapA = {{Step::Tap, kA}};
  // A click needs the press and the lift of the same pointer on the same button. In the last row
  // finger 1 goes from B to A and finger 2 from A to B: both buttons see a press and a lift, yet
  // neither clicks. Leaving a button in between does no harm, since a Button on its own is no drag
  // target.
  const std::vector<ClickCase> cases = {
      {"tap on a button", [](Board&) {}, tapA, "A"},
      {"press and lift in separate frames", [](Board&) {}, {{Step::Down, kA}, {Step::Up, kA}}, "A"},
      {"the mouse's left button", [](Board&) {}, {{Step::Down, kA, 0}, {Step::Up, kA, 0}}, "A"},
      {"the mouse's right button",
       [](Board&) {},
       {{Step::Down, kA, 0, PointerButton::Right}, {Step::Up, kA, 0, PointerButton::Right}},
       ""},
      {"tap beside every button", [](Board&) {}, {{Step::Tap, kEmptyPoint}}, ""},
      {"button not interactable", [](Board& b) { b.a->SetInteractable(false); }, tapA, ""},
      {"canvas group above not interactable",
       [](Board& b) { b.canvas->AddComponent<CanvasGroup>()->SetInteractable(false); },
       tapA, ""},
      {"button component switched off", [](Board& b) { b.a->SetEnabled(false); }, tapA, ""},
      {"button object inactive", [](Board& b) { b.a->gameObject().SetActive(false); }, tapA, ""},
      {"graphic over it that is no raycast target",
       [](Board& b) { b.Overlay(kA)->GetComponent<Image>()->SetRaycastTarget(false); },
       tapA, "A"},
      {"graphic over it that is hit swallows the tap", [](Board& b) { b.Overlay(kA); }, tapA, ""},
      {"graphic over it under a group that blocks no raycasts",
       [](Board& b) { b.Overlay(kA)->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false); },
       tapA, "A"},
      {"inactive graphic over it", [](Board& b) { b.Overlay(kA)->SetActive(false); }, tapA, "A"},
      {"later sibling on top", [](Board& b) { b.AddButton("C", b.canvas, kA); }, tapA, "C"},
      {"later sibling moved below by its sibling index",
       [](Board& b) { b.AddButton("C", b.canvas, kA)->transform().SetSiblingIndex(0); },
       tapA, "A"},
      {"canvas with a higher sorting order on top",
       [](Board& b) { b.AddButton("C", b.Canvas2(1), kA); },
       tapA, "C"},
      {"canvas with a lower sorting order below",
       [](Board& b) { b.AddButton("C", b.Canvas2(-1), kA); },
       tapA, "A"},
      {"down on A, up on B", [](Board&) {}, {{Step::Down, kA}, {Step::Up, kB}}, ""},
      {"slides off and lifts beside it", [](Board&) {}, {{Step::Down, kA}, {Step::Move, kEmptyPoint}, {Step::Up, kEmptyPoint}}, ""},
      {"slides off and comes back",
       [](Board&) {},
       {{Step::Down, kA}, {Step::Move, kEmptyPoint}, {Step::Move, kA}, {Step::Up, kA}},
       "A"},
      {"slides onto it from elsewhere", [](Board&) {}, {{Step::Down, kEmptyPoint}, {Step::Move, kA}, {Step::Up, kA}}, ""},
      {"two fingers, one on each button",
       [](Board&) {},
       {{Step::Down, kA, 1}, {Step::Down, kB, 2}, {Step::Up, kB, 2}, {Step::Up, kA, 1}},
       "BA"},
      {"a second finger lifting on A is not the first finger's click",
       [](Board&) {},
       {{Step::Down, kB, 1}, {Step::Down, kA, 2}, {Step::Up, kB, 2}, {Step::Up, kA, 1}},
       ""},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new board for each case, because the cases switch parts off and add objects that would
    // change the next result.
    Board board;
    c.arrange(board);
    for (const Action& a : c.actions) Run(a);
    EXPECT_EQ(board.clicks, c.clicks);
    board.Clear();
    RunFrames(1);
  }
}

TEST_F(PointerTest, HitTestingFollowsTheCanvasScaleOnASmallerScreen) {
  Screen::SetSize(540, 960);  // half the reference: one pixel is two canvas units
  Board board;
  // A is 300 x 150 around (540, 960) in canvas units, so its corner is at (390, 885). At scale 0.5
  // that gives (195, 442.5) and a size of 150 x 75.
  const Rect onScreen = UiLayout::ScreenRect(*board.a->gameObject().GetComponent<RectTransform>());
  EXPECT_EQ(onScreen, (Rect{195, 442.5f, 150, 75}));
  struct Case {
    const char* name;
    Vector2 at;
    const char* clicks;
  };
  // The scaled A ends at x = 345 and y = 517.5. So (340, 515) is just inside and (350, 480) is 5
  // pixels too far right. B's centre moves to (270, 300).
  const std::vector<Case> cases = {
      {"the centre of its screen rectangle", onScreen.Center(), "A"},
      {"inside, near the corner", {340, 515}, "A"},
      {"just right of it", {350, 480}, ""},
      {"where it would be unscaled", {540, 960}, ""},
      {"B, scaled", kB * 0.5f, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one board here, so the names left by the tap before must go first.
    board.clicks.clear();
    Tap(c.at);
    EXPECT_EQ(board.clicks, c.clicks);
  }
}

TEST_F(PointerTest, ADragStaysWithThePressedObjectOffItsRectangle) {
  GameObject* canvas = NewCanvas();
  // The pad covers x 440 to 640 and y 860 to 1060; both moves below land well outside it.
  auto* log = Panel("pad", canvas, kA, {200, 200})->AddComponent<PointerLog>();
  Down(kA);
  MoveTo({900, 100});
  MoveTo({100, 1800});
  Up({100, 1800});
  // Each delta counts from the previous sample and not from the press: 100 - 900 = -800 and 1800 -
  // 100 = 1700. The up comes before the end of the drag, and no click follows.
  EXPECT_EQ(log->Joined(),
            "down1 | press1 | begin1 | drag1 900,100 by 360,-860 | drag1 100,1800 by -800,1700 | up1 | end1");

  // Back on it before lifting: a drag target that was dragged far is no click.
  log->events.clear();
  Down(kA);
  MoveTo({900, 100});
  MoveTo(kA);
  Up(kA);
  EXPECT_EQ(log->Joined(), "down1 | press1 | begin1 | drag1 900,100 by 360,-860 | drag1 540,960 by -360,860 | up1 | end1");

  // A press that never moves has no drag at all.
  log->events.clear();
  Tap(kA);
  EXPECT_EQ(log->Joined(), "down1 | press1 | up1 | click1");
}

TEST_F(PointerTest, TwoTouchesAreIndependent) {
  GameObject* canvas = NewCanvas();
  auto* left = Panel("left", canvas, {300, 960}, {200, 200})->AddComponent<PointerLog>();
  auto* right = Panel("right", canvas, {800, 960}, {200, 200})->AddComponent<PointerLog>();
  Down({300, 960}, 1);
  Down({800, 960}, 2);
  // Five pixels are enough to begin a drag but not enough to lose the click, so the left log shows
  // begin1, click1 and end1 together.
  MoveTo({305, 960}, 1);
  MoveTo({700, 500}, 2);
  Up({305, 960}, 1);
  // Finger 1 has already lifted. Finger 2 keeps its own last position, so its delta is 600 - 700 =
  // -100 across and 0 up.
  MoveTo({600, 500}, 2);
  Up({600, 500}, 2);
  EXPECT_EQ(left->Joined(), "down1 | press1 | begin1 | drag1 305,960 by 5,0 | up1 | click1 | end1");
  EXPECT_EQ(right->Joined(),
            "down2 | press2 | begin2 | drag2 700,500 by -100,-460 | drag2 600,500 by -100,0 | up2 | end2");
}

// Handles drags and nothing else, so a press inside it is left to the button while the movement
// still finds a drag target.
class DragOnly : public Component, public IDragHandler {
  KA_COMPONENT(DragOnly)

 public:
  int drags = 0;
  void OnDrag(const PointerEventData&) override { ++drags; }
};

// Inside a drag target (a list, a scroll view) a button still clicks unless the press
// moved past the threshold; drags go to the drag target.
TEST_F(PointerTest, PressesOnAButtonInsideADragTargetDragIt) {
  GameObject* canvas = NewCanvas();
  GameObject* list = Panel("list", canvas, kA, {800, 800});
  auto* log = list->AddComponent<DragOnly>();
  std::string clicks;
  // The position counts from the list's lower-left corner, (140, 560), so (400, 400) puts the
  // button's centre exactly on kA.
  Panel("button", list, {400, 400}, kButtonSize)->AddComponent<Button>()->OnClick().AddListener([&] { clicks += "A"; });
  struct Case {
    float move;
    const char* clicks;
    int drags;
  };
  // The limit lies between 10 and 11 pixels: a move of 10 still clicks and 11 does not. At 11 the
  // pointer is still on the button, whose top is 75 above the centre, so the distance alone
  // decides. The list gets its drag even at 6, where the button clicks as well.
  for (const Case c : {Case{0, "A", 0}, Case{6, "A", 1}, Case{10, "A", 1}, Case{11, "", 1}, Case{200, "", 1}}) {
    SCOPED_TRACE(c.move);
    clicks.clear();
    log->drags = 0;
    Down(kA);
    // With no move sample the list must hear no drag, which is what the row with 0 checks.
    if (c.move > 0) MoveTo(kA + Vector2{0, c.move});
    Up(kA + Vector2{0, c.move});
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(log->drags, c.drags);
  }
}

TEST_F(PointerTest, ObjectsGoneBetweenPressAndLiftAreDropped) {
  GameObject* canvas = NewCanvas();
  GameObject* pad = Panel("pad", canvas, kA, {200, 200});
  auto* log = pad->AddComponent<PointerLog>();
  Down(kA);
  pad->SetActive(false);
  // This point is still inside the pad's rectangle, so the silence comes from the pad being
  // inactive and not from a miss. The log ends without up1 or end1.
  MoveTo({600, 900});
  Up({600, 900});
  EXPECT_EQ(log->Joined(), "down1 | press1");

  pad->SetActive(true);
  Down(kA);
  // `log` goes with the pad and must not be read after this. The move and the lift below just have
  // to pass without reaching the destroyed object.
  Object::Destroy(pad);
  RunFrames(1);
  MoveTo({600, 900});
  Up(kA);  // nothing is there now
  RunFrames(1);

  // The pointer works as before afterwards.
  std::string clicks;
  // Same spot and same pointer id as the dropped press, so anything left over from it would show
  // up as a missing click.
  Panel("button", canvas, kA, kButtonSize)->AddComponent<Button>()->OnClick().AddListener([&] { clicks += "A"; });
  Tap(kA);
  EXPECT_EQ(clicks, "A");
}

TEST_F(PointerTest, ThePausedAppDropsItsPresses) {
  GameObject* canvas = NewCanvas();
  auto* log = Panel("pad", canvas, kA, {200, 200})->AddComponent<PointerLog>();
  Down(kA);
  MoveTo({560, 960});
  // Pausing ends the running drag, so the log gets end1 but neither up1 nor click1. No frame runs
  // between pause and resume; the press must be gone all the same.
  E().SetApplicationPaused(true);
  E().SetApplicationPaused(false);
  Up({560, 960});  // the lift that SDL might still report
  EXPECT_EQ(log->Joined(), "down1 | press1 | begin1 | drag1 560,960 by 20,0 | end1");
}

// Asked from Update, as the game asks whether a tap was meant for the UI.
class OverUiProbe : public Component {
  KA_COMPONENT(OverUiProbe)

 public:
  std::vector<bool> seen;
  int pointerId = 1;
  // Update sees the state after this frame's samples were dispatched, so a tap is already known in
  // the frame that delivers it. Without a dispatcher neither list grows, which keeps the two the
  // same length.
  void Update() override {
    if (PointerDispatch* d = PointerDispatch::Current()) {
      seen.push_back(d->IsPointerOverUi(pointerId));
      anySeen.push_back(d->AnyPointerOverUi());
    }
  }
  std::vector<bool> anySeen;
};

TEST_F(PointerTest, TheGameCanAskWhetherAPointerIsOverTheUi) {
  Board board;
  auto* probe = GameObject::Create("probe")->AddComponent<OverUiProbe>();
  // Lets the probe run once before the lists are cleared, so the entries compared below start at
  // the first tap.
  RunFrames(1);
  probe->seen.clear();
  probe->anySeen.clear();
  Tap(kA);        // over a button
  Tap(kEmptyPoint);    // over nothing
  Down(kA);       // held over the button...
  RunFrames(1);   // ... for another frame
  MoveTo(kEmptyPoint); // slid off while held
  Up(kEmptyPoint);
  RunFrames(1);   // gone
  // One entry per frame, seven in all. A tap counts as over the UI for its frame although it has
  // already lifted, a held press keeps counting without new samples, and sliding off ends it
  // before the lift.
  EXPECT_EQ(probe->seen, (std::vector<bool>{true, false, true, true, false, false, false}));
  EXPECT_EQ(probe->anySeen, probe->seen);
  // No sample was ever queued for id 7; an unknown pointer is over nothing.
  EXPECT_FALSE(PointerDispatch::Current()->IsPointerOverUi(7));

  // A graphic the pointer cannot hit does not count.
  board.a->gameObject().GetComponent<Image>()->SetRaycastTarget(false);
  probe->seen.clear();
  Tap(kA);
  EXPECT_EQ(probe->seen, (std::vector<bool>{false}));
}

TEST_F(PointerTest, SliderFollowsThePointerAlongItsRectangle) {
  GameObject* canvas = NewCanvas();
  // 400 wide from x = 340 to 740.
  GameObject* track = Panel("slider", canvas, kA, {400, 40});
  auto* slider = track->AddComponent<Slider>();
  std::vector<float> heard;
  slider->OnValueChanged().AddListener([&](float v) { heard.push_back(v); });
  struct Case {
    const char* name;
    std::function<void()> arrange;
    float x;
    float value;
  };
  // The value is the distance along the track: (440 - 340) / 400 = 0.25, or 0.75 counted from the
  // right. With a range of 10, x = 470 gives 3.25, which rounds to 3. In the last row 640 would
  // give 0.75, but the value stays at 0.5.
  const std::vector<Case> cases = {
      {"a quarter along", [] {}, 440, 0.25f},
      {"past the right end", [] {}, 900, 1},
      {"past the left end", [] {}, 100, 0},
      {"right to left", [&] { slider->SetDirection(Slider::Direction::RightToLeft); }, 440, 0.75f},
      {"range 0..10 in whole numbers",
       [&] {
         slider->SetMaxValue(10);
         slider->SetWholeNumbers(true);
       },
       470, 3},
      {"not interactable", [&] { slider->SetInteractable(false); }, 640, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one slider, so all settings go back first. Range and whole numbers are reset
    // before the value, so that settings from an earlier case cannot act on the 0.5.
    slider->SetDirection(Slider::Direction::LeftToRight);
    slider->SetWholeNumbers(false);
    slider->SetMaxValue(1);
    slider->SetInteractable(true);
    slider->SetValueWithoutNotify(0.5f);
    c.arrange();
    // Pressed in the middle, dragged to x (off the track's height, too).
    Down(kA);
    // The track ends at y = 980, so this is 220 above it; the slider goes on following x.
    MoveTo({c.x, 1200});
    Up({c.x, 1200});
    EXPECT_FLOAT_EQ(slider->Value(), c.value);
  }
  // Pressing sets the value too, and listeners hear each change.
  slider->SetInteractable(true);
  slider->SetValueWithoutNotify(0);
  heard.clear();
  Tap({640, 960});
  // Exactly one call: the press moves the value from 0 to (640 - 340) / 400 = 0.75, and the lift
  // at the same place changes nothing.
  EXPECT_EQ(heard, (std::vector<float>{0.75f}));
}

}  // namespace
