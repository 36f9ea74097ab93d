/*
 * Models a social SDK's start-up with one function-local state. Init stores the hide callback at
 * once but posts its outcome, and activations count only after that posted call has succeeded. The
 * engine's static reset returns everything to the start.
 */
#include "engine/platform/Social.h"

#include "engine/platform/CallGeneration.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/platform/ServiceSettings.h"

namespace engine::Social {
namespace {

struct State {
  bool initialized = false;
  int activations = 0;
  std::function<void(bool)> onHideGame;
};

State& S() {
  static State state;
  return state;
}

platform_detail::CallGeneration& Calls() {
  static platform_detail::CallGeneration calls;
  return calls;
}

void PostIfCurrent(std::function<void()> call) { Calls().Post(std::move(call)); }

[[maybe_unused]] const bool kResetRegistered = [] {
  Engine::AddStaticReset([] { Reset(); });
  return true;
}();

}  // namespace

bool IsInitialized() { return S().initialized; }

void Init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHideGame) {
  S().onHideGame = std::move(onHideGame);
  // Read now: the outcome belongs to the call, not to whatever the settings say later.
  const bool fail = ServiceSettings::Bool("social_fail_init", false);
  PostIfCurrent([fail, done = std::move(onInitComplete)] {
    // The flag is set before `done` runs, so the callback may call ActivateApp itself. `done` runs
    // on failure too; only IsInitialized() tells the outcomes apart.
    if (!fail) S().initialized = true;
    if (done) done();
  });
}

void ActivateApp() {
  if (!S().initialized) {
    Log::Warning("Social: ActivateApp before the SDK is initialized; ignored");
    return;
  }
  ++S().activations;
}

int ActivationCount() { return S().activations; }

void SetOverlayShown(bool shown) {
  PostIfCurrent([shown] {
    // The callback is looked up when the call runs, and the copy stays valid if a nested Init
    // replaces the stored one.
    if (auto hide = S().onHideGame) hide(!shown);
  });
}

void Reset() {
  Calls().Bump();
  S() = State{};
}

}  // namespace engine::Social
