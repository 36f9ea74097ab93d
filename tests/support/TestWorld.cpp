/*
 * Gives each test an engine or runtime over its own temporary folder, destroyed before that folder
 * is.
 */
#include "tests/support/TestWorld.h"

#include <atomic>
#include <random>
#include <string>

#include <unistd.h>

namespace engine::test {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  // The counter separates folders within one process, the pid and random number those of different
  // processes.
  path_ = std::filesystem::temp_directory_path() /
          ("knockabout-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error_code, a failed removal is ignored instead of throwing from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void CoreTest::SetUp() {
  dir_ = std::make_unique<TempDir>();
  EngineConfig config;
  config.dataDir = dir_->Path();
  engine_ = std::make_unique<Engine>(config);
}

void CoreTest::TearDown() {
  engine_.reset();
  dir_.reset();
}

void RuntimeTest::Start(uint64_t seed) {
  if (!dir_) dir_ = std::make_unique<TempDir>();
  // Reset first: assignment alone would construct the new runtime while the old one still lives.
  runtime_.reset();
  RuntimeConfig config;
  config.engine.dataDir = dir_->Path();
  config.engine.seed = seed;
  runtime_ = std::make_unique<Runtime>(config);
}

void RuntimeTest::Stop() { runtime_.reset(); }

void RuntimeTest::TearDown() {
  runtime_.reset();
  dir_.reset();
}

}  // namespace engine::test
