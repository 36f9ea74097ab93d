// A window wider than a phone: the game keeps to the largest centred 9:16 strip of it,
// with black bars either side, and everything that reads the screen sees the strip.
// The windowed test skips where no window with OpenGL 3.3 can be opened (no DISPLAY),
// and under the sanitizers.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "tests/support/TestWorld.h"

namespace engine::test {
namespace {

std::string Show(const Screen::Area& a) {
  return std::to_string(a.width) + "x" + std::to_string(a.height) + " at " + std::to_string(a.x) + ", " +
         std::to_string(a.y);
}

TEST(GameAreaTest, WideDrawablesGetACentredPortraitStripAndTheRestStayWhole) {
  struct Case {
    int width, height;
    Screen::Area want;
  };
  const std::vector<Case> cases = {
      {540, 960, {0, 0, 540, 960}},      // the phone itself
      {1080, 1920, {0, 0, 1080, 1920}},  // exactly 9:16 is not wider
      {1080, 2400, {0, 0, 1080, 2400}},  // taller phones keep the whole screen
      {300, 1000, {0, 0, 300, 1000}},
      {960, 540, {328, 0, 304, 540}},    // 303.75 rounds to 304
      {1920, 1080, {656, 0, 608, 1080}},
      {2000, 1000, {718, 0, 563, 1000}},  // an odd leftover: the extra pixel goes right
      {1000, 1000, {218, 0, 563, 1000}},
      {541, 960, {0, 0, 540, 960}},  // a pixel too wide: one bar of one pixel
      {1, 1, {0, 0, 1, 1}},          // never narrower than a pixel
      {100, 1, {49, 0, 1, 1}},
      {0, 0, {0, 0, 0, 0}},  // a window being made or minimised
      {-5, 10, {0, 0, 0, 10}},
  };
  for (const Case& c : cases) {
    const Screen::Area got = Screen::GameAreaFor(c.width, c.height);
    EXPECT_EQ(got, c.want) << c.width << "x" << c.height << ": got " << Show(got) << ", want " << Show(c.want);
  }
}

TEST_F(CoreTest, AFittedWindowMakesTheStripTheScreenAndCamerasKeepItsShape) {
  auto* camera = GameObject::Create("camera")->AddComponent<Camera>();
  camera->SetRect({0.5f, 0, 0.5f, 1});

  Screen::FitWindow(960, 540);
  EXPECT_EQ(Screen::Width(), 304);
  EXPECT_EQ(Screen::Height(), 540);
  EXPECT_EQ(Screen::ViewportX(), 328);
  EXPECT_EQ(Screen::ViewportY(), 0);
  EXPECT_EQ(Screen::WindowWidth(), 960);
  EXPECT_EQ(Screen::WindowHeight(), 540);
  // Half of the strip, not half of the window: the arena is not stretched wide.
  EXPECT_NEAR(camera->Aspect(), 152.0f / 540.0f, 1e-5f);
  EXPECT_EQ(camera->PixelWidth(), 152);
  EXPECT_NEAR(camera->PixelOrigin().x, 152.0f, 1e-4f);

  Screen::FitWindow(540, 960);
  EXPECT_EQ(Screen::Width(), 540);
  EXPECT_EQ(Screen::ViewportX(), 0);
  EXPECT_EQ(Screen::WindowWidth(), 540);

  // A size set outright is a screen that is the whole window.
  Screen::FitWindow(960, 540);
  Screen::SetSize(720, 1280);
  EXPECT_EQ(Screen::ViewportX(), 0);
  EXPECT_EQ(Screen::ViewportY(), 0);
  EXPECT_EQ(Screen::WindowWidth(), 720);
  EXPECT_EQ(Screen::WindowHeight(), 1280);
}

using Rgba = std::array<uint8_t, 4>;

bool Near(Rgba got, Rgba want, int tolerance = 8) {
  for (size_t i = 0; i < 3; ++i)
    if (std::abs(static_cast<int>(got[i]) - static_cast<int>(want[i])) > tolerance) return false;
  return true;
}

std::string Show(Rgba c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

#define EXPECT_PIXEL(frame, x, y, ...)                                                                \
  do {                                                                                                \
    const Rgba got_ = (frame).AtScreen(x, y);                                                         \
    EXPECT_TRUE(Near(got_, Rgba{__VA_ARGS__})) << "at " << (x) << ", " << (y) << ": " << Show(got_); \
  } while (0)

class LetterboxWindowTest : public ::testing::Test {
 protected:
  bool Open(int width, int height) {
#ifdef KA_SANITIZED
    // The GL driver keeps allocations of its own that the leak checker cannot tell from ours.
    return false;
#endif
    RuntimeConfig config;
    config.engine.headless = false;
    config.engine.dataDir = dir_.Path();
    config.windowWidth = width;
    config.windowHeight = height;
    runtime_ = std::make_unique<Runtime>(config);
    if (runtime_->GetWindow() == nullptr || Renderer::Current() == nullptr || !Renderer::Current()->Ready())
      return false;
    savedFps_ = Application::TargetFrameRate();
    Application::SetTargetFrameRate(100000);  // no waiting between frames
    return true;
  }
  void TearDown() override {
    if (runtime_ && runtime_->GetWindow() != nullptr) Application::SetTargetFrameRate(savedFps_);
    runtime_.reset();
  }
  Renderer& R() { return *Renderer::Current(); }

  static Camera* NewCamera(const char* name, Color background, float depth) {
    GameObject* o = GameObject::Create(name);
    o->transform().SetPosition({0, 0, -5});
    auto* c = o->AddComponent<Camera>();
    c->SetClearFlags(CameraClearFlags::SolidColor);
    c->SetBackgroundColor(background);
    c->SetDepth(depth);
    return c;
  }
  static GameObject* NewImage(const char* name, GameObject* parent, Vector2 at, Vector2 size, Color color) {
    GameObject* o = GameObject::Create(name, &parent->transform());
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0, 0});
    rt->SetAnchoredPosition(at);
    rt->SetSizeDelta(size);
    o->AddComponent<Image>()->SetColor(color);
    return o;
  }

