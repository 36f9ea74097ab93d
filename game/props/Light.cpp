#include "game/props/Light.h"

#include "engine/core/Transform.h"
#include "engine/data/SceneFile.h"

KA_REGISTER_COMPONENT(Light)

engine::LightSettings Light::ToSettings(const engine::LightSettings& current) const {
  engine::LightSettings out = current;
  out.direction = transform().Forward();
  out.color = {color.r * intensity, color.g * intensity, color.b * intensity, 1};
  return out;
}

void Light::OnEnable() {
  if (engine::Renderer* renderer = engine::Renderer::Current()) {
    replaced_ = renderer->Settings().light;
    renderer->Settings().light = ToSettings(renderer->Settings().light);
  }
}

// Every frame, so that a light turned by a tween or a script lights the frame it is in.
void Light::LateUpdate() {
  if (engine::Renderer* renderer = engine::Renderer::Current())
    renderer->Settings().light = ToSettings(renderer->Settings().light);
}

void Light::OnDisable() {
  engine::Renderer* renderer = engine::Renderer::Current();
  if (renderer != nullptr && replaced_) renderer->Settings().light = *replaced_;
  replaced_.reset();
}
