/*
 * Turns a fatal signal into a text report on disk and later posts waiting reports to a server.
 * Install copies the folder path and version into fixed buffers and hooks the signals;
 * OnFatalSignal builds the report from those buffers and then lets the process die. A later run
 * calls HandlePending, which finds the reports through Pending and gives them to UploadAll on a
 * background thread. The file name links the two halves: the handler composes it and ReportTime
 * takes it apart, so both must change together. The upload half shares g_upload under its mutex,
 * and WaitForUploads ends it.
 */
#include "engine/platform/CrashReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/platform/ServiceSettings.h"

// The handler runs in a process whose heap and locks may be broken, so everything it
// needs is prepared at Install in fixed buffers, and it calls only open, write, close,
// clock_gettime, getpid, sigaction, raise and the backtrace functions (backtrace()
// runs once at Install so that the unwinder library is already loaded; loading it
// would allocate).

namespace engine::CrashReport {
namespace {

// The position here is also the index into g_previous, so Install and Uninstall must walk this
// list in the same order.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr size_t kPathMax = 4096;
constexpr size_t kAltStackSize = 64 * 1024;
constexpr int kMaxFrames = 64;

// All of it written at Install and only read by the handler.
char g_folder[kPathMax];  // "<data folder>/crash-"
size_t g_folderLength = 0;
char g_version[128];
struct sigaction g_previous[kSignalCount];
bool g_installed = false;
bool g_ownStack = false;
alignas(16) char g_altStack[kAltStackSize];
// Unlike the buffers above, the handler itself sets this. A second fatal signal during the report
// finds 1, skips the report and goes straight to the default action.
volatile sig_atomic_t g_inHandler = 0;

// Signal-safe text building into a fixed buffer.
struct Text {
  char* data;
  size_t capacity;
  size_t length = 0;
  // Cuts text that does not fit instead of failing. One byte is held back for the terminator, so
  // length stays at or below capacity - 1 and data is a valid C string after each call.
  void Add(const char* s, size_t n) {
    n = std::min(n, capacity - 1 - length);
    std::memcpy(data + length, s, n);
    length += n;
    data[length] = '\0';
  }
  void Add(const char* s) { Add(s, std::strlen(s)); }
  // Digits come out lowest first and are then reversed: 305 is collected as 5, 0, 3 and added as
  // "305". The do loop makes 0 print as "0", and 24 bytes hold the 20 digits of the largest 64-bit
  // value.
  void AddNumber(unsigned long long v) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    char out[24];
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    Add(out, static_cast<size_t>(n));
  }
  void AddHex(uintptr_t v) {
    char out[2 + 2 * sizeof(uintptr_t)];
    size_t n = 0;
    out[n++] = '0';
    out[n++] = 'x';
    bool started = false;
    for (int shift = static_cast<int>(sizeof(uintptr_t) * 8) - 4; shift >= 0; shift -= 4) {
      const unsigned nibble = (v >> shift) & 0xF;
      // Leading zeros are skipped until the first nonzero nibble, but the last nibble is always
      // written: 0x1f0 gives "0x1f0" and a null address gives "0x0".
      if (nibble != 0 || started || shift == 0) {
        started = true;
        out[n++] = "0123456789abcdef"[nibble];
      }
    }
    Add(out, n);
  }
};

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
  }
  return "signal";
}

// write may take only part of the buffer, so the rest is offered again. An error or a zero return
// ends the attempt quietly, leaving what was already written.
void WriteAll(int fd, const char* s, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, s, n);
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}
void WriteText(int fd, const Text& t) { WriteAll(fd, t.data, t.length); }

