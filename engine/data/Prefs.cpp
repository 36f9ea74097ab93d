#include "engine/data/Prefs.h"

#include <sqlite3.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {
namespace {

PrefsStore* g_current = nullptr;

constexpr const char* kFileName = "prefs.sqlite3";

// Rollback journal with synchronous=FULL rather than WAL: the store is written at
// checkpoints (at most once a frame, usually far less), at pause and at quit, so the
// extra fsyncs cost nothing that matters, a committed save survives a power cut, and
// the file at rest is one file with no -wal/-shm companions to lose when it is copied
// or moved aside. A reader on another connection therefore blocks our commit; the
// busy timeout lets a short-lived one finish, and a refused save stays pending.
// Set only once the file has passed its checks: switching the journal mode of a file
// that is about to be moved aside would change the copy that is kept.
constexpr const char* kOpenPragmas =
    "PRAGMA journal_mode=DELETE;"
    "PRAGMA synchronous=FULL;";

// `value` has no declared type, so each row keeps the storage class it was bound with.
// No CHECK on `kind`: quick_check would count one odd row as a damaged file, and the
// loader skips rows it cannot interpret anyway.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL,"
    "kind INTEGER NOT NULL,"
    "value)";

constexpr const char* kSelectAll = "SELECT key, kind, value FROM prefs";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* kDeleteOne = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteEvery = "DELETE FROM prefs";

using Value = PrefValue;

// Failures while opening. Only `damaged` files are moved aside: a lock, a missing
// permission, a read-only medium or an I/O error says nothing about what the file
// holds, and the player's progress may well be in it.
struct OpenError {
  int code = SQLITE_OK;
  std::string message;
  bool damaged = false;
  bool Ok() const { return code == SQLITE_OK; }
};

bool DamagedCode(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string TimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
  return buf;
}

// `prefs.sqlite3.corrupt-<time>`, then `-2`, `-3`, ... when that name is taken.
std::filesystem::path AsideName(const std::filesystem::path& file) {
  std::string base = file.string() + ".corrupt-" + TimeStamp();
  std::filesystem::path candidate = base;
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(candidate, ec) || ec; ++n) {
    candidate = base + "-" + std::to_string(n);
  }
  return candidate;
}

