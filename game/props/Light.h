#pragma once
// The scene's sun: a directional light that shines along its object's forward. While
// it is active the renderer lights the world with it; once no light is active, the
// renderer's own light comes back. Headless runs have no renderer, and the light has
// nothing to do.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Renderer.h"

class Light : public engine::Component {
  KA_COMPONENT(Light)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("color", &Light::color);
    f("intensity", &Light::intensity);
  }

  engine::Color color = engine::Color::White();
  float intensity = 1.0f;

  // This light as the renderer takes it; the ambient term is the scene's, kept as it was.
  engine::LightSettings ToSettings(const engine::LightSettings& current) const;

  void OnEnable() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  bool counted_ = false;
};
