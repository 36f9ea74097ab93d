// Analytics: the events file as the record (one whole line per event, torn lines
// passed over), collection switched off, and the uploader: batches to a local server,
// nothing lost while the server fails, and the upload position carried to the next
// launch.
#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/ServiceSettings.h"
#include "tests/support/TestWorld.h"

namespace engine {
namespace {

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A collector on 127.0.0.1 that answers with `status` and keeps every line it accepted.
class EventServer {
 public:
  EventServer() {
    server_.Post("/events", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      ++requests_;
      arrived_.notify_all();
      released_.wait(lock, [this] { return !holding_; });
      res.status = status_;
      if (status_ == 200)
        for (auto& l : SplitLines(req.body)) lines_.push_back(l);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~EventServer() {
    Hold(false);
    server_.stop();
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/events"; }
  void SetStatus(int status) {
    std::lock_guard lock(mutex_);
    status_ = status;
  }
  // The names of the accepted events, in arrival order.
  std::vector<std::string> Names() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& l : lines_) names.push_back(nlohmann::json::parse(l).at("name").get<std::string>());
    return names;
  }
  int Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // While holding, requests get no answer at all.
  void Hold(bool on) {
    std::lock_guard lock(mutex_);
    holding_ = on;
    released_.notify_all();
  }
  void WaitForRequest() {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [this] { return requests_ > 0; });
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable arrived_, released_;
  bool holding_ = false;
  int status_ = 200;
  int requests_ = 0;
  std::vector<std::string> lines_;
};

class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServiceSettings::Reset();
    Clock::Pin(1'700'000'000);
  }
  void TearDown() override {
    Analytics::Stop();
    Clock::ClearPinned();
    ServiceSettings::Reset();
  }
  void Start(const std::string& url = "", size_t maxQueued = 2000) {
    Analytics::Config c;
    c.dataDir = dir_.Path();
    c.uploadUrl = url;
    c.maxQueuedLines = maxQueued;
    Analytics::Start(c);
  }
  // Lives in the fixture so that TearDown stops the uploader, and with it its kept-alive
  // connection, before the server goes: a server waits out an open connection.
  EventServer& Server() {
    if (!server_) server_ = std::make_unique<EventServer>();
    return *server_;
  }
  std::filesystem::path EventsFile() const { return dir_.Path() / "analytics.jsonl"; }
  std::vector<std::string> FileNames() {
    std::vector<std::string> names;
    for (const auto& e : Analytics::ReadEvents(dir_.Path())) names.push_back(e.name);
    return names;
  }
  test::TempDir dir_;
  std::unique_ptr<EventServer> server_;
};

using Names = std::vector<std::string>;

TEST_F(AnalyticsTest, EventsAreWrittenOneLineEachAndReadBack) {
  Start();
  ASSERT_TRUE(Analytics::Started());
  const std::string session = Analytics::SessionId();
  EXPECT_EQ(session.size(), 32u);
  EXPECT_EQ(session.find_first_not_of("0123456789abcdef"), std::string::npos);

  Analytics::LogEvent("ns_ad_click");
  Analytics::LogEvent("ns_game_end_level", {{"level", std::string("00007")}, {"success", std::string("1")}});
  Analytics::LogEvent("ns_ad_imp", {{"ad_platform", std::string("net")}, {"value", 0.25}, {"precision", 3.0}});

  const auto lines = SplitLines(ReadText(EventsFile()));
  ASSERT_EQ(lines.size(), 3u);
  // Whole numbers go out as integers; the rest as they are.
  EXPECT_NE(lines[2].find("\"precision\":3}"), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("\"value\":0.25"), std::string::npos) << lines[2];

  const auto events = Analytics::ReadEvents(dir_.Path());
  ASSERT_EQ(events.size(), 3u);
  for (const auto& e : events) {
    EXPECT_EQ(e.timeMs, 1'700'000'000'000);
    EXPECT_EQ(e.session, session);
  }
  EXPECT_EQ(events[0].name, "ns_ad_click");
  EXPECT_TRUE(events[0].params.empty());
  const Analytics::Params level = {{"level", std::string("00007")}, {"success", std::string("1")}};
  EXPECT_EQ(events[1].params, level);
  // Parameters keep their order and kind.
  const Analytics::Params imp = {{"ad_platform", std::string("net")}, {"value", 0.25}, {"precision", 3.0}};
  EXPECT_EQ(events[2].params, imp);

  // A new start is a new session; the file only grows.
  Analytics::Stop();
  Start();
  EXPECT_NE(Analytics::SessionId(), session);
  Analytics::LogEvent("ns_config_success");
  const auto again = Analytics::ReadEvents(dir_.Path());
  ASSERT_EQ(again.size(), 4u);
  EXPECT_EQ(again[3].session, Analytics::SessionId());
}

TEST_F(AnalyticsTest, SwitchedOffOrStoppedWritesNothing) {
  Analytics::LogEvent("before_start");
  Start();
  Analytics::SetCollectionEnabled(false);
  EXPECT_FALSE(Analytics::CollectionEnabled());
  Analytics::LogEvent("while_off", {{"level", std::string("001")}});
  Analytics::SetCollectionEnabled(true);
  Analytics::LogEvent("while_on");
  Analytics::Stop();
  Analytics::LogEvent("after_stop");
  EXPECT_EQ(FileNames(), Names{"while_on"});

  // The setting switches it off from the start.
  ServiceSettings::Override("analytics_enabled", "false");
  Start();
  EXPECT_FALSE(Analytics::CollectionEnabled());
  Analytics::LogEvent("setting_off");
  EXPECT_EQ(FileNames(), Names{"while_on"});
}

TEST_F(AnalyticsTest, TornAndMalformedLinesAreSkippedWithOneWarningEach) {
  {
    std::ofstream out(EventsFile(), std::ios::binary);
    out << R"({"time":1,"session":"s","name":"old","params":{}})" << '\n'
        << "not json\n"
        << R"({"time":1,"session":"s","params":{}})" << '\n'  // no name
        << "[1,2]\n"
        << R"({"time":1,"session":"s","name":"torn","par)";  // the power went here
  }
  Start();
  Analytics::LogEvent("fresh");
  LogCapture log;
  EXPECT_EQ(FileNames(), (Names{"old", "fresh"}));
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 4);
  EXPECT_EQ(log.Count(LogLevel::Warning, "analytics.jsonl line 5 is not an event; skipped"), 1);
  // The new event starts its own line after the torn one.
  const auto lines = SplitLines(ReadText(EventsFile()));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5].rfind("{\"time\":", 0), 0u) << lines[5];
}

