// SDL's mouse and fingers in a window wider than a phone, whose game keeps to a
// centred 9:16 strip: positions count from the strip's corner, and a press in the
// black bars beside it reaches nothing. Headless: SDL has no window here, so a window
// point is a drawable pixel.
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/PointerDispatch.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

SDL_Event Mouse(Uint32 type, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = static_cast<Sint32>(x);
  e.button.y = static_cast<Sint32>(y);
  return e;
}
SDL_Event MouseMove(float x, float y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = static_cast<Sint32>(x);
  e.motion.y = static_cast<Sint32>(y);
  return e;
}
SDL_Event LbFinger(Uint32 type, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = 7;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

class LetterboxInputTest : public test::RuntimeTest {
 protected:
  Input& In() { return *Input::Current(); }
};

TEST_F(LetterboxInputTest, PressesCountFromTheStripAndThoseInTheBarsAreDropped) {
  struct Case {
    const char* name;
    int windowWidth, windowHeight;
    bool finger;
    float x, y;  // window points from the top left, or fractions of the window for a finger
    std::optional<Vector2> want;  // screen pixels from the strip's bottom left; none: dropped
  };
  const std::vector<Case> cases = {
      {"mouse in the middle", 960, 540, false, 480, 270, Vector2{152, 270}},
      {"mouse at the strip's top-left pixel", 960, 540, false, 328, 0, Vector2{0, 540}},
      {"mouse at its bottom-right pixel", 960, 540, false, 631, 539, Vector2{303, 1}},
      {"mouse in the left bar", 960, 540, false, 100, 270, std::nullopt},
      {"mouse a pixel left of the strip", 960, 540, false, 327, 270, std::nullopt},
      {"mouse in the right bar", 960, 540, false, 700, 270, std::nullopt},
      {"finger in the strip", 960, 540, true, 0.5f, 0.25f, Vector2{152, 405}},
      {"finger in the left bar", 960, 540, true, 0.1f, 0.5f, std::nullopt},
      {"finger in the right bar", 960, 540, true, 0.95f, 0.5f, std::nullopt},
      // A phone-shaped window has no bars: its edges count as ever.
      {"portrait mouse at the top-left corner", 540, 960, false, 0, 0, Vector2{0, 960}},
      {"portrait mouse at the bottom-right", 540, 960, false, 539, 959, Vector2{539, 1}},
      {"portrait finger at the edge", 540, 960, true, 0, 1, Vector2{0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen::FitWindow(c.windowWidth, c.windowHeight);
    const char* press = c.finger ? "<Touchscreen>/primaryTouch/press" : "<Mouse>/leftButton";
    In().HandleSdlEvent(c.finger ? LbFinger(SDL_FINGERDOWN, c.x, c.y) : Mouse(SDL_MOUSEBUTTONDOWN, c.x, c.y));
    RunFrames(1);
    const std::vector<PointerSample> downs = In().PointerSamples();
    EXPECT_FLOAT_EQ(In().ReadValue<float>(press), c.want ? 1.0f : 0.0f);
    // A finger dropped at its press stays dropped while it moves and lifts.
    In().HandleSdlEvent(c.finger ? LbFinger(SDL_FINGERMOTION, 0.5f, 0.5f) : MouseMove(480, 270));
    In().HandleSdlEvent(c.finger ? LbFinger(SDL_FINGERUP, 0.5f, 0.5f) : Mouse(SDL_MOUSEBUTTONUP, 480, 270));
    RunFrames(1);
    const std::vector<PointerSample> rest = In().PointerSamples();
    EXPECT_FLOAT_EQ(In().ReadValue<float>(press), 0.0f);
    if (c.want) {
      ASSERT_EQ(downs.size(), 1u);
      EXPECT_EQ(downs[0].phase, PointerPhase::Down);
      EXPECT_NEAR(downs[0].position.x, c.want->x, 1e-3f);
      EXPECT_NEAR(downs[0].position.y, c.want->y, 1e-3f);
      ASSERT_FALSE(rest.empty());
      EXPECT_EQ(rest.back().phase, PointerPhase::Up);
    } else {
      EXPECT_TRUE(downs.empty());
      for (const PointerSample& s : rest) EXPECT_NE(s.phase, PointerPhase::Move) << "a press nobody saw moved";
      if (c.finger) {
        EXPECT_TRUE(rest.empty());
      }
    }
  }
}

TEST_F(LetterboxInputTest, AButtonAcrossTheStripIsPressedInItAndNotFromTheBars) {
  Screen::FitWindow(960, 540);
  GameObject* canvas = GameObject::Create("canvas");
  canvas->AddComponent<Canvas>();
  // The canvas's full width and a band around the middle of its height.
  GameObject* o = GameObject::Create("button", &canvas->transform());
  auto* rt = o->AddComponent<RectTransform>();
  rt->SetAnchorMin({0, 0.4f});
  rt->SetAnchorMax({1, 0.6f});
  rt->SetSizeDelta({0, 0});
  o->AddComponent<Image>();
  int clicks = 0;
  o->AddComponent<Button>()->OnClick().AddListener([&] { ++clicks; });
  auto click = [&](float x, float y) {
    In().HandleSdlEvent(Mouse(SDL_MOUSEBUTTONDOWN, x, y));
    RunFrames(1);
    In().HandleSdlEvent(Mouse(SDL_MOUSEBUTTONUP, x, y));
    RunFrames(1);
  };
  auto tap = [&](float x, float y) {
    In().HandleSdlEvent(LbFinger(SDL_FINGERDOWN, x, y));
    In().HandleSdlEvent(LbFinger(SDL_FINGERUP, x, y));
    RunFrames(1);
  };

  click(480, 270);
  EXPECT_EQ(clicks, 1);
  click(340, 270);  // near the strip's left edge, on the button
  EXPECT_EQ(clicks, 2);
  // Level with the button, but in the bars: nothing is drawn there, so nothing is pressed.
  click(200, 270);
  click(900, 270);
  tap(0.05f, 0.5f);
  tap(0.97f, 0.5f);
  EXPECT_EQ(clicks, 2);
  tap(0.5f, 0.5f);
  EXPECT_EQ(clicks, 3);

  // Pressed on the button and let go over a bar: no click, and nothing stays pressed.
  In().HandleSdlEvent(Mouse(SDL_MOUSEBUTTONDOWN, 480, 270));
  RunFrames(1);
  EXPECT_EQ(PointerDispatch::Current()->PressedObject(0), o);
  In().HandleSdlEvent(MouseMove(100, 270));
  In().HandleSdlEvent(Mouse(SDL_MOUSEBUTTONUP, 100, 270));
  RunFrames(1);
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(PointerDispatch::Current()->PressedObject(0), nullptr);
}

}  // namespace
