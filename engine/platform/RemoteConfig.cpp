#include "engine/platform/RemoteConfig.h"

#include <fcntl.h>
#include <httplib.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/platform/ServiceSettings.h"

// How the service behaves, in one place:
// - Every fetch is decided on the main thread first. A fresh enough cache, a running
//   throttle period, an empty or unusable address all answer at once without a
//   request; only a real request goes to the background worker.
// - The worker runs one request at a time and records its outcome in the shared
//   state under the mutex before it posts the completion, so Info() read inside the
//   completion (or after WaitIdle()) already tells the outcome.
// - Log lines are written on the main thread together with the completion: the log
//   (and a test's capture of it) is not made for several threads.
// - Clock::UnixSeconds() is read on the main thread only; a request carries the time
//   at which it was asked for, and fetch and throttle times are counted from it.
namespace engine::RemoteConfig {
namespace {

constexpr const char* kFileName = "remote_config.json";
constexpr int64_t kDefaultRetryAfterSeconds = 60;
// A server's Retry-After is trusted up to a day; beyond that it is a broken header,
// and the throttle state lasts only for this launch anyway.
constexpr int64_t kMaxRetryAfterSeconds = 24 * 60 * 60;

struct FetchJob {
  int64_t requestedAt = 0;
  ServiceSettings::HttpAddress address;
  std::function<void(TaskStatus)> done;
};

struct Outcome {
  TaskStatus status = TaskStatus::Faulted;
  LogLevel level = LogLevel::Info;
  std::string line;
};

struct State {
  std::mutex mutex;
  Config config;
  std::map<std::string, std::string> defaults;
  std::map<std::string, std::string> active;
  std::map<std::string, std::string> fetched;
  bool hasFetched = false;
  bool fetchedActivated = false;
  // Before the first fetch of a launch the record reads Pending with fetch time 0:
  // there is no separate "never fetched" status, and Pending tells a caller just as
  // well that nothing fresh has arrived.
  ConfigInfo info;
  int64_t lastSuccess = 0;     // Unix seconds; 0 = no successful fetch this launch
  int64_t throttledUntil = 0;  // Unix seconds

