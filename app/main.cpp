// knockabout: the game. See README.md for the flags.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Module.h"
#include "engine/data/Prefs.h"
#include "engine/platform/ServiceSettings.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Runtime.h"
#include "app/Options.h"
#include "game/devtools/Autopilot.h"
#include "game/devtools/MatchRunner.h"
#include "game/devtools/ScriptedTaps.h"
#include "game/foundation/SceneMaster.h"
#include "game/replay/Replay.h"
#include "game/replay/Rewind.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

std::filesystem::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0')
    return std::filesystem::path(xdg) / "knockabout";
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return std::filesystem::path(home) / ".local" / "share" / "knockabout";
  return std::filesystem::current_path() / "knockabout-data";
}

// Writes the screenshot at the end of the frame in which the game asked to quit
// (the match runner after its last result screen, or the window being closed): the
// orderly quit at the end of that frame tears the scenes down, so later is too late.
class ShotAtQuit final : public engine::Module {
 public:
  explicit ShotAtQuit(std::filesystem::path path) : path_(std::move(path)) {}
  void EndFrame() override {
    engine::Engine* e = engine::Engine::Current();
    if (taken_ || e == nullptr || !e->QuitRequested()) return;
    Take();
  }
  // True when a file was written.
  bool Take() {
    taken_ = true;
    engine::Renderer* renderer = engine::Renderer::Current();
    written_ = renderer != nullptr && renderer->CapturePng(path_);
    if (!written_) engine::Log::Error("no screenshot written to " + path_.string());
    return written_;
  }
  bool Taken() const { return taken_; }
  bool Written() const { return written_; }

 private:
  std::filesystem::path path_;
  bool taken_ = false;
  bool written_ = false;
};

