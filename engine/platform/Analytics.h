#pragma once
// Analytics: named events with string and number parameters. Every event is appended
// to analytics.jsonl in the data folder as one JSON object per line:
//   {"time":<unix ms>,"session":"<id>","name":"<event>","params":{...}}
// written whole with one write and flushed, so a crash leaves no half line (a torn
// last line from a power cut is skipped with a warning when the file is read).
// With an upload address, lines are also posted in batches from a background thread,
// with retry and a bounded queue; what was not accepted stays in the file and is sent
// at the next launch. "time" reads engine::Clock, so a pinned clock pins it too.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine::Analytics {

using Value = std::variant<std::string, double>;
using Params = std::vector<std::pair<std::string, Value>>;

struct Config {
  std::filesystem::path dataDir;
  std::string uploadUrl;      // empty: file only
  size_t maxQueuedLines = 2000;  // unsent lines held in memory; the file keeps the rest
};

// Opens the file and, with an address, the uploader. A new session id each call.
void Start(const Config& config);
// Sends what it can within a short bound, then joins the uploader.
void Stop();
bool Started();
// Waits until the uploader has sent every event written so far (true), or until its
// next attempt fails or it is not running (false). Each attempt is bounded by the
// client's timeouts. For tests and tools: the game never waits on the network.
bool Flush();

// Off: events are dropped (not written, not sent). Starts on unless the setting
// "analytics_enabled" is false.
void SetCollectionEnabled(bool on);
bool CollectionEnabled();

void LogEvent(std::string_view name, const Params& params = {});
const std::string& SessionId();

// Every event line in the file, oldest first (tests and tools).
struct Event {
  int64_t timeMs = 0;
  std::string session;
  std::string name;
  Params params;
};
std::vector<Event> ReadEvents(const std::filesystem::path& dataDir);

}  // namespace engine::Analytics
