/*
 * Exercises the stat service against a launched test game: reading typed config values, the start
 * sequence with its remote fetch, the level and milestone events, and the UTC date texts behind
 * retention. State passes between calls through engine::Prefs, the active remote values, the
 * pinned clock and the recorded events, so the order of calls inside a test matters. Tests that
 * call MyStart go through the dependency check and the fetch over several frames. The others put
 * values in directly and call one method at a time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "game/services/JsonHelper.h"
#include "game/services/StatManager.h"
#include "tests/game/services/ServicesTestSupport.h"
#include "tools/configserver/ConfigServer.h"

namespace {

using services_test::ServicesTest;
using ZenobySDK::StatManager;
using ZenobySDK::StatManagerConstants;

// Builds a fresh map on each call, so a test can inspect the defaults or hand them to
// SetRemoteValues.
std::map<std::string, std::string> Defaults() {
  std::map<std::string, std::string> defaults;
  StatManagerConstants::AddDefaults(defaults);
  return defaults;
}

class StatManagerTest : public ServicesTest {
 protected:
  // Looks the instance up on each call instead of keeping a pointer, so a test that launches twice
  // reaches whichever instance is current.
  StatManager& Stats() { return *StatManager::Instance(); }
};

TEST_F(StatManagerTest, TypedReadersAcceptOnlyWholeWellFormedTexts) {
  Launch();
  struct Case {
    const char* text;
    bool boolean;
    int integer;
    float number;
  };
  // Only the exact text "1" is true. The integer reader takes surrounding spaces and a sign but no
  // fraction, exponent or trailing letters, and 2147483648, one past the int range, gives 0 while
  // the float reader still accepts it. 1e60 is beyond float and gives 0, not infinity.
  const Case cases[] = {
      {"1", true, 1, 1.0f},
      {"true", false, 0, 0.0f},
      {"0", false, 0, 0.0f},
      {"", false, 0, 0.0f},
      {" 42 ", false, 42, 42.0f},
      {"-3", false, -3, -3.0f},
      {"+7", false, 7, 7.0f},
      {"1.5", false, 0, 1.5f},
      {"1e3", false, 0, 1000.0f},
      {"12abc", false, 0, 0.0f},
      {"2147483647", false, 2147483647, 2147483647.0f},
      {"2147483648", false, 0, 2147483648.0f},
      {"1e60", false, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SetRemoteValues({{"k", c.text}});
    // The text reader returns the value untouched, so " 42 " keeps its spaces here although both
    // number readers skip them.
    EXPECT_EQ(StatManager::GetValueStr("k"), c.text);
    EXPECT_EQ(StatManager::GetValueBoolean("k"), c.boolean) << "'" << c.text << "'";
    EXPECT_EQ(StatManager::GetValueInt("k"), c.integer) << "'" << c.text << "'";
    EXPECT_FLOAT_EQ(StatManager::GetValueFloat("k"), c.number) << "'" << c.text << "'";
  }
  // A key nobody knows, and no key at all.
  for (const char* key : {"unknown", ""}) {
    EXPECT_EQ(StatManager::GetValueStr(key), "");
    EXPECT_FALSE(StatManager::GetValueBoolean(key));
    EXPECT_EQ(StatManager::GetValueInt(key), 0);
    EXPECT_EQ(StatManager::GetValueFloat(key), 0.0f);
  }
}

TEST_F(StatManagerTest, DefaultsCoverEveryKeyButTheRevenueSwitch) {
  const auto defaults = Defaults();
  EXPECT_EQ(defaults.count(StatManagerConstants::RCKEY_NS_AD_SEND_CUSTOM_IMPRESSION_EVENT), 0u)
      << "revenue events only when the server asks";
  // The exact size makes an added or removed default fail here; the lookups below check only some
  // of the keys.
  EXPECT_EQ(defaults.size(), 20u);
  EXPECT_EQ(defaults.at("ns_ad_interstitial_next_show_sec"), "15");
  EXPECT_EQ(defaults.at("ns_ad_admanager_impl"), "network_basic");
  EXPECT_EQ(defaults.at("ns_ad_banner_size"), "smart_banner");
  EXPECT_EQ(defaults.at("ns_rate_app_started_number"), "5");
  EXPECT_EQ(defaults.at("ns_iaa_high_session"), "7");
  EXPECT_EQ(defaults.at("ns_ad_banner_id"), ZenobySDK::ZenobyAppInfo::banner);
  // The built-in cross-promotion list is the {"Items":[...]} form and reads back whole.
  auto games = ZenobySDK::JsonHelper::FromJson<ZenobySDK::CrossPromotionGame>(defaults.at("ns_game_cross_promotion_json_multi"));
  // Stops here on a wrong count, since the loop below would pass without checking anything on an
  // empty list.
  ASSERT_EQ(games.size(), 2u);
  for (const auto& g : games) {
    EXPECT_EQ(g.weight, "10");
    EXPECT_FALSE(g.gameName.empty());
    // With a start position of 0, rfind can match only at the front, which makes this a prefix
    // test.
    EXPECT_EQ(g.clickUrl.rfind("https://", 0), 0u);
  }
}

TEST_F(StatManagerTest, FirstLaunchOfflineCountsTheSessionAndAnswersFromTheDefaults) {
  Launch();  // no server address: the fetch fails at once, as offline does
  // Must come before MyStart, which records the current version as the first installed one.
  engine::Application::SetVersion("1.4.2");
  engine::LogCapture log;
  Stats().MyStart();
  Settle(3);
  EXPECT_FALSE(Stats().remoteFetched);
  EXPECT_EQ(log.Count("Enabling data collection."), 1);
  EXPECT_EQ(log.Count("Fetch encountered an error."), 1);
  EXPECT_EQ(log.Count("Fetch failed for unknown reason"), 1);
  // The session counts even though the fetch failed.
  EXPECT_EQ(Stats().sessionCount(), 1);
  EXPECT_TRUE(engine::Prefs::HasKey(StatManager::FIRST_OPEN_KEY));
  EXPECT_EQ(Stats().firstInstallVer().value_or("<none>"), "1.4.2");
  EXPECT_EQ(StatManager::GetValueInt("ns_ad_interstitial_next_show_sec"), 15);

  // A later launch of a newer version keeps the first version and counts on.
  Launch();
  engine::Application::SetVersion("1.5.0");
  Stats().MyStart();
  Settle(3);
  // The stored values outlive the second Launch: the first version is not overwritten, while the
  // session count goes from 1 to 2.
  EXPECT_EQ(Stats().firstInstallVer().value_or("<none>"), "1.4.2");
  EXPECT_EQ(Stats().sessionCount(), 2);
}

TEST_F(StatManagerTest, AServedFetchSetsTheFlagBeforeItsValuesAreActive) {
  // Both values differ from the built-in defaults (15 and network_basic), so the checks below can
  // tell which source answered.
  tools::ConfigServer server(R"({"ns_ad_interstitial_next_show_sec":"30","ns_ad_admanager_impl":"none"})");
  ASSERT_TRUE(server.Start(0));
  Launch({{"remote_config_url", server.Url()}});
  engine::LogCapture log;
  Stats().MyStart();
  RunFrames(1);  // the dependency check answers; the fetch goes out
  // Waits for the request itself to end; its result reaches the service only in the next frame.
  engine::RemoteConfig::WaitIdle();
  RunFrames(1);  // the fetch's completion
  EXPECT_TRUE(Stats().remoteFetched);
  EXPECT_EQ(log.Count("Fetch completed successfully!"), 1);
  EXPECT_EQ(log.CountContaining("Remote data loaded and ready (last fetch time "), 1);
  // remoteFetched alone does not mean the new values can be read: code that reacts to the flag in
  // this frame still reads the default, and 30 appears one frame later.
  EXPECT_EQ(StatManager::GetValueInt("ns_ad_interstitial_next_show_sec"), 15) << "activation has not run yet";
  RunFrames(1);
  EXPECT_EQ(StatManager::GetValueInt("ns_ad_interstitial_next_show_sec"), 30);
  EXPECT_EQ(StatManager::GetValueStr("ns_ad_admanager_impl"), "none");
  EXPECT_EQ(Stats().sessionCount(), 1);
  EXPECT_EQ(server.Requests(), 1);
  server.Stop();
}

TEST_F(StatManagerTest, FailedThrottledAndSlowFetchesAreLoggedAndStillCountTheSession) {
  struct Case {
    tools::ConfigServer::Mode mode;
    int param;
    const char* line;  // a fragment of the line FetchComplete writes
  };
  const Case cases[] = {
      {tools::ConfigServer::Mode::Fail, 0, "Fetch failed for unknown reason"},
      {tools::ConfigServer::Mode::Throttle, 3600, "Fetch throttled until "},
      {tools::ConfigServer::Mode::Slow, 3000, "Fetch failed for unknown reason"},
      {tools::ConfigServer::Mode::Garbage, 0, "Fetch failed for unknown reason"},
  };
  for (const Case& c : cases) {
    tools::ConfigServer server(R"({"ns_ad_interstitial_next_show_sec":"30"})");
    ASSERT_TRUE(server.Start(0));
    server.SetMode(c.mode, c.param);
    // Without this the stored session count would carry over, and the second case would find 2
    // instead of 1.
    dir_.reset();  // a fresh install for each case
    // The short timeout turns the Slow case into an ordinary failed fetch without a long wait.
    Launch({{"remote_config_url", server.Url()}, {"remote_config_timeout_ms", "150"}});
    engine::LogCapture log;
    Stats().MyStart();
    Settle(4);
    // A throttled fetch answers at once; the next one within the period does not reach the server.
    EXPECT_FALSE(Stats().remoteFetched) << c.line;
    EXPECT_EQ(log.Count("Fetch encountered an error."), 1) << c.line;
    EXPECT_EQ(log.CountContaining(c.line), 1) << c.line;
    EXPECT_EQ(Stats().sessionCount(), 1) << c.line;
    // The server holds 30, so 15 shows that nothing from the failed fetch was taken over.
    EXPECT_EQ(StatManager::GetValueInt("ns_ad_interstitial_next_show_sec"), 15) << c.line;
    Stop();
    server.Stop();
  }
}

TEST_F(StatManagerTest, MissingDependenciesStopTheStartWithAnErrorAndNoBookkeeping) {
  Launch({{"remote_config_dependencies", "UnavailableMissing"}});
  engine::LogCapture log;
  Stats().MyStart();
  Settle(3);
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 1);
  EXPECT_EQ(log.CountContaining("UnavailableMissing"), 1);
  EXPECT_EQ(log.Count("Enabling data collection."), 0);
  EXPECT_FALSE(Stats().remoteFetched);
  // Session count and first open are written only after the dependency check has passed, unlike in
  // the offline start, where just the fetch fails.
  EXPECT_EQ(Stats().sessionCount(), 0);
  EXPECT_FALSE(engine::Prefs::HasKey(StatManager::FIRST_OPEN_KEY));
  EXPECT_EQ(StatManager::GetValueStr("ns_ad_admanager_impl"), "") << "no defaults were registered";
}

TEST_F(StatManagerTest, LevelEventsCarryPaddedLevelTexts) {
  Launch();
  // MyStart is not called here, so the defaults have to be put in by hand as remote values.
  SetRemoteValues(Defaults());
  // Start events pad the level to three digits and end events to five: 7 becomes "007" here and
  // "00007" below. A longer number is not cut, and the game id goes in front, as in "w1234".
  Stats().LogSelectLevel("", 7);
  Stats().LogSelectLevel("w", 1234);
  Stats().LogFinishLevel("", 7, true);
  // The sign stands before the padding and is not counted in it: -7 becomes "-00007".
  Stats().LogFinishLevel("", -7, false);
  // The optional fourth argument is sent as "value"; without it the event has no such parameter.
  Stats().LogFinishLevel("", 3, false, 4);
  auto starts = Events("ns_game_start_level");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(Param(starts[0], "level"), "007");
  EXPECT_EQ(Param(starts[1], "level"), "w1234");
  auto ends = Events("ns_game_end_level");
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_EQ(Param(ends[0], "level"), "00007");
  EXPECT_EQ(Param(ends[0], "success"), "1");
  EXPECT_EQ(Param(ends[0], "value"), "<absent>");
  EXPECT_EQ(Param(ends[1], "level"), "-00007");
  EXPECT_EQ(Param(ends[1], "success"), "0");
  EXPECT_EQ(Param(ends[2], "value"), "4");
}

TEST_F(StatManagerTest, MilestonesAreSentOnceEach) {
  Launch();
  SetRemoteValues(Defaults());
  // High level: at the threshold (10) and not again above it; below it never.
  for (int level : {9, 10, 12, 10}) Stats().LogSelectLevel("", level);
  EXPECT_EQ(CountEvents("ns_iaa_high_level"), 1);
  EXPECT_EQ(engine::Prefs::GetInt("ns_iaa_high_levelSent"), 1);

  // Game count: one per distinct game id; the milestone at exactly the third.
  EXPECT_EQ(Stats().gameCount(), 1);
  // The empty id used by the calls above counts as a game of its own, with nothing after the
  // prefix in its key.
  EXPECT_EQ(engine::Prefs::GetInt("ns_iaa_high_game_"), 1);
  // Starting from one game, "b" makes two, its repeat adds none, "c" makes three and sends the
  // milestone, and "d" makes four and sends nothing. Level 1 stays below the high-level threshold.
  for (const char* id : {"b", "b", "c", "d"}) Stats().LogSelectLevel(id, 1);
  EXPECT_EQ(Stats().gameCount(), 4);
  EXPECT_EQ(CountEvents("ns_iaa_high_game"), 1);

  // Sessions: exactly the seventh.
  for (int i = 0; i < 8; ++i) Stats().AddSession();
  EXPECT_EQ(Stats().sessionCount(), 8);
  EXPECT_EQ(CountEvents("ns_iaa_high_session"), 1);
  EXPECT_EQ(engine::Prefs::GetInt("ns_iaa_high_sessionSent"), 1);
}

TEST_F(StatManagerTest, RetentionEventsOnlyOnDaysOneThreeAndSevenAndOnlyOnce) {
  Launch();
  const int64_t firstOpen = 1767225600;  // 01/01/2026 00:00:00 UTC
  struct Case {
    int64_t age;  // seconds since the first open
    const char* event;  // nullptr: none
  };
  // Age counts in whole days: 86399 seconds is still day 0, 86400 is day 1, and 3 * 86400 + 86399
  // is the last second of day 3. Day 2 and day 8 send nothing, nor does a clock set to before the
  // first open.
  const Case cases[] = {
      {0, nullptr},
      {86399, nullptr},
      {86400, "ns_iaa_ret_1d"},
      {2 * 86400 + 5, nullptr},
      {3 * 86400 + 86399, "ns_iaa_ret_3d"},
      {7 * 86400, "ns_iaa_ret_7d"},
      {8 * 86400, nullptr},
      {-86400, nullptr},
  };
  for (const Case& c : cases) {
    // Clears the sent marks of the case before, which would otherwise carry over into this one.
    engine::Prefs::DeleteAll();
    engine::Prefs::SetString(StatManager::FIRST_OPEN_KEY, StatManager::FormatUtc(firstOpen));
    engine::Clock::Pin(firstOpen + c.age);
    // Recorded events pile up across the cases, since only the prefs are cleared, so each case
    // compares with the count before it.
    const int before = static_cast<int>(Events().size());
    Stats().CheckRetention();
    Stats().CheckRetention();  // a second launch the same day
    auto events = Events();
    ASSERT_EQ(static_cast<int>(events.size()), before + (c.event ? 1 : 0)) << c.age;
    if (c.event) {
      EXPECT_EQ(events.back().name, c.event);
      EXPECT_EQ(engine::Prefs::GetInt(c.event), 1);
    }
    EXPECT_EQ(engine::Prefs::GetString(StatManager::FIRST_OPEN_KEY), "01/01/2026 00:00:00") << "the first open stays";
  }
}

TEST_F(StatManagerTest, FirstOpenIsWrittenOnceAndAnUnreadableOneRestartsTheCount) {
  Launch();
  engine::Clock::Pin(1767225600 + 3 * 86400);
  // Nothing is stored yet, so this call writes the pinned time, three days after January 1, as the
  // first open.
  Stats().CheckRetention();
  EXPECT_EQ(engine::Prefs::GetString(StatManager::FIRST_OPEN_KEY), "01/04/2026 00:00:00");

  engine::Prefs::SetString(StatManager::FIRST_OPEN_KEY, "yesterday-ish");
  // Created after the first check, so only the warning about the unreadable text is counted.
  engine::LogCapture log;
  Stats().CheckRetention();
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 1);
  // The bad text is replaced by the current time, so the day count starts again at zero.
  EXPECT_EQ(engine::Prefs::GetString(StatManager::FIRST_OPEN_KEY), "01/04/2026 00:00:00");
  EXPECT_EQ(CountEvents("ns_iaa_ret_3d"), 0) << "an unknown first day sends nothing";
}

TEST_F(StatManagerTest, DateTextsRoundTripAndRejectWhatIsNotADate) {
  // The times cover the epoch, a leap day in a century year, the last second of 2025 and the
  // largest 32-bit time.
  for (int64_t t : {int64_t{0}, int64_t{951782400} /* 02/29/2000 */, int64_t{1767225599}, int64_t{2147483647}}) {
    auto back = StatManager::ParseUtc(StatManager::FormatUtc(t));
    ASSERT_TRUE(back.has_value()) << StatManager::FormatUtc(t);
    EXPECT_EQ(*back, t);
  }
  EXPECT_EQ(StatManager::FormatUtc(1767225600), "01/01/2026 00:00:00");
  // The form is fixed, month first, with two-digit fields: a missing leading zero, trailing text
  // or the ISO form is refused. So are impossible values such as month 13, hour 24, or February 29
  // in 2025, which is not a leap year.
  for (const char* bad : {"", "garbage", "13/01/2026 00:00:00", "02/30/2026 10:00:00", "02/29/2025 10:00:00",
                          "1/1/2026 0:00:00", "01/01/2026 24:00:00", "01/01/2026 00:00:00 extra", "2026-01-01T00:00:00Z"})
    EXPECT_FALSE(StatManager::ParseUtc(bad).has_value()) << bad;
}

}  // namespace
