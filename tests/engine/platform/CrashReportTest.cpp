// Crash reports: a child process that crashes leaves one report with the signal, a
// backtrace and its last log lines, and still dies of that signal; the next launch
// lists waiting reports, and posts them, removing those the server took.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/CrashReport.h"
#include "tests/support/TestWorld.h"

namespace engine {
namespace {

// Its only caller is compiled out when KA_SANITIZED is defined, hence the attribute.
[[maybe_unused]] std::string ReadReport(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

// Collects posted crash reports on a free loopback port. The handler runs on the server's own
// threads while the test thread changes the status and reads the bodies, so both are touched only
// under mutex_. The port is fixed before the listening thread starts and never changes afterwards,
// which is why Url() takes no lock.
class ReportServer {
 public:
  ReportServer() {
    server_.Post("/crash", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      res.status = status_;
      // Only accepted reports are kept, so a round answered with 500 leaves no trace in Bodies().
      // The report's file name travels in the X-Crash-Report header.
      if (status_ == 200) bodies_.push_back(req.get_header_value("X-Crash-Report") + "|" + req.body);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~ReportServer() {
    // stop() makes listen_after_bind() return; without it the join would wait forever. The join
    // comes before the members are destroyed, since the thread still uses them.
    server_.stop();
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/crash"; }
  void SetStatus(int s) {
    std::lock_guard lock(mutex_);
    status_ = s;
  }
  // "<file name>|<body>" per accepted report.
  std::vector<std::string> Bodies() {
    std::lock_guard lock(mutex_);
    return bodies_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  int status_ = 200;
  std::vector<std::string> bodies_;
};

class CrashReportTest : public ::testing::Test {
 protected:
  // Runs before dir_ is destroyed, so no upload is still working on the directory when it goes. A
  // ReportServer local to a test is gone by then, so those tests also wait for the uploads
  // themselves.
  void TearDown() override { CrashReport::WaitForUploads(); }
  test::TempDir dir_;
};

// The child installs the handler, logs, and dies by `sig` the way a real fault would.
[[maybe_unused]] void CrashChild(const std::filesystem::path& dir, int sig) {
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);  // a test's crash leaves no core file behind
  const int devNull = ::open("/dev/null", O_WRONLY);
  if (devNull >= 0) ::dup2(devNull, STDERR_FILENO);  // nor the handler's note in the test output
  ::alarm(30);  // a lock left held by another thread at fork() ends the child, not the run
  CrashReport::Install(dir);
  {
    // Captured lines must still reach the recent-lines store, because the parent looks for them in
    // the report. The capture ends with this block, before the crash.
    LogCapture quiet;  // keep the child's lines off the test's output
    Log::Info("loading arena");
    Log::Warning("about to fail");
    Log::Info("last words before the crash");
  }
  if (sig == SIGSEGV) {
    // The outer volatile makes the pointer's value unknown to the compiler and the inner one makes
    // the store count as a visible effect, so the write through null is really carried out and
    // faults at address 0.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
  } else if (sig == SIGABRT) {
    std::abort();
  } else {
    // SIGFPE, SIGBUS and SIGILL are sent by the child to itself, so their reports name a sending
    // pid instead of a fault address.
    std::raise(sig);
  }
  ::_exit(3);  // the handler did not end the process
}

TEST_F(CrashReportTest, CrashLeavesOneReportAndDiesOfTheSignal) {
#ifdef KA_SANITIZED
  GTEST_SKIP() << "the sanitizers' own fatal-signal handlers take these signals first";
#else
  struct Case {
    int sig;
    const char* name;
  };
  for (const Case c : {Case{SIGSEGV, "SIGSEGV"}, Case{SIGABRT, "SIGABRT"}, Case{SIGFPE, "SIGFPE"}, Case{SIGBUS, "SIGBUS"},
                       Case{SIGILL, "SIGILL"}}) {
    SCOPED_TRACE(c.name);
    // A directory for each signal, so that exactly one report is expected every time.
    test::TempDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // CrashChild never returns: it dies of a signal or leaves through _exit(3), so the child
    // cannot run on into the rest of the test program.
    if (child == 0) CrashChild(dir.Path(), c.sig);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Fails if the child reached _exit(3), that is, if it outlived its own signal.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    // A child ended by its 30-second alarm was also killed by a signal, so the number has to match
    // too.
    EXPECT_EQ(WTERMSIG(status), c.sig);

    const auto reports = CrashReport::Pending(dir.Path());
    ASSERT_EQ(reports.size(), 1u);
    const std::string name = reports[0].filename().string();
    EXPECT_EQ(name.rfind("crash-", 0), 0u) << name;
    EXPECT_NE(name.find("-" + std::to_string(child) + ".txt"), std::string::npos) << name;
    const std::string text = ReadReport(reports[0]);
    EXPECT_NE(text.find(std::string("signal: ") + c.name), std::string::npos) << text;
    // A real fault names its address; a raised signal its sender.
    EXPECT_NE(text.find(c.sig == SIGSEGV ? "\naddress: 0x0\n" : "\nsent by pid: " + std::to_string(child) + "\n"),
              std::string::npos)
        << text;
    // backtrace_symbols_fd writes lines such as "binary(+0x1234)[0x5678]".
    const size_t trace = text.find("backtrace:\n");
    ASSERT_NE(trace, std::string::npos) << text;
    EXPECT_NE(text.find("[0x", trace), std::string::npos) << text;
    const size_t logs = text.find("last log lines:\n");
    ASSERT_NE(logs, std::string::npos) << text;
    // Searching from the section's heading on proves that the line stands under it and not
    // somewhere earlier in the report.
    EXPECT_NE(text.find("[info] last words before the crash\n", logs), std::string::npos) << text;
    EXPECT_NE(text.find("[warning] about to fail\n", logs), std::string::npos) << text;
  }
#endif
}

TEST(LogRecentLinesTest, KeepsTheLastLinesWhole) {
  LogCapture quiet;
  for (int i = 0; i < Log::kRecentLines + 10; ++i) Log::Info("line " + std::to_string(i));
  Log::Error("two\nlines");
  Log::Warning(std::string(1000, 'x'));
  const auto lines = Log::RecentLines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(Log::kRecentLines));
  EXPECT_EQ(lines[0], "[info] line 12");
  EXPECT_EQ(lines[Log::kRecentLines - 3], "[info] line 73");
  // The line break inside the message becomes a space, so one message stays one line.
  EXPECT_EQ(lines[Log::kRecentLines - 2], "[error] two lines");
  // The limit counts the level prefix: "[warning] " takes 10 characters, which leaves
  // kRecentLineMax - 10 for the text.
  EXPECT_EQ(lines.back(), "[warning] " + std::string(Log::kRecentLineMax - 10, 'x'));

  // What the crash handler writes is the same lines.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::thread reader;
  std::string written;
  // Reads while the lines are being written, because a pipe holds a limited amount and a writer
  // with no reader would block once it is full. The loop ends when read() returns 0, which happens
  // only after the write end is closed, so that close has to come before the join.
  reader = std::thread([&] {
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof(buf))) > 0;) written.append(buf, static_cast<size_t>(n));
  });
  Log::WriteRecentTo(fds[1]);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  std::string expected;
  for (const auto& l : lines) expected += l + "\n";
  EXPECT_EQ(written, expected);
}

// Both numbers are compared as numbers. Sorted as text, 1700000100 would come before 999 and,
// within the same second number, 20 before 3.
TEST_F(CrashReportTest, PendingListsOnlyReportsOldestFirst) {
  WriteText(dir_.Path() / "crash-1700000100-20.txt", "b");
  WriteText(dir_.Path() / "crash-1700000100-3.txt", "a");
  WriteText(dir_.Path() / "crash-999-7.txt", "oldest");
  // Near misses, each wrong in one way: no numbers, only one number, another extension, a letter
  // where a number belongs, an unrelated file, and an extra suffix.
  for (const char* other : {"crash-.txt", "crash-12.txt", "crash-1-2.log", "crash-x-2.txt", "settings.json", "crash-1-2.txt.tmp"})
    WriteText(dir_.Path() / other, "not a report");
  std::vector<std::string> names;
  for (const auto& p : CrashReport::Pending(dir_.Path())) names.push_back(p.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"crash-999-7.txt", "crash-1700000100-3.txt", "crash-1700000100-20.txt"}));
  // A directory that does not exist gives an empty list, not an error.
  EXPECT_TRUE(CrashReport::Pending(dir_.Path() / "missing").empty());
}

