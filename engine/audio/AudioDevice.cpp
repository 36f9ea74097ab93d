/*
 * Keeps the list of active voices on the game's clock and tells the back end about each change
 * through the On... hooks. Start adds a voice, Advance moves it on and drops it at its end, and
 * Stop removes it early. The setters look a voice up by id, so an id that has ended does nothing.
 */
#include "engine/audio/AudioDevice.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {
namespace {
// Counting from 1 leaves 0 free to stand for no voice.
std::atomic<VoiceId> g_nextVoice{1};
}  // namespace

VoiceId AudioDevice::Start(VoiceStart start) {
  Voice voice;
  voice.id = g_nextVoice++;
  voice.clip = start.clip;
  voice.volume = std::max(0.0f, start.volume);
  voice.loop = start.loop;
  voice.oneShot = start.oneShot;
  start.volume = voice.volume;
  // Called before the check for an empty clip, so the back end hears of such starts too.
  OnStarted(voice, start);
  const VoiceId id = voice.id;
  // A voice with nothing to play is over as soon as it starts, looping or not.
  if (voice.clip != nullptr && voice.clip->Frames() > 0) voices_.push_back(std::move(voice));
  return id;
}

void AudioDevice::Stop(VoiceId id) {
  auto it = std::find_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
  if (it == voices_.end()) return;
  voices_.erase(it);
  OnStopped(id);
}

void AudioDevice::StopAll() {
  std::vector<Voice> gone;
  // The list is already empty when the hooks run.
  gone.swap(voices_);
  for (const Voice& v : gone) OnStopped(v.id);
}

void AudioDevice::SetVolume(VoiceId id, float volume) {
  if (Voice* v = Find(id)) {
    v->volume = std::max(0.0f, volume);
    OnChanged(*v);
  }
}

void AudioDevice::SetLoop(VoiceId id, bool loop) {
  if (Voice* v = Find(id)) {
    v->loop = loop;
    OnChanged(*v);
  }
}

void AudioDevice::SetVoicePaused(VoiceId id, bool paused) {
  if (Voice* v = Find(id)) {
    v->paused = paused;
    OnChanged(*v);
  }
}

bool AudioDevice::IsActive(VoiceId id) const { return Find(id) != nullptr; }

bool AudioDevice::IsVoicePaused(VoiceId id) const {
  const Voice* v = Find(id);
  return v != nullptr && v->paused;
}

double AudioDevice::Position(VoiceId id) const {
  const Voice* v = Find(id);
  return v != nullptr ? v->position : 0.0;
}

void AudioDevice::Advance(double seconds) {
  if (paused_ || seconds <= 0) return;
  std::erase_if(voices_, [seconds](Voice& v) {
    if (v.paused) return false;
    const double length = v.clip->Length();
    v.position += seconds;
    if (v.position < length) return false;
    if (!v.loop) return true;
    // One step may span several loops: a 0.5 s clip at 1.3 s wraps to 0.3. The length is never
    // zero, as Start keeps empty clips out of the list.
    v.position = std::fmod(v.position, length);
    return false;
  });
}

void AudioDevice::SetPaused(bool paused) {
  // The hook runs only on a real change, not on repeated calls.
  if (paused_ == paused) return;
  paused_ = paused;
  OnPaused(paused);
}

AudioDevice::Voice* AudioDevice::Find(VoiceId id) {
  for (Voice& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

const AudioDevice::Voice* AudioDevice::Find(VoiceId id) const {
  for (const Voice& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

}  // namespace engine
