#pragma once
// A UI widget that stands in for a device control: it writes its values into the input
// module at its control path, so actions bound to that path ("<Gamepad>/leftStick") read
// the widget as they would read the device. Each control writes under its own source,
// so a pad's stick and the on-screen stick do not mask each other's release.
//
// The path is a virtual property so that a derived control can keep it in a field of its
// own. Values sent while the component is not active and enabled are dropped; when it is
// disabled (or its object deactivated or destroyed) it lets go of its control.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace engine {

class OnScreenControl : public Component {
  KA_COMPONENT(OnScreenControl)

 public:
  virtual const std::string& ControlPath() const { return controlPath_; }
  virtual void SetControlPath(std::string path) { controlPath_ = std::move(path); }

  // Seen by actions from the next frame on. Nothing happens without an input module
  // or with an empty path.
  void SendValueToControl(Vector2 value);
  void SendValueToControl(float value);
  // Lets go: the control reads what other writers hold, else zero.
  void SendDefaultValueToControl();

  // The id it writes under (see Input).
  InputSourceId Source() const { return InstanceId(); }

  // A derived control that has its own OnDisable calls this one too.
  void OnDisable() override;

 private:
  void Send(InputValue value);

  std::string controlPath_;
  std::string heldPath_;  // where the last value went; empty when nothing is held
};

}  // namespace engine
