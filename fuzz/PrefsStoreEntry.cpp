// An arbitrary file found where the preferences store keeps its database.
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "fuzz/FuzzEntries.h"

namespace engine::fuzz {
namespace {

// Keys the seed stores hold, one of each kind; whatever a fuzzed file has under them
// must survive a save of other keys untouched.
const char* const kKeptKeys[] = {"user.dat", "OutfitItem_SAVE_DATA", "MusicOn", "LevelListPosition", "LastArenaKey"};
// A seeded key that the run deletes.
constexpr const char* kDeletedKey = "SoundOn";

struct Reading {
  bool has = false;
  int i = 0;
  float f = 0;
  std::string s;
  bool operator==(const Reading& o) const {
    bool sameFloat = f == o.f || (std::isnan(f) && std::isnan(o.f));
    return has == o.has && i == o.i && sameFloat && s == o.s;
  }
};

Reading Read(const PrefsStore& store, const std::string& key) {
  // Defaults no stored value is likely to have, so that "absent" and "stored" differ.
  return {store.HasKey(key), store.GetInt(key, -7), store.GetFloat(key, -7.5f), store.GetString(key, "-")};
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string PrefsFile(const uint8_t* data, size_t size) {
  static const ScratchDir scratch("prefs");
  const std::filesystem::path dir = scratch.Path() / "data";
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  {
    std::ofstream out(dir / "prefs.sqlite3", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  LogCapture log;
  std::string fault;
  std::vector<Reading> kept;
  bool saved = false;
  bool inMemory = false;
  {
    PrefsStore store(dir);
    for (const char* key : kKeptKeys) kept.push_back(Read(store, key));
    store.SetInt("fuzz.int", 7);
    store.SetFloat("fuzz.float", 0.25f);
    store.SetString("fuzz.string", std::string("text\0with a zero", 16));
    store.DeleteKey(kDeletedKey);
    inMemory = store.InMemory();
    saved = store.Save();
    if (!saved && !inMemory) fault = "the store could not save to a folder it may write";
  }
  // A file the store cannot use is never written to.
  if (inMemory && ReadAll(dir / "prefs.sqlite3") != std::string_view(reinterpret_cast<const char*>(data), size))
    fault = "a file the store played on in memory beside was changed";
  if (saved) {
    PrefsStore again(dir);
    if (again.GetInt("fuzz.int") != 7 || again.GetFloat("fuzz.float") != 0.25f ||
        again.GetString("fuzz.string") != std::string("text\0with a zero", 16))
      fault = "a saved value did not read back";
    else if (again.HasKey(kDeletedKey))
      fault = "a deleted key came back";
    for (size_t i = 0; fault.empty() && i < kept.size(); ++i)
      if (!(Read(again, kKeptKeys[i]) == kept[i])) fault = std::string("the value under '") + kKeptKeys[i] + "' changed";
  }
  std::filesystem::remove_all(dir, ec);
  if (!fault.empty())
    for (const auto& e : log.Entries()) fault += "\n  logged: " + e.text;
  return fault;
}

}  // namespace engine::fuzz
