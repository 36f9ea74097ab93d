#pragma once
// The running engine's clock. Windowed runs read the real clock; headless runs and
// tests use a fixed clock on which every frame lasts exactly 1/60 s of real time.
#include <cstdint>

namespace engine::Time {

// Scaled game time. Inside FixedUpdate and physics callbacks DeltaTime() is the fixed step.
float DeltaTime();
float TimeSinceStart();  // seconds of scaled time since start-up ("time")
float UnscaledDeltaTime();
float UnscaledTime();
float FixedDeltaTime();  // 0.02 s
float FixedTime();       // scaled time at the current fixed step
float TimeScale();
void SetTimeScale(float scale);  // clamped to >= 0
double RealtimeSinceStartup();   // real seconds (the fixed clock's, headless)
int64_t FrameCount();
bool InFixedStep();

}  // namespace engine::Time