  std::thread worker;
  std::condition_variable wake;  // worker: a job arrived, or stop
  std::condition_variable idle;  // WaitIdle(): the queue ran dry
  std::deque<FetchJob> jobs;
  bool busy = false;
  bool stopping = false;
};

// Never destroyed: a worker still running at process exit must not meet a destroyed
// mutex or a joinable std::thread's destructor.
State& S() {
  static State* state = new State;
  return *state;
}

// The request in flight, so that Stop() can cut its connection. Its own mutex: Stop()
// may wait here for a connect to give up, and that must not hold up readers of values.
std::mutex g_clientMutex;
httplib::Client* g_client = nullptr;
std::atomic<bool> g_cancel{false};

std::string UtcText(int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

void Deliver(const Outcome& outcome, std::function<void(TaskStatus)> done) {
  MainThread::Post([outcome, done = std::move(done)] {
    if (!outcome.line.empty()) Log::Write(outcome.level, outcome.line);
    if (done) done(outcome.status);
  });
}

// The document is one flat JSON object. Text values are taken as they are; numbers and
// true/false are taken as their JSON text ("15", "0.5", "true"), since a hand-written
// server file easily says 15 where "15" was meant and the typed readers parse the text
// anyway. Objects, arrays and null have no text form that a reader could use, so one
// of them refuses the whole document rather than leaving a key silently absent.
std::optional<std::map<std::string, std::string>> ParseValues(const std::string& text, std::string* why) {
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    *why = "not JSON";
    return std::nullopt;
  }
  if (!doc.is_object()) {
    *why = "not a JSON object";
    return std::nullopt;
  }
  std::map<std::string, std::string> values;
  for (const auto& [key, value] : doc.items()) {
    if (value.is_string()) {
      values[key] = value.get<std::string>();
    } else if (value.is_number() || value.is_boolean()) {
      values[key] = value.dump();
    } else {
      *why = "the value of \"" + key + "\" is " + (value.is_null() ? "null" : std::string("not text, a number or a boolean"));
      return std::nullopt;
    }
  }
  return values;
}

int64_t RetryAfterSeconds(const std::string& header) {
  size_t begin = header.find_first_not_of(" \t");
  size_t end = header.find_last_not_of(" \t");
  if (begin == std::string::npos) return kDefaultRetryAfterSeconds;
  // An HTTP date is allowed there too; this stand-in treats it as missing.
  int64_t seconds = 0;
  const char* first = header.data() + begin;
  const char* last = header.data() + end + 1;
  const auto [ptr, ec] = std::from_chars(first, last, seconds);
  if (ec != std::errc() || ptr != last || seconds < 0) return kDefaultRetryAfterSeconds;
  return std::min(seconds, kMaxRetryAfterSeconds);
}

// Write a sibling, flush it to the disk, then rename it over the old file: a crash at
// any point leaves either the old file or the new one, never half of one.
bool WriteAtomically(const std::filesystem::path& path, const std::string& text, std::string* why) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *why = "cannot create " + temp.filename().string();
    return false;
  }
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    written += static_cast<size_t>(n);
  }
  const bool synced = written == text.size() && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!synced || !closed) {
    *why = "cannot write " + temp.filename().string();
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    *why = "cannot replace the file: " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

void KeepActive(const std::filesystem::path& dataDir, const std::map<std::string, std::string>& values) {
  if (dataDir.empty()) return;
  const std::string text =
      nlohmann::json(values).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::string why;
  if (!WriteAtomically(dataDir / kFileName, text, &why)) {
    Log::Warning(std::string("remote config: ") + kFileName + " not saved (" + why + "); the values apply for this launch only");
  }
}

void LoadKept(const std::filesystem::path& dataDir, std::map<std::string, std::string>* active) {
  if (dataDir.empty()) return;
  const std::filesystem::path path = dataDir / kFileName;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;  // first launch, or never activated
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string why;
  if (!in) {
    why = "unreadable";
  } else if (auto values = ParseValues(text.str(), &why)) {
    *active = std::move(*values);
    return;
  }
  // Left in place: a later activation overwrites it, and until then it can be looked at.
  Log::Warning(std::string("remote config: ") + kFileName + " ignored (" + why + ")");
}

// Runs on the worker. Records the outcome in the shared state and says what to report.
Outcome RunFetch(const Config& config, const ServiceSettings::HttpAddress& address, int64_t requestedAt) {
  httplib::Client client(address.host, address.port);
  const int timeoutMs = std::max(config.timeoutMs, 1);
  const time_t sec = timeoutMs / 1000;
  const time_t usec = static_cast<time_t>(timeoutMs % 1000) * 1000;
  client.set_connection_timeout(sec, usec);
  client.set_read_timeout(sec, usec);
  client.set_write_timeout(sec, usec);
  // The socket timeouts bound each wait; this bounds a server that trickles bytes just
  // fast enough to keep every single read alive.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2LL * timeoutMs);

  int status = 0;
  std::string retryAfter;
  std::string body;
  bool tooBig = false;
  bool tooSlow = false;
  const size_t maxBytes = config.maxBytes;

  {
    std::lock_guard lock(g_clientMutex);
    if (g_cancel) return {TaskStatus::Canceled, LogLevel::Info, "remote config: fetch canceled"};
    g_client = &client;
  }
  const httplib::Result result = client.Get(
      address.path, httplib::Headers{{"Accept", "application/json"}},
      [&](const httplib::Response& response) {
        status = response.status;
        if (response.has_header("Retry-After")) retryAfter = response.get_header_value("Retry-After");
        if (status < 200 || status >= 300) return false;  // a refusal's body is not needed
        if (response.has_header("Content-Length")) {
          const std::string length = response.get_header_value("Content-Length");
          size_t declared = 0;
          const auto [ptr, ec] = std::from_chars(length.data(), length.data() + length.size(), declared);
          if (ec == std::errc() && ptr == length.data() + length.size() && declared > maxBytes) {
            tooBig = true;
            return false;
          }
        }
        return !g_cancel.load();
      },
      [&](const char* data, size_t length) {
        if (g_cancel) return false;
        if (body.size() + length > maxBytes) {
          tooBig = true;
          return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
          tooSlow = true;
          return false;
        }
        body.append(data, length);
        return true;
      });
  {
    std::lock_guard lock(g_clientMutex);
    g_client = nullptr;
  }

  const std::string ms = std::to_string(timeoutMs) + " ms";
  std::lock_guard lock(S().mutex);
  ConfigInfo& info = S().info;
  info.lastFetchStatus = LastFetchStatus::Failure;
  info.lastFetchFailureReason = FetchFailureReason::Error;
  if (g_cancel) return {TaskStatus::Canceled, LogLevel::Info, "remote config: fetch canceled"};
  if (tooBig) {
    return {TaskStatus::Faulted, LogLevel::Warning,
            "remote config: fetch failed: the answer is larger than " + std::to_string(maxBytes) + " bytes"};
  }
  if (tooSlow) return {TaskStatus::Faulted, LogLevel::Warning, "remote config: fetch failed: the answer took longer than " + ms};
  if (status == 429) {
    const int64_t until = requestedAt + RetryAfterSeconds(retryAfter);
    S().throttledUntil = until;
    info.lastFetchFailureReason = FetchFailureReason::Throttled;
    info.throttledEndTime = until;
    return {TaskStatus::Faulted, LogLevel::Warning, "remote config: fetch throttled by the server until " + UtcText(until)};
  }
  if (status != 0 && (status < 200 || status >= 300)) {
    return {TaskStatus::Faulted, LogLevel::Warning, "remote config: fetch failed: the server answered " + std::to_string(status)};
  }
  if (!result) {
    const httplib::Error error = result.error();
    std::string text;
    if (error == httplib::Error::ConnectionTimeout) {
      text = "no connection within " + ms;
    } else if (error == httplib::Error::Connection) {
      text = "cannot connect to " + address.host + ":" + std::to_string(address.port);
    } else if (error == httplib::Error::Read) {
      text = "no complete answer within " + ms;
    } else {
      text = httplib::to_string(error);
    }
    return {TaskStatus::Faulted, LogLevel::Warning, "remote config: fetch failed: " + text};
  }
  std::string why;
  std::optional<std::map<std::string, std::string>> values = ParseValues(body, &why);
  if (!values) return {TaskStatus::Faulted, LogLevel::Warning, "remote config: fetch failed: the answer is " + why};

  const size_t count = values->size();
  S().fetched = std::move(*values);
  S().hasFetched = true;
  S().fetchedActivated = false;
  S().lastSuccess = requestedAt;
  info.lastFetchStatus = LastFetchStatus::Success;
  info.fetchTime = requestedAt;
  return {TaskStatus::Completed, LogLevel::Info, "remote config: fetched " + std::to_string(count) + " values"};
}

void WorkerLoop() {
  State& s = S();
  std::unique_lock lock(s.mutex);
  for (;;) {
    s.wake.wait(lock, [&] { return s.stopping || !s.jobs.empty(); });
    if (s.jobs.empty()) return;  // stopping, nothing left
    FetchJob job = std::move(s.jobs.front());
    s.jobs.pop_front();
    s.busy = true;
    const Config config = s.config;
    const bool stopping = s.stopping;
    lock.unlock();

    Outcome outcome;
    if (stopping) {
      outcome = {TaskStatus::Canceled, LogLevel::Info, "remote config: fetch canceled"};
    } else {
      outcome = RunFetch(config, job.address, job.requestedAt);
    }
    // Queued before the worker counts as idle, so WaitIdle() then Drain() delivers it.
    Deliver(outcome, std::move(job.done));

    lock.lock();
    s.busy = false;
    if (s.jobs.empty()) s.idle.notify_all();
  }
}

}  // namespace

