#pragma once
// Match runs (--matches N): the autopilot plays N matches in a row through the real
// screens (home, match, result, rewards); the runner watches, prints one line per match once its result screen
// is open, and quits in order. A match still running after 300 game seconds is a
// timeout: its line says so and the run ends with a failure.
#include <functional>
#include <string>

#include "engine/core/Component.h"

class MatchRunner : public engine::Component {
  KA_COMPONENT(MatchRunner)

 public:
  static constexpr float kTimeoutSeconds = 300.0f;

  int matches = 1;
  // Where each line goes (standard output in the executable).
  std::function<void(const std::string&)> print;
  // Called once when a match times out, before the orderly quit.
  std::function<void()> onTimeout;

  bool TimedOut() const { return timedOut_; }
  bool Finished() const { return finished_; }
  int Played() const { return played_; }

  void Start() override;
  void Update() override;

 private:
  enum class Phase { Loading, Playing, Ending, Leaving, Done };
  static constexpr double kLastLookSeconds = 1.0;
  void BeginMatch();
  void Report(const char* result);

  Phase phase_ = Phase::Loading;
  int played_ = 0;
  int knockOutsAtStart_ = 0;
  double startTime_ = 0;
  double endTime_ = 0;
  double leavingSince_ = 0;
  bool won_ = false;
  bool timedOut_ = false;
  bool finished_ = false;
  bool trace_ = false;
  double nextTrace_ = 0;
};
