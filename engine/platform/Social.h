#pragma once
// The social SDK's start-up as a local service: initialisation completes on the main
// thread at the next frame (or fails when the setting "social_fail_init" is true);
// its own screens covering the game are reported through the hide callback, queued like
// every other callback. ActivateApp before initialisation is ignored with a warning.
#include <functional>

namespace engine::Social {

bool IsInitialized();
void Init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHideGame);
void ActivateApp();
int ActivationCount();
// Shows or hides the SDK's own overlay (debug panel, tests): runs the hide callback.
void SetOverlayShown(bool shown);
void Reset();

}  // namespace engine::Social
