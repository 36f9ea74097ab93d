/*
 * Checks sound handling from file bytes to mixed output: WAV decoding into clips, playback through
 * sources, and the SDL device with its mixer. Decoder tests feed hand-built byte vectors to the
 * clip loader and compare float samples. Source tests run in a fixture whose audio module uses a
 * silent recording device, so they step whole frames and then read back what was started and which
 * voices remain. Mixer tests call the static mix function directly on voice lists, which carry
 * playback position from one call to the next. The device tests choose an SDL driver through the
 * environment, which has to be set before the device opens.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/Resources.h"
#include "tests/support/TestWorld.h"

namespace engine {
namespace {

// The fixture's expected times are frame counts times this step, so a clip of 0.25 s ends between
// frame 14 (0.233 s) and frame 16 (0.267 s).
constexpr double kFrame = 1.0 / 60.0;

// --- WAV bytes built by hand ----------------------------------------------------------

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  // Low byte first, as WAV requires. The casts drop higher bits, so 0x1234 is stored as 34 12.
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  // The low half goes first, which keeps all four bytes little-endian.
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutTag(std::vector<uint8_t>& b, const char* tag) {
  // Copies exactly four characters and no terminator, so a shorter tag needs padding, as in "fmt "
  // with its trailing space.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

// The defaults describe a valid 16-bit mono PCM file, so a test case names just what differs.
// Designated initializers must follow declaration order, so reordering these fields breaks the
// cases that set several of them.
struct WavLayout {
  uint16_t format = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  uint16_t blockAlign = 0;  // 0: channels * bits / 8
  bool extensible = false;             // wrap `format` in WAVE_FORMAT_EXTENSIBLE
  bool dataFirst = false;              // data chunk before fmt
  bool oddChunk = false;               // an odd-sized chunk (with its pad byte) before fmt
  bool noData = false;
};

// Assembles the chunks into a body first, because the RIFF size in front of them is known only
// once the body is complete.
std::vector<uint8_t> Wav(const WavLayout& s, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> fmt;
  Put16(fmt, s.extensible ? 0xFFFE : s.format);
  Put16(fmt, s.channels);
  Put32(fmt, s.rate);
  // The derived value uses integer division: 12-bit mono would give 12 / 8 = 1. A non-zero
  // blockAlign is written as it stands, which lets a case contradict the channel count and bit
  // depth.
  const uint16_t align = s.blockAlign != 0 ? s.blockAlign : static_cast<uint16_t>(s.channels * s.bits / 8);
  Put32(fmt, s.rate * align);
  Put16(fmt, align);
  Put16(fmt, s.bits);
  if (s.extensible) {
    // 22 is the number of extension bytes that follow: 2 for the valid bits, 4 for the channel
    // mask and 16 for the sub-format (2 for the tag and 14 zeros).
    Put16(fmt, 22);
    Put16(fmt, s.bits);
    Put32(fmt, 0);
    Put16(fmt, s.format);  // the sub-format GUID begins with the plain format tag
    for (int i = 0; i < 14; ++i) fmt.push_back(0);
  }
  std::vector<uint8_t> body;
  PutTag(body, "WAVE");
  auto chunk = [&](const char* tag, const std::vector<uint8_t>& bytes) {
    PutTag(body, tag);
    // The stored size leaves out the pad byte, while the RIFF size includes it because it is part
    // of the body. The 3-byte LIST chunk therefore takes 4 + 4 + 3 + 1 = 12 bytes, and a reader
    // that ignores padding would look for the next tag one byte early.
    Put32(body, static_cast<uint32_t>(bytes.size()));
    body.insert(body.end(), bytes.begin(), bytes.end());
    if (bytes.size() % 2 == 1) body.push_back(0);
  };
  if (s.oddChunk) chunk("LIST", {1, 2, 3});
  if (s.dataFirst && !s.noData) chunk("data", payload);
  chunk("fmt ", fmt);
  if (!s.dataFirst && !s.noData) chunk("data", payload);
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  Put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> Int16s(std::initializer_list<int16_t> values) {
  std::vector<uint8_t> b;
  // The cast to unsigned keeps the two's complement bits, so -32768 becomes 0x8000 and is stored
  // as 00 80.
  for (int16_t v : values) Put16(b, static_cast<uint16_t>(v));
  return b;
}

// A file that cannot be opened yields an empty vector rather than an error, so callers have to
// check the size.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opening truncates an existing file, so one path can be reused for successive contents. The
// stream closes on return, which flushes the bytes before the caller loads the file.
void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Sets an environment variable for one scope (SDL reads its driver choice from it).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because a later setenv may invalidate the pointer that getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    // An absent variable is removed again instead of being set to an empty string, since SDL or
    // other code could tell the two apart.
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Borrowed, not copied: the name must outlive this object, as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

// --- fixture --------------------------------------------------------------------------

class AudioTest : public test::CoreTest {
 protected:
  // The base setup comes first because the module is added to the engine that E() returns. Passing
  // true selects the silent recording device that Rec() depends on. The root and the loaders must
  // be in place before a test calls Sound().
  void SetUp() override {
    CoreTest::SetUp();
    audio_ = &E().AddModule(std::make_unique<Audio>(true));
    Resources::SetRoot(KA_ASSETS_DIR);
    RegisterAudioLoaders();
  }

  // Dereferences without a null check, which holds because SetUp asked for the recording device.
  SilentAudioDevice& Rec() { return *audio_->Recorder(); }
  // Takes the name without folder or extension: "punch-1" is requested as "Sounds/punch-1".
  static std::shared_ptr<const AudioClip> Sound(const std::string& name) {
    return Resources::Load<AudioClip>("Sounds/" + name);
  }
  // A silent mono clip of exactly `seconds` at 6000 Hz.
  static std::shared_ptr<const AudioClip> Tone(const std::string& name, double seconds) {
    // The cast truncates to whole frames. The lengths used here come out exact, for example 0.25 *
    // 6000 = 1500 frames.
    return AudioClip::FromSamples(name, 6000, 1, std::vector<float>(static_cast<size_t>(seconds * 6000), 0.0f));
  }
  // Without a clip the source is left empty, which the no-clip test uses. The returned pointer is
  // not the caller's to delete; tests that remove a source go through Object::Destroy.
  AudioSource* NewSource(const std::string& name, std::shared_ptr<const AudioClip> clip = nullptr,
                         Transform* parent = nullptr) {
    auto* source = GameObject::Create(name, parent)->AddComponent<AudioSource>();
    source->SetClip(std::move(clip));
    return source;
  }

  // Not owned: the module was moved into the engine, and this is just a handle to it.
  Audio* audio_ = nullptr;
};

// --- clips ----------------------------------------------------------------------------

TEST_F(AudioTest, GameClipsLoadThroughTheResourceStore) {
  auto punch = Sound("punch-1");
  ASSERT_NE(punch, nullptr);
  EXPECT_EQ(punch->Name(), "punch-1");
  EXPECT_EQ(punch->SampleRate(), 22050);
  EXPECT_EQ(punch->Channels(), 1);
  // 4851 frames at 22050 Hz give the 0.22 s expected below, a length the one-shot test also relies
  // on.
  EXPECT_EQ(punch->Frames(), 4851);
  EXPECT_NEAR(punch->Length(), 0.22, 1e-9);
  // The first 16-bit samples of the file are 0, 0, 4 and 12.
  EXPECT_FLOAT_EQ(punch->Sample(1, 0), 0.0f);
  // 16-bit samples are divided by 32768, so -32768 maps to exactly -1 and the largest positive
  // value stays just under 1.
  EXPECT_FLOAT_EQ(punch->Sample(2, 0), 4 / 32768.0f);
  EXPECT_FLOAT_EQ(punch->Sample(3, 0), 12 / 32768.0f);
  EXPECT_EQ(Sound("punch-1"), punch) << "loaded once, then cached";

  // Every clip the game ships decodes to something audible.
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KA_ASSETS_DIR) / "Sounds")) {
    if (entry.path().extension() != ".wav") continue;
    ++count;
    auto clip = Sound(entry.path().stem().string());
    ASSERT_NE(clip, nullptr) << entry.path();
    EXPECT_GT(clip->Length(), 0.05) << entry.path();
    // The peak tells a clip that decoded to near silence from a real one, and its upper bound
    // checks that samples stay within the normalised range.
    float peak = 0;
    for (float s : clip->Samples()) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.01f) << entry.path();
    EXPECT_LE(peak, 1.0f) << entry.path();
  }
  // Guards the loop itself: with an empty folder or a changed extension it would check nothing and
  // still pass.
  EXPECT_GE(count, 17);
  EXPECT_EQ(Sound("no-such-sound"), nullptr);
}

TEST(AudioClipTest, DecodesEachSampleFormat) {
  struct Case {
    const char* what;
    WavLayout layout;
    std::vector<uint8_t> payload;
    int channels;
    int rate;
    std::vector<float> samples;
  };
  // Expected values follow from each depth's full scale. Unsigned 8-bit is centred on 128, so 0xC0
  // gives (192 - 128) / 128 = 0.5 and 0x00 gives -1. The last case has five data bytes at two per
  // frame: two frames decode and the odd byte is dropped.
  const std::vector<Case> cases = {
      {"16-bit mono", {.rate = 48000}, Int16s({-32768, 16384, 0}), 1, 48000, {-1.0f, 0.5f, 0.0f}},
      {"8-bit stereo (unsigned)", {.channels = 2, .rate = 11025, .bits = 8}, {0x80, 0xC0, 0x00, 0x40}, 2, 11025,
       {0.0f, 0.5f, -1.0f, -0.5f}},
      {"24-bit mono", {.rate = 44100, .bits = 24}, {0x00, 0x00, 0x80, 0x00, 0x00, 0x40}, 1, 44100, {-1.0f, 0.5f}},
      {"32-bit float", {.format = 3, .bits = 32}, {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0xBE}, 1, 22050,
       {0.5f, -0.25f}},
      {"extensible 16-bit stereo", {.channels = 2, .extensible = true}, Int16s({16384, -16384}), 2, 22050,
       {0.5f, -0.5f}},
      {"data before fmt, odd chunk, partial last frame", {.dataFirst = true, .oddChunk = true},
       {0x00, 0x40, 0x00, 0xC0, 0x7F}, 1, 22050, {0.5f, -0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto clip = AudioClip::FromWavBytes("t", Wav(c.layout, c.payload));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Channels(), c.channels);
    EXPECT_EQ(clip->SampleRate(), c.rate);
    // Must be fatal, because the next loop indexes the clip's samples by the expected count.
    ASSERT_EQ(clip->Samples().size(), c.samples.size());
    for (size_t i = 0; i < c.samples.size(); ++i) EXPECT_FLOAT_EQ(clip->Samples()[i], c.samples[i]) << i;
    // Samples are interleaved, so dividing by the channel count gives frames: the 8-bit stereo
    // case has 4 / 2 = 2 frames.
    EXPECT_NEAR(clip->Length(), static_cast<double>(c.samples.size() / c.channels) / c.rate, 1e-12);
  }
}

TEST(AudioClipTest, BadFilesGiveNull) {
  test::TempDir dir;
  const auto real = ReadBytes(std::filesystem::path(KA_ASSETS_DIR) / "Sounds" / "punch-1.wav");
  // Makes the begin() + 12 and begin() + 30 cuts below valid, and stops the test if the real file
  // could not be read.
  ASSERT_GT(real.size(), 1000u);
  const auto ok = Int16s({1, 2, 3, 4});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Each entry aims at one reason for rejection. The 12-byte cut leaves just the RIFF tag, size
  // and WAVE tag, and the half-file cut leaves a data chunk that promises more bytes than follow.
  // The 12-bit case sets a block size of 2, since the derived value would be 1 and add a second
  // oddity. The disagreeing block size is 4 where 16-bit mono needs 2.
  const std::vector<Case> cases = {
      {"empty file", {}},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!'}},
      {"RIFF but not WAVE", [] {
         std::vector<uint8_t> b;
         PutTag(b, "RIFF");
         Put32(b, 4);
         PutTag(b, "AVI ");
         return b;
       }()},
      {"header only", {real.begin(), real.begin() + 12}},
      {"cut inside fmt", {real.begin(), real.begin() + 30}},
      {"cut inside the samples", {real.begin(), real.begin() + static_cast<long>(real.size() / 2)}},
      {"no data chunk", Wav({.noData = true}, ok)},
      {"mu-law", Wav({.format = 7, .bits = 8}, ok)},
      {"three channels", Wav({.channels = 3}, Int16s({1, 2, 3}))},
      {"12-bit", Wav({.bits = 12, .blockAlign = 2}, ok)},
      {"block size disagrees", Wav({.blockAlign = 4}, ok)},
      {"rate 0", Wav({.rate = 0}, ok)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = dir.Path() / "bad.wav";
    WriteBytes(file, c.bytes);
    EXPECT_EQ(AudioClip::LoadWav(file), nullptr);
  }
  EXPECT_EQ(AudioClip::LoadWav(dir.Path() / "missing.wav"), nullptr);
  EXPECT_EQ(AudioClip::LoadWav(dir.Path()), nullptr) << "a folder";
  // The intact file still loads from the same place, named by its stem.
  WriteBytes(dir.Path() / "good-one.wav", real);
  // Succeeding in the same folder shows that the nulls above came from the contents and not from
  // the location.
  auto good = AudioClip::LoadWav(dir.Path() / "good-one.wav");
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->Name(), "good-one");
}

// --- sources --------------------------------------------------------------------------

TEST_F(AudioTest, OneShotsOverlapEachOtherAndTheMainClip) {
  auto* source = NewSource("Sfx", Tone("hum", 1.0));
  source->SetLoop(true);
  source->Play();
  RunFrames(2);
  source->PlayOneShot(Sound("punch-1"));  // 0.22 s
  source->PlayOneShot(Sound("punch-2"));  // 0.20 s, same frame
  ASSERT_EQ(Rec().Played().size(), 3u);
  // Entry 0 is the looping main clip, so the one-shots follow at 1 and 2 in the order they were
  // started.
  const auto& first = Rec().Played()[1];
  const auto& second = Rec().Played()[2];
  EXPECT_EQ(first.clip, "punch-1");
  EXPECT_EQ(second.clip, "punch-2");
  EXPECT_TRUE(first.oneShot && second.oneShot);
  EXPECT_FALSE(first.loop || second.loop);
  EXPECT_EQ(first.frame, second.frame);
  EXPECT_EQ(first.source, "Sfx");
  EXPECT_EQ(source->ActiveVoiceCount(), 3) << "main clip and both one-shots";
  EXPECT_TRUE(source->IsPlaying());

  RunFrames(13);  // 0.217 s: punch-2 is over, punch-1 is not
  EXPECT_EQ(source->ActiveVoiceCount(), 2);
  RunFrames(1);  // 0.233 s
  EXPECT_EQ(source->ActiveVoiceCount(), 1);
  EXPECT_TRUE(source->IsPlaying()) << "one-shots never stopped the main clip";
}

TEST_F(AudioTest, LoopingKeepsPlayingPastTheClipAndOneOffStops) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looping" : "one-off");
    auto* source = NewSource("Spray", Tone("spray", 0.25));
    source->SetLoop(loop);
    source->Play();
    // Must be fatal, since back() on an empty record is undefined. The record is shared by both
    // passes, and back() picks the start made in this one.
    ASSERT_FALSE(Rec().Played().empty());
    EXPECT_EQ(Rec().Played().back().loop, loop);
    EXPECT_FALSE(Rec().Played().back().oneShot);
    RunFrames(14);  // 0.233 s
    EXPECT_TRUE(source->IsPlaying());
    RunFrames(2);  // 0.267 s
    EXPECT_EQ(source->IsPlaying(), loop);
    RunFrames(120);  // 2.267 s: nine lengths and a bit
    EXPECT_EQ(source->IsPlaying(), loop);
    if (loop) {
      // 14 + 2 + 120 = 136 frames make 2.267 s, and nine full lengths of 0.25 s take off 2.25 s,
      // leaving about 0.017 s into the tenth pass.
      EXPECT_NEAR(source->PlaybackTime(), 2.0 + 16 * kFrame - 2.25, 1e-4);
    }
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(audio_->Device().ActiveVoiceCount(), 0u);
  }
}

TEST_F(AudioTest, PlayRestartsTheMainClipAndPauseHoldsIt) {
  auto* source = NewSource("Src", Tone("t", 0.5));
  source->Play();
  RunFrames(6);
  EXPECT_NEAR(source->PlaybackTime(), 6 * kFrame, 1e-5);
  // Restarting replaces the running main voice instead of adding one, while the recorder still
  // counts both starts.
  source->Play();
  EXPECT_NEAR(source->PlaybackTime(), 0.0, 1e-9);
  EXPECT_EQ(Rec().CountPlayed("t"), 2);
  EXPECT_EQ(audio_->Device().ActiveVoiceCount(), 1u) << "the first start was stopped";

  // Same length as the main clip and started in the same frame as its restart, so both voices
  // should end together.
  source->PlayOneShot(Tone("shot", 0.5));
  RunFrames(3);
  source->Pause();
  EXPECT_FALSE(source->IsPlaying());
  RunFrames(60);  // far past both clips, but held
  // Held voices still count as active although IsPlaying is false, so the two queries are not
  // interchangeable.
  EXPECT_EQ(source->ActiveVoiceCount(), 2);
  EXPECT_NEAR(source->PlaybackTime(), 3 * kFrame, 1e-5);
  source->UnPause();
  EXPECT_TRUE(source->IsPlaying());
  // 3 frames before the pause plus 27 after it make 30, or 0.5 s. The 60 held frames must add
  // nothing.
  RunFrames(27);  // 0.5 s of playing in all
  EXPECT_EQ(source->ActiveVoiceCount(), 0);

  // No clip: Play does nothing and reports nothing playing.
  auto* empty = NewSource("Empty");
  empty->Play();
  EXPECT_FALSE(empty->IsPlaying());
  EXPECT_EQ(Rec().CountPlayed("t"), 2);
}

TEST_F(AudioTest, RecordsVolumeTimeAndFrame) {
  auto* source = NewSource("Sfx", Tone("main", 1.0));
  RunFrames(3);
  source->SetVolume(0.8f);
  source->Play();
  source->PlayOneShot(Sound("punch-3"), 0.5f);
  // Out-of-range volume is clamped when set. The record of the voices already started keeps the
  // volume they began with.
  source->SetVolume(1.5f);
  EXPECT_FLOAT_EQ(source->Volume(), 1.0f) << "clamped";
  source->SetMute(true);
  // A muted source still starts and records the voice, at volume 0, so the record ends up with
  // four entries.
  source->PlayOneShot(Sound("punch-3"), 0.5f);
  source->SetMute(false);
  source->SetVolume(0.25f);
  // The per-shot scale may exceed 1: 0.25 * 2.0 = 0.5. If the scale were clamped first, this would
  // record 0.25.
  source->PlayOneShot(Sound("punch-3"), 2.0f);

  const auto& played = Rec().Played();
  ASSERT_EQ(played.size(), 4u);
  EXPECT_FLOAT_EQ(played[0].volume, 0.8f);
  EXPECT_FALSE(played[0].oneShot);
  EXPECT_FLOAT_EQ(played[1].volume, 0.4f);
  EXPECT_FLOAT_EQ(played[2].volume, 0.0f) << "muted";
  EXPECT_FLOAT_EQ(played[3].volume, 0.5f);
  for (const auto& p : played) {
    EXPECT_EQ(p.frame, 3);
    EXPECT_NEAR(p.time, 3 * kFrame, 1e-6);
  }
  Rec().Clear();
  EXPECT_TRUE(Rec().Played().empty());
}

TEST_F(AudioTest, StoppingTheObjectStopsItsVoices) {
  enum class Way { DisableComponent, DeactivateObject, DeactivateParent, DestroyComponent, DestroyObject };
  for (Way way : {Way::DisableComponent, Way::DeactivateObject, Way::DeactivateParent, Way::DestroyComponent,
                  Way::DestroyObject}) {
    // A failure prints the enum's number, so 0 means DisableComponent and 4 means DestroyObject.
    SCOPED_TRACE(static_cast<int>(way));
    GameObject* parent = GameObject::Create("Parent");
    AudioSource* source = NewSource("Weapon", Tone("loop", 0.5), &parent->transform());
    source->SetLoop(true);
    source->Play();
    source->PlayOneShot(Tone("shot", 1.0));
    ASSERT_EQ(audio_->Device().ActiveVoiceCount(), 2u);
    switch (way) {
      case Way::DisableComponent: source->SetEnabled(false); break;
      case Way::DeactivateObject: source->gameObject().SetActive(false); break;
      case Way::DeactivateParent: parent->SetActive(false); break;
      case Way::DestroyComponent: Object::Destroy(source); break;
      case Way::DestroyObject: Object::Destroy(&source->gameObject()); break;
    }
    RunFrames(1);  // destroys land at the end of the frame
    EXPECT_EQ(audio_->Device().ActiveVoiceCount(), 0u);
    // Nothing but this case may touch source from here on, because after the frame has run the
    // destroy cases have removed it.
    if (way == Way::DisableComponent) {
      source->SetEnabled(true);
      EXPECT_FALSE(source->IsPlaying()) << "coming back does not resume";
      source->SetEnabled(false);
    }
    // Takes the child source with it, so the next pass starts with no leftover objects or voices.
    Object::Destroy(parent);
    RunFrames(1);
  }
}

TEST_F(AudioTest, InactiveSourceRefusesToPlay) {
  LogCapture log;
  AudioSource* source = NewSource("Off", Tone("t", 0.5));
  source->gameObject().SetActive(false);
  source->Play();
  source->PlayOneShot(Tone("s", 0.5));
  EXPECT_TRUE(Rec().Played().empty());
  // One warning for each refused call, Play and PlayOneShot alike.
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 2);

  // Play on awake starts the main clip each time the source comes on.
  source->SetPlayOnAwake(true);
  source->gameObject().SetActive(true);
  EXPECT_TRUE(source->IsPlaying());
  source->gameObject().SetActive(false);
  source->gameObject().SetActive(true);
  // One start per activation; the refused Play above was never recorded.
  EXPECT_EQ(Rec().CountPlayed("t"), 2);
}

TEST_F(AudioTest, VoicesRunOnUnscaledTimeAndHoldWhileTheAppIsPaused) {
  auto* source = NewSource("Src", Tone("t", 0.25));
  // With scaled time standing still, the clip can end only if voices advance on unscaled time.
  Time::SetTimeScale(0.0f);
  source->Play();
  RunFrames(16);  // 0.267 s of real time
  EXPECT_FALSE(source->IsPlaying()) << "a game pause does not hold sounds";
  Time::SetTimeScale(1.0f);

  source->Play();
  RunFrames(3);
  E().SetApplicationPaused(true);
  EXPECT_TRUE(audio_->Device().Paused());
  RunFrames(60);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_NEAR(source->PlaybackTime(), 3 * kFrame, 1e-5);
  E().SetApplicationPaused(false);
  // 3 + 13 = 16 frames of playing, or 0.267 s, which passes the 0.25 s clip only because the 60
  // paused frames did not count.
  RunFrames(13);
  EXPECT_FALSE(source->IsPlaying());
}

// --- the SDL device -------------------------------------------------------------------

using MixVoice = SdlAudioDevice::MixVoice;

// Samples are interleaved when channels is 2. Position is left at its default, so the voice starts
// from the first frame.
MixVoice Voice(std::vector<float> samples, int rate, int channels = 1, float volume = 1, bool loop = false) {
  MixVoice v;
  v.clip = AudioClip::FromSamples("m", rate, channels, std::move(samples));
  v.volume = volume;
  v.loop = loop;
  return v;
}

// Left channel of `frames` mixed stereo frames; checks right matches for mono input.
std::vector<float> MixLeft(std::vector<MixVoice>& voices, size_t frames, int rate, bool monoCheck = true) {
  // Filled with a value no mix can produce, so a mixer that added to the buffer, or left part of
  // it unwritten, would fail the comparison. The voices are taken by reference and keep their
  // position between calls.
  std::vector<float> out(frames * 2, 99.0f);
  SdlAudioDevice::Mix(voices, out, rate);
  std::vector<float> left;
  for (size_t f = 0; f < frames; ++f) {
    left.push_back(out[2 * f]);
    if (monoCheck) {
      EXPECT_FLOAT_EQ(out[2 * f + 1], out[2 * f]) << "frame " << f;
    }
  }
  return left;
}

void ExpectSamples(const std::vector<float>& got, const std::vector<float>& want) {
  // A fatal assertion in a helper leaves just the helper, which is enough here to keep the loop
  // from reading past the shorter vector.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "frame " << i;
}

TEST(SdlMixerTest, ResamplesByLinearInterpolation) {
  struct Case {
    const char* what;
    std::vector<float> clip;
    int clipRate;
    bool loop;
    std::vector<float> want;  // 6 output frames at 48 kHz
    bool finished;
  };
  // The clip advances clipRate / 48000 frames per output frame. At 24000 that is 0.5, giving
  // positions 0, 0.5, 1 and 1.5. At 1.5 a one-off voice has no next frame and holds the last,
  // giving 1, while a looping voice blends with frame 0, giving 0.5. The last case expects
  // finished within the call that uses up the clip, not in the one after.
  const std::vector<Case> cases = {
      {"same rate: copied, then silence", {0.1f, 0.2f, 0.3f}, 48000, false, {0.1f, 0.2f, 0.3f, 0, 0, 0}, true},
      {"half rate: midpoints, last frame held", {0.0f, 1.0f}, 24000, false, {0, 0.5f, 1, 1, 0, 0}, true},
      {"double rate: every other frame", {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 96000, false, {0, 0.2f, 0.4f, 0, 0, 0}, true},
      {"looping wraps through the first frame", {0.0f, 1.0f}, 24000, true, {0, 0.5f, 1, 0.5f, 0, 0.5f}, false},
      {"running out exactly at the end of the buffer", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, 48000, false,
       {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<MixVoice> voices{Voice(c.clip, c.clipRate, 1, 1, c.loop)};
    ExpectSamples(MixLeft(voices, 6, 48000), c.want);
    EXPECT_EQ(voices[0].finished, c.finished);
  }
}

TEST(SdlMixerTest, SumsScalesClampsAndKeepsStereo) {
  std::vector<MixVoice> voices{
      Voice({0.8f, 0.8f, -0.8f}, 48000),
      Voice({0.8f, 0.1f, -0.8f}, 48000, 1, 0.5f),
      Voice({0.4f, -0.2f, 0.4f, -0.2f, 0.4f, -0.2f}, 48000, 2),  // left 0.4, right -0.2
  };
  std::vector<float> out(6);
  // Clamping has to wait for the full sum. In frame 2 on the left, clamping after the first two
  // voices would give -1 + 0.4 = -0.6 instead of -0.8.
  SdlAudioDevice::Mix(voices, out, 48000);
  // frame 0: 0.8 + 0.4 + 0.4 = 1.6 -> 1 | 0.8 + 0.4 - 0.2 = 1.0
  // frame 1: 0.8 + 0.05 + 0.4 = 1.25 -> 1 | 0.8 + 0.05 - 0.2 = 0.65
  // frame 2: -0.8 - 0.4 + 0.4 = -0.8 | -0.8 - 0.4 - 0.2 = -1.4 -> -1
  ExpectSamples(out, {1.0f, 1.0f, 1.0f, 0.65f, -0.8f, -1.0f});
}

TEST(SdlMixerTest, PausedAndFinishedVoicesAreSkipped) {
  // The three levels differ, so the mixed value shows which voices contributed: 0.125 can only be
  // the third one alone.
  std::vector<MixVoice> voices{Voice({0.5f, 0.5f}, 48000), Voice({0.25f, 0.25f}, 48000),
                               Voice({0.125f, 0.125f}, 48000)};
  voices[0].paused = true;
  voices[1].finished = true;
  ExpectSamples(MixLeft(voices, 2, 48000), {0.125f, 0.125f});
  EXPECT_EQ(voices[0].position, 0.0) << "a paused voice stays where it is";
  EXPECT_FALSE(voices[0].finished);
}

TEST(SdlMixerTest, SplitBuffersMatchOneBuffer) {
  std::vector<float> ramp;
  for (int i = 0; i < 40; ++i) ramp.push_back(std::sin(i * 0.3f) * 0.5f);
  // 22050 / 44100 is a step of exactly 0.5, so the 40-frame loop repeats every 80 output frames
  // and 200 frames wrap it twice.
  std::vector<MixVoice> whole{Voice(ramp, 22050, 1, 1, true)};
  std::vector<MixVoice> split{Voice(ramp, 22050, 1, 1, true)};
  auto all = MixLeft(whole, 200, 44100);
  // An odd split leaves the position at 38.5, between two clip frames, so the second call matches
  // only if the fraction is carried over.
  auto a = MixLeft(split, 77, 44100);
  auto b = MixLeft(split, 123, 44100);
  a.insert(a.end(), b.begin(), b.end());
  ExpectSamples(a, all);
}

TEST(SdlAudioDeviceTest, FallsBackToSilentWhenNoDeviceOpens) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  LogCapture log;
  EXPECT_EQ(SdlAudioDevice::Open(), nullptr);
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);

  // Asking for real output makes the module try to open a device itself, which accounts for the
  // second warning.
  Audio audio(false);
  ASSERT_NE(audio.Recorder(), nullptr) << "the silent device stands in";
  EXPECT_TRUE(audio.Device().Silent());
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 2);
}

TEST(SdlAudioDeviceTest, DriverWithoutHardwareTakesVoices) {
  // SDL's dummy driver runs the real callback thread with no sound card behind it.
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  auto device = SdlAudioDevice::Open();
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->Silent());
  EXPECT_GT(device->OutputRate(), 0);
  // 2205 frames are just 0.1 s, and the callback thread is running, so the voice has to loop to be
  // sure of still being there when it is counted.
  auto clip = AudioClip::FromSamples("loop", 22050, 1, std::vector<float>(2205, 0.1f));
  VoiceId id = device->Start({clip, 0.5f, true, false, "test"});
  EXPECT_EQ(device->MixingVoiceCount(), 1u);
  device->SetVolume(id, 0.2f);
  device->SetPaused(true);
  device->SetPaused(false);
  device->Stop(id);
  // Checked straight after Stop, so the voice must be gone by the time that call returns.
  EXPECT_EQ(device->MixingVoiceCount(), 0u);
  // Locals are destroyed in reverse order, so the device shuts down with this voice active before
  // the driver variable is restored.
  device->Start({clip, 0.5f, true, false, "test"});
}  // closed with a voice still playing

}  // namespace
}  // namespace engine
