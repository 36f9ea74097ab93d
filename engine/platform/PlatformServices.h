#pragma once
// The outside services as one engine module: reads settings.json, starts analytics,
// remote configuration and crash reports on the data folder when the runtime starts,
// ticks the ad network every frame, and stops them in order when the runtime ends.
#include <filesystem>

#include "engine/core/Module.h"

namespace engine {

class PlatformServices final : public Module {
 public:
  struct Options {
    std::filesystem::path dataDir;
    bool crashHandler = false;  // the executable installs it; tests do not
  };
  explicit PlatformServices(const Options& options);
  ~PlatformServices() override;
  void BeginFrame() override;
  void ApplicationQuit() override;

 private:
  Options options_;
  bool stopped_ = false;
  void StopAll();
};

}  // namespace engine
