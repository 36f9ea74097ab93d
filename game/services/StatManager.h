#pragma once
// The one door to analytics and remote configuration. At start it runs the services'
// dependency check, registers the in-app defaults and fetches the remote values once;
// when the fetch has answered (whatever the answer) it counts the session and checks
// retention. It also sends the level events and the one-time milestone events.
//
// Saved keys (preferences store): "sessionCount", "gameCount", "firstInstallVer",
// "FirstOpen" (UTC, "MM/dd/yyyy HH:mm:ss"), "ns_iaa_high_levelSent",
// "ns_iaa_high_sessionSent", "ns_iaa_high_game_<game id>", "ns_iaa_ret_1d/3d/7d".
// The store reaches the disk at its next save (pause, quit or checkpoint); none of these
// is worth a write of its own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/Analytics.h"
#include "engine/platform/RemoteConfig.h"
#include "game/foundation/Singleton.h"
#include "game/services/StatManagerConstants.h"

namespace ZenobySDK {

class StatManager : public SingletonComponent<StatManager> {
  KA_COMPONENT(StatManager)

 public:
  static constexpr const char* kFullTypeName = "ZenobySDK.StatManager";
  static constexpr const char* FIRST_OPEN_KEY = "FirstOpen";
  // How "FirstOpen" is written: one fixed text form, in UTC, whatever the phone's locale.
  static constexpr const char* FIRST_OPEN_FORMAT = "%m/%d/%Y %H:%M:%S";

  // Set once a fetch has completed this launch (before its values are active).
  bool remoteFetched = false;

  int sessionCount() const;
  void SetSessionCount(int value);
  int gameCount() const;
  void SetGameCount(int value);
  // None before the first launch that initialised the services.
  std::optional<std::string> firstInstallVer() const;
  void SetFirstInstallVer(const std::string& value);

  // Called once by the service root when it starts.
  void MyStart();
  void InitializeServices();
  void FetchDataAsync();
  void FetchComplete(engine::RemoteConfig::TaskStatus task);

  // The remote value as text; "" for an empty key or one the service does not know.
  static std::string GetValueStr(std::string_view key);
  // True only for the text "1" ("true" is false).
  static bool GetValueBoolean(std::string_view key);
  // The whole text as a 32-bit integer (surrounding blanks allowed); 0 otherwise.
  static int GetValueInt(std::string_view key);
  // The whole text as a float (surrounding blanks allowed); 0 otherwise.
  static float GetValueFloat(std::string_view key);

  static void LogSimpleEvent(const std::string& s);
  static void LogNormalEvent(const std::string& events, const std::string& key, const std::string& val);

  void LogSelectLevel(const std::string& game_id, int level);
  void LogFinishLevel(const std::string& game_id, int level, bool isWin);
  void LogFinishLevel(const std::string& game_id, int level, bool isWin, int trialNumber);

  void AddSession();
  void CheckRetention();
  void AddGameCount();

  // "MM/dd/yyyy HH:mm:ss" of Unix seconds in UTC, and back; none for text that is not
  // exactly a valid date-time of that form.
  static std::string FormatUtc(int64_t unixSeconds);
  static std::optional<int64_t> ParseUtc(std::string_view text);
};

}  // namespace ZenobySDK
