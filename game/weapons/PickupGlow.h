#pragma once
// Makes a weapon lying in the arena read as a pick-up: a bright disc just over the
// ground under it that swells and shrinks, and a model of the weapon floating above it,
// bobbing and turning. Both are visual only (shapes, no colliders) and placed in the
// world each frame from this object's position, so the weapon's body, however it has
// come to rest, is never moved. It belongs on the weapon's highlight object, which the
// pick-up shows only while the weapon lies free.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Transform;
}

class PickupGlow : public engine::Component {
  KA_COMPONENT(PickupGlow)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("glow", &PickupGlow::glow);
    f("model", &PickupGlow::model);
    f("height", &PickupGlow::height);
    f("bob", &PickupGlow::bob);
    f("bobSeconds", &PickupGlow::bobSeconds);
    f("spinDegreesPerSecond", &PickupGlow::spinDegreesPerSecond);
    f("pulse", &PickupGlow::pulse);
  }
  engine::Ref<engine::Transform> glow;
  engine::Ref<engine::Transform> model;
  // Metres above the weapon's middle at which the model floats, and how far it bobs.
  float height = 0.35f;
  float bob = 0.08f;
  float bobSeconds = 1.2f;
  float spinDegreesPerSecond = 90.0f;
  // How much the disc swells, as a share of its size.
  float pulse = 0.15f;
  // The disc floats a hand above the weapon's middle, clear of the weapon's own body
  // and of the blob shadow drawn on the ground under it.
  static constexpr float kDiscAbove = 0.12f;

  // The pose at `seconds` of game time: a pause holds it.
  void Place(float seconds);
  void LateUpdate() override;
};
