// Handing an address to the desktop. The address goes to the opener as one argument of
// its own, never through a shell, so nothing in it is ever run as a command.
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"

extern char** environ;

namespace engine::detail {
namespace {
// Openers we started and have not reaped yet. The opener usually hands the address to a
// browser and exits at once; it is reaped on the next call instead of by a waiting
// thread, so at most a few finished ones linger until the process ends.
std::vector<pid_t> g_openers;

void ReapOpeners() {
  std::erase_if(g_openers, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}
}  // namespace

void HandURLToDesktop(const std::string& url) {
  Log::Info("Open URL: " + url);
  if (Application::IsHeadless()) return;
  ReapOpeners();
  // An address starting with '-' would read as an option of the opener.
  if (url.empty() || url.front() == '-') {
    Log::Warning("Not an address to open: " + url);
    return;
  }
  std::string program = "xdg-open";
  std::string arg = url;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log::Warning("Could not start xdg-open for " + url);
    return;
  }
  g_openers.push_back(pid);
}

}  // namespace engine::detail
