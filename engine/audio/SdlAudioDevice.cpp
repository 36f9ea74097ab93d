/*
 * Mixes voices into the sound card's buffer on SDL's audio thread. The hooks copy each start, stop
 * and change from the game thread into mixing_ under the mutex, and Callback mixes that list and
 * drops the voices that ran out. The mixer keeps its own positions, apart from the base class's
 * clock, so a voice may end here a little earlier or later than IsActive reports.
 */
#include "engine/audio/SdlAudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"

namespace engine {

void SdlAudioDevice::Mix(std::span<MixVoice> voices, std::span<float> out, int outputRate) {
  // Voices are added onto the buffer, so it must start at zero; with no voices this is the silence
  // that plays.
  std::fill(out.begin(), out.end(), 0.0f);
  const size_t frames = out.size() / kOutputChannels;
  if (outputRate <= 0) return;
  for (MixVoice& v : voices) {
    if (v.paused || v.finished) continue;
    if (v.clip == nullptr || v.clip->Frames() == 0) {
      v.finished = true;
      continue;
    }
    const AudioClip& clip = *v.clip;
    const int64_t length = clip.Frames();
    const int channels = clip.Channels();
    const float* s = clip.Samples().data();
    // Clip frames per output frame: a 24000 Hz clip on a 48000 Hz output moves 0.5 each time.
    const double step = static_cast<double>(clip.SampleRate()) / outputRate;
    for (size_t f = 0; f < frames; ++f) {
      if (v.position >= static_cast<double>(length)) {
        if (!v.loop) break;
        // Keeps the fraction past the end, so the loop stays in time, and copes with a step longer
        // than the clip.
        v.position = std::fmod(v.position, static_cast<double>(length));
      }
      // Position 2.25 gives i = 2 and t = 0.25, a quarter of the way from frame 2 to frame 3.
      const auto i = static_cast<int64_t>(v.position);
      const auto t = static_cast<float>(v.position - static_cast<double>(i));
      // Past the last frame a loop blends into its first; a one-off holds its last.
      const int64_t j = i + 1 < length ? i + 1 : (v.loop ? 0 : i);
      const float* a = s + i * channels;
      const float* b = s + j * channels;
      const float left = a[0] + (b[0] - a[0]) * t;
      const float right = channels == 2 ? a[1] + (b[1] - a[1]) * t : left;
      out[2 * f] += left * v.volume;
      out[2 * f + 1] += right * v.volume;
      v.position += step;
    }
    // Tested again after the loop, since a voice may run out exactly with the buffer.
    if (!v.loop && v.position >= static_cast<double>(length)) v.finished = true;
  }
  // Clamped only once all voices are summed: 0.8 + 0.8 - 0.7 gives 0.9, where clamping on the way
  // would give 0.3.
  for (float& x : out) x = std::clamp(x, -1.0f, 1.0f);
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open() {
  std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice());
  if (!device->OpenOutput()) {
    // The error text is read before returning destroys the device, whose destructor calls SDL
    // again.
    Log::Warning(std::string("Sound device could not be opened (") + SDL_GetError() + "); playing silently");
    return nullptr;
  }
  return device;
}

bool SdlAudioDevice::OpenOutput() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  // Set before the device is opened, so the destructor shuts the subsystem down even if opening
  // fails.
  subsystemUp_ = true;
  SDL_AudioSpec want{};
  want.freq = kPreferredRate;
  want.format = AUDIO_F32SYS;
  want.channels = kOutputChannels;
  want.samples = 512;  // about 11 ms: a punch should land with its sound
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // Mixing at the card's own rate spares a second resampling inside SDL.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) return false;
  rate_ = have.freq;
  // SDL opens devices paused, so the callback first runs after rate_ is set.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

SdlAudioDevice::~SdlAudioDevice() {
  // Closing waits for a running callback, so nothing touches the voices afterwards.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (subsystemUp_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int length) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  // The length is in bytes: 4096 bytes are 1024 floats, or 512 stereo frames.
  std::span<float> out(reinterpret_cast<float*>(stream), static_cast<size_t>(length) / sizeof(float));
  std::lock_guard lock(device->mutex_);
  Mix(device->mixing_, out, device->rate_);
  std::erase_if(device->mixing_, [](const MixVoice& v) { return v.finished; });
}

size_t SdlAudioDevice::MixingVoiceCount() {
  std::lock_guard lock(mutex_);
  return mixing_.size();
}

void SdlAudioDevice::OnStarted(const Voice& voice, const VoiceStart& /*start*/) {
  if (voice.clip == nullptr || voice.clip->Frames() == 0) return;
  MixVoice m;
  m.id = voice.id;
  m.clip = voice.clip;
  m.volume = voice.volume;
  m.loop = voice.loop;
  // Locked only once the voice is filled in, to keep the audio thread's wait short.
  std::lock_guard lock(mutex_);
  mixing_.push_back(std::move(m));
}

void SdlAudioDevice::OnStopped(VoiceId id) {
  std::shared_ptr<const AudioClip> last;  // released outside the lock
  std::lock_guard lock(mutex_);
  auto it = std::find_if(mixing_.begin(), mixing_.end(), [id](const MixVoice& m) { return m.id == id; });
  if (it == mixing_.end()) return;
  last = std::move(it->clip);
  mixing_.erase(it);
}

void SdlAudioDevice::OnChanged(const Voice& voice) {
  std::lock_guard lock(mutex_);
  // A voice the mixer has already dropped finds no match, and nothing changes.
  for (MixVoice& m : mixing_)
    if (m.id == voice.id) {
      m.volume = voice.volume;
      m.loop = voice.loop;
      m.paused = voice.paused;
    }
}

void SdlAudioDevice::OnPaused(bool paused) {
  if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

}  // namespace engine
