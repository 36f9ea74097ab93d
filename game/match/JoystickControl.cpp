#include "game/match/JoystickControl.h"

#include "engine/core/GameObject.h"
#include "engine/data/SceneFile.h"

KA_REGISTER_COMPONENT(JoystickControl)

void JoystickControl::Awake() {
  joystick = gameObject().GetComponent<engine::OnScreenJoystick>();
  // The widget's own event carries the new direction; reading it from a drag handler
  // of ours could run before the widget has moved.
  if (engine::OnScreenJoystick* stick = joystick.Get()) {
    engine::Ref<JoystickControl> self(this);
    stick->OnDragged().AddListener([self](engine::Vector2) {
      if (JoystickControl* c = self.Get()) c->OnStickDragged();
    });
  }
}

void JoystickControl::OnStickDragged() {
  if (engine::OnScreenJoystick* stick = joystick.Get()) SendValueToControl(stick->Direction());
}

void JoystickControl::OnPointerUp(const engine::PointerEventData&) { SendValueToControl(engine::Vector2{}); }