class Statement {
 public:
  Statement() = default;
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool Prepare(sqlite3* db, const char* sql) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) == SQLITE_OK;
  }
  void Finalize() {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

struct PrefsStore::Impl {
  std::filesystem::path dir;
  std::filesystem::path file;
  sqlite3* db = nullptr;
  Statement upsert, deleteOne, deleteEvery;
  // The connection was opened read-only (the file or its folder cannot be written).
  bool readOnly = false;

  std::map<std::string, Value> values;
  // Keys set or deleted since the last successful save; the value to write is
  // whatever `values` holds then (absent = delete).
  std::set<std::string> changed;
  // DeleteAll since the last save: the save first empties the table.
  bool wipe = false;

  // The file could not be used: nothing is ever written to it in this process, since
  // memory no longer mirrors it and a write would put a fresh start over the
  // player's progress. `inMemoryWhy` is the reason a failed save gives.
  bool inMemory = false;
  std::string inMemoryWhy;
  bool saveRequested = false;
  bool saveFailedAtQuit = false;
  // While sandboxed: what to put back when the sandbox ends.
  struct Kept {
    std::map<std::string, Value> values;
    std::set<std::string> changed;
    bool wipe = false;
    bool saveRequested = false;
  };
  std::optional<Kept> sandbox;

  ~Impl() { Close(); }

  void Close() {
    upsert.Finalize();
    deleteOne.Finalize();
    deleteEvery.Finalize();
    if (db != nullptr) sqlite3_close_v2(db);
    db = nullptr;
  }

  // `schemaStep`: the statement failed to prepare against the file's own tables, so a
  // plain SQLITE_ERROR ("no such column", no primary key) means the table is not ours.
  OpenError Fail(bool schemaStep = false) {
    OpenError e{sqlite3_extended_errcode(db), sqlite3_errmsg(db)};
    if (e.code == SQLITE_OK) e.code = SQLITE_ERROR;
    e.damaged = DamagedCode(e.code) || (schemaStep && (e.code & 0xff) == SQLITE_ERROR);
    Close();
    return e;
  }

  // Opens the file, checks that it is ours and whole, and (when it may write) creates
  // the table. When `load` is set, every row is read into `values`. Leaves `db` null
  // on failure.
  OpenError Open(bool load) {
    Close();
    readOnly = false;
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) return {SQLITE_NOTADB, "it is a folder, not a database", true};
    int rc = sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc != SQLITE_OK) {
      if (db == nullptr) return {rc, sqlite3_errstr(rc)};
      return Fail();
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // Nothing but reads until the file has passed: the first statement reads the
    // header, which is where "not a database" shows.
    if (std::optional<OpenError> bad = IntegrityCheck()) return *bad;
    // Asked only now: besides a read-only file or folder, a header written by a newer
    // SQLite (a write version it does not know) makes the file read-only, and that is
    // known only once the header has been read.
    readOnly = sqlite3_db_readonly(db, "main") == 1;

    // A file holding other tables but not ours is someone else's database.
    bool hasPrefs = false;
    {
      Statement s;
      if (!s.Prepare(db, "SELECT "
                         "(SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'),"
                         "(SELECT count(*) FROM sqlite_schema)"))
        return Fail();
      if (sqlite3_step(s.get()) != SQLITE_ROW) {
        s.Finalize();
        return Fail();
      }
      hasPrefs = sqlite3_column_int(s.get(), 0) > 0;
      bool hasAnything = sqlite3_column_int(s.get(), 1) > 0;
      if (!hasPrefs && hasAnything) {
        Close();
        return {SQLITE_CORRUPT, "it holds other tables and no prefs table", true};
      }
    }
    if (!readOnly) {
      if (sqlite3_exec(db, kOpenPragmas, nullptr, nullptr, nullptr) != SQLITE_OK) return Fail();
      if (sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) return Fail();
    } else if (!hasPrefs) {
      values.clear();
      return {};  // nothing to read, and nothing will be written
    }

    // Wrong columns fail here, at prepare time.
    Statement select;
    if (!select.Prepare(db, kSelectAll)) return Fail(true);
    if (!upsert.Prepare(db, kUpsert) || !deleteOne.Prepare(db, kDeleteOne) ||
        !deleteEvery.Prepare(db, kDeleteEvery))
      return Fail(true);
    if (!load) return {};

    std::map<std::string, Value> rows;
    for (;;) {
      rc = sqlite3_step(select.get());
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        select.Finalize();
        return Fail();
      }
      sqlite3_stmt* s = select.get();
      std::string key = Bytes(s, 0);
      std::optional<Value> value = ReadValue(s);
      if (!value) {
        Log::Warning("Prefs: ignoring unreadable value of key \"" + key + "\" in " + file.string());
        continue;
      }
      rows[std::move(key)] = std::move(*value);
    }
    values = std::move(rows);
    return {};
  }

  // The full check, indexes against their tables included: an index that disagrees
  // with its table makes every later write fail ("malformed") or find the wrong row,
  // and the quick check does not look for that. The store is a few pages, so the
  // full check costs nothing that matters.
  std::optional<OpenError> IntegrityCheck() {
    Statement s;
    if (!s.Prepare(db, "PRAGMA integrity_check")) return Fail();
    int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW) {
      s.Finalize();
      return Fail();
    }
    const unsigned char* text = sqlite3_column_text(s.get(), 0);
    std::string result = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    if (result == "ok") return std::nullopt;
    s.Finalize();
    Close();
    return OpenError{SQLITE_CORRUPT, "integrity check failed: " + result, true};
  }

  // A column as raw bytes; text may hold NUL bytes, and an empty value comes back as null.
  static std::string Bytes(sqlite3_stmt* s, int column) {
    const void* bytes = sqlite3_column_blob(s, column);
    if (bytes == nullptr) return {};
    return std::string(static_cast<const char*>(bytes), static_cast<size_t>(sqlite3_column_bytes(s, column)));
  }

  static std::optional<Value> ReadValue(sqlite3_stmt* s) {
    int type = sqlite3_column_type(s, 2);
    switch (sqlite3_column_int(s, 1)) {
      case static_cast<int>(PrefKind::Int): {
        if (type != SQLITE_INTEGER) return std::nullopt;
        sqlite3_int64 v = sqlite3_column_int64(s, 2);
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
        return Value(static_cast<int>(v));
      }
      case static_cast<int>(PrefKind::Float): {
        // SQLite stores a NaN as NULL.
        if (type == SQLITE_NULL) return Value(std::numeric_limits<float>::quiet_NaN());
        if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return std::nullopt;
        double d = sqlite3_column_double(s, 2);
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
        return Value(static_cast<float>(d));
      }
      case static_cast<int>(PrefKind::String):
        if (type != SQLITE_TEXT && type != SQLITE_BLOB) return std::nullopt;
        return Value(Bytes(s, 2));
      default: return std::nullopt;
    }
  }

  // Moves the unreadable file out of the way; never deletes anything. SQLite has already
  // replayed or discarded a journal of its own by the time we get here; whatever
  // companion file is still beside it goes along, or it would be replayed into the
  // fresh file.
  bool MoveAside(const OpenError& why) {
    std::error_code ec;
    bool present = std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found;
    if (!present) {
      Log::Error("Prefs: cannot open " + file.string() + ": " + why.message + "; starting empty");
      return true;
    }
    std::filesystem::path aside = AsideName(file);
    std::filesystem::rename(file, aside, ec);
    if (ec) {
      GoInMemory("cannot read " + file.string() + ": " + why.message + "; could not move it aside (" +
                 ec.message() + ")");
      return false;
    }
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
      std::filesystem::path side = file.string() + suffix;
      if (std::filesystem::exists(side, ec)) std::filesystem::rename(side, aside.string() + suffix, ec);
    }
    Log::Error("Prefs: cannot read " + file.string() + ": " + why.message + "; moved it aside to " +
               aside.string() + " and starting empty");
    return true;
  }

  bool Bind(const std::string& key) {
    auto it = values.find(key);
    sqlite3_stmt* s = it == values.end() ? deleteOne.get() : upsert.get();
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (it != values.end()) {
      const Value& v = it->second;
      sqlite3_bind_int(s, 2, static_cast<int>(v.index()));
      if (const int* i = std::get_if<int>(&v)) {
        sqlite3_bind_int64(s, 3, *i);
      } else if (const float* f = std::get_if<float>(&v)) {
        sqlite3_bind_double(s, 3, static_cast<double>(*f));
      } else {
        const std::string& str = std::get<std::string>(v);
        sqlite3_bind_text(s, 3, str.data(), static_cast<int>(str.size()), SQLITE_STATIC);
      }
    }
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
  }

  bool WriteChanges() {
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    bool ok = true;
    if (wipe) {
      ok = sqlite3_step(deleteEvery.get()) == SQLITE_DONE;
      sqlite3_reset(deleteEvery.get());
    }
    for (auto it = changed.begin(); ok && it != changed.end(); ++it) ok = Bind(*it);
    if (ok) ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    return ok;
  }

  bool HasPending() const { return !changed.empty() || wipe; }

  // One save, waiting up to `busyMs` for other connections. On failure `why` says
  // what the database said and every change stays pending.
  bool Write(int busyMs, std::string& why) {
    if (inMemory || db == nullptr) {
      why = inMemoryWhy;
      return false;
    }
    sqlite3_busy_timeout(db, busyMs);
    if (WriteChanges()) {
      changed.clear();
      wipe = false;
      return true;
    }
    why = sqlite3_errmsg(db);
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }

  void LogKept(const std::string& why) const {
    Log::Error("Prefs: cannot save " + file.string() + ": " + why + "; " + std::to_string(changed.size()) +
               " changes kept for the next save");
  }

  // What a failed save at quit takes with it: the count and every key, quoted.
  std::string Lost() const {
    std::string text = std::to_string(changed.size()) + (changed.size() == 1 ? " change" : " changes") + " lost";
    if (!changed.empty()) {
      text += changed.size() == 1 ? ": key " : ": keys ";
      bool first = true;
      for (const std::string& key : changed) {
        if (!first) text += ", ";
        first = false;
        text += "\"" + key + "\"";
      }
    }
    if (wipe) text += changed.empty() ? ": the deletion of every key" : ", and the deletion of every other key";
    return text;
  }

  // From here on the store lives in memory only; said once, here.
  void GoInMemory(const std::string& why) {
    Close();
    inMemory = true;
    inMemoryWhy = "the store has run in memory since start-up";
    Log::Error("Prefs: " + why + "; playing on in memory: nothing will be saved in this session, and the file is "
               "left as it is");
  }
};

