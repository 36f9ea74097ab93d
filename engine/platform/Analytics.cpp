#include "engine/platform/Analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/platform/ServiceSettings.h"

// The events file is the record; the uploader only ever reads it. What the server has
// accepted is one byte offset in analytics.sent: every line before it was sent, none
// after it. Lines are sent strictly in file order, so that offset is all the state a
// later launch needs. The in-memory queue is a cache of the file's tail: when it
// overflows, the dropped lines leave a gap that the uploader reads back from the file.

namespace engine::Analytics {
namespace {

using Json = nlohmann::ordered_json;
using SteadyClock = std::chrono::steady_clock;

constexpr const char* kEventsFile = "analytics.jsonl";
constexpr const char* kCursorFile = "analytics.sent";
constexpr size_t kBatchLines = 200;
constexpr size_t kBatchBytes = 256 * 1024;
constexpr int kTimeoutSeconds = 2;
constexpr auto kStopBound = std::chrono::seconds(2);
constexpr auto kStopGrace = std::chrono::seconds(1);
constexpr auto kFirstBackoff = std::chrono::seconds(1);
constexpr auto kMaxBackoff = std::chrono::seconds(60);

struct Line {
  std::string text;  // without the '\n'
  uint64_t start = 0;
  uint64_t end = 0;  // just past the '\n'
};

struct State {
  std::mutex mutex;
  std::condition_variable wake;     // the uploader waits on it
  std::condition_variable changed;  // Flush waits on it
  bool started = false;
  bool enabled = true;
  int fd = -1;
  std::string session;
  Config config;

  // Uploader; every field below is guarded by `mutex`.
  std::thread thread;
  std::optional<ServiceSettings::HttpAddress> address;
  std::deque<Line> queue;
  bool overflowLogged = false;
  uint64_t cursor = 0;  // bytes of the file the server has accepted
  bool idle = false;    // the uploader found nothing to send since the last event
  bool stopping = false;
  SteadyClock::time_point stopDeadline;
  uint64_t failures = 0;
  uint64_t flushRequests = 0;
  uint64_t appended = 0;  // events written since Start
  bool running = false;
  httplib::Client* client = nullptr;  // the uploader's, while it runs

  ~State();
};

State& S() {
  static State state;
  return state;
}

std::string NewSessionId() {
  // Not the game's generator: drawing from it would change the game's random sequence.
  std::random_device device;
  std::string id;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 4; ++i) {
    uint32_t bits = device();
    for (int j = 0; j < 8; ++j, bits >>= 4) id.push_back(kHex[bits & 0xF]);
  }
  return id;
}

Json ValueJson(const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  const double d = std::get<double>(v);
  // Whole numbers go out as integers, "level":7 rather than 7.0.
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9007199254740992.0) return static_cast<int64_t>(d);
  return d;  // non-finite numbers become null, which readers skip
}

// The event in the file's form; empty when the text is not one.
std::optional<Event> ParseEvent(std::string_view text) {
  Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) return std::nullopt;
  auto time = j.find("time");
  auto session = j.find("session");
  auto name = j.find("name");
  auto params = j.find("params");
  if (time == j.end() || !time->is_number() || session == j.end() || !session->is_string() || name == j.end() ||
      !name->is_string() || params == j.end() || !params->is_object())
    return std::nullopt;
  Event e;
  e.timeMs = time->is_number_float() ? static_cast<int64_t>(time->get<double>()) : time->get<int64_t>();
  e.session = session->get<std::string>();
  e.name = name->get<std::string>();
  for (auto it = params->begin(); it != params->end(); ++it) {
    if (it.value().is_string())
      e.params.emplace_back(it.key(), it.value().get<std::string>());
    else if (it.value().is_number())
      e.params.emplace_back(it.key(), it.value().get<double>());
  }
  return e;
}

uint64_t ReadCursor(const std::filesystem::path& dir) {
  std::ifstream in(dir / kCursorFile);
  uint64_t offset = 0;
  if (!(in >> offset)) return 0;
  return offset;
}

bool WriteCursor(const std::filesystem::path& dir, uint64_t offset) {
  // Replaced whole by a rename, so a crash leaves the old offset or the new one.
  const auto tmp = dir / (std::string(kCursorFile) + ".tmp");
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << offset << '\n';
    out.flush();
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, dir / kCursorFile, ec);
  return !ec;
}

// Whole lines of the events file in [from, limit), at most one batch. A line without
// its '\n' is not taken: it may still be being written.
std::vector<Line> ReadFileLines(const std::filesystem::path& file, uint64_t from, uint64_t limit) {
  std::vector<Line> lines;
  std::ifstream in(file, std::ios::binary);
  if (!in) return lines;
  in.seekg(static_cast<std::streamoff>(from));
  uint64_t pos = from;
  size_t bytes = 0;
  std::string text;
  while (pos < limit && lines.size() < kBatchLines && bytes < kBatchBytes) {
    if (!std::getline(in, text)) break;
    if (in.eof()) break;  // no '\n': incomplete
    Line line{text, pos, pos + text.size() + 1};
    if (line.end > limit) break;
    pos = line.end;
    bytes += text.size() + 1;
    lines.push_back(std::move(line));
  }
  return lines;
}

