/*
 * Runs the remote config client against a local config server, with the clock pinned so that cache
 * lifetimes and throttling can be checked to the second. Values move in stages: a fetch holds them
 * back, activation makes them readable and writes them to the kept file, and the next Start reads
 * that file. Completions arrive through the main thread's queue, so a test has to drain it before
 * it looks at a result; the fixture's Fetch and Activate wrap that order. The client is reached
 * through free functions with shared state, which is why the fixture stops it after each test.
 */
#include "engine/platform/RemoteConfig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "tests/support/TestWorld.h"
#include "tools/configserver/ConfigServer.h"

namespace engine {
namespace {

namespace rc = RemoteConfig;
using Mode = tools::ConfigServer::Mode;

// The pinned time in seconds. Fetch and throttle times are compared with exact offsets from it,
// such as kNow + 120.
constexpr int64_t kNow = 1'800'000'000;
constexpr const char* kValues = R"({"greeting":"hello","ns_ad_banner_enabled":"0"})";

// Binary mode on both the reading and the writing side keeps the bytes as they are, so contents
// can be compared exactly. A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  // The temporary stream is closed at the end of this statement, so the text is in the file before
  // a following Start reads it. An earlier file is replaced.
  std::ofstream(path, std::ios::binary) << text;
}

class RemoteConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pinned before any test starts the client, so a fetch time can be expected to equal kNow.
    Clock::Pin(kNow);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
    // server.
    ASSERT_TRUE(server_.Start());
  }

  // The client stops first, and the drain then runs the completions still queued, so that none is
  // left for the next test.
  void TearDown() override {
    rc::Stop();
    MainThread::Drain();
    server_.Stop();
    Clock::ClearPinned();
  }

  // The usual setup: this test's directory and server. Tests change the returned copy, clearing
  // the url to go offline or shortening the timeout.
  rc::Config Online() const {
    rc::Config config;
    config.dataDir = dir_.Path();
    config.url = server_.Url();
    config.timeoutMs = 2000;
    return config;
  }

  // The completion of one fetch, or none when it never arrived.
  std::optional<rc::TaskStatus> Fetch(int64_t cacheSeconds = 0) {
    std::optional<rc::TaskStatus> status;
    rc::FetchAsync(cacheSeconds, [&](rc::TaskStatus s) { status = s; });
    // The order matters: the fetch must finish and queue its completion before the drain, or the
    // drain would find nothing to run. The callback writes to a local variable, so it also has to
    // run before this function returns.
    rc::WaitIdle();
    MainThread::Drain();
    return status;
  }

  // Needs no WaitIdle, because activation is itself work for the main thread and finishes in the
  // drain. Gives true when new values became active, false when there were none, and nothing when
  // the completion did not run.
  std::optional<bool> Activate() {
    std::optional<bool> changed;
    rc::ActivateAsync([&](bool c) { changed = c; });
    MainThread::Drain();
    return changed;
  }

  std::filesystem::path KeptFile() const { return dir_.Path() / "remote_config.json"; }

  test::TempDir dir_;
  // Collects over the whole test; cases that count their own lines clear it first.
  LogCapture log_;
  tools::ConfigServer server_{kValues};
};

// Follows one set of values from the server through activation and into a second launch, checking
// before each stage that the next one has not happened early.
TEST_F(RemoteConfigTest, FetchedValuesApplyAfterActivationAndAreKeptForTheNextLaunch) {
  rc::Start(Online());
  // Pending is also what the client reports before the first fetch, together with a fetch time of
  // 0.
  EXPECT_EQ(rc::Info().lastFetchStatus, rc::LastFetchStatus::Pending);
  EXPECT_EQ(rc::Info().fetchTime, 0);
  // One key is also on the server and one is not: after activation "greeting" changes to "hello"
  // while "only_default" still gives "d", so defaults fill in key by key.
  rc::SetDefaultsAsync({{"greeting", "default"}, {"only_default", "d"}});
  EXPECT_EQ(rc::GetValue("greeting"), "default");

  EXPECT_EQ(Fetch(), rc::TaskStatus::Completed);
  EXPECT_EQ(rc::Info().lastFetchStatus, rc::LastFetchStatus::Success);
  EXPECT_EQ(rc::Info().fetchTime, kNow);
  EXPECT_EQ(rc::GetValue("greeting"), "default") << "fetched values wait for activation";
  // Fetching alone writes nothing; the kept file appears with activation.
  EXPECT_FALSE(std::filesystem::exists(KeptFile()));

  // Spelled out instead of calling Activate, which drains at once and would hide the state between
  // the request and its effect.
  std::optional<bool> changed;
  rc::ActivateAsync([&](bool c) { changed = c; });
  EXPECT_EQ(rc::GetValue("greeting"), "default") << "activation waits for the main thread";
  MainThread::Drain();
  EXPECT_EQ(changed, true);
  EXPECT_EQ(rc::GetValue("greeting"), "hello");
  EXPECT_EQ(rc::GetValue("ns_ad_banner_enabled"), "0");
  EXPECT_EQ(rc::GetValue("only_default"), "d");
  EXPECT_EQ(rc::GetValue("absent"), std::nullopt);
  EXPECT_EQ(Activate(), false) << "nothing new to activate";

  EXPECT_TRUE(std::filesystem::exists(KeptFile()));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "remote_config.json.tmp"));
  EXPECT_EQ(server_.Requests(), 1);
  EXPECT_EQ(log_.CountLevel(LogLevel::Warning), 0);

  // The next launch starts offline and still has the activated values, not the defaults.
  rc::Stop();
  rc::Config offline = Online();
  // Without an address there is nothing to fetch from, so the values seen below can come only from
  // the kept file.
  offline.url.clear();
  rc::Start(offline);
  const std::map<std::string, std::string> expected{{"greeting", "hello"}, {"ns_ad_banner_enabled", "0"}};
  EXPECT_EQ(rc::ActiveValues(), expected);
  EXPECT_EQ(rc::GetValue("only_default"), std::nullopt) << "defaults belong to one launch";
}

