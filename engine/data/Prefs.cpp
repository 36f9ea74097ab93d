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

// Rollback journal with synchronous=FULL rather than WAL: the store is written a
// handful of times per session (pause, quit, an explicit save), so the extra fsyncs
// cost nothing that matters, a committed save survives a power cut, and the file at
// rest is one file with no -wal/-shm companions to lose when it is copied or moved
// aside. A reader on another connection therefore blocks our commit; nobody else is
// expected to hold the file, and a refused save simply stays pending.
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

using Value = std::variant<int, float, std::string>;

// Failures while opening: "busy" means another connection holds the file, which says
// nothing about its contents, so it is not moved aside.
struct OpenError {
  int code = SQLITE_OK;
  std::string message;
  bool Busy() const {
    int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
  }
};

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

  std::map<std::string, Value> values;
  // Keys set or deleted since the last successful save; the value to write is
  // whatever `values` holds then (absent = delete).
  std::set<std::string> changed;
  // DeleteAll since the last save, or the file's contents are unknown to us (we
  // started empty after failing to read it): the save first empties the table.
  bool wipe = false;

  ~Impl() { Close(); }

  void Close() {
    upsert.Finalize();
    deleteOne.Finalize();
    deleteEvery.Finalize();
    if (db != nullptr) sqlite3_close_v2(db);
    db = nullptr;
  }

  OpenError Fail() {
    OpenError e{sqlite3_extended_errcode(db), sqlite3_errmsg(db)};
    if (e.code == SQLITE_OK) e.code = SQLITE_ERROR;
    Close();
    return e;
  }

  // Opens the file, checks that it is ours and creates the table. When `load` is set,
  // every row is read into `values`. Leaves `db` null on failure.
  OpenError Open(bool load) {
    Close();
    int rc = sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc != SQLITE_OK) {
      if (db == nullptr) return {rc, sqlite3_errstr(rc)};
      return Fail();
    }
    sqlite3_extended_result_codes(db, 1);
    // The first statement reads the header: this is where "not a database" shows.
    if (sqlite3_exec(db, kOpenPragmas, nullptr, nullptr, nullptr) != SQLITE_OK) return Fail();
    if (std::optional<OpenError> bad = QuickCheck()) return *bad;

    // A file holding other tables but not ours is someone else's database.
    {
      Statement s;
      if (!s.Prepare(db, "SELECT "
                         "(SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'),"
                         "(SELECT count(*) FROM sqlite_schema)"))
        return Fail();
      if (sqlite3_step(s.get()) != SQLITE_ROW) return Fail();
      bool hasPrefs = sqlite3_column_int(s.get(), 0) > 0;
      bool hasAnything = sqlite3_column_int(s.get(), 1) > 0;
      if (!hasPrefs && hasAnything) {
        Close();
        return {SQLITE_CORRUPT, "it holds other tables and no prefs table"};
      }
    }
    if (sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) return Fail();

    // Wrong columns fail here, at prepare time.
    Statement select;
    if (!select.Prepare(db, kSelectAll)) return Fail();
    if (!upsert.Prepare(db, kUpsert) || !deleteOne.Prepare(db, kDeleteOne) ||
        !deleteEvery.Prepare(db, kDeleteEvery))
      return Fail();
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

  // The file's own pages and indexes; cheap at the size this store ever reaches.
  std::optional<OpenError> QuickCheck() {
    Statement s;
    if (!s.Prepare(db, "PRAGMA quick_check")) return Fail();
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
    return OpenError{SQLITE_CORRUPT, "integrity check failed: " + result};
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
      Log::Error("Prefs: cannot read " + file.string() + ": " + why.message + "; could not move it aside (" +
                 ec.message() + "); starting empty");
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
};

PrefsStore::PrefsStore(const std::filesystem::path& dataDir) : impl_(new Impl) {
  impl_->dir = dataDir;
  impl_->file = dataDir / kFileName;
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (ec) Log::Error("Prefs: cannot create the data folder " + dataDir.string() + ": " + ec.message());

  OpenError e = impl_->Open(true);
  if (e.code == SQLITE_OK) return;
  impl_->values.clear();
  if (e.Busy()) {
    // The file may be fine; leave it be and write only our own changes to it later.
    Log::Error("Prefs: cannot read " + impl_->file.string() + ": " + e.message + "; starting empty");
    return;
  }
  // From here on the file on disk no longer mirrors memory; the first save makes it so.
  impl_->wipe = true;
  if (!impl_->MoveAside(e)) return;
  OpenError fresh = impl_->Open(false);
  if (fresh.code != SQLITE_OK)
    Log::Error("Prefs: cannot create " + impl_->file.string() + ": " + fresh.message);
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
  if (m.changed.empty() && !m.wipe) return true;
  if (m.db == nullptr) {
    // Opening failed earlier; the folder or the file may be usable by now.
    std::error_code ec;
    std::filesystem::create_directories(m.dir, ec);
    OpenError e = m.Open(false);
    if (e.code != SQLITE_OK) {
      Log::Error("Prefs: cannot save " + m.file.string() + ": " + e.message + "; " +
                 std::to_string(m.changed.size()) + " changes kept for the next save");
      return false;
    }
  }
  if (!m.WriteChanges()) {
    std::string why = sqlite3_errmsg(m.db);
    if (!sqlite3_get_autocommit(m.db)) sqlite3_exec(m.db, "ROLLBACK", nullptr, nullptr, nullptr);
    Log::Error("Prefs: cannot save " + m.file.string() + ": " + why + "; " + std::to_string(m.changed.size()) +
               " changes kept for the next save");
    return false;
  }
  m.changed.clear();
  m.wipe = false;
  return true;
}

size_t PrefsStore::PendingChanges() const { return impl_->changed.size(); }

const std::filesystem::path& PrefsStore::File() const { return impl_->file; }

void PrefsStore::ApplicationPause(bool paused) {
  if (paused) Save();
}

void PrefsStore::ApplicationQuit() { Save(); }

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
}  // namespace Prefs

}  // namespace engine