uint64_t FileSize(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

// Takes the next batch in file order; sets `end` to the offset it would move the
// cursor to. Empty with end == cursor: nothing to send. Called with the lock held; a
// read from the file lets go of it meanwhile, so the game's writes never wait on it.
std::vector<Line> NextBatch(State& s, std::unique_lock<std::mutex>& lock, uint64_t& end) {
  const auto file = s.config.dataDir / kEventsFile;
  while (!s.queue.empty() && s.queue.front().end <= s.cursor) s.queue.pop_front();
  const uint64_t cursor = s.cursor;  // only this thread moves it
  end = cursor;
  std::vector<Line> batch;
  if (!s.queue.empty() && s.queue.front().start == cursor) {
    size_t bytes = 0;
    for (const Line& l : s.queue) {
      if (l.start != end || batch.size() >= kBatchLines || bytes >= kBatchBytes) break;
      batch.push_back(l);
      bytes += l.text.size() + 1;
      end = l.end;
    }
    return batch;
  }
  // A gap: lines written before this launch, or dropped from the full queue. The bytes
  // in [cursor, limit) are final, whatever is appended meanwhile.
  const bool beforeQueued = !s.queue.empty();
  const uint64_t limit = beforeQueued ? s.queue.front().start : FileSize(file);
  if (limit <= cursor) return batch;
  lock.unlock();
  std::vector<Line> lines = ReadFileLines(file, cursor, limit);
  lock.lock();
  if (!lines.empty()) end = lines.back().end;
  // A gap that reads as nothing (the file was changed behind our back) must not hold
  // back the lines queued after it.
  if (lines.empty() && beforeQueued) end = limit;
  // Malformed lines (a torn line from a power cut) are passed over, not sent.
  for (Line& l : lines)
    if (ParseEvent(l.text)) batch.push_back(std::move(l));
  return batch;
}

bool Post(httplib::Client& client, const std::string& path, const std::vector<Line>& batch, std::string& why) {
  std::string body;
  for (const Line& l : batch) {
    body += l.text;
    body.push_back('\n');
  }
  auto result = client.Post(path.c_str(), body, "application/x-ndjson");
  if (!result) {
    why = httplib::to_string(result.error());
    return false;
  }
  if (result->status < 200 || result->status > 299) {
    why = "status " + std::to_string(result->status);
    return false;
  }
  return true;
}

void UploaderMain() {
  State& s = S();
  std::unique_lock lock(s.mutex);
  const ServiceSettings::HttpAddress address = *s.address;
  const std::filesystem::path dir = s.config.dataDir;
  lock.unlock();

  httplib::Client client(address.host, address.port);
  client.set_connection_timeout(kTimeoutSeconds);
  client.set_read_timeout(kTimeoutSeconds);
  client.set_write_timeout(kTimeoutSeconds);
  client.set_keep_alive(true);

  auto backoff = kFirstBackoff;
  bool failing = false;
  lock.lock();
  s.client = &client;
  for (;;) {
    if (s.stopping && SteadyClock::now() >= s.stopDeadline) break;
    uint64_t end = 0;
    const uint64_t appended = s.appended;
    std::vector<Line> batch = NextBatch(s, lock, end);
    if (end == s.cursor && s.appended != appended) continue;  // written while the file was read
    if (end == s.cursor) {
      s.idle = true;
      s.changed.notify_all();
      if (s.stopping) break;
      s.wake.wait(lock, [&] { return s.stopping || !s.idle; });
      continue;
    }
    lock.unlock();
    std::string why;
    const bool sent = batch.empty() || Post(client, address.path, batch, why);
    if (sent && !WriteCursor(dir, end)) Log::Warning("Analytics: could not save the upload position");
    if (!sent && !failing) Log::Warning("Analytics: upload failed (" + why + "); the events stay in the file");
    if (sent && failing) Log::Info("Analytics: upload works again");
    lock.lock();
    if (sent) {
      failing = false;
      backoff = kFirstBackoff;
      s.cursor = end;
      continue;
    }
    failing = true;
    ++s.failures;
    s.changed.notify_all();
    if (s.stopping) break;
    const uint64_t flushes = s.flushRequests;
    s.wake.wait_for(lock, backoff, [&] { return s.stopping || s.flushRequests != flushes; });
    backoff = std::min(backoff * 2, std::chrono::duration_cast<std::chrono::seconds>(kMaxBackoff));
  }
  s.client = nullptr;
  s.running = false;
  s.changed.notify_all();
}

// Asks the uploader to finish within a short bound and joins it. A server that holds
// a request open past the bound has its connection cut.
void StopUploader(State& s, std::unique_lock<std::mutex>& lock) {
  s.stopping = true;
  s.stopDeadline = SteadyClock::now() + kStopBound;
  s.wake.notify_all();
  if (!s.changed.wait_until(lock, s.stopDeadline + kStopGrace, [&] { return !s.running; }) && s.client != nullptr)
    s.client->stop();
  std::thread thread = std::move(s.thread);
  lock.unlock();
  if (thread.joinable()) thread.join();
  lock.lock();
  s.running = false;
}

State::~State() {
  // At exit without Stop(): a joinable thread would end the process with terminate().
  std::unique_lock lock(mutex);
  if (thread.joinable()) StopUploader(*this, lock);
  if (fd >= 0) ::close(fd);
}

void WriteLine(State& s, std::string line) {
  line.push_back('\n');
  ssize_t written = ::write(s.fd, line.data(), line.size());
  if (written != static_cast<ssize_t>(line.size())) {
    Log::Error("Analytics: could not write the event to " + std::string(kEventsFile));
    return;
  }
  if (!s.running) return;
  ++s.appended;
  s.idle = false;
  s.wake.notify_all();
  const off_t end = ::lseek(s.fd, 0, SEEK_CUR);
  if (end < 0) return;  // the uploader finds it in the file
  Line l;
  l.end = static_cast<uint64_t>(end);
  l.start = l.end - line.size();
  line.pop_back();
  l.text = std::move(line);
  s.queue.push_back(std::move(l));
  if (s.queue.size() > std::max<size_t>(s.config.maxQueuedLines, 1)) {
    s.queue.pop_front();
    if (!s.overflowLogged) {
      s.overflowLogged = true;
      Log::Warning("Analytics: too many events wait for upload; the oldest are sent later from the file");
    }
  }
}

}  // namespace

