#pragma once
// What the preferences file holds, read through a connection of its own while the game
// runs: what a killed process would find at its next start.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>

namespace foundation_test {

class OnDisk {
 public:
  explicit OnDisk(const std::filesystem::path& dataDir) {
    EXPECT_EQ(sqlite3_open_v2((dataDir / "prefs.sqlite3").c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  }
  ~OnDisk() { sqlite3_close_v2(db_); }
  OnDisk(const OnDisk&) = delete;
  OnDisk& operator=(const OnDisk&) = delete;

  // The stored value as text (numbers in decimal); none when the key is not there.
  std::optional<std::string> Value(const std::string& key) {
    sqlite3_stmt* s = nullptr;
    std::optional<std::string> out;
    if (sqlite3_prepare_v2(db_, "SELECT CAST(value AS TEXT) FROM prefs WHERE key = ?1", -1, &s, nullptr) != SQLITE_OK)
      return out;
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(s, 0);
      out = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(s);
    return out;
  }

  void Exec(const char* sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
  }

 private:
  sqlite3* db_ = nullptr;
};

inline std::string ValueOr(const std::optional<std::string>& v, const std::string& none = "<absent>") {
  return v ? *v : none;
}

}  // namespace foundation_test
