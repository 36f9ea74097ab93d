#pragma once
// The renderer: every enabled, non-trigger collider of the loaded scenes drawn as a
// flat-coloured primitive (boxes, balls, capsules, and mesh colliders as their own
// triangles) and every ShapeRenderer (a shape that is only seen), lit by one
// directional light (lambert plus ambient), with a soft blob shadow under each moving
// thing (BlobShadows.h says what a thing is) and fog over distance; then the UI of
// every canvas and the
// toast (UiRenderer.h); then the debug overlay (DebugOverlay.h). The window owns the GL
// context; the renderer draws into it during the frame's Render and AfterGui steps and
// the window swaps at EndFrame. Headless runs never create one.
//
// What is drawn comes from a draw list kept between frames (DrawList.h), walked again
// only when the scenes may hold something new; each camera draws it instanced, one
// draw call per shared mesh (box, ball, capsule, cylinder), one per mesh collider and
// one for all the shadows. A steady frame allocates nothing.
//
// The screen (engine::Screen) is the window, or the centred portrait strip of a window
// wider than 9:16: the cameras and the UI draw inside it, and the bars either side stay
// black. The debug overlay has the whole window, so its panels can sit in the bars
// rather than over the game; a capture reads the whole window.
//
// Cameras: every enabled camera draws, lowest depth first, into its viewport rectangle
// of the screen, after clearing it as its clear flags say, and shows only the colliders
// on layers its culling mask sees; fog and blob shadows are worked out for each camera.
// Cameras with a target texture draw into that render texture instead, before the
// window's cameras; an Image shows it as the sprite "RenderTexture/<name>".
//
// Colour: a collider's colour comes from its layer's name (DefaultLayerColor) unless
// the colour provider returns one. The engine knows nothing of fighters or outfits, so
// the game sets the provider to colour muscles by outfit or glove. A provided colour
// with zero alpha hides the collider.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Module.h"

namespace engine {

class BlobShadows;
class Camera;
class Collider;
class DebugOverlay;
class DrawList;
class UiRenderer;

enum class FogMode { Linear, Exponential, ExponentialSquared };

struct FogSettings {
  bool enabled = true;
  FogMode mode = FogMode::Linear;
  // When on, the fog takes the camera's background colour, so far things fade into the sky.
  bool useBackgroundColor = true;
  Color color{0.56f, 0.78f, 0.94f, 1};
  float start = 25.0f;  // linear: distances from the camera, world units
  float end = 90.0f;
  float density = 0.02f;  // the exponential modes
};

struct LightSettings {
  // The way the light travels (towards the ground); need not be unit length.
  Vector3 direction{-0.35f, -1.0f, 0.45f};
  Color color{0.72f, 0.70f, 0.66f, 1};
  Color ambient{0.40f, 0.42f, 0.48f, 1};
};

struct RenderSettings {
  FogSettings fog;
  LightSettings light;
  bool blobShadows = true;
  bool drawTriggers = false;  // triggers are sensors, not things to see
  // Layers (by name) whose colliders are physics stand-ins, not bodies to show: a
  // fighter's movement capsule wraps the ragdoll that is drawn instead.
  std::vector<std::string> hiddenLayers{"Character"};
  // Off: frames are not drawn, only captures are (a capture draws the current state
  // itself). Scripted screenshots on the fixed clock want one picture at the end and
  // spend most of their time drawing frames nobody sees on a software GL driver.
  bool drawFrames = true;
};

// A read-back of the window: 8-bit RGBA, top row first, alpha forced opaque.
struct CapturedFrame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  // (x, y) from the top-left corner of the picture.
  std::array<uint8_t, 4> At(int x, int y) const;
  // (x, y) in pixels from the bottom-left corner, as the UI and the input count; the
  // window's, so a screen inside a wide window starts at (Screen::ViewportX(), ViewportY()).
  std::array<uint8_t, 4> AtScreen(int x, int y) const { return At(x, height - 1 - y); }
};