int Usage(const std::string& why) {
  std::fprintf(stderr, "knockabout: %s\n%s", why.c_str(), UsageText().c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedOptions parsed = ParseOptions(argc, argv);
  if (!parsed.ok()) return Usage(parsed.error);
  const Options& opt = parsed.options;
  if (opt.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (opt.version) {
    std::printf("knockabout %s\n", KA_VERSION);
    return 0;
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  const std::string buildId = replay::BuildId(KA_VERSION);
  std::optional<replay::Recording> replayed;
  if (!opt.replay.empty()) {
    replay::ReadResult read = replay::LoadFile(opt.replay, buildId);
    if (!read.ok()) {
      std::fprintf(stderr, "knockabout: cannot replay %s: %s\n", opt.replay.string().c_str(), read.message.c_str());
      return 2;
    }
    replayed = std::move(read.recording);
  }
  // A replay plays in a data folder of its own, so that nothing of it (its analytics,
  // its saves) lands among the player's.
  std::filesystem::path replayDir;
  if (replayed && opt.dataDir.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "knockabout-replay-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "knockabout: cannot make a folder for the replay in %s\n", std::filesystem::temp_directory_path().c_str());
      return 1;
    }
    replayDir = pattern;
  }

  engine::RuntimeConfig config;
  config.engine.headless = opt.headless;
  if (opt.fixedClock) config.engine.fixedClock = true;
  if (opt.windowWidth > 0) {
    config.windowWidth = opt.windowWidth;
    config.windowHeight = opt.windowHeight;
  }
  // A recording made on the fixed clock replays on it, windowed or not.
  if (replayed && !replayed->realClock) config.engine.fixedClock = true;
  config.engine.dataDir = !replayDir.empty() ? replayDir : opt.dataDir.empty() ? DefaultDataDir() : opt.dataDir;
  config.engine.version = KA_VERSION;
  config.engine.seed = replayed ? replayed->seed : opt.seed ? *opt.seed : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::error_code ec;
  std::filesystem::create_directories(config.engine.dataDir, ec);

  config.crashHandler = true;
  // Service addresses given for this run win over settings.json.
  if (!opt.remoteConfigUrl.empty()) engine::ServiceSettings::Override("remote_config_url", opt.remoteConfigUrl);
  if (!opt.analyticsUrl.empty()) engine::ServiceSettings::Override("analytics_url", opt.analyticsUrl);
  if (!opt.crashReportUrl.empty()) engine::ServiceSettings::Override("crash_report_url", opt.crashReportUrl);

  engine::Runtime runtime(config);
  engine::Engine& e = runtime.GetEngine();
  engine::Log::Info(std::string("knockabout ") + KA_VERSION + (e.Headless() ? " (headless)" : "") + ", data in " +
                    config.engine.dataDir.string());

  ShotAtQuit* shot = nullptr;
  if (!opt.screenshot.empty() && !e.Headless()) shot = &e.AddModule(std::make_unique<ShotAtQuit>(opt.screenshot));
  // A scripted shot on the fixed clock plays the same frames whether they are drawn or
  // not (the game never reads what was drawn): only the picture at the end is drawn.
  if (shot != nullptr && opt.fixedClock) {
    if (engine::Renderer* renderer = engine::Renderer::Current()) renderer->Settings().drawFrames = false;
  }

  // The result screen's "watch again" plays from what this keeps of each match.
  e.AddModule(std::make_unique<replay::Rewind>());
  replay::Recorder* recorder = nullptr;
  replay::Player* player = nullptr;
  if (replayed) {
    player = &e.AddModule(std::make_unique<replay::Player>(std::move(*replayed)));
  } else {
    recorder = &e.AddModule(std::make_unique<replay::Recorder>(buildId, config.engine.seed));
    recorder->recordTo = opt.record;
  }

  // The splash starts the services, then opens the start scene.
  e.Scenes().LoadScene(opt.scene.empty() ? std::string("Splash") : opt.scene);
  if (!opt.taps.empty()) {
    engine::GameObject* tapper = engine::GameObject::Create("ScriptedTaps");
    engine::DontDestroyOnLoad(tapper);
    tapper->AddComponent<ScriptedTaps>()->paths = opt.taps;
  }
  bool timedOut = false;
  if (opt.matches || player != nullptr) {
    // A replay needs no autopilot: the recorded input plays the match.
    engine::GameObject* driver = engine::GameObject::Create(player != nullptr ? "ReplayRunner" : "Autopilot");
    engine::DontDestroyOnLoad(driver);
    if (player == nullptr) driver->AddComponent<Autopilot>();
    MatchRunner* r = driver->AddComponent<MatchRunner>();
    r->matches = player != nullptr ? 1 : *opt.matches;
    if (player != nullptr) r->firstMatch = static_cast<int>(player->Recorded().matchNumber);
    r->onTimeout = [&timedOut] { timedOut = true; };
    r->print = [recorder, player](const std::string& line) {
      std::fputs(line.c_str(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
      if (recorder != nullptr) recorder->NoteLine(line);
      if (player != nullptr) player->NoteLine(line);
    };
  }
  // KNOCKABOUT_CRASH_AT_FRAME=N: a fatal signal at frame N, for the crash-report test.
  long crashAt = -1;
  if (const char* at = std::getenv("KNOCKABOUT_CRASH_AT_FRAME"); at != nullptr && *at != '\0') crashAt = std::atol(at);
  long frame = 0;
  while (!e.HasQuit()) {
    if (frame == crashAt) std::raise(SIGSEGV);
    if (g_stop != 0 || (opt.frames && frame >= *opt.frames)) {
      if (shot != nullptr && g_stop == 0 && !shot->Taken()) shot->Take();
      e.Quit();
      break;
    }
    e.RunFrame();
    ++frame;
  }
  // A screenshot was asked for and none was written: the display went away, or the
  // quit came from where no frame was left to capture.
  bool shotFailed = !opt.screenshot.empty() && g_stop == 0 && (shot == nullptr || !shot->Written());
  if (shotFailed && (shot == nullptr || !shot->Taken())) engine::Log::Error("no screenshot written to " + opt.screenshot.string());
  // Progress that could not be saved at quit is a failed run, whatever else went well.
  const bool saveFailed = runtime.Prefs().SaveFailedAtQuit();
  const bool diverged = player != nullptr && player->Diverged();
  if (player != nullptr && !player->Started() && !diverged && g_stop == 0 && !opt.frames)
    engine::Log::Error("replay: the recorded match never started");
  const bool replayFailed = diverged || (player != nullptr && !player->Started());
  if (!replayDir.empty()) {
    std::error_code removeError;
    std::filesystem::remove_all(replayDir, removeError);
  }
  return timedOut || shotFailed || saveFailed || replayFailed ? 1 : 0;
}