  TempDir dir_;
  std::unique_ptr<Runtime> runtime_;
  int savedFps_ = -1;
};

TEST_F(LetterboxWindowTest, AWideWindowDrawsTheGameInTheStripBetweenBlackBars) {
  if (!Open(480, 270)) GTEST_SKIP() << "no display with OpenGL 3.3 (or a sanitizer build)";
  Window& window = *runtime_->GetWindow();
  NewCamera("left", Color::Red(), 0);
  // The right half keeps its depth: it goes through a target of its own and back.
  Camera* right = NewCamera("right", Color{0, 1, 0, 1}, 1);
  right->SetRect({0.5f, 0, 0.5f, 1});
  right->SetDepthTexture(true);
  GameObject* canvas = GameObject::Create("canvas");
  canvas->AddComponent<Canvas>();
  NewImage("corner", canvas, {0, 0}, {400, 400}, Color::Blue());
  // Laid out off the screen's left edge, where a phone would not show it; nor may the bar.
  NewImage("offscreen", canvas, {-400, 0}, {400, 400}, Color{1, 1, 0, 1});
  // A scroll view cuts its content to its own rectangle, in the strip: 600..1000 x
  // 1200..1600 canvas units, its content 400..1200 x 1000..1800.
  GameObject* view = NewImage("view", canvas, {600, 1200}, {400, 400}, Color{1, 0, 1, 1});
  view->AddComponent<ScrollRect>();
  NewImage("content", view, {-200, -200}, {800, 800}, Color{1, 0, 1, 1});
  runtime_->GetEngine().RunFrames(2);

  const int ww = window.DrawableWidth(), wh = window.DrawableHeight();
  const Screen::Area a = Screen::GameAreaFor(ww, wh);
  ASSERT_GT(a.x, 20) << "the window came out " << ww << "x" << wh << ", not wide";
  EXPECT_EQ(Screen::Width(), a.width);
  EXPECT_EQ(Screen::Height(), a.height);
  EXPECT_EQ(Screen::ViewportX(), a.x);
  EXPECT_EQ(Screen::WindowWidth(), ww);

  std::optional<CapturedFrame> f = R().CaptureRgba();
  ASSERT_TRUE(f.has_value());
  // The capture is the whole window, bars and all.
  EXPECT_EQ(f->width, ww);
  EXPECT_EQ(f->height, wh);
  const int mid = wh / 2, quarter = a.width / 4;
  for (int y : {2, mid, wh - 3}) {
    EXPECT_PIXEL(*f, 2, y, 0, 0, 0);
    EXPECT_PIXEL(*f, a.x - 3, y, 0, 0, 0);
    EXPECT_PIXEL(*f, a.x + a.width + 2, y, 0, 0, 0);
    EXPECT_PIXEL(*f, ww - 3, y, 0, 0, 0);
  }
  EXPECT_PIXEL(*f, a.x + quarter, mid, 255, 0, 0);
  EXPECT_PIXEL(*f, a.x + 3 * quarter, mid, 0, 255, 0);
  EXPECT_PIXEL(*f, a.x + a.width - 3, wh - 3, 0, 255, 0);
  // The canvas's corner is the strip's corner.
  EXPECT_PIXEL(*f, a.x + 3, 3, 0, 0, 255);
  EXPECT_PIXEL(*f, a.x + 20, 20, 0, 0, 255);
  EXPECT_PIXEL(*f, a.x - 10, 10, 0, 0, 0);
  // The scroll view's cut: canvas unit u is pixel u * width / 1080 of the strip.
  auto px = [&](float units) { return static_cast<int>(units * static_cast<float>(a.width) / 1080.0f); };
  EXPECT_PIXEL(*f, a.x + px(800), px(1400), 255, 0, 255);
  EXPECT_PIXEL(*f, a.x + px(500), px(1400), 255, 0, 0);   // content left of the view: cut
  EXPECT_PIXEL(*f, a.x + px(800), px(1700), 0, 255, 0);   // and above it
  // The kept depth is the camera's share of the strip, not of the window.
  std::optional<Renderer::DepthImage> depth = R().ReadDepthTexture(*right);
  ASSERT_TRUE(depth.has_value());
  EXPECT_EQ(depth->width, a.width - a.width / 2);
  EXPECT_EQ(depth->height, a.height);
}

}  // namespace
}  // namespace engine::test
