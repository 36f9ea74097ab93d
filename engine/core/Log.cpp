#include "engine/core/Log.h"

#include <cstdio>

namespace engine {
namespace {
LogCapture* g_capture = nullptr;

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
  bool echo = true;
  if (g_capture != nullptr) {
    g_capture->entries_.push_back({level, std::string(text)});
    echo = g_capture->echo_;
  }
  if (echo) {
    std::string line = Format(level, text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

LogCapture::LogCapture(bool echo) : echo_(echo), previous_(g_capture) { g_capture = this; }
LogCapture::~LogCapture() { g_capture = previous_; }

int LogCapture::Count(std::string_view text) const {
  int n = 0;
  for (const auto& e : entries_) n += e.text == text ? 1 : 0;
  return n;
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
  int n = 0;
  for (const auto& e : entries_) n += (e.level == level && e.text == text) ? 1 : 0;
  return n;
}

int LogCapture::CountLevel(LogLevel level) const {
  int n = 0;
  for (const auto& e : entries_) n += e.level == level ? 1 : 0;
  return n;
}

int LogCapture::CountContaining(std::string_view fragment) const {
  int n = 0;
  for (const auto& e : entries_) n += e.text.find(fragment) != std::string::npos ? 1 : 0;
  return n;
}

}  // namespace engine