void OnFatalSignal(int sig, siginfo_t* info, void*) {
  if (g_inHandler == 0) {
    g_inHandler = 1;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const pid_t pid = getpid();

    // The folder prefix is at most kPathMax - 1 bytes, and the extra 64 hold two numbers of up to
    // 20 digits, the dash, ".txt" and the terminator, so the path is never cut.
    char pathBuffer[kPathMax + 64];
    Text path{pathBuffer, sizeof(pathBuffer)};
    path.Add(g_folder, g_folderLength);
    path.AddNumber(static_cast<unsigned long long>(now.tv_sec));
    path.Add("-");
    path.AddNumber(static_cast<unsigned long long>(pid));
    path.Add(".txt");

    const int fd = ::open(path.data, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      char headBuffer[512];
      Text head{headBuffer, sizeof(headBuffer)};
      head.Add("Knockabout crash report\nsignal: ");
      head.Add(SignalName(sig));
      head.Add(" (");
      head.AddNumber(static_cast<unsigned long long>(sig));
      head.Add(")\n");
      // A signal sent by kill() or raise() carries a sender, not a fault address.
      if (info != nullptr && (info->si_code == SI_USER || info->si_code == SI_TKILL || info->si_code == SI_QUEUE)) {
        head.Add("sent by pid: ");
        head.AddNumber(static_cast<unsigned long long>(info->si_pid));
      } else {
        head.Add("address: ");
        head.AddHex(reinterpret_cast<uintptr_t>(info != nullptr ? info->si_addr : nullptr));
      }
      head.Add("\nversion: ");
      head.Add(g_version);
      head.Add("\ntime: ");
      head.AddNumber(static_cast<unsigned long long>(now.tv_sec));
      head.Add("\npid: ");
      head.AddNumber(static_cast<unsigned long long>(pid));
      head.Add("\n\nbacktrace:\n");
      // The header goes out before the backtrace is taken, so a further crash while unwinding
      // still leaves the signal, address and version in the file.
      WriteText(fd, head);
      void* frames[kMaxFrames];
      const int count = backtrace(frames, kMaxFrames);
      backtrace_symbols_fd(frames, count, fd);
      static constexpr char kLogTitle[] = "\nlast log lines:\n";
      WriteAll(fd, kLogTitle, sizeof(kLogTitle) - 1);
      Log::WriteRecentTo(fd);
      ::close(fd);
    }

    char noteBuffer[kPathMax + 128];
    Text note{noteBuffer, sizeof(noteBuffer)};
    note.Add("[error] fatal ");
    note.Add(SignalName(sig));
    note.Add(fd >= 0 ? "; crash report written to " : "; no crash report could be written to ");
    note.Add(path.data, path.length);
    note.Add("\n");
    WriteText(STDERR_FILENO, note);
  }
  // Die of the same signal as before, so the parent and the shell see what happened.
  struct sigaction dfl {};
  // The default action is set here, not the one saved in g_previous. Without this change the raise
  // below would enter this handler again.
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  // The signal is blocked while its own handler runs, because SA_NODEFER is not set. The raise
  // therefore stays pending and kills the process when the handler returns.
  raise(sig);
}

// Waiting reports: "crash-<seconds>-<pid>.txt".
bool ReportTime(const std::filesystem::path& file, long long& seconds, long long& pid) {
  const std::string name = file.filename().string();
  if (name.rfind("crash-", 0) != 0 || name.size() < 11 || name.substr(name.size() - 4) != ".txt") return false;
  // Drops the 6 characters of "crash-" and the 4 of ".txt". "crash-1700000000-42.txt" has 23
  // characters, so 13 are kept: "1700000000-42". The minimum size of 11 leaves at least one
  // character here.
  const std::string middle = name.substr(6, name.size() - 10);
  const size_t dash = middle.find('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 == middle.size()) return false;
  const std::string a = middle.substr(0, dash);
  const std::string b = middle.substr(dash + 1);
  // Eighteen digits always fit a long long, so stoll below cannot throw. A second dash ends up in
  // b and is rejected here as a non-digit.
  auto digits = [](const std::string& s) { return s.size() <= 18 && s.find_first_not_of("0123456789") == std::string::npos; };
  if (!digits(a) || !digits(b)) return false;
  seconds = std::stoll(a);
  pid = std::stoll(b);
  return true;
}

// The background upload of waiting reports. Waiting for it is bounded: a server that
// holds a request open past the bound has its connection cut.
struct Upload {
  // Guards done, cancel, client and the thread handle, which the launching thread and the upload
  // thread share.
  std::mutex mutex;
  std::condition_variable finished;
  std::thread thread;
  bool done = true;
  bool cancel = false;
  httplib::Client* client = nullptr;
  ~Upload();
};
// The destructor waits for the upload at process exit, since destroying a thread that is still
// joinable would call terminate().
Upload g_upload;
constexpr auto kWaitBound = std::chrono::seconds(5);

void UploadAll(ServiceSettings::HttpAddress address, std::vector<std::filesystem::path> files) {
  httplib::Client client(address.host, address.port);
  client.set_connection_timeout(2);
  client.set_read_timeout(3);
  client.set_write_timeout(3);
  client.set_keep_alive(true);
  {
    std::lock_guard lock(g_upload.mutex);
    // Published so that WaitForUploads can cut a request in progress from another thread.
    g_upload.client = &client;
  }
  for (const auto& file : files) {
    {
      std::lock_guard lock(g_upload.mutex);
      // cancel is looked at between files only; a request already under way is ended by
      // client->stop().
      if (g_upload.cancel) break;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream body;
    body << in.rdbuf();
    if (!in) {
      Log::Warning("Crash report unreadable: " + file.string());
      continue;
    }
    httplib::Headers headers = {{"X-Crash-Report", file.filename().string()}};
    auto result = client.Post(address.path.c_str(), headers, body.str(), "text/plain");
    if (!result) {
      Log::Warning("Crash report upload failed (" + httplib::to_string(result.error()) + "); kept " + file.string());
      break;  // the server is away: the rest waits for the next launch too
    }
    if (result->status < 200 || result->status > 299) {
      Log::Warning("Crash report upload failed (status " + std::to_string(result->status) + "); kept " + file.string());
      // The server answered but did not accept this report, so the file stays and the next one is
      // still tried.
      continue;
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (ec)
      Log::Warning("Crash report sent but not removed: " + file.string());
    else
      Log::Info("Crash report sent: " + file.string());
  }
  std::lock_guard lock(g_upload.mutex);
  // Cleared under the lock, which is released before the local client is destroyed. WaitForUploads
  // therefore sees either a live client or null.
  g_upload.client = nullptr;
  g_upload.done = true;
  g_upload.finished.notify_all();
}

Upload::~Upload() { WaitForUploads(); }

}  // namespace

void Install(const std::filesystem::path& dataDir) {
  // Hooking twice without this would save our own handler in g_previous, and Uninstall would then
  // restore it instead of the earlier one.
  if (g_installed) Uninstall();
  const std::string folder = (dataDir / "crash-").string();
  if (folder.size() >= kPathMax) {
    Log::Error("Crash reports: the data folder's path is too long; no crash handler");
    return;
  }
  std::memcpy(g_folder, folder.c_str(), folder.size() + 1);
  g_folderLength = folder.size();
  const std::string& version = Application::Version();
  // A version longer than 127 bytes is cut, which also keeps the whole report header within its
  // 512-byte buffer.
  const size_t v = std::min(version.size(), sizeof(g_version) - 1);
  std::memcpy(g_version, version.data(), v);
  g_version[v] = '\0';

  // The first call loads the unwinder; it must not happen inside the handler.
  void* frames[4];
  (void)backtrace(frames, 4);

  // A stack overflow leaves no stack to run the handler on.
  stack_t current{};
  g_ownStack = false;
  // An alternate stack belongs to the calling thread. One that is already set is kept, and
  // g_ownStack records whether Uninstall has one of ours to switch off.
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t alt{};
    alt.ss_sp = g_altStack;
    alt.ss_size = sizeof(g_altStack);
    alt.ss_flags = 0;
    g_ownStack = sigaltstack(&alt, nullptr) == 0;
  }

  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
  g_inHandler = 0;
  g_installed = true;
}

void Uninstall() {
  if (!g_installed) return;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  if (g_ownStack) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    g_ownStack = false;
  }
  g_installed = false;
}

