#pragma once
// The device of headless runs and tests: nothing is heard, but every start of playback
// is recorded, and voices still run their course on the game clock.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine {

struct PlayedSound {
  std::string clip;    // the clip's name ("punch-1")
  float volume = 0;    // source volume x one-shot scale (0 when muted)
  float time = 0;      // Time::TimeSinceStart() when it started
  int64_t frame = 0;   // Time::FrameCount() when it started
  bool oneShot = false;
  bool loop = false;
  std::string source;  // the playing object's name
};

class SilentAudioDevice final : public AudioDevice {
 public:
  SilentAudioDevice();
  bool Silent() const override { return true; }

  // The recorded starts, oldest first. A long run keeps the latest kKept or more: the
  // log reuses its entries, so that playing a sound allocates nothing.
  std::span<const PlayedSound> Played() const { return {played_.data(), count_}; }
  // How many recorded starts played this clip.
  int CountPlayed(const std::string& clip) const;
  void Clear() { count_ = 0; }

  static constexpr size_t kKept = 256;

 protected:
  void OnStarted(const Voice& voice, const VoiceStart& start) override;

 private:
  static constexpr size_t kNameRoom = 47;
  std::vector<PlayedSound> played_;  // [0, count_) in use; the rest keep their room
  size_t count_ = 0;
};

}  // namespace engine
