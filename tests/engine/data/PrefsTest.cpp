#include "engine/data/Prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <regex>
#include <set>

#include "engine/core/Log.h"
#include "tests/engine/data/SqliteShim.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Value = std::variant<int, float, std::string>;

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Garbage(size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xff);
  return bytes;
}

// A second, plain connection to the store's file, for what the store must not see
// (or must survive): locks, triggers, rows written behind its back.
class RawDb {
 public:
  explicit RawDb(const fs::path& file) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db_, flags, nullptr), SQLITE_OK);
  }
  ~RawDb() { sqlite3_close_v2(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  void Exec(const char* sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error != nullptr ? error : "");
    sqlite3_free(error);
  }

  // The first column of the first row.
  std::string Scalar(const char* sql) {
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &s, nullptr), SQLITE_OK) << sql;
    std::string out;
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0) != nullptr)
      out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return out;
  }

  // key -> "kind|value as SQL literal": what the file holds, independent of the store.
  std::map<std::string, std::string> Rows() {
    std::map<std::string, std::string> rows;
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, "SELECT key, kind, quote(value) FROM prefs", -1, &s, nullptr), SQLITE_OK);
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::string key(reinterpret_cast<const char*>(sqlite3_column_blob(s, 0)),
                      static_cast<size_t>(sqlite3_column_bytes(s, 0)));
      rows[key] = std::to_string(sqlite3_column_int(s, 1)) + "|" +
                  reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
    }
    sqlite3_finalize(s);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

std::map<std::string, std::string> FileRows(const fs::path& file) { return RawDb(file).Rows(); }

// Files moved aside in `dir`.
std::vector<fs::path> AsideFiles(const fs::path& dir) {
  static const std::regex name(R"(prefs\.sqlite3\.corrupt-\d{8}-\d{6}(-\d+)?)");
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string file = entry.path().filename().string();
    if (file.starts_with("prefs.sqlite3.corrupt-")) {
      EXPECT_TRUE(std::regex_match(file, name)) << file;
      found.push_back(entry.path());
    }
  }
  return found;
}

bool SameFloat(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Bytes 24..27 of the header: in rollback-journal mode, one more for every transaction
// that wrote to the file.
uint32_t ChangeCounter(const fs::path& file) {
  std::string bytes = ReadBytes(file);
  if (bytes.size() < 28) return 0;
  uint32_t n = 0;
  for (int i = 24; i < 28; ++i) n = (n << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
  return n;
}

class PrefsTest : public ::testing::Test {
 protected:
  // Every wait for a lock passes at once, and the faults of a test are asked for here.
  sqlite_shim::Scope shim_;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("ka-prefs-" + std::string(info->name()) + "-" + std::to_string(::getpid()) + "-" +
            std::to_string(std::random_device{}()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path File() const { return dir_ / "prefs.sqlite3"; }

  fs::path dir_;
};

void Set(PrefsStore& store, const std::string& key, const Value& value) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, int>) store.SetInt(key, v);
        if constexpr (std::is_same_v<T, float>) store.SetFloat(key, v);
        if constexpr (std::is_same_v<T, std::string>) store.SetString(key, v);
      },
      value);
}

void ExpectValue(const PrefsStore& store, const std::string& key, const Value& value) {
  SCOPED_TRACE("key \"" + key + "\"");
  ASSERT_TRUE(store.HasKey(key));
  if (const int* i = std::get_if<int>(&value)) {
    EXPECT_EQ(store.GetInt(key, ~*i), *i);
  } else if (const float* f = std::get_if<float>(&value)) {
    float got = store.GetFloat(key, 12345.0f);
    EXPECT_TRUE(SameFloat(got, *f)) << got << " vs " << *f;
  } else {
    EXPECT_EQ(store.GetString(key, "<default>"), std::get<std::string>(value));
  }
}

