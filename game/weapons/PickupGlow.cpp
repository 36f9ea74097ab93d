/*
 * Derives the whole pose from the clock, adding nothing up from frame to frame, so disc and model
 * swing on one shared phase.
 */
#include "game/weapons/PickupGlow.h"

#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/SceneFile.h"

KA_REGISTER_COMPONENT(PickupGlow)

void PickupGlow::Place(float seconds) {
  constexpr float kTwoPi = 6.28318531f;
  const engine::Vector3 at = transform().Position();
  // At the default 1.2 s period the sine peaks at 0.3 s: the model floats 0.43 above the weapon
  // and the disc is 1.15 wide. A period of zero stops the swing instead of dividing by it.
  const float phase = bobSeconds > 0 ? std::sin(seconds * kTwoPi / bobSeconds) : 0.0f;
  if (engine::Transform* g = glow.Get()) {
    g->SetPosition({at.x, at.y + kDiscAbove, at.z});
    g->SetRotation(engine::Quaternion::Identity());
    const float s = 1.0f + pulse * phase;
    g->SetLocalScale({s, 1, s});
  }
  if (engine::Transform* m = model.Get()) {
    m->SetPosition(at + engine::Vector3{0, height + bob * phase, 0});
    // Upright whatever way the weapon fell, turning about the vertical.
    m->SetRotation(engine::Quaternion::Euler(0, std::fmod(seconds * spinDegreesPerSecond, 360.0f), 0));
  }
}

void PickupGlow::LateUpdate() { Place(engine::Time::TimeSinceStart()); }
