#pragma once
// A match's recording: what decides it (the build, the seed, the clock and the random
// state at its start, the stored values it reads, the player's input as it reached the
// input actions, each real frame's length when the clock was a real one) and what it
// came to (a hash of every body's pose per game second, the match line).
//
// On disk: "KNOCKREC", the format version, the build id, the length of the body and
// its checksum, then the body. Reading refuses, each with its own reason: a file that
// is not a recording, another format version, another build, a truncated file, a
// damaged one (checksum), and sizes no match could have. This header and its source
// use nothing of the rest of the game, so the fuzz target links them alone.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace replay {

constexpr char kMagic[8] = {'K', 'N', 'O', 'C', 'K', 'R', 'E', 'C'};
constexpr uint32_t kFormatVersion = 1;
// Nothing a match writes comes near these; a bigger count is a damaged or made-up file.
constexpr uint64_t kMaxBodyBytes = 64ull << 20;
constexpr uint32_t kMaxStringBytes = 1u << 20;

// The state of the clock at the start, field for field as the engine keeps it.
struct ClockStart {
  double time = 0, unscaledTime = 0, fixedTime = 0, realtime = 0, accumulator = 0;
  float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1;
  int64_t frameCount = 0;
  bool operator==(const ClockStart&) const = default;
};

// One stored value: int, float or text, as the preferences store keeps them.
using StoredValue = std::variant<int, float, std::string>;

// The player's actions from `frame` on (until the next sample): only changes are kept.
struct InputSample {
  int64_t frame = 0;
  float moveX = 0, moveY = 0;
  float attack = 0;
  // Whether each value came as a 2D control (a stick) or a single axis (a key, a button).
  bool move2D = true, attack2D = false;
  bool operator==(const InputSample&) const = default;
};

// A real frame's length and the real time it ended at, for matches on a real clock.
struct FrameTime {
  double seconds = 0;
  double realtime = 0;
  bool operator==(const FrameTime&) const = default;
};

// Every body's pose hashed after fixed step `step` of the match (counted from 1).
struct PoseHash {
  uint32_t step = 0;
  uint64_t hash = 0;
  bool operator==(const PoseHash&) const = default;
};

struct Recording {
  std::string buildId;
  uint64_t seed = 0;        // the run's seed (for the reader; the state below decides)
  uint32_t matchNumber = 1;  // which match of its run it was
  std::string arena;
  std::vector<std::string> outfits;  // the fighters', the player's first
  ClockStart clock;
  uint64_t random[4] = {0, 0, 0, 0};
  int64_t unixSeconds = 0;  // the calendar clock at the start
  bool realClock = false;   // frames were timed by the wall clock (see frameTimes)
  std::map<std::string, StoredValue> stored;
  int64_t playFrame = -1;  // the frame on which "tap to fight" started the fight (-1: never)
  int64_t endFrame = -1;   // the frame on which the match ended (-1: it did not)
  std::vector<InputSample> input;
  std::vector<FrameTime> frameTimes;  // one per frame from the start, realClock only
  std::vector<PoseHash> poses;
  std::string line;  // the match line the run printed (empty when it printed none)

  bool operator==(const Recording& o) const;
};

std::string Write(const Recording& recording);

// Why a recording was refused.
enum class ReadError { NotARecording, Version, OtherBuild, Truncated, Damaged, AbsurdSize };

struct ReadResult {
  std::optional<Recording> recording;
  std::optional<ReadError> error;
  std::string message;  // one line saying what was refused and why
  bool ok() const { return recording.has_value(); }
};

// `expectedBuild` empty: any build is read (the fuzz target, tools).
ReadResult Read(std::string_view bytes, std::string_view expectedBuild);

// The 64-bit hash the format uses (FNV-1a), also for pose hashes.
uint64_t Hash(const void* data, size_t size, uint64_t seed = 0xcbf29ce484222325ull);

}  // namespace replay
