/*
 * Keeps the current toast, its expiry time and the history in one state object that the methods
 * share. Nothing runs on a timer: a toast ends because readers compare the clock with the stored
 * expiry, and the expired text stays stored until the next toast or a static reset.
 */
#include "engine/ui/ToastOverlay.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

struct ToastState {
  std::optional<std::string> message;
  double expiresAt = 0;  // real time since start-up
  std::vector<std::string> shown;
};

ToastState& State() {
  static ToastState state;
  return state;
}

[[maybe_unused]] const bool kResetRegistered = [] {
  Engine::AddStaticReset([] { State() = ToastState{}; });
  return true;
}();

}  // namespace

void ToastOverlay::Show(const std::string& message, float seconds) {
  ToastState& s = State();
  s.message = message;
  // Zero or negative seconds expire at once, though the message still enters the history.
  s.expiresAt = Time::RealtimeSinceStartup() + std::max(0.0f, seconds);
  s.shown.push_back(message);
  Log::Info("toast: " + message);
}

std::optional<std::string> ToastOverlay::Current() {
  const ToastState& s = State();
  if (!s.message || Time::RealtimeSinceStartup() >= s.expiresAt) return std::nullopt;
  return s.message;
}

double ToastOverlay::Remaining() {
  const ToastState& s = State();
  if (!s.message) return 0;
  return std::max(0.0, s.expiresAt - Time::RealtimeSinceStartup());
}

const std::vector<std::string>& ToastOverlay::Shown() { return State().shown; }

}  // namespace engine
