/*
 * Runs tweens out of a pool of reusable records, one step per frame. The Tweening factories pack
 * their values into four floats and wrap the caller's functions for Create, which fills a slot and
 * returns a handle made of slot and serial; the handle's methods find the record again through the
 * current module. AfterRoutines steps the live records through delay, start value, setter and
 * callbacks up to Finish. User code may kill or create tweens at those points, so the stepping
 * code checks the record again after it returns, and slots that die meanwhile are queued before
 * reuse. Nothing is locked: calls belong on one thread.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {

// The module that handles and factories work on; it is not owned here, the constructor and
// destructor keep it up to date.
Tweens* g_current = nullptr;
// Serials are unique in the process, so a handle kept from an earlier engine (or from
// a tween whose slot was reused) never finds a stranger.
uint64_t g_nextSerial = 1;

// Frame steps are floats summed in doubles; an end this close counts as reached, so a
// 3 s wait at 60 Hz ends on frame 180 and not one frame late through rounding.
constexpr double kEps = 1e-5;

// A record goes from Free to Live, then to Dead directly or through Completing, and back to Free
// when its slot is released. Only Live records are stepped, found by a handle or counted.
enum class State : uint8_t {
  Free,
  // Covers paused tweens and those still waiting out their delay.
  Live,
  Completing,  // inside its last value and callbacks; handles no longer reach it
  Dead,        // waiting for its slot to be released
};

}  // namespace

// All the state of one tween. Create overwrites the whole record on reuse, so a new field needs a
// default that suits a fresh tween.
struct Tweens::Record {
  // 0 while the slot is free, which no valid handle carries.
  uint64_t serial = 0;
  uint32_t slot = 0;
  State state = State::Free;
  Kind kind = Kind::None;
  Ease ease = Ease::OutQuad;
  LoopType loopType = LoopType::Restart;
  int loops = 1;  // -1: forever
  bool unscaled = false;
  bool paused = false;
  // Tells a tween that never had a target from one whose target died; the Ref is null in both
  // cases.
  bool hasTarget = false;
  // The start value came with Create, so Begin must not read it through `get`.
  bool fixedStart = false;
  bool delayDone = false;
  // Set by Begin, so that the start value is read and OnStart fires once, not once per cycle.
  bool started = false;
  bool zeroFirstStep = false;  // made earlier in the frame: its time starts now
  uint64_t bornInPass = 0;     // made during this pass: waits for the next one
  float duration = 0;
  float delay = 0;
  double delayElapsed = 0;
  double elapsed = 0;  // after the delay, across cycles
  // Cycle ends already reported through onStep; compared with the cycle number to find the ones
  // still due.
  int64_t stepsDone = 0;
  Ref<Object> target;
  Value start, end;
  std::function<Value()> get;
  std::function<void(const Value&)> set;
  std::function<void()> onStart, onUpdate, onStep, onComplete, onKill;
};

struct Tweens::Impl {
  // A deque keeps records in place while callbacks create more tweens. Slots are
  // reused, so a steady stream of tweens allocates nothing once warmed up.
  std::deque<Record> records;
  std::vector<uint32_t> freeSlots;
  // Slots of tweens that died while user code was running; released once it returned,
  // so a callback never outlives its own std::function.
  std::vector<uint32_t> pendingRelease;
  // Raised before the records are walked, so the first pass is 1 and the default bornInPass of 0
  // never matches one.
  uint64_t pass = 0;
  bool advancing = false;
  // Counts nested user calls, and also the walks of KillTarget and KillAll; above 0, slots are
  // queued instead of released.
  int callbackDepth = 0;
  int64_t lastAdvancedFrame = 0;

  // The serial shows whether the slot still holds the same tween, the state whether that tween was
  // killed or finished meanwhile. Callers copy the serial before running user code, since a
  // release sets the one in the record to 0.
  bool Alive(const Record& r, uint64_t serial, State state) const {
    return r.serial == serial && r.state == state;
  }

  // Does nothing until both the pass and the outermost callback are over, so nested calls can
  // invoke it freely.
  void Flush() {
    if (advancing || callbackDepth > 0) return;
    // Index loop: nothing here runs user code, but keep it simple and bounded.
    for (size_t i = 0; i < pendingRelease.size(); ++i) ReleaseNow(pendingRelease[i]);
    pendingRelease.clear();
  }

  void Call(std::function<void()>& f) {
    if (!f) return;
    ++callbackDepth;
    f();
    --callbackDepth;
    Flush();
  }

  void Release(Record& r) {
    if (advancing || callbackDepth > 0)
      pendingRelease.push_back(r.slot);
    else
      ReleaseNow(r.slot);
  }

  void ReleaseNow(uint32_t slot) {
    Record& r = records[slot];
    // A slot that is already free must not enter freeSlots twice, or two tweens would share one
    // record.
    if (r.state == State::Free) return;
    r.get = nullptr;
    r.set = nullptr;
    // Dropping the functions now frees what they captured, instead of holding it until the slot is
    // reused.
    r.onStart = r.onUpdate = r.onStep = r.onComplete = r.onKill = nullptr;
    r.target.Reset();
    r.serial = 0;
    r.state = State::Free;
    freeSlots.push_back(slot);
  }

  // The target went: stop without touching anything of it.
  void Discard(Record& r) {
    // OnKill is deliberately left out on this path; End is the one that calls it.
    r.state = State::Dead;
    Release(r);
  }

  static bool TargetGone(const Record& r) { return r.hasTarget && r.target.Get() == nullptr; }

  double Total(const Record& r) const {
    // Infinity keeps the end test in Step false for endless tweens without a special case.
    return r.loops < 0 ? std::numeric_limits<double>::infinity() : static_cast<double>(r.duration) * r.loops;
  }

  static Value Lerp(Kind kind, const Value& a, const Value& b, float t) {
    // Exact ends skip the arithmetic, so a rotation also lands on precisely the stored end value.
    if (t == 0) return a;
    if (t == 1) return b;
    if (kind == Kind::Rotation) {
      Quaternion qa{a.v[0], a.v[1], a.v[2], a.v[3]}, qb{b.v[0], b.v[1], b.v[2], b.v[3]};
      // The turn that leads from a to b. Scaling its angle by t also works beyond 1, as
      // Incremental loops need: t = 2 turns twice as far.
      Quaternion d = qb * qa.Inverse();
      // q and -q are the same orientation; the one with positive w has the smaller angle, so a 270
      // degree turn becomes 90 degrees the other way.
      if (d.w < 0) d = {-d.x, -d.y, -d.z, -d.w};
      float w = std::clamp(d.w, -1.0f, 1.0f);
      float s = std::sqrt(std::max(0.0f, 1 - w * w));
      // With almost no turn between the two there is no usable axis, and the division by s below
      // would blow up.
      if (s < 1e-6f) return a;
      float angle = 2 * std::acos(w) * kRad2Deg;
      Quaternion q = (Quaternion::AngleAxis(angle * t, {d.x / s, d.y / s, d.z / s}) * qa).Normalized();
      return {{q.x, q.y, q.z, q.w}};
    }
    // a(1 - t) + bt lands exactly on b at t = 1 and on a at t = 0.
    Value out;
    for (int i = 0; i < 4; ++i) out.v[i] = a.v[i] * (1 - t) + b.v[i] * t;
    return out;
  }

  Value ValueAt(const Record& r, int64_t cycle, float fraction) const {
    float t;
    switch (r.loopType) {
      case LoopType::Yoyo:
        // Odd cycles run the curve backward: at fraction 0.25 of cycle 1 the ease is taken at
        // 0.75.
        t = EaseValue(r.ease, cycle % 2 == 1 ? 1 - fraction : fraction);
        break;
      case LoopType::Incremental:
        // Whole cycles add to t, so the value runs on past the end. From 0 to 10, linear, halfway
        // through cycle 2, t is 2.5 and the value 25.
        t = static_cast<float>(cycle) + EaseValue(r.ease, fraction);
        break;
      case LoopType::Restart:
      default:
        t = EaseValue(r.ease, fraction);
        break;
    }
    return Lerp(r.kind, r.start, r.end, t);
  }

  // Sets a value; false when the tween is no longer in `state` afterwards.
  bool Apply(Record& r, const Value& v, State state) {
    const uint64_t serial = r.serial;
    // Checked again right before the setter, because OnStart or the getter may have destroyed the
    // target since the step began.
    if (TargetGone(r)) {
      Discard(r);
      return false;
    }
    // Delayed calls have no setter and just pass through.
    if (r.set) {
      ++callbackDepth;
      r.set(v);
      --callbackDepth;
      Flush();
    }
    return Alive(r, serial, state);
  }

  // The delay is over: read the start value, then OnStart.
  bool Begin(Record& r, State state) {
    const uint64_t serial = r.serial;
    // Both flags go up before user code runs, so a getter or OnStart that completes this tween
    // does not begin it a second time.
    r.started = true;
    r.delayDone = true;
    if (!r.fixedStart && r.get) {
      ++callbackDepth;
      r.start = r.get();
      --callbackDepth;
      Flush();
      if (!Alive(r, serial, state)) return false;
    }
    Call(r.onStart);
    return Alive(r, serial, state);
  }

  // Kills without completing: OnKill only.
  void End(Record& r) {
    // Dead before OnKill runs, so a Kill on the same handle from inside that callback finds
    // nothing.
    r.state = State::Dead;
    Call(r.onKill);
    Release(r);
  }

  // Jumps to the end of the last cycle (the running one when looping forever), then
  // the end callbacks, then the kill.
  void Finish(Record& r) {
    const uint64_t serial = r.serial;
    if (TargetGone(r)) return Discard(r);
    // Completing a tween that is still in its delay begins it here, so the start value is read and
    // OnStart fires before the end value is set.
    if (!r.started && !Begin(r, State::Live)) return;
    // From here handles read as inactive, which keeps a Kill in one of the callbacks below from
    // finishing the tween twice.
    r.state = State::Completing;
    int64_t last;
    if (r.duration <= 0) {
      last = r.loops < 0 ? 0 : r.loops - 1;
    } else if (r.loops < 0) {
      // The running cycle of an endless tween: 2.3 s into 1 s cycles gives last = 2, and elapsed
      // is then raised to 3.
      last = static_cast<int64_t>(std::floor((r.elapsed + kEps) / r.duration));
    } else {
      last = r.loops - 1;
    }
    r.elapsed = std::max(r.elapsed, static_cast<double>(r.duration) * static_cast<double>(last + 1));
    // The end of the last cycle is not always the end value: two Yoyo cycles give last = 1, which
    // runs backward and lands on the start value.
    if (!Apply(r, ValueAt(r, last, 1.0f), State::Completing)) return;
    Call(r.onUpdate);
    if (!Alive(r, serial, State::Completing)) return;
    // Reports the cycles that were jumped over as well: three loops completed during the first one
    // fire onStep three times.
    while (r.stepsDone < last + 1) {
      ++r.stepsDone;
      Call(r.onStep);
      if (!Alive(r, serial, State::Completing)) return;
    }
    Call(r.onComplete);
    if (!Alive(r, serial, State::Completing)) return;
    End(r);
  }

  // Advances one tween by dt seconds; zero is valid and still begins the tween and sets its first
  // value.
  void Step(Record& r, double dt) {
    const uint64_t serial = r.serial;
    if (TargetGone(r)) return Discard(r);
    if (!r.delayDone) {
      r.delayElapsed += dt;
      if (r.delayElapsed < static_cast<double>(r.delay) - kEps) return;
      r.delayDone = true;
      // Time beyond the delay counts toward the first cycle. With a delay of 0.1 and steps of
      // 0.016, the seventh step reaches 0.112 and passes on 0.012.
      dt = std::max(0.0, r.delayElapsed - static_cast<double>(r.delay));
    }
    if (!r.started && !Begin(r, State::Live)) return;
    r.elapsed += dt;
    // Zero durations must leave here, before the divisions by d below.
    if (r.duration <= 0 || r.elapsed >= Total(r) - kEps) return Finish(r);
    const double d = r.duration;
    const auto cycle = static_cast<int64_t>(std::floor((r.elapsed + kEps) / d));
    // The tolerance in the cycle number can put it a hair ahead of elapsed, giving a tiny negative
    // fraction; the clamp turns that into 0. With 0.5 s cycles and 1.2 s elapsed, the cycle is 2
    // and the fraction 0.4.
    const float fraction = static_cast<float>(std::clamp((r.elapsed - static_cast<double>(cycle) * d) / d, 0.0, 1.0));
    if (!Apply(r, ValueAt(r, cycle, fraction), State::Live)) return;
    Call(r.onUpdate);
    if (!Alive(r, serial, State::Live)) return;
    // A long frame can cross several cycle ends: the value is set once, but onStep fires for each
    // end crossed.
    while (r.stepsDone < cycle) {
      ++r.stepsDone;
      Call(r.onStep);
      if (!Alive(r, serial, State::Live)) return;
    }
  }
};

// --- the module ---

Tweens::Tweens() : impl_(std::make_unique<Impl>()) {
  // Tweens made before the frame counter moves on then count as made between frames and take a
  // full first step.
  impl_->lastAdvancedFrame = Time::FrameCount();
  g_current = this;
}

Tweens::~Tweens() {
  // A newer module may have taken over already; its pointer must survive the end of this one.
  if (g_current == this) g_current = nullptr;
}

Tweens* Tweens::Current() { return g_current; }

void Tweens::AfterRoutines() {
  Impl& m = *impl_;
  const double scaled = Time::DeltaTime();
  const double unscaled = Time::UnscaledDeltaTime();
  m.advancing = true;
  ++m.pass;
  // By index: records made during the pass are appended (or take freed slots, which
  // are only released after the pass) and are marked to wait for the next pass.
  for (size_t i = 0; i < m.records.size(); ++i) {
    Record& r = m.records[i];
    if (r.state != State::Live || r.bornInPass == m.pass) continue;
    const bool zero = r.zeroFirstStep;
    // Used up by this pass even when the tween is paused, so it takes a full step if it is resumed
    // by the next pass.
    r.zeroFirstStep = false;
    if (Impl::TargetGone(r)) {
      m.Discard(r);  // paused ones too
      continue;
    }
    if (r.paused) continue;
    m.Step(r, zero ? 0.0 : (r.unscaled ? unscaled : scaled));
  }
  // Must be cleared before Flush, which returns at once while a pass is running.
  m.advancing = false;
  m.lastAdvancedFrame = Time::FrameCount();
  m.Flush();
}

int Tweens::ActiveCount() const {
  int n = 0;
  for (const Record& r : impl_->records)
    if (r.state == State::Live) ++n;
  return n;
}

TweenHandle Tweens::Create(Kind kind, std::function<Value()> get, std::function<void(const Value&)> set,
                           const Value* fixedStart, Value end, float duration) {
  Impl& m = *impl_;
  uint32_t slot;
  if (!m.freeSlots.empty()) {
    slot = m.freeSlots.back();
    m.freeSlots.pop_back();
  } else {
    slot = static_cast<uint32_t>(m.records.size());
    m.records.emplace_back();
  }
  Record& r = m.records[slot];
  // Wipes what the last tween in this slot left behind, such as its flags, loop settings and
  // elapsed time.
  r = Record{};
  r.slot = slot;
  r.serial = g_nextSerial++;
  r.state = State::Live;
  r.kind = kind;
  // Negative, infinite and NaN durations become 0, and such a tween finishes on its first step
  // after the delay.
  r.duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
  r.get = std::move(get);
  r.set = std::move(set);
  if (fixedStart != nullptr) {
    r.fixedStart = true;
    // Copied, so callers can pass the address of a local.
    r.start = *fixedStart;
  }
  r.end = end;
  if (m.advancing)
    r.bornInPass = m.pass;
  else
    r.zeroFirstStep = Time::FrameCount() > m.lastAdvancedFrame;
  return TweenHandle(slot, r.serial);
}

// Slot range, serial and state must all fit, so default handles, finished tweens and those inside
// their end callbacks give null.
Tweens::Record* Tweens::Find(const TweenHandle& handle) const {
  if (handle.serial_ == 0 || handle.slot_ >= impl_->records.size()) return nullptr;
  Record& r = impl_->records[handle.slot_];
  // One whose target died reads as gone at once; the next pass lets it go.
  if (r.serial != handle.serial_ || r.state != State::Live || Impl::TargetGone(r)) return nullptr;
  return &r;
}

Tweens::Record* Tweens::Lookup(const TweenHandle& handle) {
  Tweens* m = Current();
  return m != nullptr ? m->Find(handle) : nullptr;
}

void Tweens::Kill(Record& r, bool complete) {
  if (r.state != State::Live) return;
  // Even with `complete`, a tween whose target died ends without setter or callbacks.
  if (Impl::TargetGone(r)) return impl_->Discard(r);
  if (complete)
    impl_->Finish(r);
  else
    impl_->End(r);
}

int Tweens::KillTarget(Object* target, bool complete) {
  if (target == nullptr) return 0;
  Impl& m = *impl_;
  // Only tweens that exist now; ones made by the callbacks below are left alone.
  const uint64_t limit = g_nextSerial;
  // Counts tweens ended by this walk itself; one that an earlier callback in the walk already
  // killed is no longer Live and is skipped.
  int killed = 0;
  ++m.callbackDepth;  // slots stay put until the walk is over
  for (size_t i = 0; i < m.records.size(); ++i) {
    Record& r = m.records[i];
    if (r.state != State::Live || r.serial >= limit || !r.hasTarget || r.target.Get() != target) continue;
    Kill(r, complete);
    ++killed;
  }
  --m.callbackDepth;
  m.Flush();
  return killed;
}

int Tweens::KillAll(bool complete) {
  Impl& m = *impl_;
  const uint64_t limit = g_nextSerial;
  int killed = 0;
  ++m.callbackDepth;
  for (size_t i = 0; i < m.records.size(); ++i) {
    Record& r = m.records[i];
    if (r.state != State::Live || r.serial >= limit) continue;
    Kill(r, complete);
    ++killed;
  }
  --m.callbackDepth;
  m.Flush();
  return killed;
}

// --- the handle ---

TweenHandle TweenHandle::SetEase(Ease ease) const {
  Tweens::Record* r = Tweens::Lookup(*this);
  if (r != nullptr) r->ease = ease;
  return *this;
}

TweenHandle TweenHandle::SetDelay(float seconds) const {
  Tweens::Record* r = Tweens::Lookup(*this);
  // A delay can change while it runs. After 0.5 s of waiting, a new delay of 0.2 ends at the next
  // step, and the surplus 0.3 s goes into the tween.
  if (r != nullptr && !r->delayDone) r->delay = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
  return *this;
}

TweenHandle TweenHandle::SetLoops(int loops, LoopType type) const {
  Tweens::Record* r = Tweens::Lookup(*this);
  if (r != nullptr) {
    // Negative counts are folded to -1 and 0 becomes 1, so Total and Finish never see zero cycles.
    r->loops = loops < 0 ? -1 : std::max(1, loops);
    r->loopType = type;
  }
  return *this;
}

TweenHandle TweenHandle::SetUpdate(bool unscaledTime) const {
  Tweens::Record* r = Tweens::Lookup(*this);
  if (r != nullptr) r->unscaled = unscaledTime;
  return *this;
}

TweenHandle TweenHandle::SetTarget(Object* target) const {
  Tweens::Record* r = Tweens::Lookup(*this);
  if (r != nullptr) {
    r->target = target;
    r->hasTarget = target != nullptr;
  }
  return *this;
}

// Generates the callback setters, which differ only in the record member they fill; a second call
// replaces the earlier function.
#define KA_TWEEN_CALLBACK(Name, member)                          \
  TweenHandle TweenHandle::Name(std::function<void()> call) const { \
    Tweens::Record* r = Tweens::Lookup(*this);                    \
    if (r != nullptr) r->member = std::move(call);                \
    return *this;                                                 \
  }
KA_TWEEN_CALLBACK(OnStart, onStart)
KA_TWEEN_CALLBACK(OnUpdate, onUpdate)
KA_TWEEN_CALLBACK(OnStepComplete, onStep)
KA_TWEEN_CALLBACK(OnComplete, onComplete)
KA_TWEEN_CALLBACK(OnKill, onKill)
#undef KA_TWEEN_CALLBACK

void TweenHandle::Kill(bool complete) const {
  Tweens::Record* r = Tweens::Lookup(*this);
  // Current() cannot be null here, since Lookup found the record through it.
  if (r != nullptr) Tweens::Current()->Kill(*r, complete);
}

void TweenHandle::Pause() const {
  Tweens::Record* r = Tweens::Lookup(*this);
  if (r != nullptr) r->paused = true;
}

void TweenHandle::Play() const {
  Tweens::Record* r = Tweens::Lookup(*this);
  if (r != nullptr) r->paused = false;
}

bool TweenHandle::IsActive() const {
  Tweens::Record* r = Tweens::Lookup(*this);
  return r != nullptr;
}

bool TweenHandle::IsPlaying() const {
  Tweens::Record* r = Tweens::Lookup(*this);
  return r != nullptr && !r->paused;
}

float TweenHandle::Elapsed(bool includeLoops) const {
  Tweens::Record* r = Tweens::Lookup(*this);
  if (r == nullptr) return 0;
  if (includeLoops || r->duration <= 0) return static_cast<float>(r->elapsed);
  const double d = r->duration;
  // The remainder within the cycle: 2.3 s into 1 s cycles gives 0.3, and an exact cycle end gives
  // 0.
  return static_cast<float>(r->elapsed - std::floor(r->elapsed / d) * d);
}

float TweenHandle::Duration(bool includeLoops) const {
  Tweens::Record* r = Tweens::Lookup(*this);
  if (r == nullptr) return 0;
  if (!includeLoops) return r->duration;
  if (r->loops < 0) return std::numeric_limits<float>::infinity();
  return r->duration * static_cast<float>(r->loops);
}

// --- factories ---

namespace Tweening {
namespace {

using Value = Tweens::Value;
using Kind = Tweens::Kind;

// Unused components stay 0 at both ends, so Lerp can treat every non-rotation kind alike.
Value Pack(float f) { return {{f, 0, 0, 0}}; }
Value Pack(Vector3 v) { return {{v.x, v.y, v.z, 0}}; }
Value Pack(Color c) { return {{c.r, c.g, c.b, c.a}}; }
Value Pack(Quaternion q) { return {{q.x, q.y, q.z, q.w}}; }
Vector3 AsVector3(const Value& v) { return {v.v[0], v.v[1], v.v[2]}; }
Color AsColor(const Value& v) { return {v.v[0], v.v[1], v.v[2], v.v[3]}; }
Quaternion AsQuaternion(const Value& v) { return {v.v[0], v.v[1], v.v[2], v.v[3]}; }

Tweens* Module() {
  Tweens* t = Tweens::Current();
  if (t == nullptr) Log::Warning("Tweening: no tween module is running");
  return t;
}

bool HasTransform(const Transform* t) {
  if (t == nullptr) Log::Warning("Tweening: no transform to tween");
  return t != nullptr;
}

// Transform tweens read and write through a Ref as well as naming the transform as
// their target, so they stay safe even if the caller retargets them.
template <class Get, class Set>
TweenHandle TransformTween(Transform* t, Kind kind, Get get, Set set, Value end, float duration) {
  if (!HasTransform(t)) return {};
  Tweens* m = Module();
  if (m == nullptr) return {};
  Ref<Transform> ref(t);
  // No fixed start is passed, so the transform is read when the delay is over. Both closures check
  // the Ref, and the setter does nothing once the transform is gone.
  return m
      ->Create(
          kind, [ref, get] { return ref ? get(*ref.Get()) : Value{}; },
          [ref, set](const Value& v) {
            if (Transform* tr = ref.Get()) set(*tr, v);
          },
          nullptr, end, duration)
      .SetTarget(t);
}

}  // namespace

TweenHandle To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration) {
  Tweens* m = Module();
  if (m == nullptr) return {};
  // A missing getter makes the tween start from zero; a missing setter leaves it running with its
  // callbacks alone.
  return m->Create(
      Kind::Float, [g = std::move(getter)] { return g ? Pack(g()) : Value{}; },
      [s = std::move(setter)](const Value& v) {
        if (s) s(v.v[0]);
      },
      nullptr, Pack(end), duration);
}

TweenHandle To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 end,
               float duration) {
  Tweens* m = Module();
  if (m == nullptr) return {};
  return m->Create(
      Kind::Vector3, [g = std::move(getter)] { return g ? Pack(g()) : Value{}; },
      [s = std::move(setter)](const Value& v) {
        if (s) s(AsVector3(v));
      },
      nullptr, Pack(end), duration);
}

TweenHandle To(std::function<Color()> getter, std::function<void(Color)> setter, Color end, float duration) {
  Tweens* m = Module();
  if (m == nullptr) return {};
  return m->Create(
      Kind::Color, [g = std::move(getter)] { return g ? Pack(g()) : Value{}; },
      [s = std::move(setter)](const Value& v) {
        if (s) s(AsColor(v));
      },
      nullptr, Pack(end), duration);
}

TweenHandle Float(float from, float to, float duration, std::function<void(float)> onValue) {
  Tweens* m = Module();
  if (m == nullptr) return {};
  const Value start = Pack(from);
  return m->Create(
      Kind::Float, nullptr,
      [s = std::move(onValue)](const Value& v) {
        if (s) s(v.v[0]);
      },
      &start, Pack(to), duration);
}

TweenHandle Move(Transform* transform, Vector3 end, float duration) {
  return TransformTween(
      transform, Kind::Vector3, [](Transform& t) { return Pack(t.Position()); },
      [](Transform& t, const Value& v) { t.SetPosition(AsVector3(v)); }, Pack(end), duration);
}

TweenHandle LocalMove(Transform* transform, Vector3 end, float duration) {
  return TransformTween(
      transform, Kind::Vector3, [](Transform& t) { return Pack(t.LocalPosition()); },
      [](Transform& t, const Value& v) { t.SetLocalPosition(AsVector3(v)); }, Pack(end), duration);
}

TweenHandle Scale(Transform* transform, Vector3 end, float duration) {
  return TransformTween(
      transform, Kind::Vector3, [](Transform& t) { return Pack(t.LocalScale()); },
      [](Transform& t, const Value& v) { t.SetLocalScale(AsVector3(v)); }, Pack(end), duration);
}

TweenHandle Scale(Transform* transform, float uniform, float duration) {
  return Scale(transform, Vector3{uniform, uniform, uniform}, duration);
}

TweenHandle Rotate(Transform* transform, Vector3 endEuler, float duration) {
  return TransformTween(
      transform, Kind::Rotation, [](Transform& t) { return Pack(t.Rotation()); },
      [](Transform& t, const Value& v) { t.SetRotation(AsQuaternion(v)); }, Pack(Quaternion::Euler(endEuler)),
      duration);
}

TweenHandle LocalRotate(Transform* transform, Vector3 endEuler, float duration) {
  return TransformTween(
      transform, Kind::Rotation, [](Transform& t) { return Pack(t.LocalRotation()); },
      [](Transform& t, const Value& v) { t.SetLocalRotation(AsQuaternion(v)); },
      Pack(Quaternion::Euler(endEuler)), duration);
}

TweenHandle DelayedCall(float delay, std::function<void()> call, bool unscaledTime) {
  Tweens* m = Module();
  if (m == nullptr) return {};
  const Value zero{};
  // The wait is the tween's duration, not its delay, so a later SetDelay adds to it. Having no
  // setter, the tween does nothing until OnComplete.
  return m->Create(Kind::None, nullptr, nullptr, &zero, zero, delay)
      .SetEase(Ease::Linear)
      .SetUpdate(unscaledTime)
      .OnComplete(std::move(call));
}

int Kill(Object* target, bool complete) {
  // Asks for the current module directly, so without one this returns 0 and logs no warning.
  Tweens* m = Tweens::Current();
  return m != nullptr ? m->KillTarget(target, complete) : 0;
}

int KillAll(bool complete) {
  Tweens* m = Tweens::Current();
  return m != nullptr ? m->KillAll(complete) : 0;
}

}  // namespace Tweening
}  // namespace engine
