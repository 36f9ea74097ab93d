#pragma once
// Remote configuration: string values by key. In-app defaults, values fetched over
// HTTP from one address (a flat JSON object of string values), activation of the
// fetched values, and the last activated values kept in remote_config.json in the data
// folder for the next launch. Network work runs on a background thread; every
// completion reaches the caller on the main thread (engine::MainThread).
// A malformed, oversized or slow answer is a failed fetch with a log line.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine::RemoteConfig {

enum class DependencyStatus { Available, UnavailableDisabled, UnavailableInvalid, UnavailableMissing, UnavailableOther };
const char* ToString(DependencyStatus status);
// "Available", "UnavailableMissing", ...; none for another text.
std::optional<DependencyStatus> DependencyStatusFromString(std::string_view text);

enum class TaskStatus { Completed, Faulted, Canceled };
enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Invalid, Throttled, Error };

struct ConfigInfo {
  LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
  FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
  int64_t throttledEndTime = 0;  // Unix seconds; meaningful when throttled
  int64_t fetchTime = 0;         // Unix seconds of the last successful fetch
};

struct Config {
  std::filesystem::path dataDir;
  std::string url;            // empty: every fetch fails at once, as offline does
  int timeoutMs = 5000;       // connect + read, per fetch
  size_t maxBytes = 64 * 1024;  // a bigger answer is a failed fetch
  // What the dependency check answers; a phone's missing services are played by the
  // setting "remote_config_dependencies" (read by the caller).
  DependencyStatus dependencies = DependencyStatus::Available;
};

void Start(const Config& config);  // loads the kept values as the active ones
// Cancels and joins the background work: a fetch in flight completes as Canceled
// (queued on the main thread). Waits at most about Config::timeoutMs.
void Stop();
// Tests and orderly quit: blocks until no background work is running (completions
// are then queued on the main thread; MainThread::Drain() delivers them).
void WaitIdle();

// The dependency check of a phone's services: answers Config::dependencies.
// Completion on the main thread.
void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);

// Values used for a key that the active set lacks (fetched values count only once
// activated). Replaces the earlier defaults, and readers see them at once.
void SetDefaultsAsync(std::map<std::string, std::string> defaults);
// Asks the server unless the last successful fetch is younger than
// `cacheExpirationSeconds`; a 429 answer throttles until its Retry-After has passed
// (a fetch meanwhile fails at once as throttled). `done` gets Completed (fetched, or
// answered from the cache), Faulted (any failure, throttling, no address) or Canceled
// (Stop() during the fetch); always on the main thread, never inside this call.
// The answer is a flat JSON object; numbers and true/false are taken as their JSON
// text, an object, array or null value refuses the whole answer.
void FetchAsync(int64_t cacheExpirationSeconds, std::function<void(TaskStatus)> done);
// Pending before the first fetch of a launch (fetch time 0) and while one is in flight.
ConfigInfo Info();
// Makes the fetched values the active ones and keeps them in the data folder.
// Applied on the main thread at the next drain; `done(true)` when something changed.
void ActivateAsync(std::function<void(bool)> done = {});

// Active value, else default; none when neither has the key.
std::optional<std::string> GetValue(std::string_view key);
std::map<std::string, std::string> ActiveValues();

}  // namespace engine::RemoteConfig
