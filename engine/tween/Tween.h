#pragma once
// Tweens: values that run from where they are to an end value over some seconds, on a
// curve, with an optional delay, loops and callbacks; and delayed calls. The `Tweens`
// module advances every live tween once per frame, after the routines.
//
//   Tweening::Scale(&icon->transform(), 1.2f, 0.3f).SetEase(Ease::OutBack).SetLoops(2, LoopType::Yoyo);
//   bar_ = Tweening::Float(0, 1, 0.95f, [this](float t) { Show(t); }).SetDelay(0.65f);
//   Tweening::DelayedCall(3, [] { OpenResult(); }).SetUpdate(true);  // real time
//
// Timing: a tween's clock starts in the frame it is made. Made earlier in the frame
// than the tween pass (Update, routines), it starts in that pass but takes no time
// step there; made later in the frame, between frames or in another tween's callback,
// its first step is the next frame's. Either way a 3-second tween made in frame k
// ends in frame k + 180 at 60 Hz, the frame a 3-second routine wait would resume.
// The start value is read when the delay is over, so a tween queued behind another
// starts from wherever the first one left off.
//
// A tween with a target (Transform tweens have their transform) stops silently once the
// target is destroyed: no further setter calls and no callbacks at all.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Module.h"
#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

namespace engine {

class Transform;

enum class LoopType {
  Restart,      // every cycle runs from the start value to the end value
  Yoyo,         // cycles alternate forward and backward
  Incremental,  // every cycle continues from where the last one ended
};

// A weak handle on a tween, like Ref<T>: once the tween has finished or been killed
// (or its engine is gone) it reads as inactive and every call on it does nothing. The
// setters return the handle so they chain; they apply whether or not the tween has
// started (a new delay after the delay is over has no effect).
class TweenHandle {
 public:
  TweenHandle() = default;

  TweenHandle SetEase(Ease ease) const;
  // Seconds before the first cycle starts (not repeated between loops).
  TweenHandle SetDelay(float seconds) const;
  // Number of cycles in all; -1 (any negative) repeats forever; 0 counts as 1.
  TweenHandle SetLoops(int loops, LoopType type = LoopType::Restart) const;
  // true: runs on unscaled (real) time, also while the time scale is 0.
  TweenHandle SetUpdate(bool unscaledTime) const;
  // The tween dies silently with this object. Null removes the target.
  TweenHandle SetTarget(Object* target) const;
  // After the delay, before the first value is set.
  TweenHandle OnStart(std::function<void()> call) const;
  // After every value the tween sets.
  TweenHandle OnUpdate(std::function<void()> call) const;
  // At the end of every cycle, the last included.
  TweenHandle OnStepComplete(std::function<void()> call) const;
  // Once, when the last cycle ends (or on Kill(true)), after the end value is set.
  TweenHandle OnComplete(std::function<void()> call) const;
  // Once, when the tween goes after completing or being killed (not when its target died).
  TweenHandle OnKill(std::function<void()> call) const;

  // complete: jump to the end value and fire OnComplete first. With infinite loops the
  // end is the end of the running cycle. Safe from inside the tween's own callbacks.
  void Kill(bool complete = false) const;
  void Pause() const;
  void Play() const;

  bool IsActive() const;
  // Active and not paused (also while waiting out its delay).
  bool IsPlaying() const;
  // Seconds run after the delay; with includeLoops false, within the running cycle.
  float Elapsed(bool includeLoops = true) const;
  // Seconds of one cycle, or of all cycles (infinity when looping forever); no delay.
  float Duration(bool includeLoops = true) const;

  explicit operator bool() const { return IsActive(); }
  void Reset() { slot_ = 0, serial_ = 0; }
  bool operator==(const TweenHandle&) const = default;

 private:
  friend class Tweens;
  TweenHandle(uint32_t slot, uint64_t serial) : slot_(slot), serial_(serial) {}
  uint32_t slot_ = 0;
  uint64_t serial_ = 0;  // 0 never names a tween
};

class Tweens final : public Module {
 public:
  Tweens();
  ~Tweens() override;
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  // The module of the running engine; null when none was added.
  static Tweens* Current();

  void AfterRoutines() override;

  // Tweens still running (waiting out a delay and paused ones included).
  int ActiveCount() const;

  // --- used by TweenHandle and the Tweening factories ---
  struct Value {
    float v[4] = {0, 0, 0, 0};
  };
  enum class Kind { None, Float, Vector3, Color, Rotation };
  // `get` may be empty when `fixedStart` is given (the start value is then that).
  TweenHandle Create(Kind kind, std::function<Value()> get, std::function<void(const Value&)> set,
                     const Value* fixedStart, Value end, float duration);
  int KillTarget(Object* target, bool complete);
  int KillAll(bool complete);

 private:
  friend class TweenHandle;
  struct Record;
  struct Impl;
  Record* Find(const TweenHandle& handle) const;
  // In the current module; null when the handle reads as inactive.
  static Record* Lookup(const TweenHandle& handle);
  void Kill(Record& record, bool complete);
  std::unique_ptr<Impl> impl_;
};

// Factories. Each returns an inactive handle (and logs) when no tween module is running
// or when given no transform.
namespace Tweening {

TweenHandle To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
TweenHandle To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 end,
               float duration);
TweenHandle To(std::function<Color()> getter, std::function<void(Color)> setter, Color end, float duration);
// A plain value from `from` to `to`, handed to `onValue` at every step.
TweenHandle Float(float from, float to, float duration, std::function<void(float)> onValue);

// World position / local position / local scale / world and local rotation. The
// transform is the target. Rotations take the short way to the end orientation.
TweenHandle Move(Transform* transform, Vector3 end, float duration);
TweenHandle LocalMove(Transform* transform, Vector3 end, float duration);
TweenHandle Scale(Transform* transform, Vector3 end, float duration);
TweenHandle Scale(Transform* transform, float uniform, float duration);
TweenHandle Rotate(Transform* transform, Vector3 endEuler, float duration);
TweenHandle LocalRotate(Transform* transform, Vector3 endEuler, float duration);

// Calls `call` (as its OnComplete) once `delay` seconds have passed. Scaled game time
// unless `unscaledTime` (or SetUpdate(true) later).
TweenHandle DelayedCall(float delay, std::function<void()> call, bool unscaledTime = false);

// Every tween with this target; returns how many. complete: as TweenHandle::Kill.
int Kill(Object* target, bool complete = false);
int KillAll(bool complete = false);

}  // namespace Tweening

}  // namespace engine
