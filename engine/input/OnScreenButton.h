#pragma once
// An on-screen button that stands in for a device button: pressed while a finger or
// the mouse holds it, so an action bound to its control path ("<Gamepad>/buttonSouth")
// sees a press and a release as it would from the pad. Only the pointer that pressed
// it lets it go; other fingers pass it by.
#include "engine/input/OnScreenControl.h"
#include "engine/ui/EventSystem.h"

namespace engine {

class OnScreenButton : public OnScreenControl, public IPointerDownHandler, public IPointerUpHandler {
  KA_COMPONENT(OnScreenButton)

 public:
  bool Pressed() const { return pressed_; }

  void OnPointerDown(const PointerEventData& eventData) override;
  void OnPointerUp(const PointerEventData& eventData) override;
  void OnDisable() override;
  // A paused app does not hear the finger lift.
  void OnApplicationPause(bool paused) override;

 private:
  bool pressed_ = false;
  int pointerId_ = 0;
};

}  // namespace engine
