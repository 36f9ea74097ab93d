/*
 * Writes widget values into the input module and remembers in heldPath_ which control took the
 * last one. A release goes to that remembered path, so the right control is let go even after
 * ControlPath() has changed.
 */
#include "engine/input/OnScreenControl.h"

namespace engine {

void OnScreenControl::Send(InputValue value) {
  if (!IsActiveAndEnabled()) return;
  Input* input = Input::Current();
  if (input == nullptr) return;
  const std::string& path = ControlPath();
  // The path changed since the last value: let go of the old control first.
  if (!heldPath_.empty() && heldPath_ != path) {
    input->ReleaseControl(heldPath_, Source());
    heldPath_.clear();
  }
  if (path.empty()) return;
  if (value.is2D) {
    input->SetControlValue(path, value.vector, Source());
  } else {
    input->SetControlValue(path, value.vector.x, Source());
  }
  if (heldPath_ != path) heldPath_ = path;
}

void OnScreenControl::SendValueToControl(Vector2 value) { Send(InputValue{value, true}); }

void OnScreenControl::SendValueToControl(float value) { Send(InputValue{{value, 0}, false}); }

void OnScreenControl::SendDefaultValueToControl() {
  if (heldPath_.empty()) return;
  // Goes round Send, which drops everything while the component is inactive, so OnDisable can
  // still let go.
  if (Input* input = Input::Current()) input->ReleaseControl(heldPath_, Source());
  heldPath_.clear();
}

void OnScreenControl::OnDisable() { SendDefaultValueToControl(); }

}  // namespace engine
