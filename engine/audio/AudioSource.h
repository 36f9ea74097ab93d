#pragma once
// A sound emitter on an object. It plays one main clip (Play / Stop / Pause), and any
// number of one-shots on top (PlayOneShot) that overlap each other and the main clip
// without stopping them. Volume, mute and loop apply at once to what is playing.
// Everything it plays stops when the component is disabled, its object deactivated,
// or either destroyed. Plays through Audio::Current(); without an audio module it is
// quiet and reports nothing playing.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource final : public Component {
  KA_COMPONENT(AudioSource)

 public:
  AudioSource();
  ~AudioSource() override;

  // The main clip; changing it does not touch what is playing, the next Play uses it.
  const std::shared_ptr<const AudioClip>& Clip() const { return clip_; }
  void SetClip(std::shared_ptr<const AudioClip> clip) { clip_ = std::move(clip); }
  // 0..1 (clamped).
  float Volume() const { return volume_; }
  void SetVolume(float volume);
  bool Loop() const { return loop_; }
  void SetLoop(bool loop);
  // Plays the main clip each time the source becomes active and enabled.
  bool PlayOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool play) { playOnAwake_ = play; }
  bool Mute() const { return mute_; }
  void SetMute(bool mute);

  // (Re)starts the main clip from its beginning, and resumes paused one-shots. Nothing
  // without a clip; a warning when the source is not active and enabled.
  void Play();
  // Stops the main clip and the one-shots.
  void Stop();
  // Holds everything where it is until Play or UnPause.
  void Pause();
  void UnPause();
  // The main clip is playing and not paused (one-shots do not count).
  bool IsPlaying() const;
  // Seconds into the main clip (wraps when looping); 0 when it is not playing.
  double PlaybackTime() const;

  // Plays `clip` once at Volume() x volumeScale, over whatever already plays.
  void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);
  // Voices of this source that have not ended: the main clip and one-shots, paused ones too.
  int ActiveVoiceCount() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  struct OneShot {
    VoiceId id;
    float scale;
  };
  float Audible(float scale) const { return mute_ ? 0.0f : volume_ * scale; }
  bool CanPlay(const char* what) const;
  void Prune() const;
  void ApplyVolumes();
  void StopVoices();

  std::shared_ptr<const AudioClip> clip_;
  float volume_ = 1;
  bool loop_ = false;
  bool playOnAwake_ = false;
  bool mute_ = false;
  bool paused_ = false;
  VoiceId main_ = 0;
  mutable std::vector<OneShot> oneShots_;  // ended ones are dropped on the next look
};

}  // namespace engine
