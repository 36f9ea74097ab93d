#pragma once
// The engine's log: one line per entry on standard error, "[info] ", "[warning] " or
// "[error] " followed by the text. Tests install a capture to read and count lines.
// Any thread may log: one lock orders the entries. A capture's Count functions take
// that lock; Entries() does not, so read it only once background work has been joined.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);

// "[info] text" and so on: exactly the line that goes to standard error.
std::string Format(LogLevel level, std::string_view text);

// The last kRecentLines formatted lines, captured or not, are kept in fixed buffers so
// that a crash report can include them. A line longer than kRecentLineMax bytes keeps
// only its start; line breaks inside an entry become spaces.
inline constexpr int kRecentLines = 64;
inline constexpr int kRecentLineMax = 255;
// Oldest first.
std::vector<std::string> RecentLines();
// Writes the same lines to `fd`, each ending in '\n'. Async-signal-safe: no locks, no
// allocation, only write(); a line being logged on another thread at that moment may
// come out torn.
void WriteRecentTo(int fd);
}  // namespace Log

// While alive, every entry is recorded here as well. With echo off (the default) the
// entries do not reach standard error, so tests that provoke errors stay quiet.
// Captures nest; the innermost one receives the entries.
class LogCapture {
 public:
  struct Entry {
    LogLevel level;
    std::string text;
  };

  explicit LogCapture(bool echo = false);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Entry>& Entries() const { return entries_; }
  // How many entries have exactly this text (and level, when given).
  int Count(std::string_view text) const;
  int Count(LogLevel level, std::string_view text) const;
  int CountLevel(LogLevel level) const;
  // Entries whose text contains the fragment.
  int CountContaining(std::string_view fragment) const;
  void Clear() { entries_.clear(); }

 private:
  friend void Log::Write(LogLevel, std::string_view);
  std::vector<Entry> entries_;
  bool echo_;
  LogCapture* previous_;
};

}  // namespace engine
