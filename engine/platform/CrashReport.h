#pragma once
// Crash reports: a fatal-signal handler (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// writes crash-<unix seconds>-<pid>.txt into the data folder with the signal, a
// backtrace and the last log lines, using only async-signal-safe calls, then lets the
// signal kill the process as before. The next launch finds the waiting reports.
#include <filesystem>
#include <string>
#include <vector>

namespace engine::CrashReport {

void Install(const std::filesystem::path& dataDir);
void Uninstall();

// Reports waiting in the data folder, oldest first.
std::vector<std::filesystem::path> Pending(const std::filesystem::path& dataDir);
// At launch: logs "Crash report waiting: <file>" for each; with an address, posts each
// (in the background) and removes the ones the server accepted. Returns how many wait.
int HandlePending(const std::filesystem::path& dataDir, const std::string& uploadUrl);
// Joins the background upload, if any (orderly quit, tests).
void WaitForUploads();

}  // namespace engine::CrashReport
