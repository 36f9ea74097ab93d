/*
 * Keeps the live audio modules in a list linked through previous_, newest at g_current, and passes
 * frame and pause events to the device each one owns. Construction pushes a module; destruction
 * stops its voices and unlinks it.
 */
#include "engine/audio/Audio.h"

#include "engine/audio/SdlAudioDevice.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
Audio* g_current = nullptr;

std::unique_ptr<AudioDevice> ChooseDevice(bool headless) {
  if (!headless)
    if (auto card = SdlAudioDevice::Open()) return card;
  return std::make_unique<SilentAudioDevice>();
}
}  // namespace

Audio::Audio(bool headless) : Audio(ChooseDevice(headless)) {}

Audio::Audio(std::unique_ptr<AudioDevice> device) : device_(std::move(device)) {
  // Device() dereferences without a check, so a null device is replaced here.
  if (device_ == nullptr) device_ = std::make_unique<SilentAudioDevice>();
  previous_ = g_current;
  g_current = this;
}

Audio::~Audio() {
  device_->StopAll();
  // Modules go in reverse order of creation, so this is normally the current one.
  if (g_current == this) {
    g_current = previous_;
  } else {
    // Relinks the newer module past this one: with A, B, C created in turn, destroying B makes C's
    // previous_ point to A.
    for (Audio* a = g_current; a != nullptr; a = a->previous_)
      if (a->previous_ == this) {
        a->previous_ = previous_;
        break;
      }
  }
}

Audio* Audio::Current() { return g_current; }

SilentAudioDevice* Audio::Recorder() { return dynamic_cast<SilentAudioDevice*>(device_.get()); }

void Audio::BeginFrame() { device_->Advance(Time::UnscaledDeltaTime()); }

void Audio::ApplicationPause(bool paused) { device_->SetPaused(paused); }

}  // namespace engine
