/*
 * Turns WAV bytes into float clips and registers that decoder with the resource store. A file is
 * read whole, its chunks are walked to find the format and the sample data, the header fields are
 * checked, and each sample is decoded. Both the file and the memory path end in FromSamples, which
 * enforces a positive rate, one or two channels and whole frames. Input that fails a check gives
 * null.
 */
#include "engine/audio/AudioClip.h"

#include <cmath>
#include <cstring>
#include <cstdio>

#include "engine/data/Resources.h"

namespace engine {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Built byte by byte, so neither the host's byte order nor the pointer's alignment matters: bytes
// 34 12 give 0x1234.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
// Compares exactly four bytes, so the trailing space in "fmt " counts.
bool Is(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

float DecodeSample(const uint8_t* p, uint16_t format, int bits) {
  if (format == kFormatFloat) {
    float f;
    uint32_t raw = U32(p);
    std::memcpy(&f, &raw, sizeof f);
    // A NaN or infinity becomes silence; one in the mixer's sum would spoil every voice at that
    // sample.
    return std::isfinite(f) ? f : 0.0f;
  }
  switch (bits) {
    // Here 128 is silence: 0 gives -1 and 255 gives about 0.992.
    case 8: return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16: return static_cast<int16_t>(U16(p)) / 32768.0f;
    case 24: {
      // The bytes fill the top of the word so that shifting back by 8 carries the sign down: FF FF
      // FF becomes -1, not 16777215.
      int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                       static_cast<uint32_t>(p[2]) << 24) >>
                  8;
      return static_cast<float>(v / 8388608.0);
    }
    default: return static_cast<float>(static_cast<int32_t>(U32(p)) / 2147483648.0);
  }
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<float> samples) {
  if (sampleRate <= 0 || (channels != 1 && channels != 2) || samples.size() % static_cast<size_t>(channels) != 0)
    return nullptr;
  return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), sampleRate, channels, std::move(samples)));
}

std::shared_ptr<AudioClip> AudioClip::FromWavBytes(std::string name, std::span<const uint8_t> bytes) {
  if (bytes.size() < 12 || !Is(bytes.data(), "RIFF") || !Is(bytes.data() + 8, "WAVE")) return nullptr;

  // Walk the chunks; the RIFF size is not trusted (some writers leave it wrong), the
  // real end of the bytes is.
  const uint8_t* fmt = nullptr;
  size_t fmtSize = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  size_t at = 12;
  // Stops once both chunks are found, so whatever follows them is never examined.
  while (at + 8 <= bytes.size() && (fmt == nullptr || data == nullptr)) {
    const uint8_t* header = bytes.data() + at;
    size_t size = U32(header + 4);
    at += 8;
    // The loop condition leaves at <= bytes.size() here, so the subtraction cannot wrap.
    if (size > bytes.size() - at) return nullptr;  // cut short
    if (Is(header, "fmt ")) {
      fmt = bytes.data() + at;
      fmtSize = size;
    } else if (Is(header, "data")) {
      data = bytes.data() + at;
      dataSize = size;
    }
    // A 5-byte chunk advances by 6. After an odd last chunk this may pass the end by one, which
    // the loop condition catches.
    at += size + (size & 1);  // chunks are padded to even sizes
  }
  if (fmt == nullptr || data == nullptr || fmtSize < 16) return nullptr;

  uint16_t format = U16(fmt);
  const int channels = U16(fmt + 2);
  const uint32_t rate = U32(fmt + 4);
  const int blockAlign = U16(fmt + 12);
  const int bits = U16(fmt + 14);
  if (format == kFormatExtensible) {
    if (fmtSize < 26) return nullptr;
    format = U16(fmt + 24);  // first two bytes of the sub-format GUID
  }
  bool supported = (format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                   (format == kFormatFloat && bits == 32);
  // The blockAlign test (4 for 16-bit stereo) also rules out a zero divisor below, and the rate
  // limit keeps the cast to int exact.
  if (!supported || (channels != 1 && channels != 2) || rate == 0 || rate > 1'000'000 ||
      blockAlign != channels * bits / 8)
    return nullptr;

  const size_t frames = dataSize / static_cast<size_t>(blockAlign);  // a partial last frame is dropped
  const size_t bytesPerSample = static_cast<size_t>(bits / 8);
  std::vector<float> samples(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = DecodeSample(data + i * bytesPerSample, format, bits);
  return FromSamples(std::move(name), static_cast<int>(rate), channels, std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
  // stdio rather than streams: a read error must give null, not an exception.
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return nullptr;
  std::vector<uint8_t> bytes;
  uint8_t buffer[16384];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  // Read before fclose, after which the stream may no longer be used.
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) return nullptr;
  return FromWavBytes(file.stem().string(), bytes);
}

void RegisterAudioLoaders() {
  Resources::RegisterLoader<AudioClip>({".wav"}, [](const std::filesystem::path& file) { return AudioClip::LoadWav(file); });
}

}  // namespace engine
