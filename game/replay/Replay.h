#pragma once
// Recording and replaying matches. The recorder watches every match of a run and keeps
// the last one (in the data folder too, replacing the one before); the player rebuilds a
// recorded match in a fresh run, feeds the recorded input in place of the devices and
// checks every second of it against the recording.
//
// A match starts on the frame the screens ask for the match scene: its end, before the
// scene is built, is where the clock, the random state and the stored values are taken
// (and put back in a replay). Its world starts fresh when the scene is built.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Module.h"
#include "engine/core/Object.h"
#include "game/replay/Recording.h"

class Gameplay;
namespace engine {
class InputActionMap;
}

namespace replay {

// This build's id: the game's version and a hash of the running executable. A replay
// needs the very same code (a float rounded one way by another compiler or flag turns a
// blow), and the executable is the one thing that changes whenever the code does.
std::string BuildId(const std::string& version);
// Where the data folder keeps the last match.
std::filesystem::path LastMatchPath(const std::filesystem::path& dataDir);
// Writes atomically (a temporary file, then a rename); false (and why) when it could not.
bool SaveFile(const std::filesystem::path& path, const Recording& recording, std::string* why);
// A missing or unreadable file is refused as not a recording, with the reason.
ReadResult LoadFile(const std::filesystem::path& path, std::string_view expectedBuild);

// Every body's pose in the running world, as one hash.
uint64_t WorldPoseHash();

// Pose hashes are taken this many fixed steps apart: one per game second.
constexpr uint32_t kStepsPerHash = 50;

class Recorder final : public engine::Module {
 public:
  Recorder(std::string buildId, uint64_t seed);
  ~Recorder() override;

  static Recorder* Current();

  // --record FILE: the last match is written there as well, when it ends.
  std::filesystem::path recordTo;
  // Whether the data folder keeps the last match (off in tests that do not want it).
  bool keepLastMatch = true;

  // The last match recorded to its end (or to the quit); empty before one ends.
  const std::optional<Recording>& LastMatch() const { return last_; }
  bool InMatch() const { return active_.has_value(); }
  // The run's line for the match that has just ended, kept with it.
  void NoteLine(const std::string& line);

  void EndFrame() override;
  void FixedStep(float dt) override;
  void ApplicationQuit() override;

 private:
  void Begin();
  void Finish();
  void Store();
  void OnInput(const engine::InputActionMap* map, bool isAttack, float x, float y, bool is2D);

  std::string buildId_;
  uint64_t seed_;
  uint32_t fights_ = 0;
  std::optional<replay::Recording> active_;
  std::optional<replay::Recording> last_;
  engine::Ref<Gameplay> match_;
  uint32_t step_ = 0;
  bool watching_ = false;  // the match scene of the active recording has been built
  Recorder* previous_ = nullptr;
};

class Player final : public engine::Module {
 public:
  // The store is sandboxed and holds the recorded values from here on.
  explicit Player(replay::Recording recording);
  ~Player() override;

  static Player* Current();

  const replay::Recording& Recorded() const { return recording_; }
  bool Started() const { return started_; }
  // Set once the replayed world left the recorded one: what differed, where.
  const std::string& Divergence() const { return divergence_; }
  bool Diverged() const { return !divergence_.empty(); }
  // The replayed match's line, checked against the recorded one.
  void NoteLine(const std::string& line);

  void BeginFrame() override;
  void EndFrame() override;
  void FixedStep(float dt) override;

 private:
  void Restore();
  void Diverge(std::string what);
  void TapToFight();

  replay::Recording recording_;
  bool asked_ = false;
  bool started_ = false;
  bool watching_ = false;
  bool endSeen_ = false;
  int64_t homeFrames_ = 0;
  engine::Ref<Gameplay> match_;
  uint32_t step_ = 0;
  size_t nextPose_ = 0;
  size_t nextFrameTime_ = 0;
  std::string divergence_;
  Player* previous_ = nullptr;
};

}  // namespace replay