// Having no address is a normal state: it is logged as information, and the failure takes the same
// queued path as other completions.
TEST_F(RemoteConfigTest, OfflineFetchFailsThroughTheQueueAndDefaultsApply) {
  rc::Config offline = Online();
  offline.url.clear();
  rc::Start(offline);
  rc::SetDefaultsAsync({{"ns_ad_interstitial_next_show_sec", "15"}});

  std::optional<rc::TaskStatus> status;
  rc::FetchAsync(0, [&](rc::TaskStatus s) { status = s; });
  EXPECT_FALSE(status) << "never completes inside FetchAsync";
  // Draining is enough here, since without an address there is no request to wait for.
  MainThread::Drain();
  EXPECT_EQ(status, rc::TaskStatus::Faulted);
  EXPECT_EQ(rc::Info().lastFetchStatus, rc::LastFetchStatus::Failure);
  EXPECT_EQ(rc::Info().lastFetchFailureReason, rc::FetchFailureReason::Error);
  EXPECT_EQ(rc::GetValue("ns_ad_interstitial_next_show_sec"), "15");
  EXPECT_TRUE(rc::ActiveValues().empty());
  EXPECT_EQ(Activate(), false);
  EXPECT_EQ(server_.Requests(), 0);
  EXPECT_EQ(log_.Count(LogLevel::Info, "remote config: no server address; fetch failed"), 1);
}

