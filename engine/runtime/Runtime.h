#pragma once
// Everything the game runs on, put together: the engine with its modules in frame
// order, the resource root, the preferences store and the scene file loader. The
// executable builds one for the whole run; each test builds one of its own.
#include <filesystem>
#include <memory>

#include "engine/core/Engine.h"

namespace engine {

class PrefsStore;
class Window;

struct RuntimeConfig {
  EngineConfig engine;
  std::filesystem::path assetsDir;  // empty: the built-in assets folder
  // Windowed runs (engine.headless false) open the desktop window; when no display
  // can be opened the runtime says so and runs headless.
  std::string windowTitle = "Knockabout";
  int windowWidth = 540;
  int windowHeight = 960;
  // The fatal-signal handler that writes crash reports: the executable's, not a test's.
  bool crashHandler = false;
};

class Runtime {
 public:
  explicit Runtime(RuntimeConfig config);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Engine& GetEngine() { return *engine_; }
  PrefsStore& Prefs() { return *prefs_; }
  // Null in headless runs.
  Window* GetWindow() const { return window_; }

 private:
  Window* window_ = nullptr;  // owned by the engine as a module
  std::unique_ptr<Engine> engine_;
  PrefsStore* prefs_ = nullptr;  // owned by the engine as a module
};

}  // namespace engine
