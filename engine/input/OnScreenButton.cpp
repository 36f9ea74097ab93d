/*
 * Turns a press into a value of 1 on the control path and a lift into a release, with pressed_
 * keeping repeats from being sent.
 */
#include "engine/input/OnScreenButton.h"

namespace engine {

void OnScreenButton::OnPointerDown(const PointerEventData& eventData) {
  if (pressed_) return;
  pressed_ = true;
  pointerId_ = eventData.pointerId;
  SendValueToControl(1.0f);
}

void OnScreenButton::OnPointerUp(const PointerEventData& eventData) {
  if (!pressed_ || eventData.pointerId != pointerId_) return;
  pressed_ = false;
  SendDefaultValueToControl();
}

void OnScreenButton::OnDisable() {
  // The base call below releases the control, so only the flag needs clearing.
  pressed_ = false;
  OnScreenControl::OnDisable();
}

void OnScreenButton::OnApplicationPause(bool paused) {
  if (!paused || !pressed_) return;
  pressed_ = false;
  SendDefaultValueToControl();
}

}  // namespace engine
