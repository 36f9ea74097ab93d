#pragma once
// The first renderer: every enabled, non-trigger collider of the loaded scenes drawn
// for the main camera as a flat-coloured primitive (boxes, balls, capsules, and mesh
// colliders as their own triangles), lit by one directional light (lambert plus
// ambient), with a dark blob under each moving body and fog over distance. The
// window owns the GL context; the renderer draws into it during the frame's Render
// step and the window swaps at EndFrame. Headless runs never create one.
//
// Colour: a collider's colour comes from its layer's name (DefaultLayerColor) unless
// the colour provider returns one. The engine knows nothing of fighters or outfits, so
// the game sets the provider to colour muscles by outfit or glove. A provided colour
// with zero alpha hides the collider.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Module.h"

namespace engine {

class Collider;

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

  void Render() override;
  // Draws the current state once more without presenting it, reads it back and writes
  // it as a PNG. False (and a warning) when there is nothing to read or the file
  // cannot be written.
  bool CapturePng(const std::filesystem::path& path);

  // What the last drawn frame held, for checks and the debug overlay.
  int DrawnPrimitives() const { return drawnPrimitives_; }
  int DrawnShadows() const { return drawnShadows_; }

 private:
  struct Gpu;
  void DrawFrame();
  std::unique_ptr<Gpu> gpu_;
  RenderSettings settings_;
  ColorProvider colorProvider_;
  int drawnPrimitives_ = 0;
  int drawnShadows_ = 0;
};

}  // namespace engine
