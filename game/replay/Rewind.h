#pragma once
// "Watch again": the last seconds before a match's finishing blow, played back in slow
// motion from what was on screen, with the camera on the two fighters it came between.
//
// While a match runs, the poses of every part of every fighter are kept for its last
// seconds and a moment after its end. Playing them back stops the game's clock, puts
// the kept poses on the fighters frame by frame on real time, and at the end puts back
// the poses they had and starts the clock again: nothing of the match or the profile
// moves on meanwhile (no coins, no saves, no events), since no game rule runs.
#include <deque>
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Module.h"
#include "engine/core/Object.h"

class Gameplay;
namespace engine {
class Transform;
class CameraRig;
}

namespace replay {

class Rewind final : public engine::Module {
 public:
  static constexpr double kSecondsBefore = 3.0;  // kept before the finishing blow
  static constexpr double kSecondsAfter = 1.2;   // and after it: the fall
  static constexpr float kSlowMotion = 0.4f;     // how fast it plays back

  Rewind();
  ~Rewind() override;
  static Rewind* Current();

  // A finished match's last seconds are kept (until the next match starts).
  bool HasTape() const;
  bool Playing() const { return playing_; }
  // Real seconds the playback lasts.
  double PlaybackSeconds() const;
  // Plays the tape back; `done` is called once the poses and the clock are back. False
  // (and nothing happens) when there is no tape or it is already playing.
  bool Play(std::function<void()> done);
  // Ends a playback now, as if it had run to its end.
  void Stop();

  void AfterRoutines() override;
  void EndFrame() override;

 private:
  struct Pose {
    engine::Ref<engine::Transform> transform;
    engine::Vector3 position;
    engine::Quaternion rotation;
  };
  struct Frame {
    double time = 0;  // real seconds since the first kept frame
    std::vector<Pose> poses;
  };
  void Capture(const Gameplay& match);
  void Apply(double time);
  void ChooseFocus(const Gameplay& match);

  std::deque<Frame> frames_;
  engine::Ref<Gameplay> match_;
  int64_t endFrame_ = -1;  // the frame the match ended on (-1: still on)
  bool complete_ = false;  // the tape runs to kSecondsAfter past the end
  double clock_ = 0;
  // The two fighters the blow came between: the camera frames them.
  engine::Ref<engine::Transform> focus_[2];

  bool playing_ = false;
  double playhead_ = 0;
  float timeScale_ = 1;
  std::vector<Pose> restore_;
  engine::Ref<engine::CameraRig> rig_;
  std::vector<float> weights_;  // the target group's weights before the playback
  std::function<void()> done_;
  Rewind* previous_ = nullptr;
};

}  // namespace replay
