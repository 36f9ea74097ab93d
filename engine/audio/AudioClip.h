#pragma once
// A sound held in memory: interleaved float samples in [-1, 1], one or two channels,
// at the rate it was recorded at (the mixer resamples). Clips are immutable once built
// and shared between the resource cache and every voice that plays them.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  // Null unless sampleRate > 0, channels is 1 or 2 and the samples fill whole frames.
  static std::shared_ptr<AudioClip> FromSamples(std::string name, int sampleRate, int channels,
                                                std::vector<float> samples);
  // PCM WAV (8-bit unsigned, 16/24/32-bit signed, or 32-bit float), mono or stereo, any
  // rate. Null when the file is missing, not a WAV, of a kind not listed, or cut short.
  // The clip is named after the file's stem ("punch-1").
  static std::shared_ptr<AudioClip> LoadWav(const std::filesystem::path& file);
  // The same from bytes already in memory.
  static std::shared_ptr<AudioClip> FromWavBytes(std::string name, std::span<const uint8_t> bytes);

  const std::string& Name() const { return name_; }
  int SampleRate() const { return sampleRate_; }
  int Channels() const { return channels_; }
  // Sample frames (one sample per channel each).
  int64_t Frames() const { return static_cast<int64_t>(samples_.size()) / channels_; }
  // Seconds.
  double Length() const { return static_cast<double>(Frames()) / sampleRate_; }
  // Interleaved by channel.
  const std::vector<float>& Samples() const { return samples_; }
  float Sample(int64_t frame, int channel) const { return samples_[static_cast<size_t>(frame * channels_ + channel)]; }

 private:
  AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
      : name_(std::move(name)), sampleRate_(sampleRate), channels_(channels), samples_(std::move(samples)) {}

  std::string name_;
  int sampleRate_;
  int channels_;
  std::vector<float> samples_;
};

// Makes the resource store read ".wav" files as AudioClip ("Sounds/punch-1").
// The runtime calls it once at start-up; calling it again is harmless.
void RegisterAudioLoaders();

}  // namespace engine
