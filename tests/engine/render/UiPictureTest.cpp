// The renderer in a real window, read back from GL: a canvas over the 3D pass, several
// cameras, a render texture shown by the UI, the debug overlay, and the window's own
// bookkeeping. Every test here skips where no window with OpenGL 3.3 can be opened
// (no DISPLAY), and under the sanitizers.
#include <SDL.h>
#include <imgui/imgui.h>
#include <stb_image.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "tests/support/TestWorld.h"

namespace engine::test {
namespace {

using Rgba = std::array<uint8_t, 4>;

bool NearColour(Rgba got, Rgba want, int tolerance = 8) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(static_cast<int>(got[static_cast<size_t>(i)]) - static_cast<int>(want[static_cast<size_t>(i)])) >
        tolerance)
      return false;
  return true;
}

std::string ShowColour(Rgba c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

#define EXPECT_UI_PIXEL(frame, x, y, ...)                                                   \
  do {                                                                                   \
    const Rgba got_ = (frame).AtScreen(x, y);                                            \
    EXPECT_TRUE(NearColour(got_, Rgba{__VA_ARGS__})) << "at " << (x) << ", " << (y) << ": " << ShowColour(got_); \
  } while (0)

class WindowTest : public ::testing::Test {
 protected:
  // True when there is a window; the test skips otherwise.
  bool Open(int width, int height) {
#ifdef KA_SANITIZED
    // The GL driver is loaded and unloaded behind our back and keeps a few allocations
    // of its own; the leak checker cannot tell them from ours.
    return false;
#endif
    RuntimeConfig config;
    config.engine.headless = false;
    config.engine.dataDir = dir_.Path();
    config.windowWidth = width;
    config.windowHeight = height;
    runtime_ = std::make_unique<Runtime>(config);
    if (runtime_->GetWindow() == nullptr || Renderer::Current() == nullptr || !Renderer::Current()->Ready()) return false;
    savedFps_ = Application::TargetFrameRate();
    Application::SetTargetFrameRate(100000);  // no waiting between frames
    return true;
  }
  void TearDown() override {
    if (runtime_ && runtime_->GetWindow() != nullptr) Application::SetTargetFrameRate(savedFps_);
    runtime_.reset();
  }
  Renderer& R() { return *Renderer::Current(); }
  void RunFrames(int n) { runtime_->GetEngine().RunFrames(n); }
  CapturedFrame Capture() {
    std::optional<CapturedFrame> f = R().CaptureRgba();
    EXPECT_TRUE(f.has_value());
    return f.value_or(CapturedFrame{});
  }

  Camera* NewCamera(const char* name, Color background, float depth = 0) {
    GameObject* o = GameObject::Create(name);
    o->transform().SetPosition({0, 0, -5});
    auto* c = o->AddComponent<Camera>();
    c->SetClearFlags(CameraClearFlags::SolidColor);
    c->SetBackgroundColor(background);
    c->SetDepth(depth);
    return c;
  }
  // A child whose rectangle's lower-left corner is at `at` (canvas units) with `size`.
  static GameObject* Child(const char* name, GameObject* parent, Vector2 at, Vector2 size) {
    GameObject* o = GameObject::Create(name, &parent->transform());
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0, 0});
    rt->SetAnchoredPosition(at);
    rt->SetSizeDelta(size);
    return o;
  }

  TempDir dir_;
  std::unique_ptr<Runtime> runtime_;
  int savedFps_ = -1;
};

#define OPEN_OR_SKIP(w, h) \
  if (!Open(w, h)) GTEST_SKIP() << "no display with OpenGL 3.3 (or a sanitizer build)"

