#include "engine/audio/SilentAudioDevice.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace engine {

void SilentAudioDevice::OnStarted(const Voice& voice, const VoiceStart& start) {
  PlayedSound entry;
  entry.clip = start.clip != nullptr ? start.clip->Name() : std::string();
  entry.volume = voice.volume;
  entry.time = Time::TimeSinceStart();
  entry.frame = Time::FrameCount();
  entry.oneShot = voice.oneShot;
  entry.loop = voice.loop;
  entry.source = start.source;
  played_.push_back(std::move(entry));
}

int SilentAudioDevice::CountPlayed(const std::string& clip) const {
  return static_cast<int>(std::count_if(played_.begin(), played_.end(), [&](const PlayedSound& p) { return p.clip == clip; }));
}

}  // namespace engine
