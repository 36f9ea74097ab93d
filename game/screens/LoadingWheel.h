#pragma once
// The loading panel's wheel: a ring that fills clockwise, then empties from where it
// started, every kCycleSeconds of real time, so it keeps turning whatever the time scale.
#include "engine/core/Component.h"

class LoadingWheel : public engine::Component {
  KA_COMPONENT(LoadingWheel)

 public:
  static constexpr double kCycleSeconds = 1.2;

  // The fill for a moment `t` seconds into the animation, and whether it runs
  // clockwise: it grows during the first half of a cycle and shrinks in the second.
  static float FillAt(double t, bool* clockwise);

  void OnEnable() override;
  void Update() override;

 private:
  double startedAt_ = 0;
};
