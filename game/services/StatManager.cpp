/*
 * Brings up analytics and remote configuration, then turns sessions, levels and days since first
 * opening into events. Control passes through callbacks: MyStart checks the dependencies,
 * InitializeServices sets the defaults and starts a fetch, and FetchComplete asks for activation,
 * counts the session and checks retention. The typed getters read through GetValueStr, so a
 * missing value ends as 0 or false. Counters, the first-open date and the marks for events already
 * sent are kept in Prefs, which lets milestones span launches.
 */
#include "game/services/StatManager.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <map>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "engine/data/SceneFile.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/ServiceSettings.h"

KA_REGISTER_COMPONENT(ZenobySDK::StatManager)

namespace ZenobySDK {

namespace {

constexpr const char* kSessionCount = "sessionCount";
constexpr const char* kGameCount = "gameCount";
constexpr const char* kFirstInstallVer = "firstInstallVer";
constexpr const char* kSentSuffix = "Sent";

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Numbers as the remote dashboard writes them: an optional sign, no thousands marks.
template <class T>
T ParseWhole(std::string_view text) {
  // The whole trimmed text must be a number, otherwise the result is zero: " 12 " gives 12, while
  // "12x", an empty text and, for int32_t, "1.5" or "3000000000" give 0. A caller can't tell a bad
  // value from a real 0.
  std::string_view s = Trim(text);
  // from_chars accepts a minus sign but no plus, so the plus is taken off first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  T value{};
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, value);
  if (s.empty() || ec != std::errc{} || ptr != end) return T{};
  return value;
}

// Zero-padded to at least `digits` digits, the sign in front ("{0:D3}": -7 is "-007").
std::string Padded(int value, int digits) {
  // Widened before the sign is dropped, since the magnitude of the smallest int doesn't fit an
  // int. Longer numbers are never cut: 1234 with three digits stays "1234".
  const int64_t wide = value;
  std::string magnitude = std::to_string(wide < 0 ? -wide : wide);
  if (static_cast<int>(magnitude.size()) < digits) magnitude.insert(0, digits - magnitude.size(), '0');
  return (wide < 0 ? "-" : "") + magnitude;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil),
// so that reading a UTC text does not depend on the process's time zone.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the very end. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080;
  // 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to make the era round
  // down.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void SendEvent(const char* name, const engine::Analytics::Params& params = {}) { engine::Analytics::LogEvent(name, params); }

}  // namespace

int StatManager::sessionCount() const { return engine::Prefs::GetInt(kSessionCount, 0); }
void StatManager::SetSessionCount(int value) { engine::Prefs::SetInt(kSessionCount, value); }
int StatManager::gameCount() const { return engine::Prefs::GetInt(kGameCount, 0); }
void StatManager::SetGameCount(int value) { engine::Prefs::SetInt(kGameCount, value); }

std::optional<std::string> StatManager::firstInstallVer() const {
  if (!engine::Prefs::HasKey(kFirstInstallVer)) return std::nullopt;
  return engine::Prefs::GetString(kFirstInstallVer);
}
void StatManager::SetFirstInstallVer(const std::string& value) { engine::Prefs::SetString(kFirstInstallVer, value); }

void StatManager::MyStart() {
  // The callback holds a Ref instead of `this`, so it can find out whether the component still
  // exists.
  engine::Ref<StatManager> self = this;
  engine::RemoteConfig::CheckAndFixDependenciesAsync([self](engine::RemoteConfig::DependencyStatus status) {
    StatManager* stats = self.Get();
    if (stats == nullptr) return;  // the service root went away before the check answered
    if (status == engine::RemoteConfig::DependencyStatus::Available) {
      stats->InitializeServices();
    } else {
      engine::Log::Error(std::string("StatManager: Could not resolve all dependencies: ") +
                         engine::RemoteConfig::ToString(status));
    }
  });
}

void StatManager::InitializeServices() {
  engine::Log::Info("Enabling data collection.");
  // Written only while the key is absent, so later updates of the app keep the version recorded
  // first.
  if (!firstInstallVer()) SetFirstInstallVer(engine::Application::Version());
  // On, unless this install's settings switched analytics off (a developer's or a
  // tester's machine): that choice outranks the game's.
  if (engine::ServiceSettings::Bool("analytics_enabled", true)) engine::Analytics::SetCollectionEnabled(true);
  std::map<std::string, std::string> defaults;
  StatManagerConstants::AddDefaults(defaults);
  // The defaults are handed over before the fetch is started, so that settings the server doesn't
  // supply have a fallback.
  engine::RemoteConfig::SetDefaultsAsync(std::move(defaults));
  FetchDataAsync();
}

