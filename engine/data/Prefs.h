#pragma once
// The preferences store: typed values by key, kept in memory and written to
// `<data folder>/prefs.sqlite3` (one row per key: key, kind, value) by Save(), at
// pause and quit, and at the end of any frame in which a checkpoint asked for it.
#include <filesystem>
#include <map>
#include <string>
#include <variant>

#include "engine/core/Module.h"

namespace engine {

enum class PrefKind { Int = 0, Float = 1, String = 2 };
// One stored value (its kind is which alternative it holds).
using PrefValue = std::variant<int, float, std::string>;
using PrefRows = std::map<std::string, PrefValue>;

class PrefsStore : public Module {
 public:
  // How long the store waits for another connection's lock: when it opens the file,
  // and at every save except the end-of-frame checkpoint, which must not stall play
  // for long (a refused checkpoint stays pending for the next save).
  static constexpr int kBusyTimeoutMs = 3000;
  static constexpr int kCheckpointBusyTimeoutMs = 100;

  // Opens or creates `dataDir/prefs.sqlite3` and reads every row into memory.
  // - A file that is not a database, or fails the integrity check, is logged as an
  //   error, moved aside (renamed with the time in its name, never deleted) and the
  //   store starts empty on a fresh file.
  // - A file that cannot be opened or read for any other reason (locked by another
  //   connection past the busy timeout, no permission, read-only, an I/O error) is
  //   left untouched: the store plays on in memory (with whatever it could read) and
  //   never writes to it. One error line says so.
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
  // In memory (see InMemory) it writes nothing, logs nothing and returns false.
  bool Save();
  // A checkpoint: the store saves once at the end of this frame (EndFrame), however
  // many checkpoints asked for it.
  void RequestSave();
  bool SaveRequested() const;
  // True when the file could not be opened or read: nothing reaches the disk.
  bool InMemory() const;
  // True when changes were lost because the save at quit failed (or the store was in
  // memory); the process should then end with a failure status.
  bool SaveFailedAtQuit() const;
  // Number of keys changed or deleted since the last successful save.
  size_t PendingChanges() const;
  const std::filesystem::path& File() const;

  // Every key with its value as it stands (saved or not).
  PrefRows Rows() const;
  // Replays: while sandboxed the store reads and writes in memory as usual but nothing
  // reaches the disk (no save, no checkpoint, none at pause or quit), and ending the
  // sandbox puts back every value, and every pending change, as they were when it began.
  // A replay may so play a match on a player's profile and leave no trace of it.
  void BeginSandbox();
  void EndSandbox();
  bool Sandboxed() const;
  // Replays: the store holds exactly `rows` from now on (only inside a sandbox).
  void ReplaceAll(const PrefRows& rows);

  // The engine saves on pause and on quit, as a phone's store does on its own, and
  // at the end of a frame with a checkpoint.
  void EndFrame() override;
  void ApplicationPause(bool paused) override;
  // A failed save here is the last chance: the error names the keys that were lost.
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
// A checkpoint of the current store (see PrefsStore::RequestSave); nothing without one.
void RequestSave();
}  // namespace Prefs

}  // namespace engine
