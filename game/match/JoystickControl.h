#pragma once
// The player's on-screen stick: feeds the joystick widget's direction into the input
// system as the value of one stick control, which the movement action reads.
#include <string>

#include "engine/input/OnScreenControl.h"
#include "engine/input/OnScreenJoystick.h"
#include "engine/ui/EventSystem.h"

class JoystickControl : public engine::OnScreenControl, public engine::IPointerUpHandler {
  KA_COMPONENT(JoystickControl)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("m_ControlPath", &JoystickControl::m_ControlPath);
    f("m_ControlPathIOS", &JoystickControl::m_ControlPathIOS);
  }

  std::string m_ControlPath;
  std::string m_ControlPathIOS;  // kept for the iOS build; nothing reads it
  engine::Ref<engine::OnScreenJoystick> joystick;

  const std::string& ControlPath() const override { return m_ControlPath; }
  void SetControlPath(std::string path) override { m_ControlPath = std::move(path); }

  void Awake() override;
  // While the stick is dragged.
  void OnStickDragged();
  // When the finger lifts: always a zero value, so the fighter stops even without a widget.
  void OnPointerUp(const engine::PointerEventData& eventData) override;
};
