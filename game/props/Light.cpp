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

namespace {

// The lights that are on, and the renderer's light from before the first of them. A
// new arena's sun comes on before the old one's goes, so restoring what each light
// found would bring back a light from an arena that is gone.
struct Lit {
  const engine::Renderer* renderer = nullptr;
  int count = 0;
  engine::LightSettings before;
};
Lit& Lights() {
  static Lit lit;
  return lit;
}

}  // namespace

void Light::OnEnable() {
  engine::Renderer* renderer = engine::Renderer::Current();
  if (renderer == nullptr) return;
  Lit& lit = Lights();
  if (lit.renderer != renderer) lit = Lit{renderer, 0, renderer->Settings().light};
  if (lit.count == 0) lit.before = renderer->Settings().light;
  ++lit.count;
  counted_ = true;
  renderer->Settings().light = ToSettings(renderer->Settings().light);
}

// Every frame, so that a light turned by a tween or a script lights the frame it is in.
void Light::LateUpdate() {
  if (engine::Renderer* renderer = engine::Renderer::Current())
    renderer->Settings().light = ToSettings(renderer->Settings().light);
}

void Light::OnDisable() {
  if (!counted_) return;
  counted_ = false;
  engine::Renderer* renderer = engine::Renderer::Current();
  Lit& lit = Lights();
  if (renderer == nullptr || lit.renderer != renderer || lit.count == 0) return;
  if (--lit.count == 0) renderer->Settings().light = lit.before;
}