class Renderer final : public Module {
 public:
  // The colour for a collider, or nothing to keep the layer's default.
  using ColorProvider = std::function<std::optional<Color>(const Collider&)>;

  // Needs the window's GL context to be current; without one (or when the shaders do
  // not build) it logs a warning and draws nothing.
  Renderer();
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The renderer of the running engine, or null (headless, or none made).
  static Renderer* Current();
  bool Ready() const;

  RenderSettings& Settings() { return settings_; }
  const RenderSettings& Settings() const { return settings_; }
  void SetColorProvider(ColorProvider provider) { colorProvider_ = std::move(provider); }

  // The cameras and the UI; then opens the debug overlay's frame for OnGUI.
  void Render() override;
  // Draws the debug overlay over the frame.
  void AfterGui() override;

  // Draws the current state once more (cameras, UI and the last overlay frame) without
  // presenting it and reads it back. Empty when there is nothing to read.
  std::optional<CapturedFrame> CaptureRgba();
  // The same, written as a PNG. False (and a warning) when there is nothing to read or
  // the file cannot be written.
  bool CapturePng(const std::filesystem::path& path);
  // What a camera drew into the render texture `name` last time, alpha kept, top row
  // first (TargetReadback.cpp). Empty when no camera has drawn into it yet.
  std::optional<CapturedFrame> ReadTargetTexture(const std::string& name) const;

  // What the last drawn frame held, for checks, the benchmark and the debug overlay.
  // Primitives and shadows count once per camera that drew them.
  int DrawnPrimitives() const { return drawnPrimitives_; }
  int DrawnShadows() const { return drawnShadows_; }
  int DrawnCameras() const { return drawnCameras_; }
  // How often the draw list has walked the scenes (DrawList.h): a steady scene adds none.
  int SceneWalks() const;

  // The depth a camera that keeps its depth texture (Camera::DepthTexture) drew last
  // frame: 0 at the near plane, 1 at the far plane (and where nothing was drawn), one
  // value per pixel, bottom row first. The GL texture (0 when there is none) is for
  // passes that read it; the copy is for checks.
  unsigned DepthTextureOf(const Camera& camera) const;
  struct DepthImage {
    int width = 0, height = 0;
    std::vector<float> depth;
    float At(int x, int y) const { return depth[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
  };
  std::optional<DepthImage> ReadDepthTexture(const Camera& camera);
  // Draw calls: the cameras' 3D pass, the UI pass, the debug overlay.
  int DrawCalls() const { return drawCalls_; }
  int UiDrawCalls() const { return uiDrawCalls_; }
  int OverlayDrawCalls() const { return overlayDrawCalls_; }

  // Enabled cameras in drawing order: lower depth first, equal depths in the order
  // they were enabled.
  static std::vector<Camera*> CamerasInDrawOrder();
  // A camera's viewport rectangle in pixels of a `width` x `height` screen: x, y (from
  // the bottom left), width, height; edges fall on whole pixels so that neighbouring
  // viewports neither overlap nor leave a gap.
  static std::array<int, 4> ViewportPixels(const Camera& camera, int width, int height);

 private:
  struct Gpu;
  void DrawFrame();
  void DrawCamera(const Camera& camera, std::array<int, 4> viewport, bool toTexture);
  static void CollectCameras(std::vector<Camera*>& cameras);
  static std::string DepthTargetName(const Camera& camera);
  std::unique_ptr<Gpu> gpu_;
  std::unique_ptr<DrawList> drawList_;
  std::unique_ptr<BlobShadows> shadows_;
  std::vector<Camera*> cameras_;
  std::unique_ptr<UiRenderer> ui_;
  std::unique_ptr<DebugOverlay> overlay_;
  RenderSettings settings_;
  ColorProvider colorProvider_;
  int drawnPrimitives_ = 0;
  int drawnShadows_ = 0;
  int drawnCameras_ = 0;
  int drawCalls_ = 0;
  int uiDrawCalls_ = 0;
  int overlayDrawCalls_ = 0;
};

}  // namespace engine
