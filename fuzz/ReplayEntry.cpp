// The bytes as a match recording. Whatever the bytes, reading either refuses them with
// a reason or gives a recording that writes back and reads again to the same one.
#include "fuzz/FuzzEntries.h"
#include "game/replay/Recording.h"

namespace engine::fuzz {

std::string ReplayFile(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  replay::ReadResult read = replay::Read(bytes, "");
  if (!read.ok()) {
    if (!read.error) return "refused without a reason kind";
    if (read.message.empty()) return "refused without a message";
    return {};
  }
  const std::string again = replay::Write(*read.recording);
  replay::ReadResult reread = replay::Read(again, read.recording->buildId);
  if (!reread.ok()) return "a recording it read does not read back: " + reread.message;
  if (!(*reread.recording == *read.recording)) return "a recording it read reads back otherwise";
  return {};
}

}  // namespace engine::fuzz