TEST_F(PrefsTest, ValuesOfEveryKindSurviveReopening) {
  using L = std::numeric_limits<float>;
  const std::vector<std::pair<std::string, Value>> entries = {
      {"zero", 0},
      {"int min", std::numeric_limits<int>::min()},
      {"int max", std::numeric_limits<int>::max()},
      {"tenth", 0.1f},
      {"negative zero", -0.0f},
      {"denormal", L::denorm_min()},
      {"float max", L::max()},
      {"infinity", -L::infinity()},
      {"nan", L::quiet_NaN()},
      {"empty", std::string()},
      {"name", std::string("Player")},
      {"injection", std::string("x'); DROP TABLE prefs; --")},
      {"utf8", std::string("Żółw \xF0\x9F\x90\xA2")},
      {"embedded nul", std::string("a\0b", 3)},
      {"key'); DROP TABLE prefs; --", 7},
      {"", std::string("the empty key")},
      {std::string("k\0ey", 4), 8},
  };
  LogCapture log;
  {
    PrefsStore store(dir_);
    for (const auto& [key, value] : entries) Set(store, key, value);
    EXPECT_EQ(store.PendingChanges(), entries.size());
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(store.PendingChanges(), 0u);
  }
  EXPECT_EQ(FileRows(File()).size(), entries.size());
  PrefsStore reopened(dir_);
  for (const auto& [key, value] : entries) ExpectValue(reopened, key, value);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 0);
}

TEST_F(PrefsTest, AKeyOfAnotherKindReadsAsTheDefault) {
  struct Case {
    std::string key;
    Value stored;
  };
  const std::vector<Case> cases = {{"i", 5}, {"f", 2.5f}, {"s", std::string("text")}};
  {
    PrefsStore store(dir_);
    for (const auto& c : cases) Set(store, c.key, c.stored);
    ASSERT_TRUE(store.Save());
  }
  PrefsStore store(dir_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(store.GetInt(c.key, -1), std::holds_alternative<int>(c.stored) ? 5 : -1);
    EXPECT_EQ(store.GetFloat(c.key, -1.0f), std::holds_alternative<float>(c.stored) ? 2.5f : -1.0f);
    EXPECT_EQ(store.GetString(c.key, "def"), std::holds_alternative<std::string>(c.stored) ? "text" : "def");
  }

  // Setting a key with another kind replaces the kind, in memory and in the file.
  store.SetString("i", "now a string");
  EXPECT_EQ(store.GetInt("i", -1), -1);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(FileRows(File()).at("i"), "2|'now a string'");
}

TEST_F(PrefsTest, DeletesReachTheFileOnSave) {
  PrefsStore store(dir_);
  store.SetInt("a", 1);
  store.SetInt("b", 2);
  store.SetString("c", "three");
  ASSERT_TRUE(store.Save());

  store.DeleteKey("b");
  store.DeleteKey("never there");
  EXPECT_FALSE(store.HasKey("b"));
  EXPECT_EQ(store.PendingChanges(), 1u);
  EXPECT_EQ(FileRows(File()).count("b"), 1u);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(FileRows(File()), (std::map<std::string, std::string>{{"a", "0|1"}, {"c", "2|'three'"}}));

  // A key set after DeleteAll survives it; everything before it goes.
  store.DeleteAll();
  store.SetFloat("d", 0.5f);
  EXPECT_FALSE(store.HasKey("a"));
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(FileRows(File()), (std::map<std::string, std::string>{{"d", "1|0.5"}}));

  store.DeleteAll();
  ASSERT_TRUE(store.Save());
  EXPECT_TRUE(FileRows(File()).empty());
  EXPECT_FALSE(PrefsStore(dir_).HasKey("d"));
}

TEST_F(PrefsTest, UnsavedChangesNeverReachTheFile) {
  {
    PrefsStore store(dir_);
    store.SetInt("a", 1);
    store.SetString("b", "kept");
    ASSERT_TRUE(store.Save());
  }
  {
    PrefsStore store(dir_);
    store.SetInt("a", 2);
    store.DeleteKey("b");
    store.SetFloat("c", 3.0f);
    store.DeleteAll();
    store.SetInt("d", 4);
    EXPECT_GT(store.PendingChanges(), 0u);
  }  // gone without a save, as when the process is killed
  PrefsStore store(dir_);
  EXPECT_EQ(store.GetInt("a"), 1);
  EXPECT_EQ(store.GetString("b"), "kept");
  EXPECT_FALSE(store.HasKey("c"));
  EXPECT_FALSE(store.HasKey("d"));
}

