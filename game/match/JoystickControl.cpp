#include "game/match/JoystickControl.h"

#include "engine/core/GameObject.h"
#include "engine/data/SceneFile.h"

KA_REGISTER_COMPONENT(JoystickControl)

void JoystickControl::Awake() {
  joystick = gameObject().GetComponent<engine::OnScreenJoystick>();
  // The knob is the child named "Handle", when the widget was not given one.
  if (engine::OnScreenJoystick* stick = joystick.Get(); stick != nullptr && stick->Handle() == nullptr) {
    if (engine::Transform* handle = transform().Find("Handle"))
      stick->SetHandle(handle->gameObject().GetComponent<engine::RectTransform>());
  }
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

void JoystickControl::OnPointerUp(const engine::PointerEventData& eventData) {
  // Another finger that touched the stick while it was held lifts without letting the
  // stick go: only the holding finger's lift (or any lift without a widget) stops it.
  if (engine::OnScreenJoystick* stick = joystick.Get(); stick != nullptr && stick->Dragging() && stick->PointerId() != eventData.pointerId)
    return;
  SendValueToControl(engine::Vector2{});
}
