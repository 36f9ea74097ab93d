// The recording file: what is written reads back the same, and whatever is not a whole
// recording of this build is refused with its own reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/replay/Recording.h"

namespace {

replay::Recording SampleRecording() {
  replay::Recording r;
  r.buildId = "0.1.0/abc";
  r.seed = 77;
  r.matchNumber = 3;
  r.arena = "level-2";
  r.outfits = {"Outfit-1", "Outfit-3", "Outfit-4"};
  r.clock = {120.5, 121.0, 120.48, 130.25, 0.0125, 1.0f / 60, 1.0f / 60, 0.25f, 7890};
  r.random[0] = 1, r.random[1] = 0x8000000000000000ull, r.random[2] = 3, r.random[3] = ~0ull;
  r.unixSeconds = 1798600000;
  r.realClock = true;
  r.stored = {{"SoundOn", 0}, {"LevelListPosition", -0.0f}, {"user.dat", std::string("{\"coins\":250}")}, {"", std::string()}};
  r.playFrame = 7950;
  r.endFrame = 9000;
  r.input = {{7951, 0.25f, -1, 0, true, false}, {7951 + 1000000, 0, 0, 1, false, true}};
  r.frameTimes = {{0.016, 130.27}, {0.3333, 130.6}};
  r.poses = {{50, 1}, {100, ~0ull}};
  r.line = "match 3: arena=level-2 result=won seconds=18.0 knockouts=7 coins=350 level=4";
  return r;
}

// Bytes with the checksum made right again after an edit of the body, so that the
// reader's own checks of the contents are what is tested.
std::string Resealed(std::string bytes) {
  const size_t buildLength = [&] {
    uint32_t n;
    std::memcpy(&n, bytes.data() + 12, 4);
    return n;
  }();
  const size_t lengthAt = 16 + buildLength;
  const size_t bodyAt = lengthAt + 16;
  const uint64_t length = bytes.size() - bodyAt;
  const uint64_t sum = replay::Hash(bytes.data() + bodyAt, length);
  std::memcpy(bytes.data() + lengthAt, &length, 8);
  std::memcpy(bytes.data() + lengthAt + 8, &sum, 8);
  return bytes;
}

TEST(RecordingFile, WritesAndReadsBackTheSame) {
  const replay::Recording r = SampleRecording();
  const replay::ReadResult read = replay::Read(replay::Write(r), r.buildId);
  ASSERT_TRUE(read.ok()) << read.message;
  EXPECT_EQ(*read.recording, r);
  // An empty match too (no input, no poses, nothing stored).
  replay::Recording empty;
  empty.buildId = "b";
  const replay::ReadResult none = replay::Read(replay::Write(empty), "b");
  ASSERT_TRUE(none.ok()) << none.message;
  EXPECT_EQ(*none.recording, empty);
}

TEST(RecordingFile, EveryShortenedFileIsRefused) {
  const std::string bytes = replay::Write(SampleRecording());
  for (size_t n = 0; n < bytes.size(); ++n) {
    const replay::ReadResult read = replay::Read(std::string_view(bytes).substr(0, n), "0.1.0/abc");
    ASSERT_FALSE(read.ok()) << "cut at " << n;
    ASSERT_TRUE(read.error == replay::ReadError::NotARecording || read.error == replay::ReadError::Truncated)
        << "cut at " << n << ": " << read.message;
  }
}

TEST(RecordingFile, RefusesWhatIsNoRecordingOfThisBuild) {
  const std::string good = replay::Write(SampleRecording());
  // Magic, version, the build id "0.1.0/abc", then the body's length and checksum.
  constexpr size_t kLengthAt = 8 + 4 + 4 + 9;
  constexpr size_t bodyAt = kLengthAt + 16;
  auto patched = [&](size_t at, std::string with) {
    std::string b = good;
    b.replace(at, with.size(), with);
    return b;
  };
  auto withU32 = [&](size_t at, uint32_t v) {
    std::string b = good;
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  // The outfits' count sits after the seed, the match number and the arena's name.
  const size_t outfitCountAt = bodyAt + 8 + 4 + 4 + std::strlen("level-2");
  struct Case {
    const char* what;
    std::string bytes;
    std::string build;
    replay::ReadError error;
    const char* says;
  } cases[] = {
      {"an empty file", "", "0.1.0/abc", replay::ReadError::NotARecording, "not a match recording"},
      {"a picture", "\x89PNG\r\n\x1a\n....", "0.1.0/abc", replay::ReadError::NotARecording, "not a match recording"},
      {"the header alone", good.substr(0, 8), "0.1.0/abc", replay::ReadError::Truncated, "truncated"},
      {"a later format", withU32(8, 2), "0.1.0/abc", replay::ReadError::Version, "version 2"},
      {"another build", good, "0.1.0/def", replay::ReadError::OtherBuild, "another build: '0.1.0/abc'"},
      {"the last byte missing", good.substr(0, good.size() - 1), "0.1.0/abc", replay::ReadError::Truncated, "truncated"},
      {"a byte changed", patched(good.size() - 5, "#"), "0.1.0/abc", replay::ReadError::Damaged, "checksum"},
      {"a byte more", good + "x", "0.1.0/abc", replay::ReadError::Damaged, "follow its end"},
      {"a body of a terabyte", [&] {
         std::string b = good;
         const uint64_t big = 1ull << 40;
         std::memcpy(b.data() + kLengthAt, &big, 8);
         return b;
       }(), "0.1.0/abc", replay::ReadError::AbsurdSize, "claims"},
      {"two billion outfits", Resealed(withU32(outfitCountAt, 0x7fffffff)), "0.1.0/abc", replay::ReadError::AbsurdSize,
       "2147483647 outfits"},
      {"a stored value of no kind", [&] {
         // Four stored values; the first, under the empty key, is an empty text (kind 2).
         std::string b = good;
         const size_t at = b.find(std::string("\x04\0\0\0\0\0\0\0\x02\0\0\0\0", 13), bodyAt);
         b[at + 8] = 7;
         return Resealed(b);
       }(), "0.1.0/abc", replay::ReadError::Damaged, "kind 7"},
  };
  for (const Case& c : cases) {
    const replay::ReadResult read = replay::Read(c.bytes, c.build);
    ASSERT_FALSE(read.ok()) << c.what;
    EXPECT_EQ(read.error, c.error) << c.what << ": " << read.message;
    EXPECT_NE(read.message.find(c.says), std::string::npos) << c.what << ": " << read.message;
  }
  // Any build reads it when none is expected (the fuzz target does so).
  EXPECT_TRUE(replay::Read(good, "").ok());
}

}  // namespace
