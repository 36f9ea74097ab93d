#pragma once
// An arena's look, set on one object of its template: the fog, the main camera's lens
// and clear colour (copied from a template camera kept, switched off, among the
// object's children) and, on request, a light's colour (from a template light kept the
// same way). Fog lives in the renderer, so headless runs, which have none, keep no fog.
#include "engine/camera/Camera.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Renderer.h"
#include "game/props/Light.h"

class EnvironmentSettings : public engine::Component {
  KA_COMPONENT(EnvironmentSettings)

 public:
  // Fields: fog, fogColor, fogMode ("Linear", "Exponential", "ExponentialSquared"),
  // fogStart, fogEnd, fogDensity, overrideCanmeraSettings, overrideLightSettings.
  template <class F>
  static void DeclareFields(F& f);

  bool fog = false;
  engine::Color fogColor{0, 0, 0, 0};
  engine::FogMode fogMode = engine::FogMode::Linear;
  float fogStart = 50.0f;
  float fogEnd = 200.0f;
  float fogDensity = 0.004f;
  bool overrideCanmeraSettings = false;
  engine::Ref<engine::Camera> cameraConfig;
  bool overrideLightSettings = false;
  engine::Ref<Light> lightConfig;

  void Start() override;

  // Writes this object's fog into `settings` (the renderer's, when there is one).
  void ApplyFog(engine::FogSettings& settings) const;
  // Copies the template camera's pose, clear flags, background and lens to `camera`,
  // or to the main camera when none is given.
  void ApplyCameraSettings(engine::Camera* camera = nullptr);
  // Copies the template light's rotation, colour and intensity to `light`.
  void ApplyLightSettings(Light* light);
};