PrefsStore::PrefsStore(const std::filesystem::path& dataDir) : impl_(new Impl) {
  Impl& m = *impl_;
  m.dir = dataDir;
  m.file = dataDir / kFileName;
  // A folder that cannot be made shows as a file that cannot be opened, just below.
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);

  OpenError e = m.Open(true);
  if (e.Ok()) {
    if (m.readOnly) m.GoInMemory(m.file.string() + " is read-only, so only what it held is known");
    return;
  }
  m.values.clear();
  if (!e.damaged) {
    m.GoInMemory("cannot open " + m.file.string() + ": " + e.message);
    return;
  }
  if (!m.MoveAside(e)) return;
  OpenError fresh = m.Open(false);
  if (!fresh.Ok())
    m.GoInMemory("cannot create " + m.file.string() + ": " + fresh.message);
  else if (m.readOnly)
    m.GoInMemory("cannot create " + m.file.string() + ": it is read-only");
}

PrefsStore::~PrefsStore() {
  if (g_current == this) g_current = nullptr;
  delete impl_;
}

PrefsStore* PrefsStore::Current() { return g_current; }
void PrefsStore::SetCurrent(PrefsStore* store) { g_current = store; }

int PrefsStore::GetInt(const std::string& key, int defaultValue) const {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return defaultValue;
  const int* v = std::get_if<int>(&it->second);
  return v != nullptr ? *v : defaultValue;
}

