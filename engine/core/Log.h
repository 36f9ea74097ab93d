#pragma once
// The engine's log: one line per entry on standard error, "[info] ", "[warning] " or
// "[error] " followed by the text. Tests install a capture to read and count lines.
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
