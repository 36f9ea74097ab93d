#pragma once
// The sound card through SDL2: one stereo float output, fed from SDL's audio thread by
// mixing every playing voice. The game thread changes the mixer's voice list under a
// mutex; the audio thread holds it only while it mixes one buffer.
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine {

class SdlAudioDevice final : public AudioDevice {
 public:
  static constexpr int kPreferredRate = 48000;
  static constexpr int kOutputChannels = 2;

  // One voice as the mixer sees it.
  struct MixVoice {
    VoiceId id = 0;
    std::shared_ptr<const AudioClip> clip;
    double position = 0;  // in frames of the clip
    float volume = 1;
    bool loop = false;
    bool paused = false;
    bool finished = false;  // set by Mix when a non-looping voice runs out
  };

  // Writes out.size() / 2 stereo frames (left, right interleaved) at `outputRate`: the
  // sum of every voice that is neither paused nor finished, resampled from its clip's
  // rate by linear interpolation, times its volume, each sample clamped to [-1, 1]. A
  // mono clip goes to both sides equally. Moves each voice's position on; a looping voice
  // wraps, a non-looping one that runs out is marked finished. Needs no device.
  static void Mix(std::span<MixVoice> voices, std::span<float> out, int outputRate);

  // Opens the default output device. Null, after a warning in the log, when there is
  // none (no sound card, no audio driver).
  static std::unique_ptr<SdlAudioDevice> Open();
  ~SdlAudioDevice() override;

  bool Silent() const override { return false; }
  // The rate the card runs at (it may refuse the preferred one).
  int OutputRate() const { return rate_; }
  // Voices the audio thread still mixes (those run out are dropped there).
  size_t MixingVoiceCount();

 protected:
  void OnStarted(const Voice& voice, const VoiceStart& start) override;
  void OnStopped(VoiceId id) override;
  void OnChanged(const Voice& voice) override;
  void OnPaused(bool paused) override;

 private:
  SdlAudioDevice() = default;
  bool OpenOutput();
  static void Callback(void* self, uint8_t* stream, int length);

  uint32_t device_ = 0;
  bool subsystemUp_ = false;
  int rate_ = kPreferredRate;
  std::mutex mutex_;
  std::vector<MixVoice> mixing_;  // under mutex_
};

}  // namespace engine
