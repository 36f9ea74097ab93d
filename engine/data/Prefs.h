#pragma once
// The preferences store: typed values by key, kept in memory and written to
// `<data folder>/prefs.sqlite3` (one row per key: key, kind, value) by Save().
#include <filesystem>
#include <map>
#include <string>
#include <variant>

#include "engine/core/Module.h"

namespace engine {

enum class PrefKind { Int = 0, Float = 1, String = 2 };

class PrefsStore : public Module {
 public:
  // Opens or creates `dataDir/prefs.sqlite3` and reads every row into memory. A file
  // that cannot be opened or read is logged as an error, moved aside (renamed with the
  // time in its name, never deleted) and the store starts empty.
  explicit PrefsStore(const std::filesystem::path& dataDir);
  ~PrefsStore() override;
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  // The store of the running engine; null when there is none.
  static PrefsStore* Current();
  static void SetCurrent(PrefsStore* store);

  // A key of another kind reads as the default.
  int GetInt(const std::string& key, int defaultValue = 0) const;
  float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Writes every change since the last save in one transaction. Returns false (and
  // logs) when the database refused; the changes stay pending for the next save.
  bool Save();
  // Number of keys changed or deleted since the last successful save.
  size_t PendingChanges() const;
  const std::filesystem::path& File() const;

  // The engine saves on pause and on quit, as a phone's store does on its own.
  void ApplicationPause(bool paused) override;
  void ApplicationQuit() override;

 private:
  struct Impl;
  Impl* impl_;
};

// Static face of the current store, for game code: `Prefs::SetInt("SoundOn", 0)`.
// With no current store, reads return the default and writes are dropped.
namespace Prefs {
int GetInt(const std::string& key, int defaultValue = 0);
float GetFloat(const std::string& key, float defaultValue = 0.0f);
std::string GetString(const std::string& key, const std::string& defaultValue = "");
void SetInt(const std::string& key, int value);
void SetFloat(const std::string& key, float value);
void SetString(const std::string& key, const std::string& value);
bool HasKey(const std::string& key);
void DeleteKey(const std::string& key);
void DeleteAll();
bool Save();
}  // namespace Prefs

}  // namespace engine