float PrefsStore::GetFloat(const std::string& key, float defaultValue) const {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return defaultValue;
  const float* v = std::get_if<float>(&it->second);
  return v != nullptr ? *v : defaultValue;
}

std::string PrefsStore::GetString(const std::string& key, const std::string& defaultValue) const {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return defaultValue;
  const std::string* v = std::get_if<std::string>(&it->second);
  return v != nullptr ? *v : defaultValue;
}

void PrefsStore::SetInt(const std::string& key, int value) {
  impl_->values[key] = value;
  impl_->changed.insert(key);
}

void PrefsStore::SetFloat(const std::string& key, float value) {
  impl_->values[key] = value;
  impl_->changed.insert(key);
}

void PrefsStore::SetString(const std::string& key, const std::string& value) {
  impl_->values[key] = value;
  impl_->changed.insert(key);
}

bool PrefsStore::HasKey(const std::string& key) const { return impl_->values.count(key) > 0; }

void PrefsStore::DeleteKey(const std::string& key) {
  if (impl_->values.erase(key) > 0) impl_->changed.insert(key);
}

void PrefsStore::DeleteAll() {
  for (const auto& [key, value] : impl_->values) impl_->changed.insert(key);
  impl_->values.clear();
  impl_->wipe = true;
}

bool PrefsStore::Save() {
  Impl& m = *impl_;
  if (m.inMemory || m.sandbox) return false;
  if (!m.HasPending()) return true;
  std::string why;
  if (m.Write(kBusyTimeoutMs, why)) return true;
  m.LogKept(why);
  return false;
}

