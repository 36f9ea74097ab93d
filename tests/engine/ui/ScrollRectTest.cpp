// The scroll view dragged through the real pointer path: clamping, canvas units,
// coasting, and buttons inside it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine/ui/UiBoard.h"

using namespace engine;
using namespace engine::test;

namespace {

// A 600 x 800 view centred on the reference screen (canvas units), over a list 2000
// tall hanging from the view's top: 1200 units to scroll, starting at the top (1).
struct ScrollBoard {
  GameObject* canvas;
  ScrollRect* scroll;
  RectTransform* content;
  std::string clicks;
  std::vector<Vector2> heard;

  explicit ScrollBoard(float contentHeight = 2000) {
    canvas = NewCanvas();
    GameObject* view = Panel("view", canvas, {540, 960}, {600, 800});
    scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    GameObject* list = GameObject::Create("content", &view->transform());
    content = list->AddComponent<RectTransform>();
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({1, 1});
    content->SetPivot({0.5f, 1});
    content->SetSizeDelta({0, contentHeight});
    scroll->content = content;
    // An item 100 below the list's top: on screen at (540, 1260) while unscrolled.
    Panel("item", list, {300, contentHeight - 100}, {300, 100})->AddComponent<Button>()->OnClick().AddListener([this] {
      clicks += "item";
    });
    scroll->OnValueChanged().AddListener([this](Vector2 n) { heard.push_back(n); });
  }
  float Offset() const { return content->AnchoredPosition().y; }
};

class ScrollRectTest : public UiBoardTest {};

TEST_F(ScrollRectTest, DraggingMovesTheContentInCanvasUnitsWithinItsEnds) {
  struct Case {
    const char* name;
    int screenWidth, screenHeight;
    Vector2 from, to;  // screen pixels
    float offset;      // content moved up, canvas units
    float normalized;
  };
  const std::vector<Case> cases = {
      {"up 300", 1080, 1920, {540, 900}, {540, 1200}, 300, 0.75f},
      {"down at the top end stays", 1080, 1920, {540, 900}, {540, 600}, 0, 1},
      {"far up stops at the bottom end", 1080, 1920, {540, 700}, {540, 1900}, 1200, 0},
      {"sideways on a vertical view", 1080, 1920, {400, 900}, {800, 900}, 0, 1},
      {"half-size screen: a pixel is two units", 540, 960, {270, 450}, {270, 600}, 300, 0.75f},
      {"started on the item, which does not click", 1080, 1920, {540, 1260}, {540, 1560}, 300, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen::SetSize(c.screenWidth, c.screenHeight);
    ScrollBoard b;
    b.scroll->inertia = false;
    RunFrames(1);
    EXPECT_FLOAT_EQ(b.scroll->NormalizedPosition().y, 1);
    Swipe(c.from, c.to, 4);
    EXPECT_NEAR(b.Offset(), c.offset, 1e-3f);
    EXPECT_NEAR(b.scroll->NormalizedPosition().y, c.normalized, 1e-5f);
    EXPECT_FLOAT_EQ(b.content->AnchoredPosition().x, 0);
    if (c.offset != 0) {
      ASSERT_FALSE(b.heard.empty());
      EXPECT_NEAR(b.heard.back().y, c.normalized, 1e-5f);
    }
    // Never past an end, not even for a moment within a frame.
    for (Vector2 n : b.heard) {
      EXPECT_GE(n.y, -1e-5f);
      EXPECT_LE(n.y, 1 + 1e-5f);
    }
    EXPECT_EQ(b.clicks, "");
    Object::Destroy(b.canvas);
    RunFrames(1);
  }
}

TEST_F(ScrollRectTest, ATapOnAnItemStillClicksAndAShortWobbleToo) {
  ScrollBoard b;
  Tap({540, 1260});
  EXPECT_EQ(b.clicks, "item");
  Down({540, 1260});
  MoveTo({540, 1266});
  Up({540, 1266});
  EXPECT_EQ(b.clicks, "itemitem");
}

TEST_F(ScrollRectTest, ReleasedItCoastsAndSlowsByTheDecelerationRate) {
  ScrollBoard b;
  EXPECT_FLOAT_EQ(b.scroll->decelerationRate, 0.135f);
  // 60 px a frame for 5 frames: 3600 units a second.
  Swipe({540, 700}, {540, 1000}, 5);
  const float released = b.Offset();
  const float speed = b.scroll->Velocity().y;
  EXPECT_GT(speed, 1000);
  RunFrames(1);
  EXPECT_GT(b.Offset(), released);

  // From a set speed, one second later a 0.135 of it is left.
  b.scroll->SetNormalizedPosition({0, 0.5f});
  b.scroll->SetVelocity({0, 200});
  RunFrames(60);
  EXPECT_NEAR(b.scroll->Velocity().y, 200 * 0.135f, 0.05f);
  // Distance: the sum of the shrinking speed over the frames, well under 200.
  EXPECT_GT(b.Offset(), 600 + 60);
  EXPECT_LT(b.Offset(), 600 + 100);
  RunSeconds(3);
  EXPECT_EQ(b.scroll->Velocity().y, 0);  // below 1 unit a second it stops

  // Coasting into the end stops there.
  b.scroll->SetVelocity({0, 50000});
  RunFrames(30);
  EXPECT_FLOAT_EQ(b.Offset(), 1200);
  EXPECT_EQ(b.scroll->Velocity().y, 0);

  // A finger on a coasting list holds it.
  b.scroll->SetNormalizedPosition({0, 0.5f});
  b.scroll->SetVelocity({0, -400});
  RunFrames(1);
  Down({540, 900});
  const float held = b.Offset();
  RunFrames(5);
  EXPECT_EQ(b.Offset(), held);
  Up({540, 900});
  EXPECT_EQ(b.scroll->Velocity().y, 0);
}

TEST_F(ScrollRectTest, NormalizedPositionPlacesTheContent) {
  ScrollBoard b;
  b.scroll->SetNormalizedPosition({0.3f, 0.5f});  // nothing to scroll sideways
  EXPECT_FLOAT_EQ(b.Offset(), 600);
  EXPECT_FLOAT_EQ(b.content->AnchoredPosition().x, 0);
  EXPECT_EQ(b.scroll->NormalizedPosition(), (Vector2{0, 0.5f}));
  ASSERT_EQ(b.heard.size(), 1u);
  b.scroll->SetVerticalNormalizedPosition(7);  // clamped to the end
  EXPECT_FLOAT_EQ(b.scroll->VerticalNormalizedPosition(), 1);
  EXPECT_FLOAT_EQ(b.Offset(), 0);

  // Content moved from outside is pulled back inside its ends.
  b.content->SetAnchoredPosition({0, -250});
  RunFrames(1);
  EXPECT_FLOAT_EQ(b.Offset(), 0);
}

TEST_F(ScrollRectTest, ContentShorterThanTheViewRestsWhereItsPivotPutsIt) {
  ScrollBoard b(500);
  Swipe({540, 900}, {540, 1300}, 4);
  RunFrames(10);
  EXPECT_FLOAT_EQ(b.Offset(), 0);
  EXPECT_EQ(b.scroll->NormalizedPosition(), (Vector2{0, 0}));
  b.scroll->SetNormalizedPosition({0, 0.5f});
  EXPECT_FLOAT_EQ(b.Offset(), 0);
}

}  // namespace