TEST_F(PrefsTest, PauseAndQuitSave) {
  struct Case {
    const char* name;
    std::function<void(PrefsStore&)> notice;
    bool saves;
  };
  const std::vector<Case> cases = {
      {"pause", [](PrefsStore& s) { s.ApplicationPause(true); }, true},
      {"resume", [](PrefsStore& s) { s.ApplicationPause(false); }, false},
      {"quit", [](PrefsStore& s) { s.ApplicationQuit(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = dir_ / c.name;
    {
      PrefsStore store(dir);
      store.SetInt("k", 1);
      c.notice(store);
      EXPECT_EQ(store.PendingChanges(), c.saves ? 0u : 1u);
    }
    EXPECT_EQ(PrefsStore(dir).HasKey("k"), c.saves);
  }
}

// A save that the database refuses, at its start, at its commit or halfway through its
// rows, leaves the file exactly as it was and keeps every change for the next save.
TEST_F(PrefsTest, ARefusedSaveChangesNothingAndSucceedsLater) {
  struct Case {
    const char* name;
    std::function<void(RawDb&)> refuse;
    std::function<void(RawDb&)> allow;
  };
  const std::vector<Case> cases = {
      {"another connection holds an exclusive lock", [](RawDb& db) { db.Exec("BEGIN EXCLUSIVE"); },
       [](RawDb& db) { db.Exec("COMMIT"); }},
      {"a reader holds the file at commit",
       [](RawDb& db) {
         db.Exec("BEGIN");
         db.Exec("SELECT count(*) FROM prefs");
       },
       [](RawDb& db) { db.Exec("COMMIT"); }},
      // Keys are written in order: "a-new" and "b-old" are done when "m-refused" fails.
      {"a row is refused halfway",
       [](RawDb& db) {
         db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'm-refused' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
       },
       [](RawDb& db) { db.Exec("DROP TRIGGER refuse"); }},
  };
  const std::map<std::string, std::string> before = {{"b-old", "0|1"}, {"c-kept", "2|'c'"}};
  const std::map<std::string, std::string> after = {
      {"a-new", "0|10"}, {"c-kept", "2|'c'"}, {"m-refused", "1|0.25"}, {"z", "2|'last'"}};

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = dir_ / c.name;
    PrefsStore store(dir);
    store.SetInt("b-old", 1);
    store.SetString("c-kept", "c");
    ASSERT_TRUE(store.Save());

    store.SetInt("a-new", 10);
    store.DeleteKey("b-old");
    store.SetFloat("m-refused", 0.25f);
    store.SetString("z", "last");
    ASSERT_EQ(store.PendingChanges(), 4u);
    {
      RawDb other(store.File());
      c.refuse(other);
      LogCapture log;
      EXPECT_FALSE(store.Save());
      EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
      EXPECT_EQ(log.CountContaining(store.File().string()), 1);
      c.allow(other);
    }
    EXPECT_EQ(FileRows(store.File()), before);
    EXPECT_EQ(store.PendingChanges(), 4u);
    EXPECT_EQ(store.GetInt("a-new"), 10);
    EXPECT_FALSE(store.HasKey("b-old"));

    EXPECT_TRUE(store.Save());
    EXPECT_EQ(store.PendingChanges(), 0u);
    EXPECT_EQ(FileRows(store.File()), after);
  }
}

// The contents of a file the store cannot use, written into the data folder.
std::string DamagedStore(const fs::path& dir) {
  fs::path scratch = dir / "scratch";
  {
    PrefsStore store(scratch);
    for (int i = 0; i < 200; ++i) store.SetString("k" + std::to_string(i), std::string(100, 'v'));
    EXPECT_TRUE(store.Save());
  }
  std::string bytes = ReadBytes(scratch / "prefs.sqlite3");
  fs::remove_all(scratch);
  EXPECT_GT(bytes.size(), 3 * 4096u);
  std::fill(bytes.begin() + 4096 + 16, bytes.begin() + 2 * 4096, '\xff');  // the table's root page
  return bytes;
}

std::string ForeignDatabase(const fs::path& dir, const char* sql) {
  fs::path file = dir / "foreign.db";
  RawDb(file).Exec(sql);
  std::string bytes = ReadBytes(file);
  fs::remove(file);
  return bytes;
}

TEST_F(PrefsTest, AnUnreadableFileIsMovedAsideAndTheStoreStartsEmpty) {
  struct Case {
    const char* name;
    std::function<std::string(const fs::path&)> contents;
  };
  const std::vector<Case> cases = {
      {"garbage bytes", [](const fs::path&) { return Garbage(8192, 1); }},
      {"a text file", [](const fs::path&) { return std::string("coins=100\n"); }},
      {"a damaged page", DamagedStore},
      {"prefs table with other columns",
       [](const fs::path& d) {
         return ForeignDatabase(d, "CREATE TABLE prefs(name, data); INSERT INTO prefs VALUES(1, 2)");
       }},
      {"prefs table without a primary key",
       [](const fs::path& d) { return ForeignDatabase(d, "CREATE TABLE prefs(key, kind, value)"); }},
      {"someone else's database",
       [](const fs::path& d) { return ForeignDatabase(d, "CREATE TABLE scores(name TEXT, points INTEGER)"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = dir_ / c.name;
    fs::create_directories(dir);
    const std::string original = c.contents(dir);
    WriteBytes(dir / "prefs.sqlite3", original);

    LogCapture log;
    PrefsStore store(dir);
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
    EXPECT_EQ(log.CountContaining(store.File().string()), 1);
    EXPECT_FALSE(store.HasKey("k0"));

    std::vector<fs::path> aside = AsideFiles(dir);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(aside[0]), original);
    EXPECT_EQ(log.CountContaining(aside[0].filename().string()), 1);

    store.SetInt("after", 1);
    EXPECT_TRUE(store.Save());
    log.Clear();
    EXPECT_EQ(PrefsStore(dir).GetInt("after"), 1);
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
    EXPECT_EQ(ReadBytes(aside[0]), original);
  }
}

TEST_F(PrefsTest, EachUnreadableFileKeepsItsOwnCopy) {
  LogCapture log;
  const std::set<std::string> originals = {Garbage(5000, 1), Garbage(5000, 2), Garbage(5000, 3)};
  for (const auto& bytes : originals) {
    WriteBytes(File(), bytes);
    PrefsStore store(dir_);
  }
  // All three are likely moved within the same second, so the names need a counter.
  std::set<std::string> kept;
  for (const auto& file : AsideFiles(dir_)) kept.insert(ReadBytes(file));
  EXPECT_EQ(kept, originals);
}

// A file that cannot be used for a reason that says nothing about its contents may
// hold the player's progress: it is never moved aside and never written, however the
// session goes on. The store plays on in memory and says so once.
TEST_F(PrefsTest, AFileThatCannotBeUsedIsLeftAsItIsAndTheStorePlaysOnInMemory) {
  struct Case {
    const char* name;
    std::function<void(RawDb&, sqlite_shim::Faults&)> refuse;
    bool locks;
    bool readsWhatItHolds;
  };
  const std::vector<Case> cases = {
      {"another connection holds it locked past the busy timeout",
       [](RawDb& db, sqlite_shim::Faults&) { db.Exec("BEGIN EXCLUSIVE"); }, true, false},
      {"no permission to open it", [](RawDb&, sqlite_shim::Faults& f) { f.openError = SQLITE_CANTOPEN; }, false,
       false},
      {"it can only be read", [](RawDb&, sqlite_shim::Faults& f) { f.readOnly = true; }, false, true},
      {"reading it fails", [](RawDb&, sqlite_shim::Faults& f) { f.readError = SQLITE_IOERR_READ; }, false, false},
  };
  const std::string progress = R"({"coins":1000,"level":11})";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = dir_ / c.name;
    {
      PrefsStore store(dir);
      store.SetString("user.dat", progress);
      store.SetInt("SoundOn", 0);
      ASSERT_TRUE(store.Save());
    }
    const std::string bytes = ReadBytes(dir / "prefs.sqlite3");
    *shim_ = {};
    shim_->pathContains = dir.string();
    LogCapture log;
    {
      RawDb other(dir / "prefs.sqlite3");
      c.refuse(other, *shim_);
      PrefsStore store(dir);
      if (c.locks) {
        EXPECT_GE(shim_->sleptMicros, 1'000'000) << "a few seconds of waiting first";
      }
      EXPECT_TRUE(store.InMemory());
      EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
      EXPECT_EQ(log.CountContaining(store.File().string()), 1);
      EXPECT_EQ(store.HasKey("user.dat"), c.readsWhatItHolds);
      if (c.readsWhatItHolds) {
        EXPECT_EQ(store.GetString("user.dat"), progress);
        EXPECT_EQ(store.GetInt("SoundOn", 1), 0);
      }

      // The session goes on: a fresh start, checkpoints, a pause. Nothing more is said.
      store.SetString("user.dat", R"({"coins":100,"level":2})");
      store.DeleteKey("SoundOn");
      EXPECT_FALSE(store.Save());
      store.RequestSave();
      store.EndFrame();
      store.ApplicationPause(true);
      EXPECT_EQ(log.Entries().size(), 1u);

      // Whatever frees the file meanwhile, the store no longer mirrors it.
      if (c.locks) other.Exec("COMMIT");
      *shim_ = {};
      EXPECT_FALSE(store.Save());

      // Quitting loses the session's changes, and says which.
      store.ApplicationQuit();
      EXPECT_TRUE(store.SaveFailedAtQuit());
      EXPECT_EQ(log.CountLevel(LogLevel::Error), 2);
      EXPECT_EQ(log.CountContaining("\"user.dat\""), 1);
    }
    EXPECT_EQ(ReadBytes(dir / "prefs.sqlite3"), bytes);
    EXPECT_TRUE(AsideFiles(dir).empty());
    EXPECT_EQ(PrefsStore(dir).GetString("user.dat"), progress);
  }
}

// A lock that another connection gives up within the busy timeout is waited for, when
// the store opens, when it saves and when it saves at quit.
TEST_F(PrefsTest, ALockReleasedWithinTheBusyTimeoutIsWaitedFor) {
  struct Case {
    const char* name;
    const char* lock;
    // Given the store that wrote "theirs" (null for the opening case, which makes its
    // own): true when the operation went through.
    std::function<bool(const fs::path& dir, std::unique_ptr<PrefsStore>& store)> run;
  };
  const std::vector<Case> cases = {
      {"opening", "BEGIN EXCLUSIVE",
       [](const fs::path& dir, std::unique_ptr<PrefsStore>& store) {
         store = std::make_unique<PrefsStore>(dir);
         return !store->InMemory() && store->GetInt("theirs") == 1;
       }},
      {"saving", "BEGIN; SELECT count(*) FROM prefs;",
       [](const fs::path&, std::unique_ptr<PrefsStore>& store) {
         store->SetInt("ours", 2);
         return store->Save() && FileRows(store->File()).count("ours") == 1;
       }},
      {"saving at quit", "BEGIN; SELECT count(*) FROM prefs;",
       [](const fs::path&, std::unique_ptr<PrefsStore>& store) {
         store->SetInt("ours", 2);
         store->ApplicationQuit();
         return !store->SaveFailedAtQuit() && FileRows(store->File()).count("ours") == 1;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = dir_ / c.name;
    std::unique_ptr<PrefsStore> store = std::make_unique<PrefsStore>(dir);
    store->SetInt("theirs", 1);
    ASSERT_TRUE(store->Save());
    if (c.name == std::string("opening")) store.reset();

    RawDb other(dir / "prefs.sqlite3");
    other.Exec(c.lock);
    *shim_ = {};
    shim_->onSleep = [&] {
      shim_->onSleep = nullptr;
      other.Exec("COMMIT");
    };
    LogCapture log;
    EXPECT_TRUE(c.run(dir, store));
    EXPECT_GE(shim_->sleeps, 1) << "the lock was there when the store came to it";
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
  }
}

// Given up: a lock held for good is waited for a few seconds at open and at a save, and
// only briefly at a checkpoint, which runs inside a frame; the refused checkpoint stays
// pending for the next save.
TEST_F(PrefsTest, ALockHeldForGoodIsWaitedForAFewSecondsAndBrieflyAtACheckpoint) {
  PrefsStore store(dir_);
  store.SetInt("k", 1);
  ASSERT_TRUE(store.Save());
  RawDb other(File());
  other.Exec("BEGIN; SELECT count(*) FROM prefs;");
  LogCapture log;

  store.SetInt("k", 2);
  store.RequestSave();
  store.EndFrame();
  EXPECT_EQ(shim_->sleptMicros, PrefsStore::kCheckpointBusyTimeoutMs * 1000LL);
  EXPECT_EQ(store.PendingChanges(), 1u);
  EXPECT_FALSE(store.SaveRequested());
  EXPECT_EQ(log.CountContaining("kept for the next save"), 1);

  shim_->sleptMicros = 0;
  EXPECT_FALSE(store.Save());
  EXPECT_GE(shim_->sleptMicros, 1'000'000);
  EXPECT_LE(shim_->sleptMicros, 10'000'000);

  shim_->sleptMicros = 0;
  other.Exec("COMMIT");
  other.Exec("BEGIN EXCLUSIVE");
  PrefsStore locked(dir_);
  EXPECT_TRUE(locked.InMemory());
  EXPECT_GE(shim_->sleptMicros, 1'000'000);
  EXPECT_LE(shim_->sleptMicros, 10'000'000);
  other.Exec("COMMIT");

  EXPECT_TRUE(store.Save());
  EXPECT_EQ(FileRows(File()).at("k"), "0|2");
}

// A file whose index disagrees with its table passes the quick check, and then either
// every save fails ("malformed") or an upsert misses the row it should replace. The
// full check finds it before anything is written, so the copy kept is the file found.
std::string StoreWithBadIndex(const fs::path& dir, bool swapDefinition, bool wal) {
  fs::path file = dir / "bad-index.db";
  int64_t root = 0;
  {
    RawDb db(file);
    if (wal) db.Exec("PRAGMA journal_mode=WAL");
    db.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
            "INSERT INTO prefs VALUES('user.dat', 2, '{\"coins\":1000,\"level\":11}'),"
            "('MusicOn', 0, 1), ('SoundOn', 0, 0);");
    if (swapDefinition) {
      db.Exec("CREATE INDEX byKind ON prefs(kind);"
              "PRAGMA writable_schema=ON;"
              "UPDATE sqlite_schema SET sql = 'CREATE INDEX byKind ON prefs(value)' WHERE name = 'byKind';");
    }
    root = std::stoll(db.Scalar("SELECT rootpage FROM sqlite_schema WHERE name = 'sqlite_autoindex_prefs_1'"));
  }
  std::string bytes = ReadBytes(file);
  fs::remove(file);
  if (!swapDefinition) {
    // "SoundOn" becomes "SoundOm" in the index only: still in order, so every page is
    // well formed, but the table's row has no index entry.
    const size_t page = 4096, begin = static_cast<size_t>(root - 1) * page;
    size_t at = bytes.find("SoundOn", begin);
    EXPECT_LT(at, begin + page);
    if (at < begin + page) bytes[at + 6] = 'm';
  }
  return bytes;
}

TEST_F(PrefsTest, AnIndexThatDisagreesWithItsTableIsMovedAsideAsItWasFound) {
  struct Case {
    const char* name;
    bool swapDefinition;
    bool wal;
  };
  const std::vector<Case> cases = {
      {"an index entry altered", false, false},
      {"an index over another column than it holds", true, false},
      {"an index entry altered in a WAL file", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = dir_ / c.name;
    fs::create_directories(dir);
    const std::string original = StoreWithBadIndex(dir, c.swapDefinition, c.wal);
    {
      // What makes the case: the quick check passes, the full one does not.
      fs::path copy = dir / "copy.db";
      WriteBytes(copy, original);
      RawDb db(copy);
      EXPECT_EQ(db.Scalar("PRAGMA quick_check"), "ok");
      EXPECT_NE(db.Scalar("PRAGMA integrity_check"), "ok");
    }
    fs::remove(dir / "copy.db");
    WriteBytes(dir / "prefs.sqlite3", original);

    LogCapture log;
    PrefsStore store(dir);
    EXPECT_FALSE(store.InMemory());
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
    EXPECT_EQ(log.CountContaining("integrity check failed"), 1);
    EXPECT_FALSE(store.HasKey("user.dat"));
    std::vector<fs::path> aside = AsideFiles(dir);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(aside[0]), original);

    store.SetString("user.dat", "fresh");
    EXPECT_TRUE(store.Save());
    log.Clear();
    EXPECT_EQ(PrefsStore(dir).GetString("user.dat"), "fresh");
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
  }
}

// A checkpoint marks the store; the end of the frame writes it, once.
TEST_F(PrefsTest, ACheckpointSavesOnceAtTheEndOfTheFrame) {
  PrefsStore store(dir_);
  store.SetInt("before", 1);
  ASSERT_TRUE(store.Save());
  const uint32_t saved = ChangeCounter(File());

  store.SetInt("coins", 200);
  store.SetString("outfit", "ninja");
  for (int i = 0; i < 3; ++i) store.RequestSave();
  EXPECT_TRUE(store.SaveRequested());
  EXPECT_EQ(FileRows(File()).count("coins"), 0u) << "not before the end of the frame";
  store.EndFrame();
  EXPECT_FALSE(store.SaveRequested());
  EXPECT_EQ(store.PendingChanges(), 0u);
  EXPECT_EQ(ChangeCounter(File()), saved + 1) << "three checkpoints, one write";
  EXPECT_EQ(FileRows(File()).at("coins"), "0|200");
  EXPECT_EQ(FileRows(File()).at("outfit"), "2|'ninja'");

  // A frame without a checkpoint writes nothing, changed or not.
  store.SetInt("later", 3);
  store.EndFrame();
  store.RequestSave();
  EXPECT_EQ(ChangeCounter(File()), saved + 1);
  EXPECT_EQ(FileRows(File()).count("later"), 0u);
  store.EndFrame();
  EXPECT_EQ(FileRows(File()).at("later"), "0|3");
  // A checkpoint with nothing changed costs no write.
  const uint32_t now = ChangeCounter(File());
  store.RequestSave();
  store.EndFrame();
  EXPECT_EQ(ChangeCounter(File()), now);

  // The static face marks the current store and does nothing without one.
  Prefs::RequestSave();
  PrefsStore::SetCurrent(&store);
  store.SetInt("static", 4);
  Prefs::RequestSave();
  store.EndFrame();
  EXPECT_EQ(FileRows(File()).at("static"), "0|4");
  PrefsStore::SetCurrent(nullptr);
}

// At quit there is no next save: a refused one says what it takes with it, and the
// process is to end with a failure.
TEST_F(PrefsTest, ASaveRefusedAtQuitNamesWhatWasLost) {
  struct Case {
    const char* name;
    std::function<void(RawDb&, sqlite_shim::Faults&)> refuse;
    std::function<void(RawDb&)> allow;
  };
  const std::vector<Case> cases = {
      {"a reader holds the file past the busy timeout",
       [](RawDb& db, sqlite_shim::Faults&) { db.Exec("BEGIN; SELECT count(*) FROM prefs;"); },
       [](RawDb& db) { db.Exec("COMMIT"); }},
      {"the disk is full", [](RawDb&, sqlite_shim::Faults& f) { f.writeError = SQLITE_FULL; }, [](RawDb&) {}},
      {"a row is refused",
       [](RawDb& db, sqlite_shim::Faults&) {
         db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'gem' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
       },
       [](RawDb&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = dir_ / c.name;
    PrefsStore store(dir);
    store.SetInt("kept", 1);
    ASSERT_TRUE(store.Save());
    const auto before = FileRows(store.File());

    store.SetInt("coins", 300);
    store.SetInt("gem", 5);
    store.DeleteKey("kept");
    RawDb other(store.File());
    *shim_ = {};
    shim_->pathContains = dir.string();
    c.refuse(other, *shim_);
    LogCapture log;
    store.ApplicationQuit();
    *shim_ = {};
    c.allow(other);

    EXPECT_TRUE(store.SaveFailedAtQuit());
    ASSERT_EQ(log.Entries().size(), 1u);
    const std::string& text = log.Entries()[0].text;
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Error);
    EXPECT_NE(text.find(store.File().string()), std::string::npos) << text;
    EXPECT_NE(text.find("3 changes lost"), std::string::npos) << text;
    for (const char* key : {"\"coins\"", "\"gem\"", "\"kept\""}) EXPECT_NE(text.find(key), std::string::npos) << text;
    EXPECT_EQ(text.find("next save"), std::string::npos) << text;
    other.Exec("DROP TRIGGER IF EXISTS refuse");
    EXPECT_EQ(FileRows(store.File()), before);
  }

  // A quit whose save goes through, or that has nothing to save, is no failure.
  PrefsStore fine(dir_);
  fine.SetInt("k", 1);
  fine.ApplicationQuit();
  EXPECT_FALSE(fine.SaveFailedAtQuit());
  fine.ApplicationQuit();
  EXPECT_FALSE(fine.SaveFailedAtQuit());
}

TEST_F(PrefsTest, APathThatCannotBeOpenedIsMovedAside) {
  fs::create_directories(File());
  WriteBytes(File() / "inside", "x");
  LogCapture log;
  PrefsStore store(dir_);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
  EXPECT_EQ(log.CountContaining(File().string()), 1);
  std::vector<fs::path> aside = AsideFiles(dir_);
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadBytes(aside[0] / "inside"), "x");
  store.SetInt("k", 3);
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(PrefsStore(dir_).GetInt("k"), 3);
}

TEST_F(PrefsTest, AnEmptyFileOrAMissingFolderIsAFreshStore) {
  WriteBytes(File(), "");
  fs::path nested = dir_ / "not" / "yet";
  for (const fs::path& dir : {dir_, nested}) {
    SCOPED_TRACE(dir.string());
    LogCapture log;
    {
      PrefsStore store(dir);
      store.SetInt("k", 1);
      EXPECT_TRUE(store.Save());
    }
    EXPECT_EQ(PrefsStore(dir).GetInt("k"), 1);
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
    EXPECT_TRUE(AsideFiles(dir).empty());
  }
}

// Rows written by something else that the store cannot interpret are skipped, each with
// a warning; the rest of the file still loads.
TEST_F(PrefsTest, UninterpretableRowsAreSkipped) {
  {
    PrefsStore store(dir_);
    store.SetInt("good", 1);
    ASSERT_TRUE(store.Save());
  }
  RawDb(File()).Exec(
      "INSERT INTO prefs VALUES('unknown kind', 7, 1);"
      "INSERT INTO prefs VALUES('int as text', 0, 'abc');"
      "INSERT INTO prefs VALUES('int too big', 0, 10000000000);"
      "INSERT INTO prefs VALUES('float as text', 1, 'abc');"
      "INSERT INTO prefs VALUES('float too big', 1, 1e300);"
      "INSERT INTO prefs VALUES('string as number', 2, 5);");
  LogCapture log;
  PrefsStore store(dir_);
  EXPECT_EQ(store.GetInt("good"), 1);
  for (const char* key :
       {"unknown kind", "int as text", "int too big", "float as text", "float too big", "string as number"}) {
    EXPECT_FALSE(store.HasKey(key)) << key;
    EXPECT_EQ(log.CountContaining(std::string("\"") + key + "\""), 1) << key;
  }
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 6);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
}

TEST_F(PrefsTest, TheStaticFaceUsesTheCurrentStore) {
  ASSERT_EQ(PrefsStore::Current(), nullptr);
  Prefs::SetInt("k", 1);
  EXPECT_EQ(Prefs::GetInt("k", 7), 7);
  EXPECT_EQ(Prefs::GetFloat("k", 0.5f), 0.5f);
  EXPECT_EQ(Prefs::GetString("k", "d"), "d");
  EXPECT_FALSE(Prefs::HasKey("k"));
  EXPECT_FALSE(Prefs::Save());
  {
    PrefsStore store(dir_);
    PrefsStore::SetCurrent(&store);
    Prefs::SetInt("i", 1);
    Prefs::SetFloat("f", 2.0f);
    Prefs::SetString("s", "three");
    Prefs::DeleteKey("i");
    EXPECT_FALSE(store.HasKey("i"));
    EXPECT_EQ(store.GetFloat("f"), 2.0f);
    EXPECT_EQ(Prefs::GetString("s"), "three");
    EXPECT_TRUE(Prefs::Save());
    Prefs::DeleteAll();
    EXPECT_FALSE(Prefs::HasKey("f"));
  }
  // A store going away stops being the current one.
  EXPECT_EQ(PrefsStore::Current(), nullptr);
  PrefsStore reopened(dir_);
  EXPECT_EQ(reopened.GetString("s"), "three");
}

}  // namespace
}  // namespace engine
