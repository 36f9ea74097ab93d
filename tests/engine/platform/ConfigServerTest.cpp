/*
 * Runs a ConfigServer on the loopback address and checks its answers through a real HTTP client.
 * Each test builds its own server, starts it before the first request and reads the port back from
 * it. SetValues and SetMode change the answers while the server runs, so one test can go through
 * several behaviours without a restart. The last two tests cover the life cycle: stopping during a
 * delayed answer, a port that is already taken, and starting again on the same port.
 */
#include "tools/configserver/ConfigServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

namespace {

using tools::ConfigServer;
using Mode = ConfigServer::Mode;

constexpr const char* kValues = R"({"a":"1"})";

// Uses a new client for each call; the two-second limits turn a server that never answers into a
// failed result instead of a hung test.
httplib::Result Get(const ConfigServer& server, const std::string& path = "/config") {
  httplib::Client client("127.0.0.1", server.Port());
  client.set_connection_timeout(2, 0);
  client.set_read_timeout(2, 0);
  return client.Get(path);
}

TEST(ConfigServerTest, ServesTheValuesAndCountsRequests) {
  ConfigServer server(kValues);
  ASSERT_TRUE(server.Start());
  ASSERT_GT(server.Port(), 0);
  EXPECT_EQ(server.Url(), "http://127.0.0.1:" + std::to_string(server.Port()) + "/config");

  auto first = Get(server);
  // A Result holds no response when the request itself failed, so this must pass before -> is
  // used.
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->body, kValues);
  EXPECT_EQ(first->get_header_value("Content-Type"), "application/json");

  server.SetValues(R"({"a":"2"})");
  auto second = Get(server);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->body, R"({"a":"2"})");

  auto other = Get(server, "/other");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 404);
  EXPECT_EQ(server.Requests(), 2) << "only /config counts";
  server.Stop();
  server.Stop();  // a second stop is harmless
}

TEST(ConfigServerTest, ModesAnswerAsTold) {
  ConfigServer server(kValues);
  ASSERT_TRUE(server.Start());
  struct Case {
    const char* name;
    Mode mode;
    // Its meaning depends on the mode: Retry-After for Throttle, where -1 leaves the header out,
    // milliseconds of delay for Slow, and the exact body length for Oversized.
    int param;
    int status;
    const char* retryAfter;  // nullptr: no such header
    size_t bodySize;         // 0: not checked
  };
  const Case cases[] = {
      {"fail", Mode::Fail, 0, 500, nullptr, 0},
      {"throttle", Mode::Throttle, 7, 429, "7", 0},
      {"throttle without header", Mode::Throttle, -1, 429, nullptr, 0},
      {"slow", Mode::Slow, 1, 200, nullptr, std::string(kValues).size()},
      {"oversized", Mode::Oversized, 100000, 200, nullptr, 100000},
      {"oversized tiny", Mode::Oversized, 3, 200, nullptr, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.SetMode(c.mode, c.param);
    auto res = Get(server);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->has_header("Retry-After"), c.retryAfter != nullptr);
    if (c.retryAfter != nullptr) {
      EXPECT_EQ(res->get_header_value("Retry-After"), c.retryAfter);
    }
    if (c.bodySize != 0) {
      EXPECT_EQ(res->body.size(), c.bodySize);
    }
  }

  server.SetMode(Mode::Garbage);
  auto garbage = Get(server);
  ASSERT_TRUE(garbage);
  EXPECT_EQ(garbage->status, 200);
  EXPECT_NE(garbage->body.front(), '{');
}

TEST(ConfigServerTest, StopEndsASlowAnswerThatIsStillWaiting) {
  ConfigServer server(kValues);
  ASSERT_TRUE(server.Start());
  server.SetMode(Mode::Slow, 600000);
  httplib::Result result{nullptr, httplib::Error::Unknown};
  std::thread client([&] {
    httplib::Client c("127.0.0.1", server.Port());
    // As long as the server's delay of 600000 ms, so the client is still waiting when Stop() is
    // called.
    c.set_read_timeout(600, 0);
    result = c.Get("/config");
  });
  // The request has to be inside the handler before Stop() is worth testing.
  while (server.Requests() == 0) std::this_thread::yield();
  server.Stop();  // would hang here for ten minutes if the wait ignored it
  // The client thread writes result, so it may be read only after the join.
  client.join();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 503);
}

TEST(ConfigServerTest, RestartsAndRefusesATakenPort) {
  ConfigServer first(kValues);
  ASSERT_TRUE(first.Start());
  ConfigServer second(kValues);
  EXPECT_FALSE(second.Start(first.Port()));
  EXPECT_FALSE(first.Start()) << "already running";

  const int port = first.Port();
  first.Stop();
  ASSERT_TRUE(first.Start(port)) << "the port is free again after Stop";
  auto res = Get(first);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

}  // namespace