const char* ToString(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
  }
  return "UnavailableOther";
}

std::optional<DependencyStatus> DependencyStatusFromString(std::string_view text) {
  for (DependencyStatus status :
       {DependencyStatus::Available, DependencyStatus::UnavailableDisabled, DependencyStatus::UnavailableInvalid,
        DependencyStatus::UnavailableMissing, DependencyStatus::UnavailableOther}) {
    if (text == ToString(status)) return status;
  }
  return std::nullopt;
}

void Start(const Config& config) {
  // A second Start is a new launch: nothing of the last one carries over but the file.
  Stop();
  std::map<std::string, std::string> kept;
  LoadKept(config.dataDir, &kept);
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.config = config;
  s.defaults.clear();
  s.active = std::move(kept);
  s.fetched.clear();
  s.hasFetched = false;
  s.fetchedActivated = false;
  s.info = ConfigInfo{};
  s.lastSuccess = 0;
  s.throttledUntil = 0;
}

void Stop() {
  State& s = S();
  {
    std::lock_guard lock(s.mutex);
    if (!s.worker.joinable()) return;
    s.stopping = true;
  }
  {
    // A request in flight completes as Canceled: its caller still hears back once.
    std::lock_guard lock(g_clientMutex);
    g_cancel = true;
    if (g_client != nullptr) g_client->stop();
  }
  s.wake.notify_all();
  s.worker.join();
  std::lock_guard lock(s.mutex);
  s.stopping = false;
  s.busy = false;
  g_cancel = false;
}