TEST_F(CrashReportTest, WaitingReportsAreLoggedAndKeptWithoutAnAddress) {
  WriteText(dir_.Path() / "crash-100-1.txt", "one");
  WriteText(dir_.Path() / "crash-200-1.txt", "two");
  // An empty address means no upload and is no reason to complain; the https address and the one
  // without a scheme are each refused with one message. The count returned is 2 in all three
  // cases, as it tells how many reports wait, not how many were sent.
  for (const char* url : {"", "https://reports.example/crash", "reports.example"}) {
    SCOPED_TRACE(url);
    LogCapture log;
    EXPECT_EQ(CrashReport::HandlePending(dir_.Path(), url), 2);
    CrashReport::WaitForUploads();
    EXPECT_EQ(log.Count("Crash report waiting: " + (dir_.Path() / "crash-100-1.txt").string()), 1);
    EXPECT_EQ(log.Count("Crash report waiting: " + (dir_.Path() / "crash-200-1.txt").string()), 1);
    EXPECT_EQ(log.CountContaining("refused"), std::string(url).empty() ? 0 : 1);
    EXPECT_EQ(CrashReport::Pending(dir_.Path()).size(), 2u);
  }
  LogCapture log;
  // With no reports there is nothing to post and nothing to log, even though an address is given.
  EXPECT_EQ(CrashReport::HandlePending(dir_.Path() / "missing", "http://127.0.0.1:9/"), 0);
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(CrashReportTest, AcceptedReportsArePostedAndRemoved) {
  LogCapture quiet;
  ReportServer server;
  WriteText(dir_.Path() / "crash-100-1.txt", "first report");
  WriteText(dir_.Path() / "crash-200-1.txt", "second report");
  server.SetStatus(500);
  EXPECT_EQ(CrashReport::HandlePending(dir_.Path(), server.Url()), 2);
  // The uploads run in the background, so this wait must come before the status changes; otherwise
  // a late request could already meet the 200.
  CrashReport::WaitForUploads();
  EXPECT_EQ(CrashReport::Pending(dir_.Path()).size(), 2u);  // refused: kept for the next launch

  server.SetStatus(200);
  LogCapture log;
  EXPECT_EQ(CrashReport::HandlePending(dir_.Path(), server.Url()), 2);
  CrashReport::WaitForUploads();
  // Posted oldest first, each under its own file name.
  EXPECT_EQ(server.Bodies(), (std::vector<std::string>{"crash-100-1.txt|first report", "crash-200-1.txt|second report"}));
  EXPECT_TRUE(CrashReport::Pending(dir_.Path()).empty());
  EXPECT_EQ(log.CountContaining("Crash report sent: "), 2);
}

TEST_F(CrashReportTest, ACrashedChildsReportReachesTheServer) {
#ifdef KA_SANITIZED
  GTEST_SKIP() << "the sanitizers' own fatal-signal handlers take these signals first";
#else
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) CrashChild(dir_.Path(), SIGSEGV);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  // Created only after the child has ended, so the fork does not copy a process with a running
  // server thread.
  ReportServer server;
  LogCapture quiet;
  EXPECT_EQ(CrashReport::HandlePending(dir_.Path(), server.Url()), 1);
  CrashReport::WaitForUploads();
  const auto bodies = server.Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_NE(bodies[0].find("signal: SIGSEGV"), std::string::npos);
  EXPECT_NE(bodies[0].find("last words before the crash"), std::string::npos);
  EXPECT_TRUE(CrashReport::Pending(dir_.Path()).empty());
#endif
}

}  // namespace
}  // namespace engine
