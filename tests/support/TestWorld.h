#pragma once
// Test fixtures: a temporary data folder per test, and a headless runtime on the fixed
// 60 Hz clock built on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/runtime/Runtime.h"

namespace engine::test {

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Just the core engine (no modules), for the object model and the frame loop.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  Engine& E() { return *engine_; }
  void RunFrames(int n) { engine_->RunFrames(n); }
  void RunSeconds(double s) { engine_->RunSeconds(s); }

  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<Engine> engine_;
};

// The whole runtime: engine, preferences store, resources and scene files.
class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override;
  // (Re)starts the runtime on the same data folder, as a new process would.
  void Start(uint64_t seed = 1);
  void Stop();
  Engine& E() { return runtime_->GetEngine(); }
  Runtime& R() { return *runtime_; }
  void RunFrames(int n) { E().RunFrames(n); }
  void RunSeconds(double s) { E().RunSeconds(s); }
  const std::filesystem::path& DataDir() const { return dir_->Path(); }

  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<Runtime> runtime_;
};

}  // namespace engine::test