// Every way a fetch can fail: the kept values stay active, the file is untouched, and
// one warning names the cause.
TEST_F(RemoteConfigTest, FailedFetchesKeepTheActiveValues) {
  // A port with nothing behind it: taken from a server that has let go of it.
  tools::ConfigServer gone("{}");
  ASSERT_TRUE(gone.Start());
  const std::string deadUrl = gone.Url();
  gone.Stop();

  struct Case {
    const char* name;
    Mode mode;
    int param;
    std::string values;
    std::string url;  // empty: the test server
    int requests;     // requests the server should see
    const char* warning;
  };
  // The size limit is met in two ways: one answer is streamed, the other carries a length and
  // holds a value of 70000 characters, above 65536. Rows with 0 requests fail on the address or
  // the connection, before the test server sees anything.
  const std::vector<Case> cases = {
      {"server error", Mode::Fail, 0, kValues, "", 1, "the server answered 500"},
      {"too slow", Mode::Slow, 30000, kValues, "", 1, "no complete answer within 200 ms"},
      {"garbage", Mode::Garbage, 0, kValues, "", 1, "the answer is not JSON"},
      {"oversized, streamed", Mode::Oversized, 100000, kValues, "", 1, "larger than 65536 bytes"},
      {"oversized, with a length", Mode::Serve, 0, R"({"big":")" + std::string(70000, 'x') + R"("})", "", 1,
       "larger than 65536 bytes"},
      {"array", Mode::Serve, 0, R"(["a","b"])", "", 1, "the answer is not a JSON object"},
      {"nested value", Mode::Serve, 0, R"({"ok":"1","a":{"b":"c"}})", "", 1, "the value of \"a\" is not text"},
      {"null value", Mode::Serve, 0, R"({"a":null})", "", 1, "the value of \"a\" is null"},
      {"https", Mode::Serve, 0, kValues, "https://127.0.0.1:1/config", 0, "https:// is not supported"},
      {"no scheme", Mode::Serve, 0, kValues, "127.0.0.1/config", 0, "not an http:// address"},
      {"bad port", Mode::Serve, 0, kValues, "http://127.0.0.1:99999/config", 0, "bad port"},
      {"nothing listening", Mode::Serve, 0, kValues, deadUrl, 0, "cannot connect to 127.0.0.1"},
  };
  const std::string kept = R"({"greeting":"kept"})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written before Start, which is when the client reads it.
    WriteFile(KeptFile(), kept);
    rc::Config config = Online();
    // Short, so that the slow case with its 30000 ends soon. The expected warning names 200 ms, so
    // the two have to change together.
    config.timeoutMs = 200;
    if (!c.url.empty()) config.url = c.url;
    rc::Start(config);
    server_.SetMode(c.mode, c.param);
    server_.SetValues(c.values);
    // Cleared after Start, so that the count of one warning covers the fetch alone.
    log_.Clear();
    // The server keeps counting across the cases, so each case compares differences.
    const int before = server_.Requests();

    EXPECT_EQ(Fetch(), rc::TaskStatus::Faulted);
    EXPECT_EQ(server_.Requests() - before, c.requests);
    EXPECT_EQ(rc::Info().lastFetchStatus, rc::LastFetchStatus::Failure);
    EXPECT_EQ(rc::Info().lastFetchFailureReason, rc::FetchFailureReason::Error);
    EXPECT_EQ(log_.CountLevel(LogLevel::Warning), 1);
    EXPECT_EQ(log_.CountContaining(c.warning), 1);
    // A rejected answer leaves nothing to activate, not even its good part: the "ok" entry beside
    // the nested value is dropped too.
    EXPECT_EQ(Activate(), false);
    EXPECT_EQ(rc::GetValue("greeting"), "kept");
    EXPECT_EQ(ReadFile(KeptFile()), kept);
  }
}

// Plain JSON values become the text JSON writes for them, so 0.5 gives "0.5" and true gives
// "true".
TEST_F(RemoteConfigTest, NumbersAndBooleansAreTakenAsTheirText) {
  server_.SetValues(R"({"n":15,"f":0.5,"b":true,"s":"x"})");
  rc::Start(Online());
  ASSERT_EQ(Fetch(), rc::TaskStatus::Completed);
  ASSERT_EQ(Activate(), true);
  const std::map<std::string, std::string> expected{{"n", "15"}, {"f", "0.5"}, {"b", "true"}, {"s", "x"}};
  EXPECT_EQ(rc::ActiveValues(), expected);
}

TEST_F(RemoteConfigTest, ThrottledFetchesFailAtOnceUntilRetryAfterHasPassed) {
  struct Case {
    int retryAfter;  // negative: the header is left out
    int64_t seconds;
  };
  // With a header the wait is the 120 seconds it names; without one the client waits 60.
  for (const Case c : {Case{120, 120}, Case{-1, 60}}) {
    SCOPED_TRACE(c.retryAfter);
    // The previous case moved the clock forward, so it is set back first.
    Clock::Pin(kNow);
    rc::Start(Online());
    server_.SetMode(Mode::Throttle, c.retryAfter);
    const int before = server_.Requests();

    EXPECT_EQ(Fetch(), rc::TaskStatus::Faulted);
    rc::ConfigInfo info = rc::Info();
    EXPECT_EQ(info.lastFetchStatus, rc::LastFetchStatus::Failure);
    EXPECT_EQ(info.lastFetchFailureReason, rc::FetchFailureReason::Throttled);
    EXPECT_EQ(info.throttledEndTime, kNow + c.seconds);

    // The server would answer now, but the client does not ask while throttled.
    server_.SetMode(Mode::Serve);
    log_.Clear();
    // The last throttled second, kNow + 119 in the first case. At kNow + 120 the fetch goes
    // through, so the end time itself is no longer throttled.
    Clock::Pin(kNow + c.seconds - 1);
    EXPECT_EQ(Fetch(), rc::TaskStatus::Faulted);
    EXPECT_EQ(rc::Info().lastFetchFailureReason, rc::FetchFailureReason::Throttled);
    // Still the one request from before: the second fetch failed without asking the server.
    EXPECT_EQ(server_.Requests() - before, 1);
    EXPECT_EQ(log_.CountContaining("remote config: fetch throttled until "), 1);

    Clock::Pin(kNow + c.seconds);
    EXPECT_EQ(Fetch(), rc::TaskStatus::Completed);
    EXPECT_EQ(server_.Requests() - before, 2);
    EXPECT_EQ(rc::Info().lastFetchStatus, rc::LastFetchStatus::Success);
  }
}

