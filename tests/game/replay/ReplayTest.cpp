// Matches recorded on the autopilot and played again alone, in a fresh engine, on the
// recorded input: the same line and the same poses every second; a changed input is
// found in the first second it changes; the profile is left as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/data/Prefs.h"
#include "game/devtools/Autopilot.h"
#include "game/devtools/MatchRunner.h"
#include "game/foundation/SceneMaster.h"
#include "game/replay/Replay.h"
#include "tests/support/TestWorld.h"

namespace {

constexpr const char* kTestBuild = "test-build";

class ReplayTest : public engine::test::RuntimeTest {
 protected:
  // Plays `matches` matches on the autopilot with the recorder on; the last one's recording.
  replay::Recording RecordRun(uint64_t seed, int matches) {
    Stop();
    Start(seed);
    replay::Recorder& recorder = E().AddModule(std::make_unique<replay::Recorder>(kTestBuild, seed));
    E().Scenes().LoadScene(SceneName(SceneID::Home));
    engine::GameObject* driver = engine::GameObject::Create("Autopilot");
    engine::DontDestroyOnLoad(driver);
    driver->AddComponent<Autopilot>();
    MatchRunner* runner = driver->AddComponent<MatchRunner>();
    runner->matches = matches;
    runner->print = [this, &recorder](const std::string& line) {
      recordedLines_.push_back(line);
      recorder.NoteLine(line);
    };
    E().RunUntil([this] { return E().HasQuit(); }, matches * 200 * 60);
    EXPECT_TRUE(E().HasQuit());
    EXPECT_TRUE(recorder.LastMatch().has_value());
    return recorder.LastMatch().value_or(replay::Recording{});
  }

  struct Replayed {
    std::string line;
    std::string divergence;
    bool started = false;
  };
  // Plays the recording in a fresh engine; `freshFolder` false: on the data folder as it is.
  Replayed Play(replay::Recording recording, bool freshFolder = true) {
    Stop();
    if (freshFolder) dir_ = std::make_unique<engine::test::TempDir>();
    Start(recording.seed);
    const int number = static_cast<int>(recording.matchNumber);
    replay::Player& player = E().AddModule(std::make_unique<replay::Player>(std::move(recording)));
    E().Scenes().LoadScene(SceneName(SceneID::Home));
    engine::GameObject* driver = engine::GameObject::Create("ReplayRunner");
    engine::DontDestroyOnLoad(driver);
    MatchRunner* runner = driver->AddComponent<MatchRunner>();
    runner->firstMatch = number;
    Replayed out;
    runner->print = [&out, &player](const std::string& line) {
      out.line = line;
      player.NoteLine(line);
    };
    E().RunUntil([this] { return E().HasQuit(); }, 300 * 60);
    EXPECT_TRUE(E().HasQuit());
    out.divergence = player.Divergence();
    out.started = player.Started();
    return out;
  }

  // The step a divergence names ("... at step N ..."); -1 when it names none.
  static long StepIn(const std::string& divergence) {
    const size_t at = divergence.find("at step ");
    long step = -1;
    if (at != std::string::npos) std::sscanf(divergence.c_str() + at + 8, "%ld", &step);
    return step;
  }

