/*
 * Formats each entry, echoes it to standard error, and keeps it in a fixed ring and in the
 * innermost capture. Every entry passes through Write, which holds one mutex while it fills the
 * ring slot, appends to the capture and prints. The ring has two readers: RecentLines copies under
 * the same mutex, while WriteRecentTo takes no lock and relies on the atomic count and lengths.
 * Captures form a stack through previous_, changed under that mutex.
 */
#include "engine/core/Log.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace engine {
namespace {
// Innermost live capture, or null. Not owned, and read and written only with g_mutex held.
LogCapture* g_capture = nullptr;
// Uploaders and fetchers log from their own threads.
std::mutex g_mutex;

// The ring the crash handler reads. Slots are plain arrays so that reading them needs
// neither a lock nor the heap; g_recentCount only grows, and a slot is complete once
// the count past it has been published.
struct RecentLine {
  // Not null-terminated; length alone says how many bytes count.
  char text[Log::kRecentLineMax];
  std::atomic<int> length{0};
};
RecentLine g_recent[Log::kRecentLines];
std::atomic<uint64_t> g_recentCount{0};

// The caller must hold g_mutex: the count is loaded and later stored as two separate steps, so two
// writers at once would fill the same slot.
void Remember(const char* prefix, std::string_view text) {
  const uint64_t n = g_recentCount.load(std::memory_order_relaxed);
  // Once the ring is full this overwrites the oldest line: entry 64 lands in slot 0 again.
  RecentLine& slot = g_recent[n % Log::kRecentLines];
  slot.length.store(0, std::memory_order_relaxed);
  const size_t p = std::min(std::strlen(prefix), size_t{Log::kRecentLineMax});
  std::memcpy(slot.text, prefix, p);
  // The prefix uses up part of the room: "[info] " takes 7 of the 255 bytes, so 248 are left for
  // the text.
  const size_t t = std::min(text.size(), Log::kRecentLineMax - p);
  std::memcpy(slot.text + p, text.data(), t);
  // A line of several lines stays one line in the report.
  for (size_t i = p; i < p + t; ++i)
    if (slot.text[i] == '\n' || slot.text[i] == '\r') slot.text[i] = ' ';
  slot.length.store(static_cast<int>(p + t), std::memory_order_relaxed);
  // Release pairs with the acquire loads in the readers, so whoever sees the new count also sees
  // the bytes and length stored before it.
  g_recentCount.store(n + 1, std::memory_order_release);
}

const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "[info] ";
    case LogLevel::Warning: return "[warning] ";
    case LogLevel::Error: return "[error] ";
  }
  return "[info] ";
}
}  // namespace

std::string Log::Format(LogLevel level, std::string_view text) {
  std::string line = Prefix(level);
  line.append(text);
  return line;
}

void Log::Write(LogLevel level, std::string_view text) {
  // The mutex is not recursive, so nothing called below may log.
  std::lock_guard lock(g_mutex);
  Remember(Prefix(level), text);
  bool echo = true;
  if (g_capture != nullptr) {
    // The capture stores the bare text without its prefix, which is what the Count functions
    // compare with.
    g_capture->entries_.push_back({level, std::string(text)});
    echo = g_capture->echo_;
  }
  if (echo) {
    std::string line = Format(level, text);
    line.push_back('\n');
    // Line and newline go out in one call, so other output to stderr does not land between them.
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

std::vector<std::string> Log::RecentLines() {
  std::lock_guard lock(g_mutex);
  const uint64_t n = g_recentCount.load(std::memory_order_acquire);
  // With 70 entries logged, first is 6, and entries 6 to 69 come back in that order.
  const uint64_t first = n > kRecentLines ? n - kRecentLines : 0;
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(n - first));
  for (uint64_t i = first; i < n; ++i) {
    const RecentLine& slot = g_recent[i % kRecentLines];
    lines.emplace_back(slot.text, static_cast<size_t>(slot.length.load(std::memory_order_relaxed)));
  }
  return lines;
}

void Log::WriteRecentTo(int fd) {
  const uint64_t n = g_recentCount.load(std::memory_order_acquire);
  const uint64_t first = n > kRecentLines ? n - kRecentLines : 0;
  for (uint64_t i = first; i < n; ++i) {
    const RecentLine& slot = g_recent[i % kRecentLines];
    int length = slot.length.load(std::memory_order_relaxed);
    // Keeps the size within the slot's buffer whatever was read.
    length = std::clamp(length, 0, kRecentLineMax);
    // The report is best effort: a short write is not retried.
    if (length > 0 && ::write(fd, slot.text, static_cast<size_t>(length)) < 0) return;
    if (::write(fd, "\n", 1) < 0) return;
  }
}

LogCapture::LogCapture(bool echo) : echo_(echo) {
  std::lock_guard lock(g_mutex);
  previous_ = g_capture;
  g_capture = this;
}
LogCapture::~LogCapture() {
  std::lock_guard lock(g_mutex);
  // Restores whatever was installed before, so nested captures must end in reverse order of
  // creation.
  g_capture = previous_;
}

int LogCapture::Count(std::string_view text) const {
  std::lock_guard lock(g_mutex);
  int n = 0;
  for (const auto& e : entries_) n += e.text == text ? 1 : 0;
  return n;
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
  std::lock_guard lock(g_mutex);
  int n = 0;
  for (const auto& e : entries_) n += (e.level == level && e.text == text) ? 1 : 0;
  return n;
}

int LogCapture::CountLevel(LogLevel level) const {
  std::lock_guard lock(g_mutex);
  int n = 0;
  for (const auto& e : entries_) n += e.level == level ? 1 : 0;
  return n;
}

// An empty fragment is found in every entry, so it counts them all.
int LogCapture::CountContaining(std::string_view fragment) const {
  std::lock_guard lock(g_mutex);
  int n = 0;
  for (const auto& e : entries_) n += e.text.find(fragment) != std::string::npos ? 1 : 0;
  return n;
}

}  // namespace engine