void StatManager::FetchDataAsync() {
  engine::Ref<StatManager> self = this;
  // A zero cache lifetime asks the server every launch; it may still throttle us.
  engine::RemoteConfig::FetchAsync(0, [self](engine::RemoteConfig::TaskStatus task) {
    if (StatManager* stats = self.Get()) stats->FetchComplete(task);
  });
}

void StatManager::FetchComplete(engine::RemoteConfig::TaskStatus task) {
  using engine::RemoteConfig::FetchFailureReason;
  using engine::RemoteConfig::LastFetchStatus;
  using engine::RemoteConfig::TaskStatus;
  if (task == TaskStatus::Canceled) {
    engine::Log::Info("Fetch canceled.");
  } else if (task == TaskStatus::Faulted) {
    engine::Log::Info("Fetch encountered an error.");
  } else {
    engine::Log::Info("Fetch completed successfully!");
    remoteFetched = true;
  }

  // The task result and the service's own last-fetch status are looked at separately; either one
  // reporting success sets remoteFetched, and only the status leads to activation.
  const engine::RemoteConfig::ConfigInfo info = engine::RemoteConfig::Info();
  switch (info.lastFetchStatus) {
    case LastFetchStatus::Pending:
      engine::Log::Info("Latest Fetch call still pending.");
      break;
    case LastFetchStatus::Failure:
      if (info.lastFetchFailureReason == FetchFailureReason::Throttled)
        engine::Log::Info("Fetch throttled until " + FormatUtc(info.throttledEndTime));
      else
        engine::Log::Info("Fetch failed for unknown reason");
      break;
    case LastFetchStatus::Success:
      // Not awaited: readers this frame still see the values active before.
      engine::RemoteConfig::ActivateAsync();
      engine::Log::Info("Remote data loaded and ready (last fetch time " + FormatUtc(info.fetchTime) + ").");
      remoteFetched = true;
      break;
  }

  // Reached after every outcome, so a launch without network still counts as a session. A second
  // fetch in the same run would count another one, because nothing here remembers that the session
  // was added.
  AddSession();
  CheckRetention();
}

std::string StatManager::GetValueStr(std::string_view key) {
  if (key.empty()) return "";
  return engine::RemoteConfig::GetValue(key).value_or("");
}

// Exact comparison without trimming: "true" and " 1" both read as false.
bool StatManager::GetValueBoolean(std::string_view key) { return GetValueStr(key) == "1"; }

int StatManager::GetValueInt(std::string_view key) { return ParseWhole<int32_t>(GetValueStr(key)); }

float StatManager::GetValueFloat(std::string_view key) { return ParseWhole<float>(GetValueStr(key)); }

void StatManager::LogSimpleEvent(const std::string& s) {
  engine::Log::Info("LogSimpleEvent " + s);
  engine::Analytics::LogEvent(s);
}

void StatManager::LogNormalEvent(const std::string& events, const std::string& key, const std::string& val) {
  engine::Log::Info("LogSimpleEvent " + events + " key=" + key + ", val=" + val);
  engine::Analytics::LogEvent(events, {{key, val}});
}

void StatManager::LogSelectLevel(const std::string& game_id, int level) {
  SendEvent(StatManagerConstants::EVENT_NS_GAME_START_LEVEL, {{"level", game_id + Padded(level, 3)}});

  // The mark in Prefs limits this event to once per install, even though every later level above
  // the threshold passes the first test too.
  const std::string levelSentKey = std::string(StatManagerConstants::RCKEY_NS_IAA_HIGH_LEVEL) + kSentSuffix;
  if (level >= GetValueInt(StatManagerConstants::RCKEY_NS_IAA_HIGH_LEVEL) && !engine::Prefs::HasKey(levelSentKey)) {
    LogSimpleEvent(StatManagerConstants::EVENT_NS_IAA_HIGH_LEVEL);
    engine::Prefs::SetInt(levelSentKey, 1);
  }

  // One key per game_id, so replaying a game leaves the count alone and gameCount is the number of
  // different games started.
  const std::string gameKey = std::string(StatManagerConstants::RCKEY_NS_IAA_HIGH_GAME) + "_" + game_id;
  if (!engine::Prefs::HasKey(gameKey)) {
    engine::Prefs::SetInt(gameKey, 1);
    AddGameCount();
  }
}

void StatManager::LogFinishLevel(const std::string& game_id, int level, bool isWin) {
  SendEvent(StatManagerConstants::EVENT_NS_GAME_END_LEVEL,
            {{"level", game_id + Padded(level, 5)}, {"success", std::string(isWin ? "1" : "0")}});
}