  std::vector<std::string> recordedLines_;
};

TEST_F(ReplayTest, ARecordedMatchReplaysToTheSameLineAndPoses) {
  const replay::Recording recording = RecordRun(3, 1);
  ASSERT_EQ(recordedLines_.size(), 1u);
  EXPECT_EQ(recording.line, recordedLines_[0]);
  EXPECT_EQ(recording.matchNumber, 1u);
  EXPECT_GT(recording.playFrame, recording.clock.frameCount);
  EXPECT_GT(recording.endFrame, recording.playFrame);
  EXPECT_FALSE(recording.input.empty());
  // One pose hash a game second, to the result screen.
  EXPECT_GE(recording.poses.size(), static_cast<size_t>((recording.endFrame - recording.clock.frameCount) / 60));
  EXPECT_FALSE(recording.stored.empty());
  // The data folder keeps the match too.
  const replay::ReadResult kept = replay::LoadFile(replay::LastMatchPath(DataDir()), kTestBuild);
  ASSERT_TRUE(kept.ok()) << kept.message;
  EXPECT_EQ(*kept.recording, recording);

  const Replayed replayed = Play(recording);
  EXPECT_TRUE(replayed.started);
  EXPECT_EQ(replayed.divergence, "");
  EXPECT_EQ(replayed.line, recording.line);
}

// Inside a run, a match starts after others have filled the world, drawn numbers and
// changed the profile: alone it must play the same all the same.
TEST_F(ReplayTest, TheThirdMatchOfARunReplaysAlone) {
  const replay::Recording recording = RecordRun(4, 3);
  ASSERT_EQ(recordedLines_.size(), 3u);
  EXPECT_EQ(recording.matchNumber, 3u);
  EXPECT_EQ(recording.line, recordedLines_[2]);
  const Replayed replayed = Play(recording);
  EXPECT_EQ(replayed.divergence, "");
  EXPECT_EQ(replayed.line, recordedLines_[2]);
}

TEST_F(ReplayTest, AChangedInputDivergesInTheSecondItChanges) {
  replay::Recording recording = RecordRun(3, 1);
  ASSERT_GT(recording.input.size(), 4u);
  // A stick sample well inside a second of fixed steps, turned the other way from there on.
  const double stepsPerFrame = (1.0 / 60) / 0.02;
  size_t changed = recording.input.size();
  long stepAtChange = 0;
  for (size_t i = recording.input.size() / 3; i < recording.input.size(); ++i) {
    const replay::InputSample& s = recording.input[i];
    const long step = static_cast<long>((s.frame - recording.clock.frameCount) * stepsPerFrame);
    if ((s.moveX != 0 || s.moveY != 0) && step % replay::kStepsPerHash > 10 && step % replay::kStepsPerHash < 35) {
      changed = i;
      stepAtChange = step;
      break;
    }
  }
  ASSERT_LT(changed, recording.input.size()) << "no stick sample to change";
  for (size_t i = changed; i < recording.input.size(); ++i) {
    recording.input[i].moveX = -recording.input[i].moveX;
    recording.input[i].moveY = -recording.input[i].moveY;
  }
  const Replayed replayed = Play(recording);
  ASSERT_NE(replayed.divergence, "");
  const long expected = (stepAtChange / replay::kStepsPerHash + 1) * replay::kStepsPerHash;
  EXPECT_EQ(StepIn(replayed.divergence), expected) << replayed.divergence;
  // It names the second before, which was still the same.
  EXPECT_NE(replayed.divergence.find("the same at step " + std::to_string(expected - replay::kStepsPerHash)), std::string::npos)
      << replayed.divergence;
}

// A match timed by a window's clock replays on the frame lengths it was recorded with:
// given its own frames' lengths as a window's would be, it plays out as it did.
TEST_F(ReplayTest, RecordedFrameTimesPaceTheReplay) {
  replay::Recording recording = RecordRun(6, 1);
  recording.realClock = true;
  double realtime = recording.clock.realtime;
  for (int64_t f = recording.clock.frameCount; f < recording.endFrame + 400; ++f)
    recording.frameTimes.push_back({engine::Engine::kHeadlessFrameSeconds, realtime += engine::Engine::kHeadlessFrameSeconds});
  EXPECT_EQ(Play(recording).divergence, "");
  // Frames a third longer from the middle of the fight on: the steps fall otherwise.
  for (size_t i = recording.frameTimes.size() / 3; i < recording.frameTimes.size(); ++i) recording.frameTimes[i].seconds *= 4.0 / 3;
  EXPECT_NE(Play(recording).divergence, "");
}

// Played on a player's own data folder, a replay pays nothing and saves nothing.
TEST_F(ReplayTest, AReplayLeavesTheStoredValuesAsTheyWere) {
  const replay::Recording recording = RecordRun(5, 1);
  Stop();
  const engine::PrefRows before = engine::PrefsStore(DataDir()).Rows();
  ASSERT_FALSE(before.empty());
  const Replayed replayed = Play(recording, false);
  EXPECT_EQ(replayed.divergence, "");
  Stop();
  EXPECT_EQ(engine::PrefsStore(DataDir()).Rows(), before);
}

}  // namespace