void Start(const Config& config) {
  if (Started()) Stop();
  State& s = S();
  const auto file = config.dataDir / kEventsFile;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) Log::Error("Analytics: cannot open " + file.string() + "; events are dropped");

  // A power cut can leave a last line without its end; the next event starts afresh.
  if (fd >= 0) {
    const uint64_t size = FileSize(file);
    if (size > 0) {
      std::ifstream in(file, std::ios::binary);
      in.seekg(static_cast<std::streamoff>(size - 1));
      char last = '\n';
      in.get(last);
      if (last != '\n' && ::write(fd, "\n", 1) != 1) Log::Error("Analytics: could not end the torn last line");
    }
  }

  std::unique_lock lock(s.mutex);
  s.config = config;
  s.fd = fd;
  s.session = NewSessionId();
  s.enabled = ServiceSettings::Bool("analytics_enabled", true);
  s.started = true;
  s.queue.clear();
  s.overflowLogged = false;
  s.stopping = false;
  s.idle = false;
  s.address.reset();
  if (config.uploadUrl.empty() || fd < 0) return;
  std::string why;
  s.address = ServiceSettings::ParseHttpAddress(config.uploadUrl, &why);
  if (!s.address) {
    Log::Warning("Analytics: upload address \"" + config.uploadUrl + "\" refused: " + why + "; events stay in the file");
    return;
  }
  const uint64_t size = FileSize(file);
  s.cursor = ReadCursor(config.dataDir);
  // A cursor past the end belongs to an older file that has since been replaced.
  if (s.cursor > size) s.cursor = 0;
  s.running = true;
  s.thread = std::thread(UploaderMain);
}

void Stop() {
  State& s = S();
  std::unique_lock lock(s.mutex);
  if (!s.started) return;
  StopUploader(s, lock);
  s.queue.clear();
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.started = false;
}

bool Started() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  return s.started;
}

bool Flush() {
  State& s = S();
  std::unique_lock lock(s.mutex);
  if (!s.running) return false;
  const uint64_t failures = s.failures;
  ++s.flushRequests;
  s.wake.notify_all();
  s.changed.wait(lock, [&] { return !s.running || s.failures != failures || s.idle; });
  return s.running && s.idle && s.failures == failures;
}

void SetCollectionEnabled(bool on) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  s.enabled = on;
}

bool CollectionEnabled() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  return s.enabled;
}

void LogEvent(std::string_view name, const Params& params) {
  State& s = S();
  if (name.empty()) {
    Log::Warning("Analytics: an event without a name is dropped");
    return;
  }
  std::lock_guard lock(s.mutex);
  if (!s.started || !s.enabled || s.fd < 0) return;
  Json line = Json::object();
  line["time"] = Clock::UnixSeconds() * 1000;
  line["session"] = s.session;
  line["name"] = name;
  Json p = Json::object();
  for (const auto& [key, value] : params) p[key] = ValueJson(value);
  line["params"] = std::move(p);
  // Invalid UTF-8 in a parameter is replaced rather than letting dump() throw.
  WriteLine(s, line.dump(-1, ' ', false, Json::error_handler_t::replace));
}

const std::string& SessionId() {
  State& s = S();
  std::lock_guard lock(s.mutex);
  return s.session;
}

std::vector<Event> ReadEvents(const std::filesystem::path& dataDir) {
  std::vector<Event> events;
  std::ifstream in(dataDir / kEventsFile, std::ios::binary);
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    if (text.empty()) continue;
    if (auto e = ParseEvent(text)) {
      events.push_back(std::move(*e));
    } else {
      Log::Warning(std::string(kEventsFile) + " line " + std::to_string(number) + " is not an event; skipped");
    }
  }
  return events;
}

}  // namespace engine::Analytics
