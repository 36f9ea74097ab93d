#pragma once
// Where voices play. The device keeps the main thread's view of every voice (what is
// playing, how far it has got, its volume) and advances it on the game's unscaled clock,
// so that whether a sound is still playing reads the same with and without a sound card.
// Back ends add the output: SilentAudioDevice records what started (headless runs and
// tests), SdlAudioDevice mixes to the sound card. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

// Never 0; unique in the process, so a stale id never names another device's voice.
using VoiceId = uint64_t;

struct VoiceStart {
  std::shared_ptr<const AudioClip> clip;
  float volume = 1;  // what is heard: 0 when the source is muted
  bool loop = false;
  bool oneShot = false;
  // The name of the object that plays it, for logs and tests; read during Start only.
  std::string_view source;
};

class AudioDevice {
 public:
  // Room for a brawl's worth of voices at once: a blow starts one in the middle of a frame.
  AudioDevice() { voices_.reserve(64); }
  virtual ~AudioDevice() = default;

  // Starts from the clip's beginning. A clip with no frames ends at once.
  VoiceId Start(VoiceStart start);
  // Unknown or ended ids are ignored.
  void Stop(VoiceId id);
  void StopAll();
  void SetVolume(VoiceId id, float volume);
  void SetLoop(VoiceId id, bool loop);
  void SetVoicePaused(VoiceId id, bool paused);

  // Started and neither stopped nor run out (a paused voice is still active).
  bool IsActive(VoiceId id) const;
  bool IsVoicePaused(VoiceId id) const;
  // Seconds into the clip; 0 for an unknown id.
  double Position(VoiceId id) const;
  size_t ActiveVoiceCount() const { return voices_.size(); }

  // Moves every playing voice on by `seconds`; non-looping voices that reach the end
  // of their clip end, looping ones wrap. Does nothing while the device is paused.
  void Advance(double seconds);

  // The whole output (the application went to the background).
  void SetPaused(bool paused);
  bool Paused() const { return paused_; }

  // True when nothing reaches a speaker.
  virtual bool Silent() const = 0;

 protected:
  struct Voice {
    VoiceId id = 0;
    std::shared_ptr<const AudioClip> clip;
    double position = 0;  // seconds
    float volume = 1;
    bool loop = false;
    bool oneShot = false;
    bool paused = false;
  };

  // Hooks for the back ends. Natural ends are not reported: the output lets a voice
  // run out on its own, so its tail is not cut by the frame clock running ahead.
  virtual void OnStarted(const Voice& /*voice*/, const VoiceStart& /*start*/) {}
  virtual void OnStopped(VoiceId /*id*/) {}
  virtual void OnChanged(const Voice& /*voice*/) {}
  virtual void OnPaused(bool /*paused*/) {}

 private:
  Voice* Find(VoiceId id);
  const Voice* Find(VoiceId id) const;

  std::vector<Voice> voices_;  // by start order
  bool paused_ = false;
};

}  // namespace engine
