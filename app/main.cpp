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
#include "engine/render/Renderer.h"
#include "engine/runtime/Runtime.h"
#include "game/devtools/Autopilot.h"
#include "game/devtools/MatchRunner.h"
#include "game/foundation/SceneMaster.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

struct Options {
  bool headless = false;
  std::optional<long> frames;
  std::optional<int> matches;
  std::optional<uint64_t> seed;
  std::filesystem::path dataDir;
  std::filesystem::path screenshot;
  std::string scene;  // hidden: start in this scene instead of Home (for screenshots)
  bool fixedClock = false;  // hidden: a window on the fixed 60 Hz clock (scripted screenshots)
  int windowWidth = 0, windowHeight = 0;  // hidden: --window WxH, for screenshots at other sizes
  bool version = false;
};

std::filesystem::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0')
    return std::filesystem::path(xdg) / "knockabout";
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return std::filesystem::path(home) / ".local" / "share" / "knockabout";
  return std::filesystem::current_path() / "knockabout-data";
}

bool ParseNumber(const char* text, long long& out) {
  char* end = nullptr;
  out = std::strtoll(text, &end, 10);
  return end != text && *end == '\0';
}

// "540x960" -> 540, 960.
bool ParseSize(const char* text, int& width, int& height) {
  char* end = nullptr;
  long w = std::strtol(text, &end, 10);
  if (end == text || (*end != 'x' && *end != 'X')) return false;
  const char* rest = end + 1;
  long h = std::strtol(rest, &end, 10);
  if (end == rest || *end != '\0' || w < 1 || h < 1 || w > 16384 || h > 16384) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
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
  std::fprintf(stderr, "knockabout: %s\nusage: knockabout [--headless] [--matches N] [--frames N] [--seed S] [--data-dir DIR] [--screenshot FILE] [--version]\n",
               why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)name;
      return argv[++i];
    };
    long long n = 0;
    if (a == "--headless") {
      opt.headless = true;
    } else if (a == "--version") {
      opt.version = true;
    } else if (a == "--frames") {
      const char* v = value("--frames");
      if (v == nullptr || !ParseNumber(v, n) || n < 0) return Usage("--frames needs a number of frames");
      opt.frames = static_cast<long>(n);
    } else if (a == "--matches") {
      const char* v = value("--matches");
      if (v == nullptr || !ParseNumber(v, n) || n < 1) return Usage("--matches needs a number of matches");
      opt.matches = static_cast<int>(n);
    } else if (a == "--seed") {
      const char* v = value("--seed");
      if (v == nullptr || !ParseNumber(v, n)) return Usage("--seed needs a number");
      opt.seed = static_cast<uint64_t>(n);
    } else if (a == "--data-dir") {
      const char* v = value("--data-dir");
      if (v == nullptr || *v == '\0') return Usage("--data-dir needs a folder");
      opt.dataDir = v;
    } else if (a == "--screenshot") {
      const char* v = value("--screenshot");
      if (v == nullptr || *v == '\0') return Usage("--screenshot needs a file");
      opt.screenshot = v;
    } else if (a == "--fixed-clock") {
      opt.fixedClock = true;
    } else if (a == "--window") {
      const char* v = value("--window");
      if (v == nullptr || !ParseSize(v, opt.windowWidth, opt.windowHeight)) return Usage("--window needs a size WxH");
    } else if (a == "--scene") {
      const char* v = value("--scene");
      if (v == nullptr || *v == '\0') return Usage("--scene needs a scene name");
      opt.scene = v;
    } else {
      return Usage("unknown flag " + a);
    }
  }
  if (!opt.screenshot.empty() && (opt.headless || (!opt.frames && !opt.matches)))
    return Usage("--screenshot needs a window and --frames N or --matches N");
  if (opt.version) {
    std::printf("knockabout %s\n", KA_VERSION);
    return 0;
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  engine::RuntimeConfig config;
  config.engine.headless = opt.headless;
  if (opt.fixedClock) config.engine.fixedClock = true;
  if (opt.windowWidth > 0) {
    config.windowWidth = opt.windowWidth;
    config.windowHeight = opt.windowHeight;
  }
  config.engine.dataDir = opt.dataDir.empty() ? DefaultDataDir() : opt.dataDir;
  config.engine.version = KA_VERSION;
  config.engine.seed = opt.seed ? *opt.seed : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::error_code ec;
  std::filesystem::create_directories(config.engine.dataDir, ec);

  engine::Runtime runtime(config);
  engine::Engine& e = runtime.GetEngine();
  engine::Log::Info(std::string("knockabout ") + KA_VERSION + (e.Headless() ? " (headless)" : "") + ", data in " +
                    config.engine.dataDir.string());

  ShotAtQuit* shot = nullptr;
  if (!opt.screenshot.empty() && !e.Headless()) shot = &e.AddModule(std::make_unique<ShotAtQuit>(opt.screenshot));

  e.Scenes().LoadScene(opt.scene.empty() ? std::string(SceneName(SceneID::Home)) : opt.scene);
  bool timedOut = false;
  if (opt.matches) {
    engine::GameObject* driver = engine::GameObject::Create("Autopilot");
    engine::DontDestroyOnLoad(driver);
    driver->AddComponent<Autopilot>();
    MatchRunner* r = driver->AddComponent<MatchRunner>();
    r->matches = *opt.matches;
    r->onTimeout = [&timedOut] { timedOut = true; };
    r->print = [](const std::string& line) {
      std::fputs(line.c_str(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    };
  }
  long frame = 0;
  while (!e.HasQuit()) {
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
  return timedOut || shotFailed ? 1 : 0;
}
