#pragma once
// A headless runtime with the outside services running on the test's own data folder.
// Settings that the services read when they start (server address, ad latencies...) are
// given to Launch(), which starts the runtime as a fresh process would.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/MainThread.h"
#include "engine/core/Time.h"
#include "engine/data/Prefs.h"
#include "engine/platform/AdNetwork.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/PlatformServices.h"
#include "engine/platform/RemoteConfig.h"
#include "engine/platform/ServiceSettings.h"
#include "tests/support/TestWorld.h"

namespace services_test {

class ServicesTest : public engine::test::RuntimeTest {
 protected:
  void SetUp() override {
    engine::ServiceSettings::Reset();
    engine::Clock::ClearPinned();
  }
  void TearDown() override {
    RuntimeTest::TearDown();
    engine::ServiceSettings::Reset();
    engine::Clock::ClearPinned();
  }

  // (Re)starts the runtime with these settings for the run; the data folder is kept.
  void Launch(const std::map<std::string, std::string>& settings = {}) {
    Quit();
    engine::ServiceSettings::Reset();
    for (const auto& [key, value] : settings) engine::ServiceSettings::Override(key, value);
    Start();
    if (E().FindModule<engine::PlatformServices>() == nullptr) {
      engine::PlatformServices::Options options;
      options.dataDir = DataDir();
      E().AddModule(std::make_unique<engine::PlatformServices>(options));
    }
  }

  // An orderly end of the process, as the app's quit is: the store is written.
  void Quit() {
    if (!runtime_) return;
    if (!E().HasQuit()) E().Quit();
    Stop();
  }

  // The values the remote configuration answers with when nothing was fetched.
  static void SetRemoteValues(std::map<std::string, std::string> values) {
    engine::RemoteConfig::SetDefaultsAsync(std::move(values));
  }

  // Lets the background fetch finish and its completion reach the main thread.
  void Settle(int frames = 2) {
    for (int i = 0; i < frames; ++i) {
      engine::RemoteConfig::WaitIdle();
      RunFrames(1);
    }
  }

  std::vector<engine::Analytics::Event> Events() const { return engine::Analytics::ReadEvents(DataDir()); }
  std::vector<engine::Analytics::Event> Events(const std::string& name) const {
    std::vector<engine::Analytics::Event> out;
    for (auto& e : Events())
      if (e.name == name) out.push_back(e);
    return out;
  }
  int CountEvents(const std::string& name) const { return static_cast<int>(Events(name).size()); }

  static std::string Param(const engine::Analytics::Event& e, const std::string& key) {
    for (const auto& [k, v] : e.params)
      if (k == key) {
        if (const std::string* s = std::get_if<std::string>(&v)) return *s;
        return std::to_string(std::get<double>(v));
      }
    return "<absent>";
  }
};

}  // namespace services_test