TEST_F(WindowTest, CanvasIsDrawnOverTheCamerasAndCaptured) {
  OPEN_OR_SKIP(270, 480);  // a quarter of the reference: four canvas units per pixel
  NewCamera("camera", Color::Black());
  GameObject* canvas = GameObject::Create("canvas");
  canvas->AddComponent<Canvas>();
  Child("red", canvas, {80, 80}, {400, 400})->AddComponent<Image>()->SetColor(Color::Red());
  auto* fill = Child("fill", canvas, {600, 80}, {400, 400})->AddComponent<Image>();
  fill->SetColor(Color::Blue());
  fill->SetType(ImageType::Filled);
  fill->SetFillMethod(FillMethod::Horizontal);
  fill->SetFillAmount(0.5f);
  auto* text = Child("text", canvas, {0, 1200}, {1080, 400})->AddComponent<Text>();
  text->SetText("HI");
  text->SetFontSize(240);
  text->SetAlignment(TextAnchor::MiddleCenter);
  auto* knob = Child("knob", canvas, {100, 700}, {400, 400})->AddComponent<Image>();
  knob->SetSprite("UI/circle");
  knob->SetColor({0, 1, 0, 1});
  // A scroll view whose content is larger than its viewport: screen 150..250 x 425..450.
  GameObject* view = Child("view", canvas, {600, 1700}, {400, 100});
  view->AddComponent<ScrollRect>();
  Child("content", view, {-100, -100}, {600, 300})->AddComponent<Image>()->SetColor({1, 1, 0, 1});

  RunFrames(2);
  // Plain rectangles and text share the font's texture and the circle takes a second
  // unit in the same call; the cut scroll view is a second call.
  EXPECT_EQ(R().UiDrawCalls(), 2);
  EXPECT_EQ(R().OverlayDrawCalls(), 0);  // nobody drew in OnGUI
  CapturedFrame f = Capture();
  ASSERT_EQ(f.width, 270);
  ASSERT_EQ(f.height, 480);
  EXPECT_UI_PIXEL(f, 70, 70, 255, 0, 0);    // the red square: screen 20..120
  EXPECT_UI_PIXEL(f, 21, 21, 255, 0, 0);
  EXPECT_UI_PIXEL(f, 18, 70, 0, 0, 0);      // just outside it
  EXPECT_UI_PIXEL(f, 122, 70, 0, 0, 0);
  EXPECT_UI_PIXEL(f, 175, 70, 0, 0, 255);   // the left half of the fill: 150..200
  EXPECT_UI_PIXEL(f, 225, 70, 0, 0, 0);     // its right half is not filled
  EXPECT_UI_PIXEL(f, 75, 225, 0, 255, 0);   // the circle's middle
  EXPECT_UI_PIXEL(f, 28, 178, 0, 0, 0);     // its sprite is clear in the corners
  // The text: white ink in its band, centred, and nothing beside it.
  int ink = 0, left = 0;
  for (int y = 300; y < 400; ++y)
    for (int x = 0; x < 270; ++x) {
      const bool white = NearColour(f.AtScreen(x, y), {255, 255, 255}, 40);
      ink += white;
      left += white && x < 100;
    }
  EXPECT_GT(ink, 300);
  EXPECT_EQ(left, 0);
  EXPECT_UI_PIXEL(f, 200, 437, 255, 255, 0);  // the content, through the viewport
  EXPECT_UI_PIXEL(f, 140, 437, 0, 0, 0);      // the content, beside it
  EXPECT_UI_PIXEL(f, 200, 465, 0, 0, 0);

  // The PNG is the same picture.
  auto path = dir_.Path() / "canvas.png";
  ASSERT_TRUE(R().CapturePng(path));
  int w = 0, h = 0, n = 0;
  unsigned char* img = stbi_load(path.string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(img, nullptr);
  const size_t at = (static_cast<size_t>(h - 1 - 70) * static_cast<size_t>(w) + 70) * 4;
  EXPECT_TRUE(NearColour({img[at], img[at + 1], img[at + 2], 255}, {255, 0, 0}));
  stbi_image_free(img);
}

// From above: a floor, a thin red disc (a hat's brim), a chain of capsules tied by
// joints and a free ball, all drawn in one call per mesh plus one for the shadows.
TEST_F(WindowTest, ASceneIsDrawnInOneCallPerMeshWithOneShadowPerThing) {
  OPEN_OR_SKIP(180, 320);  // portrait: the cameras have the whole window
  Camera* camera = NewCamera("above", Color::Blue());
  camera->transform().SetPosition({0, 8, 0});
  camera->transform().SetRotation(Quaternion::Euler(90, 0, 0));
  GameObject* floor = GameObject::Create("floor");
  floor->transform().SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
  GameObject* brim = GameObject::Create("brim");
  brim->transform().SetPosition({-1.2f, 1, 1.5f});
  auto* disc = brim->AddComponent<ShapeRenderer>();
  disc->SetShape(ShapeRenderer::Shape::Cylinder);
  disc->SetSize({1.5f, 0.05f, 1.5f});
  disc->SetColor(Color::Red());
  auto body = [](const char* name, Vector3 at) {
    GameObject* g = GameObject::Create(name);
    g->transform().SetPosition(at);
    auto* rb = g->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    return g;
  };
  Rigidbody* previous = nullptr;
  for (float x : {-0.9f, 0.0f, 0.9f}) {
    GameObject* link = body("link", {x, 0.5f, -1.5f});
    auto* capsule = link->AddComponent<CapsuleCollider>();
    capsule->SetDirection(0);
    capsule->SetRadius(0.2f);
    capsule->SetHeight(0.8f);
    if (previous != nullptr) link->AddComponent<FixedJoint>()->SetConnectedBody(previous);
    previous = link->GetComponent<Rigidbody>();
  }
  GameObject* ball = body("ball", {1.2f, 0.4f, 1.5f});
  ball->AddComponent<SphereCollider>()->SetRadius(0.25f);
  R().Settings().fog.enabled = false;
  RunFrames(2);
  EXPECT_EQ(R().DrawnPrimitives(), 6);  // the floor, the brim, three links and the ball
  EXPECT_EQ(R().DrawnShadows(), 2);
  EXPECT_EQ(R().DrawCalls(), 5);  // box, ball, capsule, cylinder, shadows
  // A steady scene is drawn from the kept list.
  const int walks = R().SceneWalks();
  RunFrames(3);
  EXPECT_EQ(R().SceneWalks(), walks);

  CapturedFrame f = Capture();
  auto at = [&](Vector3 world) {
    const Vector3 p = camera->WorldToScreenPoint(world);
    return f.AtScreen(static_cast<int>(p.x) + Screen::ViewportX(), static_cast<int>(p.y) + Screen::ViewportY());
  };
  // The brim is solid: seen from above its middle is red, not the floor through a ring.
  const Rgba middle = at({-1.2f, 1, 1.5f});
  EXPECT_GT(middle[0], 120) << ShowColour(middle);
  EXPECT_LT(middle[1], 60) << ShowColour(middle);
  // The ball's shadow darkens the floor beside it, and fades out before the open floor.
  const Rgba open = at({0, 0, 0.2f}), shade = at({1.48f, 0, 1.5f});
  EXPECT_GT(open[0], 150) << ShowColour(open);
  EXPECT_LT(shade[0] + 5, open[0]) << ShowColour(shade) << " against " << ShowColour(open);
  EXPECT_EQ(at({1.85f, 0, 1.5f}), open);
  // The chain casts one shadow along its length: under its far ends too.
  const Rgba end = at({1.45f, 0, -1.5f});
  EXPECT_LT(end[0] + 10, open[0]) << ShowColour(end);
}

TEST_F(WindowTest, CamerasDrawByDepthIntoTheirViewportsAndSeeOnlyTheirLayers) {
  OPEN_OR_SKIP(200, 356);  // no wider than a phone: the cameras share the whole window
  constexpr int kBallLayer = 9;
  Camera* under = NewCamera("under", Color::Blue(), -1);  // the whole window, drawn first
  Camera* left = NewCamera("left", Color::Red(), 0);
  left->SetRect({0, 0, 0.5f, 1});
  Camera* right = NewCamera("right", {0, 1, 0, 1}, 1);
  right->SetRect({0.5f, 0, 0.5f, 1});
  right->SetCullingMask(~(1u << kBallLayer));
  // Each camera looks at its own ball from 5 units away.
  left->transform().SetPosition({-50, 0, -5});
  right->transform().SetPosition({50, 0, -5});
  for (float x : {-50.0f, 50.0f}) {
    GameObject* ball = GameObject::Create("ball");
    ball->SetLayer(kBallLayer);
    ball->transform().SetPosition({x, 0, 0});
    ball->AddComponent<SphereCollider>()->SetRadius(1.5f);
  }
  R().Settings().fog.enabled = false;
  R().SetColorProvider([](const Collider&) -> std::optional<Color> { return Color::White(); });
  RunFrames(1);
  EXPECT_EQ(R().DrawnCameras(), 3);
  // Two cameras see the balls' layer (each draws both, in view or not); the right one sees neither.
  EXPECT_EQ(R().DrawnPrimitives(), 4);
  EXPECT_EQ(R().DrawCalls(), 2);  // both balls in one instanced draw per camera
  CapturedFrame f = Capture();
  EXPECT_UI_PIXEL(f, 5, 5, 255, 0, 0);       // the left camera's background over the blue
  EXPECT_UI_PIXEL(f, 195, 350, 0, 255, 0);  // the right one's
  EXPECT_UI_PIXEL(f, 150, 50, 0, 255, 0);    // no ball on its layer
  const Rgba ball = f.AtScreen(50, 178);  // the lit white ball in the left view
  EXPECT_GT(ball[1], 100) << ShowColour(ball);
  EXPECT_GT(ball[2], 100) << ShowColour(ball);

  // Deepest last: the full-window camera now covers both.
  under->SetDepth(5);
  RunFrames(1);
  CapturedFrame g = Capture();
  EXPECT_UI_PIXEL(g, 5, 5, 0, 0, 255);
  EXPECT_UI_PIXEL(g, 150, 50, 0, 0, 255);

  // A depth-only clear keeps what is under it; a camera that clears nothing too.
  under->SetDepth(-1);
  right->SetClearFlags(CameraClearFlags::Depth);
  left->SetClearFlags(CameraClearFlags::Nothing);
  RunFrames(1);
  CapturedFrame h = Capture();
  EXPECT_UI_PIXEL(h, 5, 5, 0, 0, 255);
  EXPECT_UI_PIXEL(h, 195, 350, 0, 0, 255);
}

TEST_F(WindowTest, ACameraThatKeepsItsDepthStillDrawsItsPictureAndHoldsTheDepth) {
  OPEN_OR_SKIP(200, 356);  // no wider than a phone: the cameras share the whole window
  Camera* under = NewCamera("under", Color::Blue(), -1);
  Camera* keeper = NewCamera("keeper", Color::Red(), 0);
  keeper->SetRect({0, 0, 0.5f, 1});
  keeper->SetDepthTexture(true);
  keeper->SetFarClipPlane(20);
  // A ball near the camera in the middle of its view; nothing behind it.
  GameObject* ball = GameObject::Create("ball");
  ball->transform().SetPosition({0, 0, 0});
  ball->AddComponent<SphereCollider>()->SetRadius(1.0f);
  R().Settings().fog.enabled = false;
  R().SetColorProvider([](const Collider&) -> std::optional<Color> { return Color::White(); });
  RunFrames(1);
  CapturedFrame f = Capture();
  EXPECT_UI_PIXEL(f, 5, 5, 255, 0, 0);      // its own background, in its half
  EXPECT_UI_PIXEL(f, 195, 350, 0, 0, 255);  // the camera under it shows in the other half
  EXPECT_GT(f.AtScreen(50, 178)[1], 100) << "the ball is drawn to the window too";
  std::optional<Renderer::DepthImage> depth = R().ReadDepthTexture(*keeper);
  ASSERT_TRUE(depth.has_value());
  EXPECT_NE(R().DepthTextureOf(*keeper), 0u);
  EXPECT_EQ(depth->width, 100);
  EXPECT_EQ(depth->height, 356);
  EXPECT_LT(depth->At(50, 178), depth->At(2, 2)) << "the ball is nearer than the empty corner";
  EXPECT_FLOAT_EQ(depth->At(2, 2), 1.0f) << "nothing there: the far plane";

  // Under a camera that clears only depth, what lay there stays in its picture.
  keeper->SetClearFlags(CameraClearFlags::Depth);
  RunFrames(1);
  CapturedFrame g = Capture();
  EXPECT_UI_PIXEL(g, 5, 5, 0, 0, 255);
  EXPECT_FALSE(R().ReadDepthTexture(*under).has_value()) << "a camera that does not ask keeps none";
}

TEST_F(WindowTest, RenderTextureIsShownByTheImageThatNamesIt) {
  OPEN_OR_SKIP(108, 192);  // a tenth of the reference
  NewCamera("screen", Color::Black());
  Camera* stage = NewCamera("stage", {1, 0, 1, 1}, -10);
  stage->SetCullingMask(0);
  stage->SetTargetTexture("Stage");
  stage->SetTargetSize({64, 32});
  GameObject* canvas = GameObject::Create("canvas");
  canvas->AddComponent<Canvas>();
  Child("preview", canvas, {100, 100}, {500, 500})->AddComponent<Image>()->SetSprite(
      std::string(Camera::kRenderTexturePrefix) + "Stage");
  // An image of a texture nobody draws shows nothing.
  Child("nothing", canvas, {600, 1200}, {400, 400})->AddComponent<Image>()->SetSprite(
      std::string(Camera::kRenderTexturePrefix) + "Nobody");
  RunFrames(1);
  CapturedFrame f = Capture();
  EXPECT_UI_PIXEL(f, 35, 35, 255, 0, 255);  // the preview: 10..60
  EXPECT_UI_PIXEL(f, 80, 150, 0, 0, 0);     // the texture's camera never drew on the screen
  EXPECT_UI_PIXEL(f, 5, 5, 0, 0, 0);
}

TEST_F(WindowTest, ARenderTextureReadsBackTopRowFirstWithItsAlpha) {
  OPEN_OR_SKIP(64, 64);
  EXPECT_FALSE(R().ReadTargetTexture("Shot").has_value()) << "no camera has drawn into it";
  Camera* shot = NewCamera("shot", {1, 0, 0.5f, 0.5f});
  shot->SetTargetTexture("Shot");
  shot->SetTargetSize({12, 8});
  // A wall over the upper half of the view: the picture must come back the right way up.
  GameObject* wall = GameObject::Create("wall");
  wall->transform().SetPosition({0, 3, 5});
  wall->AddComponent<BoxCollider>()->SetSize({40, 6, 1});
  RunFrames(1);
  std::optional<CapturedFrame> f = R().ReadTargetTexture("Shot");
  ASSERT_TRUE(f.has_value());
  ASSERT_EQ(f->width, 12);
  ASSERT_EQ(f->height, 8);
  ASSERT_EQ(f->rgba.size(), 12u * 8u * 4u);
  const std::array<uint8_t, 4> bottom = f->At(0, 7);
  EXPECT_EQ(bottom[0], 255);
  EXPECT_EQ(bottom[1], 0);
  EXPECT_NEAR(bottom[2], 128, 1);
  EXPECT_NEAR(bottom[3], 128, 1) << "the background's alpha is kept";
  const std::array<uint8_t, 4> top = f->At(0, 0);
  EXPECT_EQ(top[3], 255) << "the wall is opaque";
  EXPECT_NE(top[1], 0) << "and not the background";
  EXPECT_FALSE(R().ReadTargetTexture("Nobody").has_value());
}

class ImGuiProbe : public Component {
  KA_COMPONENT(ImGuiProbe)

 public:
  void OnGUI() override {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({120, 60});
    ImGui::Begin("probe");
    ImGui::Text("hello");
    ImGui::End();
  }
};

TEST_F(WindowTest, DebugOverlayDrawsWhatOnGuiAsksForAndNothingElse) {
  OPEN_OR_SKIP(200, 200);
  NewCamera("camera", Color::Black());
  ASSERT_NE(DebugOverlay::Current(), nullptr);
  RunFrames(2);
  EXPECT_EQ(R().OverlayDrawCalls(), 0);
  EXPECT_UI_PIXEL(Capture(), 20, 180, 0, 0, 0);
  GameObject::Create("probe")->AddComponent<ImGuiProbe>();
  RunFrames(2);
  EXPECT_GT(R().OverlayDrawCalls(), 0);
  // The window's background at the top-left corner, kept in the capture.
  const Rgba panel = Capture().AtScreen(20, 170);
  EXPECT_GT(panel[0] + panel[1] + panel[2], 30) << ShowColour(panel);
}

class PauseProbe : public Component {
  KA_COMPONENT(PauseProbe)

 public:
  std::vector<bool> notices;
  void OnApplicationPause(bool paused) override { notices.push_back(paused); }
};

TEST_F(WindowTest, ScreenFollowsTheWindowAndFocusLossPauses) {
  OPEN_OR_SKIP(160, 240);
  RunFrames(1);
  Window& window = *runtime_->GetWindow();
  // Wider than a phone: the screen is the window's centred 9:16 strip.
  const Screen::Area strip = Screen::GameAreaFor(window.DrawableWidth(), window.DrawableHeight());
  EXPECT_LT(strip.width, window.DrawableWidth());
  EXPECT_EQ(Screen::Width(), strip.width);
  EXPECT_EQ(Screen::Height(), window.DrawableHeight());
  EXPECT_EQ(Screen::ViewportX(), strip.x);
  EXPECT_EQ(Screen::WindowWidth(), window.DrawableWidth());

  auto* probe = GameObject::Create("probe")->AddComponent<PauseProbe>();
  std::vector<int> seen;
  window.SetEventObserver([&](const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT) seen.push_back(e.window.event);
  });
  auto push = [&](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window.Handle());
    e.window.event = what;
    SDL_PushEvent(&e);
  };
  push(SDL_WINDOWEVENT_FOCUS_LOST);
  push(SDL_WINDOWEVENT_MINIMIZED);  // still away: no second notice
  RunFrames(1);
  push(SDL_WINDOWEVENT_RESTORED);   // back on screen but not in focus: still paused
  RunFrames(1);
  EXPECT_EQ(probe->notices, (std::vector<bool>{true}));
  push(SDL_WINDOWEVENT_FOCUS_GAINED);
  RunFrames(1);
  EXPECT_EQ(probe->notices, (std::vector<bool>{true, false}));
  EXPECT_GE(seen.size(), 4u);
}

}  // namespace
}  // namespace engine::test