void WaitIdle() {
  State& s = S();
  std::unique_lock lock(s.mutex);
  s.idle.wait(lock, [&] { return s.jobs.empty() && !s.busy; });
}

void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  DependencyStatus status;
  {
    std::lock_guard lock(S().mutex);
    status = S().config.dependencies;
  }
  MainThread::Post([status, done = std::move(done)] {
    if (done) done(status);
  });
}

void SetDefaultsAsync(std::map<std::string, std::string> defaults) {
  // Taken at once: it is a copy of a small map, and a reader in the same frame then
  // already sees the defaults.
  std::lock_guard lock(S().mutex);
  S().defaults = std::move(defaults);
}

void FetchAsync(int64_t cacheExpirationSeconds, std::function<void(TaskStatus)> done) {
  const int64_t now = Clock::UnixSeconds();
  State& s = S();
  std::lock_guard lock(s.mutex);
  ConfigInfo& info = s.info;
  const auto answer = [&](TaskStatus status, LogLevel level, std::string line) {
    Deliver({status, level, std::move(line)}, std::move(done));
  };

  if (cacheExpirationSeconds > 0 && s.lastSuccess > 0 && now - s.lastSuccess < cacheExpirationSeconds) {
    info.lastFetchStatus = LastFetchStatus::Success;
    answer(TaskStatus::Completed, LogLevel::Info,
           "remote config: using the values fetched " + std::to_string(now - s.lastSuccess) + " s ago");
    return;
  }
  if (now < s.throttledUntil) {
    info.lastFetchStatus = LastFetchStatus::Failure;
    info.lastFetchFailureReason = FetchFailureReason::Throttled;
    info.throttledEndTime = s.throttledUntil;
    answer(TaskStatus::Faulted, LogLevel::Warning, "remote config: fetch throttled until " + UtcText(s.throttledUntil));
    return;
  }
  if (s.config.url.empty()) {
    info.lastFetchStatus = LastFetchStatus::Failure;
    info.lastFetchFailureReason = FetchFailureReason::Error;
    answer(TaskStatus::Faulted, LogLevel::Info, "remote config: no server address; fetch failed");
    return;
  }
  std::string why;
  std::optional<ServiceSettings::HttpAddress> address = ServiceSettings::ParseHttpAddress(s.config.url, &why);
  if (!address) {
    info.lastFetchStatus = LastFetchStatus::Failure;
    info.lastFetchFailureReason = FetchFailureReason::Error;
    answer(TaskStatus::Faulted, LogLevel::Warning, "remote config: fetch failed: " + why + " (" + s.config.url + ")");
    return;
  }

  info.lastFetchStatus = LastFetchStatus::Pending;
  s.jobs.push_back({now, std::move(*address), std::move(done)});
  if (!s.worker.joinable()) s.worker = std::thread(WorkerLoop);
  s.wake.notify_one();
}

ConfigInfo Info() {
  std::lock_guard lock(S().mutex);
  return S().info;
}

void ActivateAsync(std::function<void(bool)> done) {
  MainThread::Post([done = std::move(done)] {
    State& s = S();
    bool changed = false;
    std::filesystem::path dataDir;
    std::map<std::string, std::string> active;
    {
      std::lock_guard lock(s.mutex);
      if (s.hasFetched && !s.fetchedActivated) {
        s.fetchedActivated = true;
        if (s.fetched != s.active) {
          s.active = s.fetched;
          active = s.active;
          dataDir = s.config.dataDir;
          changed = true;
        }
      }
    }
    if (changed) KeepActive(dataDir, active);
    if (done) done(changed);
  });
}

std::optional<std::string> GetValue(std::string_view key) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  const std::string k(key);
  if (auto it = s.active.find(k); it != s.active.end()) return it->second;
  if (auto it = s.defaults.find(k); it != s.defaults.end()) return it->second;
  return std::nullopt;
}

std::map<std::string, std::string> ActiveValues() {
  std::lock_guard lock(S().mutex);
  return S().active;
}

}  // namespace engine::RemoteConfig
