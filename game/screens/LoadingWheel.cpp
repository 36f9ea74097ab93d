/*
 * Turns real time into the ring's fill and direction: OnEnable marks the start, and Update passes
 * the time since then to FillAt.
 */
#include "game/screens/LoadingWheel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/data/SceneFile.h"
#include "engine/ui/Graphic.h"

KA_REGISTER_COMPONENT(LoadingWheel)

float LoadingWheel::FillAt(double t, bool* clockwise) {
  // A negative time counts as 0. At t = 0.3 the phase is 0.25 and the fill 0.5, growing; at t =
  // 0.9 the phase is 0.75 and the fill is 0.5 again, shrinking.
  const double phase = std::fmod(std::max(t, 0.0), kCycleSeconds) / kCycleSeconds;
  const bool growing = phase < 0.5;
  if (clockwise != nullptr) *clockwise = growing;
  const float half = static_cast<float>(growing ? phase * 2 : (phase - 0.5) * 2);
  // Smoothstep is flat at both ends, so the ring slows to a stop before it turns round.
  const float eased = half * half * (3 - 2 * half);
  return growing ? eased : 1 - eased;
}

void LoadingWheel::OnEnable() { startedAt_ = engine::Time::RealtimeSinceStartup(); }

void LoadingWheel::Update() {
  engine::Image* image = gameObject().GetComponent<engine::Image>();
  if (image == nullptr) return;
  bool clockwise = true;
  image->SetFillAmount(FillAt(engine::Time::RealtimeSinceStartup() - startedAt_, &clockwise));
  // Emptying runs the other way round, so the ring's tail chases its head.
  image->SetFillClockwise(clockwise);
}