std::vector<std::filesystem::path> Pending(const std::filesystem::path& dataDir) {
  struct Found {
    long long seconds, pid;
    std::filesystem::path path;
  };
  std::vector<Found> found;
  std::error_code ec;
  // A folder that cannot be opened sets ec, so the result is an empty list and not an exception.
  for (std::filesystem::directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec)) {
    long long seconds = 0, pid = 0;
    if (it->is_regular_file(ec) && ReportTime(it->path(), seconds, pid)) found.push_back({seconds, pid, it->path()});
  }
  // Compares numbers, not names: for the same second, pid 7 comes before pid 12, although "12"
  // sorts first as text.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.seconds != b.seconds ? a.seconds < b.seconds : a.pid < b.pid;
  });
  std::vector<std::filesystem::path> paths;
  for (auto& f : found) paths.push_back(std::move(f.path));
  return paths;
}

int HandlePending(const std::filesystem::path& dataDir, const std::string& uploadUrl) {
  // Ends an earlier upload first, so its files are not posted twice and g_upload.thread is free;
  // assigning over a joinable thread would call terminate().
  WaitForUploads();
  std::vector<std::filesystem::path> files = Pending(dataDir);
  for (const auto& file : files) Log::Warning("Crash report waiting: " + file.string());
  if (files.empty() || uploadUrl.empty()) return static_cast<int>(files.size());
  std::string why;
  auto address = ServiceSettings::ParseHttpAddress(uploadUrl, &why);
  if (!address) {
    Log::Warning("Crash reports: upload address \"" + uploadUrl + "\" refused: " + why + "; the reports stay");
    return static_cast<int>(files.size());
  }
  // Taken before files is moved into the thread. It counts the reports found, whatever the upload
  // later achieves.
  const int count = static_cast<int>(files.size());
  std::lock_guard lock(g_upload.mutex);
  // Set before the thread starts, so a wait that follows cannot take the initial true for a
  // finished upload.
  g_upload.done = false;
  g_upload.cancel = false;
  g_upload.thread = std::thread(UploadAll, std::move(*address), std::move(files));
  return count;
}

void WaitForUploads() {
  std::unique_lock lock(g_upload.mutex);
  if (!g_upload.thread.joinable()) return;
  if (!g_upload.finished.wait_for(lock, kWaitBound, [] { return g_upload.done; })) {
    g_upload.cancel = true;
    if (g_upload.client != nullptr) g_upload.client->stop();
  }
  // The handle is moved out so that a later call finds nothing to join. The lock must be released
  // before join, because UploadAll needs it to finish.
  std::thread thread = std::move(g_upload.thread);
  lock.unlock();
  thread.join();
}

}  // namespace engine::CrashReport
