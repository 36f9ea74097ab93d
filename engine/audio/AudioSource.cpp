/*
 * Plays one main voice and a list of one-shots on the current module's device, holding only their
 * ids. The device decides when a voice has ended, so ended one-shots are pruned when the next one
 * starts or when voices are counted. Each method fetches the device afresh and copes with there
 * being none. Disabling and destruction both go through StopVoices, which resets the playing
 * state.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
AudioDevice* Out() {
  Audio* audio = Audio::Current();
  return audio != nullptr ? &audio->Device() : nullptr;
}
}  // namespace

// Effects overlap on one source (a flurry of blows): room for them from the start.
AudioSource::AudioSource() { oneShots_.reserve(16); }
AudioSource::~AudioSource() { StopVoices(); }

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  ApplyVolumes();
}

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  ApplyVolumes();
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  // If nothing is playing, main_ is 0 or an ended id, which the device ignores; loop_ still serves
  // the next Play.
  if (AudioDevice* out = Out()) out->SetLoop(main_, loop);
}

bool AudioSource::CanPlay(const char* what) const {
  if (IsActiveAndEnabled()) return true;
  Log::Warning(std::string(what) + " on a disabled audio source (" + gameObject().Name() + ") does nothing");
  return false;
}

void AudioSource::Play() {
  AudioDevice* out = Out();
  if (out == nullptr || !CanPlay("Play")) return;
  out->Stop(main_);
  main_ = 0;
  // The old main voice is already gone, so this resumes only the held one-shots. It also clears
  // paused_ when there is no clip to start.
  UnPause();
  if (clip_ == nullptr) return;
  main_ = out->Start({clip_, Audible(1.0f), loop_, false, gameObject().Name()});
}

void AudioSource::Stop() { StopVoices(); }

void AudioSource::Pause() {
  AudioDevice* out = Out();
  if (out == nullptr) return;
  paused_ = true;
  out->SetVoicePaused(main_, true);
  for (const OneShot& s : oneShots_) out->SetVoicePaused(s.id, true);
}

void AudioSource::UnPause() {
  AudioDevice* out = Out();
  if (out == nullptr || !paused_) return;
  paused_ = false;
  out->SetVoicePaused(main_, false);
  for (const OneShot& s : oneShots_) out->SetVoicePaused(s.id, false);
}

bool AudioSource::IsPlaying() const {
  AudioDevice* out = Out();
  return out != nullptr && out->IsActive(main_) && !out->IsVoicePaused(main_);
}

double AudioSource::PlaybackTime() const {
  AudioDevice* out = Out();
  return out != nullptr ? out->Position(main_) : 0.0;
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
  AudioDevice* out = Out();
  if (out == nullptr || !CanPlay("PlayOneShot")) return;
  if (clip == nullptr) {
    Log::Warning("PlayOneShot was given no clip (" + gameObject().Name() + ")");
    return;
  }
  // Dropping ended entries before each addition keeps the list from growing with every sound
  // played.
  Prune();
  const float scale = std::max(0.0f, volumeScale);
  VoiceId id = out->Start({std::move(clip), Audible(scale), false, true, gameObject().Name()});
  // A clip with no frames is over by now and needs no tracking.
  if (out->IsActive(id)) oneShots_.push_back({id, scale});
}

int AudioSource::ActiveVoiceCount() const {
  AudioDevice* out = Out();
  if (out == nullptr) return 0;
  Prune();
  return static_cast<int>(oneShots_.size()) + (out->IsActive(main_) ? 1 : 0);
}

void AudioSource::OnEnable() {
  if (playOnAwake_) Play();
}

void AudioSource::OnDisable() { StopVoices(); }

void AudioSource::Prune() const {
  AudioDevice* out = Out();
  if (out == nullptr) return;
  std::erase_if(oneShots_, [out](const OneShot& s) { return !out->IsActive(s.id); });
}

void AudioSource::ApplyVolumes() {
  AudioDevice* out = Out();
  if (out == nullptr) return;
  // Muting sets the volume to 0 instead of stopping, so voices keep moving and are heard mid-clip
  // once unmuted.
  out->SetVolume(main_, Audible(1.0f));
  // Each one-shot keeps its own scale: volume 0.5 with scale 0.8 gives 0.4.
  for (const OneShot& s : oneShots_) out->SetVolume(s.id, Audible(s.scale));
}

void AudioSource::StopVoices() {
  if (AudioDevice* out = Out()) {
    out->Stop(main_);
    for (const OneShot& s : oneShots_) out->Stop(s.id);
  }
  // Reset even without a device, so no old id or pause outlasts the module.
  main_ = 0;
  oneShots_.clear();
  paused_ = false;
}

}  // namespace engine
