#pragma once
// The fuzz targets' entry functions. The libFuzzer mains hand each input to these, and
// the normal test build replays every saved regression input through them, so a fault
// once found stays found in the ordinary gcc build too.
//
// Each returns the empty string when the input was handled as promised, otherwise what
// went wrong; a crash is a crash in both builds.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine::fuzz {

// The bytes as the JSON text of every saved record type (see JsonRecordsEntry.cpp).
std::string JsonRecords(const uint8_t* data, size_t size);

// The bytes as one or more scene and template files, separated by kDocumentSeparator.
// Document i is both the scene "Fuzz<i>" and the template "Fuzz/<i>"; each is loaded as
// a scene, then loaded and instantiated as a template. Templates named from them that
// are not among the documents come from the assets folder.
inline constexpr std::string_view kDocumentSeparator = "\n%%\n";
std::string SceneFiles(const uint8_t* data, size_t size);

// The bytes as the preferences store's file in an empty data folder.
std::string PrefsFile(const uint8_t* data, size_t size);

// The bytes as a match recording (see ReplayEntry.cpp).
std::string ReplayFile(const uint8_t* data, size_t size);

struct Target {
  const char* name;  // also the folder of its corpus and regression inputs
  std::string (*run)(const uint8_t* data, size_t size);
};
const std::vector<Target>& Targets();

}  // namespace engine::fuzz

namespace engine::fuzz {

// A folder of the process's own under the temporary folder, removed when it ends.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& what);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace engine::fuzz
