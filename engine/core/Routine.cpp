/*
 * Turns each co_await in a routine into a wait recorded on its promise. The await_transform
 * overloads store the kind of wait and what ends it, then suspend, leaving whoever holds the
 * handle to test those fields and resume. A Routine owns its coroutine frame until Release gives
 * it away.
 */
#include "engine/core/Routine.h"

#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
void Mark(Routine::promise_type& p, WaitKind kind) {
  p.wait = kind;
  Engine* e = Engine::Current();
  p.frameSet = e != nullptr ? e->GetClock().frameCount : 0;
  p.setInEndOfFramePass = e != nullptr && e->InEndOfFramePass();
}
}  // namespace

void Routine::promise_type::unhandled_exception() {
  // Game code does not throw; a routine that does is a programming error.
  Log::Error("routine ended by an exception");
  std::terminate();
}

std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
  Mark(*this, WaitKind::Seconds);
  Engine* e = Engine::Current();
  // The deadline is fixed at the co_await: at game time 10.0, a wait of 0.5 gives 10.5.
  resumeAt = (e != nullptr ? e->GetClock().time : 0.0) + w.seconds;
  return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
  Mark(*this, WaitKind::SecondsRealtime);
  Engine* e = Engine::Current();
  resumeAt = (e != nullptr ? e->GetClock().realtime : 0.0) + w.seconds;
  return {};
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
  Mark(*this, WaitKind::NextFrame);
  return {};
}

std::suspend_always Routine::promise_type::await_transform(EndOfFrame) {
  Mark(*this, WaitKind::EndOfFrame);
  return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
  Mark(*this, WaitKind::Until);
  until = std::move(w.condition);
  return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitWhile w) {
  Mark(*this, WaitKind::Until);
  // Stored negated so that both condition waits share one kind: until turns true when the
  // condition turns false.
  until = [c = std::move(w.condition)] { return !c(); };
  return {};
}

std::suspend_always Routine::promise_type::await_transform(Routine&& child) {
  Mark(*this, WaitKind::Child);
  // Release empties the child, so its destructor does not destroy the frame whose address is kept
  // here.
  childFrame = child.Valid() ? child.Release().address() : nullptr;
  return {};
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

}  // namespace engine