TEST_F(RemoteConfigTest, FetchWithinTheCacheLifetimeAnswersFromTheLastFetch) {
  rc::Start(Online());
  ASSERT_EQ(Fetch(3600), rc::TaskStatus::Completed);
  ASSERT_EQ(server_.Requests(), 1);
  ASSERT_EQ(Activate(), true);

  server_.SetValues(R"({"greeting":"changed"})");
  // One second short of the lifetime of 3600. The server's values have changed by now, but the
  // fetch completes without seeing them, so there is nothing new to activate.
  Clock::Pin(kNow + 3599);
  EXPECT_EQ(Fetch(3600), rc::TaskStatus::Completed);
  EXPECT_EQ(server_.Requests(), 1) << "within the lifetime: no request";
  EXPECT_EQ(rc::Info().fetchTime, kNow);
  EXPECT_EQ(Activate(), false);

  EXPECT_EQ(Fetch(0), rc::TaskStatus::Completed);
  EXPECT_EQ(server_.Requests(), 2) << "a lifetime of 0 always asks";

  // The lifetime runs from the latest request, made at kNow + 3599; this is 3601 seconds after it,
  // just past the limit.
  Clock::Pin(kNow + 2 * 3600);
  server_.SetValues(R"({"greeting":"later"})");
  EXPECT_EQ(Fetch(3600), rc::TaskStatus::Completed);
  EXPECT_EQ(server_.Requests(), 3);
  // The "changed" value from the second request was not activated, and the newer answer takes its
  // place.
  EXPECT_EQ(Activate(), true);
  EXPECT_EQ(rc::GetValue("greeting"), "later");
}

TEST_F(RemoteConfigTest, StopCancelsAFetchInFlight) {
  server_.SetMode(Mode::Slow, 60000);
  rc::Config config = Online();
  config.timeoutMs = 1000;
  rc::Start(config);
  std::optional<rc::TaskStatus> status;
  // Called directly because the Fetch helper waits for the request to end, and this one has to be
  // still running when Stop comes.
  rc::FetchAsync(0, [&](rc::TaskStatus s) { status = s; });
  EXPECT_EQ(rc::Info().lastFetchStatus, rc::LastFetchStatus::Pending);
  rc::Stop();
  MainThread::Drain();
  // A canceled fetch still reports to its caller, through the queue like the others.
  EXPECT_EQ(status, rc::TaskStatus::Canceled);
  EXPECT_EQ(log_.Count(LogLevel::Info, "remote config: fetch canceled"), 1);
}

TEST_F(RemoteConfigTest, UnreadableKeptFileIsIgnoredAndLeftInPlace) {
  // Two kinds of unusable file: text that is not JSON, and a JSON object with a list where a plain
  // value belongs.
  for (const std::string& text : {std::string("{not json"), std::string(R"({"a":[1]})")}) {
    SCOPED_TRACE(text);
    WriteFile(KeptFile(), text);
    log_.Clear();
    rc::Start(Online());
    rc::SetDefaultsAsync({{"a", "default"}});
    EXPECT_EQ(log_.CountLevel(LogLevel::Warning), 1);
    EXPECT_EQ(log_.CountContaining("remote_config.json ignored"), 1);
    EXPECT_EQ(rc::GetValue("a"), "default");
    EXPECT_EQ(ReadFile(KeptFile()), text);
  }
}

TEST_F(RemoteConfigTest, DependencyCheckAnswersTheConfiguredStatusOnTheMainThread) {
  rc::Config config = Online();
  config.dependencies = rc::DependencyStatus::UnavailableMissing;
  rc::Start(config);
  std::optional<rc::DependencyStatus> status;
  rc::CheckAndFixDependenciesAsync([&](rc::DependencyStatus s) { status = s; });
  EXPECT_FALSE(status);
  MainThread::Drain();
  EXPECT_EQ(status, rc::DependencyStatus::UnavailableMissing);

  // Each status survives the way to text and back. Matching is exact, so "available" in lower case
  // is refused.
  for (auto s : {rc::DependencyStatus::Available, rc::DependencyStatus::UnavailableDisabled,
                 rc::DependencyStatus::UnavailableInvalid, rc::DependencyStatus::UnavailableMissing,
                 rc::DependencyStatus::UnavailableOther}) {
    EXPECT_EQ(rc::DependencyStatusFromString(rc::ToString(s)), s);
  }
  EXPECT_EQ(rc::DependencyStatusFromString("available"), std::nullopt);
  EXPECT_EQ(rc::DependencyStatusFromString(""), std::nullopt);
}

}  // namespace
}  // namespace engine