void StatManager::LogFinishLevel(const std::string& game_id, int level, bool isWin, int trialNumber) {
  SendEvent(StatManagerConstants::EVENT_NS_GAME_END_LEVEL, {{"level", game_id + Padded(level, 5)},
                                                            {"success", std::string(isWin ? "1" : "0")},
                                                            {"value", std::to_string(trialNumber)}});
}

void StatManager::AddSession() {
  // The count is at least 1 by the comparison, so a threshold that is missing or unreadable, and
  // therefore 0, matches no session.
  const int count = sessionCount() + 1;
  SetSessionCount(count);
  // Equality, not "at least": the milestone belongs to exactly that session.
  if (count == GetValueInt(StatManagerConstants::RCKEY_NS_IAA_HIGH_SESSION)) {
    LogSimpleEvent(StatManagerConstants::EVENT_NS_IAA_HIGH_SESSION);
    engine::Prefs::SetInt(std::string(StatManagerConstants::RCKEY_NS_IAA_HIGH_SESSION) + kSentSuffix, 1);
  }
}

void StatManager::CheckRetention() {
  const int64_t now = engine::Clock::UnixSeconds();
  // Starting from now makes a first launch, or one with an unreadable date, come out as day 0.
  int64_t firstOpen = now;
  if (engine::Prefs::HasKey(FIRST_OPEN_KEY)) {
    const std::string saved = engine::Prefs::GetString(FIRST_OPEN_KEY);
    if (std::optional<int64_t> parsed = ParseUtc(saved)) {
      firstOpen = *parsed;
    } else {
      // Counting from an unknown day would send a wrong retention event; start the
      // count again from today instead.
      engine::Log::Warning("StatManager: unreadable FirstOpen '" + saved + "'; counting retention from now");
      engine::Prefs::SetString(FIRST_OPEN_KEY, FormatUtc(now));
    }
  } else {
    engine::Prefs::SetString(FIRST_OPEN_KEY, FormatUtc(now));
  }

  // Whole days, cut toward zero; a clock set back reads as day 0 or less and sends nothing.
  const int64_t days = (now - firstOpen) / 86400;
  // Only the exact day counts: 172799 seconds after first opening is still day 1, and 172800 is
  // day 2, which has no event. A player who skips day 3 never gets that event later. The event
  // name doubles as the Prefs key that stops a second sending on the same day.
  const char* event = nullptr;
  if (days == 1) event = StatManagerConstants::EVENT_NS_IAA_RET_1D;
  if (days == 3) event = StatManagerConstants::EVENT_NS_IAA_RET_3D;
  if (days == 7) event = StatManagerConstants::EVENT_NS_IAA_RET_7D;
  if (event == nullptr || engine::Prefs::HasKey(event)) return;
  LogSimpleEvent(event);
  engine::Prefs::SetInt(event, 1);
}

void StatManager::AddGameCount() {
  // Called once per new game_id, so the count passes each value once.
  const int count = gameCount() + 1;
  SetGameCount(count);
  if (count == GetValueInt(StatManagerConstants::RCKEY_NS_IAA_HIGH_GAME)) LogSimpleEvent(StatManagerConstants::EVENT_NS_IAA_HIGH_GAME);
}

// CheckRetention stores this text and ParseUtc reads it back. FIRST_OPEN_FORMAT and the pattern
// there must change together, or saved dates become unreadable and the retention count restarts.
std::string StatManager::FormatUtc(int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  if (gmtime_r(&t, &tm) == nullptr) return "";
  char text[64];
  const size_t n = std::strftime(text, sizeof text, FIRST_OPEN_FORMAT, &tm);
  return std::string(text, n);
}

std::optional<int64_t> StatManager::ParseUtc(std::string_view text) {
  const std::string s(text);
  int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0, used = 0;
  // %n isn't counted among the six conversions; it stores how many characters were read, and
  // comparing that with the length rejects trailing text.
  if (std::sscanf(s.c_str(), "%2d/%2d/%4d %2d:%2d:%2d%n", &month, &day, &year, &hour, &minute, &second, &used) != 6 ||
      used != static_cast<int>(s.size()))
    return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1 || hour > 23 || minute > 59 || second > 59 || hour < 0 ||
      minute < 0 || second < 0)
    return std::nullopt;
  // The fields are range-checked by now, which makes the unsigned casts sound. A day such as
  // 02/30/2023 still gets through and lands on 03/02/2023, which the comparison below catches.
  const int64_t result = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                         hour * 3600 + minute * 60 + second;
  // 02/30 and the like: only a date that writes back the same is one.
  if (FormatUtc(result) != s) return std::nullopt;
  return result;
}

}  // namespace ZenobySDK
