#pragma once
// Routines: C++20 coroutines that a component runs over several frames.
//
//   engine::Routine Blink() {
//     co_await engine::WaitForSeconds{0.5f};     // scaled game time
//     co_await engine::WaitForSecondsRealtime{1};  // unaffected by the time scale
//     co_await engine::NextFrame{};
//     co_await engine::EndOfFrame{};
//     co_await engine::WaitUntil{[this] { return ready; }};
//     co_await OtherRoutine();                    // runs it and waits for it to end
//   }
//
// A routine only runs while started by a component (Component::StartRoutine).
#include <coroutine>
#include <cstdint>
#include <functional>

namespace engine {

struct WaitForSeconds {
  float seconds;
};
struct WaitForSecondsRealtime {
  float seconds;
};
struct NextFrame {};
struct EndOfFrame {};
struct WaitUntil {
  std::function<bool()> condition;
};
struct WaitWhile {
  std::function<bool()> condition;
};

enum class WaitKind { None, Seconds, SecondsRealtime, NextFrame, EndOfFrame, Until, Child };

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    WaitKind wait = WaitKind::None;
    double resumeAt = 0;       // game or real time, per `wait`
    int64_t frameSet = 0;      // frame in which the wait began
    std::function<bool()> until;  // true when done waiting
    uint64_t child = 0;        // routine id waited for
    void* childFrame = nullptr;  // address of a child routine's frame, handed over at co_await
    bool setInEndOfFramePass = false;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    std::suspend_always await_transform(WaitForSeconds w);
    std::suspend_always await_transform(WaitForSecondsRealtime w);
    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(EndOfFrame);
    std::suspend_always await_transform(WaitUntil w);
    std::suspend_always await_transform(WaitWhile w);
    std::suspend_always await_transform(Routine&& child);
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  bool Valid() const { return static_cast<bool>(handle_); }
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  Handle handle_;
};

// Names a running routine; 0 is none.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

}  // namespace engine
