#pragma once
// The developer's panel over the game (F3 shows or hides it): frame time, what the
// renderer drew, the scenes loaded and the fighters of the match. Drawn through the
// immediate-mode overlay, so it exists only in windowed runs.
#include "engine/core/Component.h"

class DebugPanel : public engine::Component {
  KA_COMPONENT(DebugPanel)

 public:
  static constexpr const char* kToggleKey = "<Keyboard>/f3";

  bool Shown() const { return shown_; }
  void Update() override;
  void OnGUI() override;

 private:
  bool shown_ = false;
  bool keyWasDown_ = false;
  float smoothedFrameMs_ = 0;
};