TEST_F(AnalyticsTest, UploadSendsEveryEventInOrder) {
  EventServer& server = Server();
  Start(server.Url());
  for (const char* name : {"a", "b", "c"}) Analytics::LogEvent(name, {{"n", 1.0}});
  ASSERT_TRUE(Analytics::Flush());
  EXPECT_EQ(server.Names(), (Names{"a", "b", "c"}));
  EXPECT_EQ(ReadText(dir_.Path() / "analytics.sent"), std::to_string(std::filesystem::file_size(EventsFile())) + "\n");

  // What Stop still finds is sent before it returns.
  Analytics::LogEvent("d");
  Analytics::Stop();
  EXPECT_EQ(server.Names(), (Names{"a", "b", "c", "d"}));

  // Nothing is sent twice at the next launch.
  Start(server.Url());
  ASSERT_TRUE(Analytics::Flush());
  EXPECT_EQ(server.Names(), (Names{"a", "b", "c", "d"}));
}

TEST_F(AnalyticsTest, UnsentEventsWaitInTheFileForTheNextLaunch) {
  EventServer& server = Server();
  server.SetStatus(500);
  {
    // A torn line from an earlier launch is passed over, not sent.
    std::ofstream out(EventsFile(), std::ios::binary);
    out << R"({"time":1,"session":"s","name":"earlier","params":{}})" << '\n' << R"({"time":1,"ses)";
  }
  LogCapture log;
  Start(server.Url());
  Analytics::LogEvent("first");
  Analytics::LogEvent("second");
  EXPECT_FALSE(Analytics::Flush());
  Analytics::Stop();  // one short last try, which fails too
  EXPECT_TRUE(server.Names().empty());
  EXPECT_GE(server.Requests(), 1);
  EXPECT_EQ(log.CountContaining("Analytics: upload failed (status 500)"), 1);  // once per failing spell
  EXPECT_EQ(FileNames(), (Names{"earlier", "first", "second"}));

  server.SetStatus(200);
  Start(server.Url());
  Analytics::LogEvent("third");
  ASSERT_TRUE(Analytics::Flush());
  EXPECT_EQ(server.Names(), (Names{"earlier", "first", "second", "third"}));
}

TEST_F(AnalyticsTest, FullQueueDropsToTheFileNotToLoss) {
  EventServer& server = Server();
  server.SetStatus(503);
  LogCapture log;
  Start(server.Url(), /*maxQueued=*/2);
  for (const char* name : {"e1", "e2", "e3", "e4", "e5", "e6"}) Analytics::LogEvent(name);
  server.SetStatus(200);
  // The failed spell may take another attempt before the server's change is seen.
  if (!Analytics::Flush()) {
    ASSERT_TRUE(Analytics::Flush());
  }
  EXPECT_EQ(log.CountContaining("too many events wait for upload"), 1);
  EXPECT_EQ(server.Names(), (Names{"e1", "e2", "e3", "e4", "e5", "e6"}));
}

TEST_F(AnalyticsTest, ASilentServerHoldsUpNeitherEventsNorStop) {
  LogCapture quiet;
  EventServer& server = Server();
  server.Hold(true);
  Start(server.Url());
  Analytics::LogEvent("first");
  server.WaitForRequest();
  // The uploader is stuck in its request; the game goes on writing.
  for (const char* name : {"second", "third"}) Analytics::LogEvent(name);
  EXPECT_EQ(FileNames(), (Names{"first", "second", "third"}));
  Analytics::Stop();  // returns after the client's timeout, not when the server wakes
  EXPECT_FALSE(Analytics::Started());
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "analytics.sent"));  // all still to send
}

TEST_F(AnalyticsTest, UnusableAddressesAreRefusedAndEventsStayLocal) {
  for (const char* url : {"https://collector.example/events", "ftp://collector.example", "http://", "http://h:99999"}) {
    SCOPED_TRACE(url);
    LogCapture log;
    Start(url);
    EXPECT_EQ(log.CountContaining("Analytics: upload address \"" + std::string(url) + "\" refused"), 1);
    Analytics::LogEvent("kept");
    EXPECT_FALSE(Analytics::Flush());
    Analytics::Stop();
  }
  EXPECT_EQ(FileNames().size(), 4u);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "analytics.sent"));
}

}  // namespace
}  // namespace engine
