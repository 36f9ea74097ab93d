#pragma once
// Match runs (--matches N): the autopilot plays N matches in a row through the real
// screens (home, match, result, rewards); the runner watches, prints one line per match
// once its result is paid and saved, and quits in order. A match still running after
// 300 game seconds is a timeout: its line says so and the run ends with a failure.
// Between matches nothing may stand still for long either: screens that stay as they
// are for a minute (a button nobody can reach, a store that never saves) end the run
// with a failure too, instead of leaving it spinning for ever.
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Component.h"

class Autopilot;

class MatchRunner : public engine::Component {
  KA_COMPONENT(MatchRunner)

 public:
  static constexpr float kTimeoutSeconds = 300.0f;
  // How long the screens may stay unchanged while no match is running.
  static constexpr double kStuckSeconds = 60.0;

  int matches = 1;
  // The number of the first match it watches (a replayed match keeps its number in the
  // run it came from); `matches` counts from 1 all the same.
  int firstMatch = 1;
  // Where each line goes (standard output in the executable).
  std::function<void(const std::string&)> print;
  // Called once when a match times out or the screens are stuck, before the orderly quit.
  std::function<void()> onTimeout;

  bool TimedOut() const { return timedOut_; }
  bool Stuck() const { return stuck_; }
  bool Finished() const { return finished_; }
  int Played() const { return played_; }

  void Start() override;
  void Update() override;

 private:
  enum class Phase { Loading, Playing, Ending, Reporting, Leaving, Done };
  static constexpr double kLastLookSeconds = 1.0;
  void BeginMatch();
  // The line of the match that has just ended; its coins and level are read now.
  std::string Line(const char* result) const;
  void Print(const std::string& line);
  void Fail();
  // True once the screens have stood still for kStuckSeconds (and logs what they are).
  bool CheckStuck(Autopilot* autopilot);

  Phase phase_ = Phase::Loading;
  int played_ = 0;
  int knockOutsAtStart_ = 0;
  int knockOuts_ = 0;
  double startTime_ = 0;
  double endTime_ = 0;
  double leavingSince_ = 0;
  std::optional<double> rewindSince_;  // when a watch-again on the last result began
  bool won_ = false;
  bool timedOut_ = false;
  bool stuck_ = false;
  bool finished_ = false;
  bool trace_ = false;
  double nextTrace_ = 0;
  // What the screens looked like when last seen to change, and since when.
  std::string screens_;
  double screensSince_ = 0;
};
