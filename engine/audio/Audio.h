#pragma once
// The audio module: owns the output device and moves voices on once per frame, at the
// start of the frame, by the unscaled time the frame covers (a sound plays in real
// time, whatever the game's time scale). Listening is 2D: no positions, no panning;
// whoever wants a sound to fade with distance sets its source's volume.
#include <memory>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Module.h"

namespace engine {

class SilentAudioDevice;

class Audio final : public Module {
 public:
  // Headless: the silent device. Otherwise the sound card, or the silent device (with a
  // warning in the log) when none can be opened.
  explicit Audio(bool headless);
  explicit Audio(std::unique_ptr<AudioDevice> device);
  ~Audio() override;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // The most recently created module still alive; null when there is none.
  static Audio* Current();

  AudioDevice& Device() { return *device_; }
  // The recording device of headless runs; null when sound goes to a card.
  SilentAudioDevice* Recorder();

  void BeginFrame() override;
  void ApplicationPause(bool paused) override;

 private:
  std::unique_ptr<AudioDevice> device_;
  Audio* previous_ = nullptr;
};

}  // namespace engine
