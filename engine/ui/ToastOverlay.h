#pragma once
// Short messages over everything else, the way a phone shows a toast. One message at
// a time: a new one replaces the one on screen. Timing is real time, so a paused game
// (time scale 0) still sees its toast go away.
#include <optional>
#include <string>
#include <vector>

namespace engine {

class ToastOverlay {
 public:
  static constexpr float kShortSeconds = 2.0f;
  static constexpr float kLongSeconds = 3.5f;

  // Shows `message` for `seconds` of real time from now and logs "toast: <message>".
  static void Show(const std::string& message, float seconds = kShortSeconds);
  // The message on screen now, if any.
  static std::optional<std::string> Current();
  // Real seconds the current message has left; 0 when none.
  static double Remaining();
  // Every message shown since the engine started, oldest first.
  static const std::vector<std::string>& Shown();
};

}  // namespace engine
