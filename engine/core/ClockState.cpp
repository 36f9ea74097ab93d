// The clock's snapshot and its frame-time source, for replays.
#include <utility>

#include "engine/core/Engine.h"

namespace engine {

// The real-clock marks `start` and `last` and the `inFixedStep` flag stay out of the snapshot, so
// a restore leaves them as they are.
Engine::ClockState Engine::SaveClock() const {
  ClockState s;
  s.time = clock_.time;
  s.unscaledTime = clock_.unscaledTime;
  s.fixedTime = clock_.fixedTime;
  s.realtime = clock_.realtime;
  s.accumulator = clock_.accumulator;
  s.deltaTime = clock_.deltaTime;
  s.unscaledDeltaTime = clock_.unscaledDeltaTime;
  s.timeScale = clock_.timeScale;
  s.frameCount = clock_.frameCount;
  return s;
}

// The accumulator must come back with the times, or the next frame could run a different number of
// fixed steps.
void Engine::RestoreClock(const ClockState& s) {
  clock_.time = s.time;
  clock_.unscaledTime = s.unscaledTime;
  clock_.fixedTime = s.fixedTime;
  clock_.realtime = s.realtime;
  clock_.accumulator = s.accumulator;
  clock_.deltaTime = s.deltaTime;
  clock_.unscaledDeltaTime = s.unscaledDeltaTime;
  clock_.timeScale = s.timeScale;
  clock_.frameCount = s.frameCount;
}

// AdvanceClock asks this source first; an empty one leaves it to the fixed or real clock.
void Engine::SetFrameTimeSource(FrameTimeSource source) { frameTimeSource_ = std::move(source); }

}  // namespace engine
