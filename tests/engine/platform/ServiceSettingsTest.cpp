// settings.json and the command line's overrides: typed reads, a bad file read as
// absent with one warning, overrides that win and outlive a reload; and the check of
// service addresses.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/ServiceSettings.h"
#include "tests/support/TestWorld.h"

namespace engine {
namespace {

// The settings are shared by the whole process, so they are reset on both sides of a test;
// otherwise an override would reach the tests that run after it.
class ServiceSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ServiceSettings::Reset(); }
  void TearDown() override { ServiceSettings::Reset(); }
  // Replaces an earlier file. The stream closes when the function returns, so a Load that follows
  // reads the full text.
  void WriteFile(const std::string& text) {
    std::ofstream out(dir_.Path() / "settings.json", std::ios::binary | std::ios::trunc);
    out << text;
  }
  test::TempDir dir_;
};

// An absent file is a normal state and leaves no log line, unlike a file that is present but
// unreadable.
TEST_F(ServiceSettingsTest, NoFileGivesEveryFallbackQuietly) {
  LogCapture log;
  ServiceSettings::Load(dir_.Path());
  EXPECT_EQ(ServiceSettings::String("analytics_url"), "");
  EXPECT_EQ(ServiceSettings::String("analytics_url", "x"), "x");
  EXPECT_EQ(ServiceSettings::Number("remote_config_timeout_ms", 1500), 1500);
  EXPECT_TRUE(ServiceSettings::Bool("analytics_enabled", true));
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ServiceSettingsTest, MembersReadByKind) {
  WriteFile(R"({"s":"text","n":12.5,"i":3,"t":true,"f":false,"zero":0,"sf":"false","s1":"1","sn":"250",
                "arr":[1],"obj":{"a":1},"nul":null})");
  ServiceSettings::Load(dir_.Path());
  // One key with what the three typed reads should make of it. A read that cannot convert the
  // value gives its fallback.
  struct Case {
    const char* key;
    std::string asString;  // with fallback "FB"
    double asNumber;       // with fallback -1
    bool asBool;           // with fallback true
  };
  // Text is converted where it can be: "250" reads as the number 250 and, not being zero, as true.
  // The reverse has limits: true has the text "true" but is no number, so it gives -1.
  const Case cases[] = {
      {"s", "text", -1, true},       // a word that is no boolean keeps the fallback
      {"n", "12.5", 12.5, true},
      {"i", "3", 3, true},
      {"t", "true", -1, true},
      {"f", "false", -1, false},
      {"zero", "0", 0, false},
      {"sf", "false", -1, false},
      {"s1", "1", 1, true},
      {"sn", "250", 250, true},
      {"arr", "FB", -1, true},       // structured values are no setting
      {"obj", "FB", -1, true},
      {"nul", "FB", -1, true},
      {"missing", "FB", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ServiceSettings::String(c.key, "FB"), c.asString);
    EXPECT_EQ(ServiceSettings::Number(c.key, -1), c.asNumber);
    EXPECT_EQ(ServiceSettings::Bool(c.key, true), c.asBool);
  }
  // With a fallback of true, a true result in the table cannot be told from the fallback, so the
  // word is read once with each.
  EXPECT_TRUE(ServiceSettings::Bool("s", true));
  EXPECT_FALSE(ServiceSettings::Bool("s", false));
}

