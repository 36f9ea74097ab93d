/*
 * Creates and removes per-process scratch folders, and lists each target's name beside its entry
 * function.
 */
#include "fuzz/FuzzEntries.h"

#include <random>
#include <system_error>

#include <unistd.h>

namespace engine::fuzz {

ScratchDir::ScratchDir(const std::string& what) {
  // The process id and random number keep folders that exist at the same time apart.
  path_ = std::filesystem::temp_directory_path() /
          ("knockabout-fuzz-" + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
  std::error_code ec;
  std::filesystem::create_directories(path_, ec);
}

ScratchDir::~ScratchDir() {
  // Passing an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets = {
      {"json_records", &JsonRecords},
      {"scene_file", &SceneFiles},
      {"prefs_store", &PrefsFile},
      {"replay_file", &ReplayFile},
  };
  return targets;
}

}  // namespace engine::fuzz