void PrefsStore::RequestSave() { impl_->saveRequested = true; }
bool PrefsStore::SaveRequested() const { return impl_->saveRequested; }
bool PrefsStore::InMemory() const { return impl_->inMemory; }
bool PrefsStore::SaveFailedAtQuit() const { return impl_->saveFailedAtQuit; }

size_t PrefsStore::PendingChanges() const { return impl_->changed.size(); }

const std::filesystem::path& PrefsStore::File() const { return impl_->file; }

PrefRows PrefsStore::Rows() const { return impl_->values; }

void PrefsStore::BeginSandbox() {
  Impl& m = *impl_;
  if (m.sandbox) return;
  m.sandbox = Impl::Kept{m.values, m.changed, m.wipe, m.saveRequested};
}

void PrefsStore::EndSandbox() {
  Impl& m = *impl_;
  if (!m.sandbox) return;
  m.values = std::move(m.sandbox->values);
  m.changed = std::move(m.sandbox->changed);
  m.wipe = m.sandbox->wipe;
  m.saveRequested = m.sandbox->saveRequested;
  m.sandbox.reset();
}

bool PrefsStore::Sandboxed() const { return impl_->sandbox.has_value(); }

void PrefsStore::ReplaceAll(const PrefRows& rows) {
  Impl& m = *impl_;
  if (!m.sandbox) return;
  for (const auto& [key, value] : m.values) m.changed.insert(key);
  for (const auto& [key, value] : rows) m.changed.insert(key);
  m.values = rows;
}

void PrefsStore::EndFrame() {
  Impl& m = *impl_;
  if (!m.saveRequested) return;
  m.saveRequested = false;
  if (m.inMemory || m.sandbox || !m.HasPending()) return;
  std::string why;
  if (!m.Write(kCheckpointBusyTimeoutMs, why)) m.LogKept(why);
}

void PrefsStore::ApplicationPause(bool paused) {
  if (paused) Save();
}

void PrefsStore::ApplicationQuit() {
  Impl& m = *impl_;
  // What a replay changed is not the player's: the values from before it are saved.
  if (m.sandbox) EndSandbox();
  m.saveRequested = false;
  if (!m.HasPending()) return;
  std::string why;
  if (m.Write(kBusyTimeoutMs, why)) return;
  m.saveFailedAtQuit = true;
  Log::Error("Prefs: cannot save " + m.file.string() + " at quit: " + why + "; " + m.Lost());
}

namespace Prefs {
int GetInt(const std::string& key, int defaultValue) {
  PrefsStore* s = PrefsStore::Current();
  return s != nullptr ? s->GetInt(key, defaultValue) : defaultValue;
}
float GetFloat(const std::string& key, float defaultValue) {
  PrefsStore* s = PrefsStore::Current();
  return s != nullptr ? s->GetFloat(key, defaultValue) : defaultValue;
}
std::string GetString(const std::string& key, const std::string& defaultValue) {
  PrefsStore* s = PrefsStore::Current();
  return s != nullptr ? s->GetString(key, defaultValue) : defaultValue;
}
void SetInt(const std::string& key, int value) {
  if (PrefsStore* s = PrefsStore::Current()) s->SetInt(key, value);
}
void SetFloat(const std::string& key, float value) {
  if (PrefsStore* s = PrefsStore::Current()) s->SetFloat(key, value);
}
void SetString(const std::string& key, const std::string& value) {
  if (PrefsStore* s = PrefsStore::Current()) s->SetString(key, value);
}
bool HasKey(const std::string& key) {
  PrefsStore* s = PrefsStore::Current();
  return s != nullptr && s->HasKey(key);
}
void DeleteKey(const std::string& key) {
  if (PrefsStore* s = PrefsStore::Current()) s->DeleteKey(key);
}
void DeleteAll() {
  if (PrefsStore* s = PrefsStore::Current()) s->DeleteAll();
}
bool Save() {
  PrefsStore* s = PrefsStore::Current();
  return s != nullptr && s->Save();
}
void RequestSave() {
  if (PrefsStore* s = PrefsStore::Current()) s->RequestSave();
}
}  // namespace Prefs

}  // namespace engine