TEST_F(ServiceSettingsTest, BadFileWarnsOnceAndReadsAsAbsent) {
  // Covers cut-off JSON, valid JSON that is no object, and bytes that are not text. An empty file
  // counts as bad too.
  for (const char* text : {"{\"analytics_url\": ", "[\"analytics_url\"]", "\"http://x\"", "42", "", "\xff\xfe{}"}) {
    SCOPED_TRACE(text);
    ServiceSettings::Reset();
    // A good file is loaded first, so that the last check can tell dropped values from values that
    // were not there.
    WriteFile(R"({"analytics_url":"http://before"})");
    ServiceSettings::Load(dir_.Path());
    ASSERT_EQ(ServiceSettings::String("analytics_url"), "http://before");
    WriteFile(text);
    // Starts after the good load, so the single entry belongs to the bad one.
    LogCapture log;
    ServiceSettings::Load(dir_.Path());
    EXPECT_EQ(log.Count(LogLevel::Warning, "settings.json is not a JSON object; using defaults"), 1);
    EXPECT_EQ(log.Entries().size(), 1u);
    // The earlier file's values do not linger.
    EXPECT_EQ(ServiceSettings::String("analytics_url", "none"), "none");
  }
}

TEST_F(ServiceSettingsTest, OverridesWinAndOutliveReload) {
  WriteFile(R"({"analytics_url":"http://file","analytics_enabled":true,"remote_config_timeout_ms":100})");
  // Overrides are set before the file is loaded and still win. They are given as text and
  // converted when read, so "250" gives the number 250.
  ServiceSettings::Override("analytics_url", "http://line");
  ServiceSettings::Override("analytics_enabled", "false");
  ServiceSettings::Override("remote_config_timeout_ms", "250");
  ServiceSettings::Load(dir_.Path());
  EXPECT_EQ(ServiceSettings::String("analytics_url"), "http://line");
  EXPECT_FALSE(ServiceSettings::Bool("analytics_enabled", true));
  EXPECT_EQ(ServiceSettings::Number("remote_config_timeout_ms", 0), 250);
  // An override that is no number gives the fallback, not the file's value.
  ServiceSettings::Override("remote_config_timeout_ms", "soon");
  EXPECT_EQ(ServiceSettings::Number("remote_config_timeout_ms", 7), 7);

  ServiceSettings::Load(dir_.Path());
  EXPECT_EQ(ServiceSettings::String("analytics_url"), "http://line");

  ServiceSettings::Reset();
  EXPECT_EQ(ServiceSettings::String("analytics_url"), "");
  ServiceSettings::Load(dir_.Path());
  EXPECT_EQ(ServiceSettings::String("analytics_url"), "http://file");
}

TEST(HttpAddressTest, AcceptsPlainHttpOnly) {
  struct Good {
    const char* url;
    const char* host;
    int port;
    const char* path;
  };
  // A port left out becomes 80 and a path left out becomes "/". A query stays part of the path.
  const Good good[] = {
      {"http://127.0.0.1:8080/events", "127.0.0.1", 8080, "/events"},
      {"http://example.com", "example.com", 80, "/"},
      {"http://example.com/", "example.com", 80, "/"},
      {"http://a-b.example:1/x/y?z=1", "a-b.example", 1, "/x/y?z=1"},
      {"http://localhost:65535", "localhost", 65535, "/"},
  };
  for (const Good& g : good) {
    SCOPED_TRACE(g.url);
    auto a = ServiceSettings::ParseHttpAddress(g.url);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->host, g.host);
    EXPECT_EQ(a->port, g.port);
    EXPECT_EQ(a->path, g.path);
  }
  struct Bad {
    const char* url;
    const char* why;
  };
  // Ports run from 1 to 65535, so 0 and 65536 are refused. A colon with nothing after it does not
  // fall back to 80, and "8o" is not read as 8.
  const Bad bad[] = {
      {"https://example.com/events", "https:// is not supported"},
      {"ftp://example.com", "not an http:// address"},
      {"example.com", "not an http:// address"},
      {"", "not an http:// address"},
      {"http://", "no host"},
      {"http://:80/x", "no host"},
      {"http://host:0", "bad port"},
      {"http://host:65536", "bad port"},
      {"http://host:", "bad port"},
      {"http://host:8o", "bad port"},
      {"http://ho st/x", "bad host"},
      {"http://user@host/x", "bad host"},
      {"http://host/a b", "bad path"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.url);
    std::string why;
    EXPECT_FALSE(ServiceSettings::ParseHttpAddress(b.url, &why).has_value());
    // Looks for the reason inside the message, so the words around it may change.
    EXPECT_NE(why.find(b.why), std::string::npos) << why;
  }
}

}  // namespace
}  // namespace engine
