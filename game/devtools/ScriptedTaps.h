#pragma once
// Taps a list of buttons in turn, each once it is on screen and a tap would reach it
// (`--tap PATH`), so that a scripted run can open a panel before its screenshot.
// A path names a root object of any loaded scene, or of those kept across loads, and
// the children below it: "Home/MissionButton".
#include <string>
#include <vector>

#include "engine/core/Component.h"

class ScriptedTaps : public engine::Component {
  KA_COMPONENT(ScriptedTaps)

 public:
  // How long a button must have been reachable before its tap: the screen has settled.
  static constexpr float kSettleSeconds = 0.5f;

  std::vector<std::string> paths;

  // The taps not yet made.
  size_t Remaining() const { return paths.size() - next_; }
  void Update() override;

 private:
  size_t next_ = 0;
  double seenSince_ = -1;
};
