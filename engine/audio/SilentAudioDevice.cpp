#include "engine/audio/SilentAudioDevice.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace engine {

// Every entry and its names get their room now: the first sounds of a match are played
// in the middle of its first blows.
SilentAudioDevice::SilentAudioDevice() : played_(2 * kKept) {
  for (PlayedSound& p : played_) {
    p.clip.reserve(kNameRoom);
    p.source.reserve(kNameRoom);
  }
}

void SilentAudioDevice::OnStarted(const Voice& voice, const VoiceStart& start) {
  if (count_ == 2 * kKept) {
    // The older half goes to the back, where its entries wait to be written over.
    std::rotate(played_.begin(), played_.begin() + static_cast<std::ptrdiff_t>(kKept), played_.end());
    count_ = kKept;
  }
  PlayedSound& entry = played_[count_++];
  if (start.clip != nullptr)
    entry.clip.assign(start.clip->Name());
  else
    entry.clip.clear();
  entry.volume = voice.volume;
  entry.time = Time::TimeSinceStart();
  entry.frame = Time::FrameCount();
  entry.oneShot = voice.oneShot;
  entry.loop = voice.loop;
  entry.source.assign(start.source);
}

int SilentAudioDevice::CountPlayed(const std::string& clip) const {
  const auto played = Played();
  return static_cast<int>(std::count_if(played.begin(), played.end(), [&](const PlayedSound& p) { return p.clip == clip; }));
}

}  // namespace engine
