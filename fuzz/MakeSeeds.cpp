// Writes the fuzz targets' seed corpora under the folder given, one folder per target:
//   scene_file/    every scene and template file of assets/, and a few inputs of several
//                  documents that reach variants, instances and every kind of field;
//   json_records/  each saved record as the game writes it, and a few near misses;
//   prefs_store/   small stores written by the store itself, and by hand with rows the
//                  store never writes;
//   replay_file/   match recordings written by the game's own writer, and one cut short.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/data/Prefs.h"
#include "fuzz/FuzzEntries.h"
#include "game/foundation/Profile.h"
#include "game/items/GameItemSave.h"
#include "game/replay/Recording.h"

namespace fs = std::filesystem;
using engine::fuzz::kDocumentSeparator;

namespace {

// Binary mode keeps the bytes exactly as given, zero bytes and line ends included. An existing
// file is replaced, so the tool can run again over the same folder.
void Write(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

// The separator goes between documents only, so a single document stays as it is. Position
// matters: the documents are numbered from 0 and refer to one another as Fuzz/0, Fuzz/1 and so on.
std::string Join(const std::vector<std::string>& docs) {
  std::string out;
  for (size_t i = 0; i < docs.size(); ++i) out += (i ? std::string(kDocumentSeparator) : "") + docs[i];
  return out;
}

// Copies the asset files first, then writes three inputs by hand. Their references follow the
// order given to Join: in the first, document 0 is the scene, 1 the template it instantiates and 2
// that template's variant. In variant-chain, 0 builds on 1, 1 on 2, and 3 on itself.
void SceneSeeds(const fs::path& out) {
  int copied = 0;
  for (const auto& entry : fs::recursive_directory_iterator(KA_ASSETS_DIR)) {
    std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || (!name.ends_with(".scene.json") && !name.ends_with(".prefab.json"))) continue;
    // The corpus folder is flat, so the path below the assets folder goes into the name:
    // ui/Panel.prefab.json becomes ui_Panel.prefab.json. Files of the same name in different
    // folders thus do not overwrite each other.
    std::string rel = fs::relative(entry.path(), KA_ASSETS_DIR).string();
    for (char& c : rel)
      if (c == '/') c = '_';
    fs::copy_file(entry.path(), out / rel, fs::copy_options::overwrite_existing);
    ++copied;
  }
  // A scene using every kind of field, an instance of the second document with
  // overrides, and the second document's variant.
  Write(out / "probe-scene-template-variant",
        Join({R"({"objects": [
  {"name": "Root", "layer": "UI", "tag": "Player", "active": true, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2,
   "components": [{"type": "FuzzProbe", "fields": {"flag": true, "count": -3, "small": 200, "ratio": 0.5, "label": "hi",
      "mode": 2, "tint": "#ff000080", "offset": [1, 2], "point": {"x": 1, "y": 2, "z": 3}, "turn": [0, 45, 0],
      "points": [[0, 0, 0], [1, 1, 1]], "names": ["a", "b"], "table": {"a": 1}, "record": {"id": "x", "weights": [0.25]},
      "target": "Root/Child", "buddy": "Other", "crowd": ["Root", "Other", null], "spawn": "Fuzz/1",
      "text": "Texts/NamesList", "speed": 3, "pair": [1.5, "b"]}},
     {"type": "FuzzLink", "fields": {"probe": "Root", "self": "Root"}}],
   "children": [{"name": "Child", "scale": [1, 1, 1], "active": false}]},
  {"name": "Other", "components": [{"type": "FuzzProbe"}]},
  {"template": "Fuzz/1", "name": "Copy", "position": [0, 1, 0],
   "components": [{"type": "FuzzProbe", "fields": {"label": "copy"}}],
   "children": [{"name": "Extra"}],
   "overrides": [{"path": "Arm", "active": false}, {"path": "Arm/Hand", "remove": true}]}
]})",
              R"({"root": {"name": "Body", "components": [{"type": "FuzzProbe", "fields": {"target": "Arm", "buddy": "."}}],
  "children": [{"name": "Arm", "children": [{"name": "Hand"}]}, {"name": "Leg", "components": [{"type": "FuzzLink", "fields": {"probe": ""}}]}]}})",
              R"({"base": "Fuzz/1", "name": "Variant", "overrides": [
  {"path": "", "components": [{"type": "FuzzProbe", "fields": {"label": "variant"}}, {"type": "FuzzLink"}]},
  {"path": "Arm", "addChildren": [{"name": "Glove"}]},
  {"path": "Leg", "removeComponents": ["FuzzLink"]},
  {"path": "Arm/Hand", "remove": true},
  {"path": "Leg", "tag": "Finish", "layer": 3}]})"}));
  // Variants of variants, and a variant that names itself as its base.
  Write(out / "variant-chain", Join({R"({"base": "Fuzz/1", "overrides": [{"path": "", "active": false}]})",
                                     R"({"base": "Fuzz/2", "name": "Middle"})",
                                     R"({"root": {"name": "Bottom", "children": [{"name": "A"}]}})",
                                     R"({"base": "Fuzz/3"})"}));
  // Instances of the game's own templates, with overrides reaching into them.
  Write(out / "asset-instances", R"({"objects": [
  {"template": "Fighters/Fighter", "name": "F", "overrides": [{"path": "", "components": [{"type": "FuzzProbe"}]}]},
  {"template": "Outfits/outfit-ninja", "position": [1, 0, 0]},
  {"template": "LoadingPanel", "active": false}]})");
  std::cout << "scene_file: " << copied << " asset files and 3 more\n";
}

// The first four texts come from the game's own writers, one of them indented, so they follow the
// record types when fields change. The other four are typed by hand and hold nulls, extreme
// numbers, wrong types and a top-level array.
void RecordSeeds(const fs::path& out) {
  UserData user;
  user.coins = 1234;
  user.playerName = "Zoë";
  GameItemSave save;
  save.current = "outfit-ninja";
  save.owned = {"outfit-default", "outfit-ninja"};
  save.newUnlocks = {"outfit-ninja"};
  save.unlockIndex = 3;
  save.unlockProgress = 0.75f;
  std::vector<std::pair<std::string, std::string>> seeds = {
      {"userdata-new", engine::Json::ToJson(UserData{})},
      {"userdata-played", engine::Json::ToJson(user, true)},
      {"itemsave-new", GameItemSave{}.ToText()},
      {"itemsave-played", save.ToText()},
      {"itemsave-nulls", R"({"current": null, "owned": null, "newUnlocks": [], "unlockIndex": 2.0, "unlockProgress": null})"},
      {"itemsave-extremes", R"({"unlockIndex": -2147483648, "unlockProgress": 3.4028235e+38, "owned": ["", "\u0000"]})"},
      {"userdata-wrong-types", R"({"vip": 1, "coins": "5", "level": 1.5, "playerName": null, "extra": {"a": [1, 2]}})"},
      {"not-an-object", R"([1, 2, 3])"},
  };
  for (const auto& [name, text] : seeds) Write(out / name, text);
  std::cout << "json_records: " << seeds.size() << " records\n";
}

// A store written by PrefsStore itself.
void StoreSeed(const fs::path& out, const std::string& name, const std::function<void(engine::PrefsStore&)>& fill) {
  // A fresh folder means there is no earlier file to load, so the seed holds just what `fill`
  // sets.
  engine::fuzz::ScratchDir dir("seed");
  {
    // The inner block ends the store's life before the copy below, so the copy is taken after its
    // destructor has run.
    engine::PrefsStore store(dir.Path());
    fill(store);
    store.Save();
  }
  fs::copy_file(dir.Path() / "prefs.sqlite3", out / name, fs::copy_options::overwrite_existing);
}

// A store written with SQL of our own.
void RawSeed(const fs::path& out, const std::string& name, const char* sql) {
  engine::fuzz::ScratchDir dir("seed");
  fs::path file = dir.Path() / "prefs.sqlite3";
  sqlite3* db = nullptr;
  if (sqlite3_open(file.string().c_str(), &db) == SQLITE_OK) {
    // sqlite3_exec runs the statements in turn and stops at the first that fails; the error is
    // printed, and what earlier statements wrote still reaches the seed.
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) std::cerr << name << ": " << error << "\n";
    sqlite3_free(error);
  }
  // Closed even after a failed open, since SQLite usually hands back a handle then too, and before
  // the copy so that the file is complete.
  sqlite3_close(db);
  fs::copy_file(file, out / name, fs::copy_options::overwrite_existing);
}

void StoreSeeds(const fs::path& out) {
  StoreSeed(out, "empty", [](engine::PrefsStore&) {});
  StoreSeed(out, "game", [](engine::PrefsStore& s) {
    s.SetString("user.dat", engine::Json::ToJson(UserData{}));
    s.SetString("OutfitItem_SAVE_DATA", GameItemSave{}.ToText());
    s.SetInt("MusicOn", 0);
    s.SetInt("SoundOn", 1);
    s.SetFloat("LevelListPosition", 0.5f);
    s.SetString("LastArenaKey", "level-2");
  });
  StoreSeed(out, "extremes", [](engine::PrefsStore& s) {
    s.SetInt("MusicOn", std::numeric_limits<int>::min());
    s.SetFloat("LevelListPosition", std::numeric_limits<float>::max());
    s.SetString("user.dat", std::string(2000, 'x'));
    s.SetString("", "empty key");
    // The explicit length keeps the whole value: 4 letters, a zero byte and 6 letters make 11.
    // Without it the string would end at the zero byte, as "zero".
    s.SetString("LastArenaKey", std::string("zero\0inside", 11));
  });
  // The value column has no declared type, so SQLite stores each value with the type it was
  // written with: text, number, blob or null. The literal 1e400 is beyond a double and becomes
  // infinity.
  RawSeed(out, "odd-rows", R"(
    CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);
    INSERT INTO prefs VALUES('MusicOn', 0, 'not a number'), ('SoundOn', 2, 5), ('LevelListPosition', 1, x'00ff'),
      ('user.dat', 9, NULL), ('LastArenaKey', 2, 1.5), ('OutfitItem_SAVE_DATA', 1, 1e400);)");
  RawSeed(out, "other-tables", R"(
    CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);
    CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT);
    CREATE INDEX prefs_kind ON prefs(kind);
    INSERT INTO prefs VALUES('MusicOn', 0, 1);
    INSERT INTO notes(body) VALUES('hello');)");
  // The journal mode is recorded in the file, so the seed stays in WAL mode. The checkpoint moves
  // the log's contents into the main file, the only one RawSeed copies.
  RawSeed(out, "wal", R"(
    PRAGMA journal_mode=WAL;
    CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);
    INSERT INTO prefs VALUES('SoundOn', 0, 0);
    PRAGMA wal_checkpoint(TRUNCATE);)");
  RawSeed(out, "not-ours", "CREATE TABLE settings(name TEXT, value TEXT); INSERT INTO settings VALUES('a', 'b');");
  std::cout << "prefs_store: 7 stores\n";
}

// Recordings as a match leaves them: an empty one, one with every kind of stored value,
// input, frame times and pose hashes, and one cut short.
void ReplaySeeds(const fs::path& out) {
  replay::Recording empty;
  empty.buildId = "0.1.0/seed";
  Write(out / "empty", replay::Write(empty));
  replay::Recording full = empty;
  full.seed = 42;
  full.matchNumber = 3;
  full.arena = "level-2";
  full.outfits = {"Outfit-1", "Outfit-4"};
  full.clock.time = 61.25;
  full.clock.frameCount = 3675;
  full.random[0] = 1, full.random[3] = 0xffffffffffffffffull;
  full.realClock = true;
  full.stored = {{"SoundOn", 1}, {"LevelListPosition", 0.5f}, {"user.dat", std::string(R"({"coins":100})")}};
  // The frame numbers keep the order of a match: the clock stands at 3675, play starts at 3740,
  // inputs fall on 3741 and 3760, and the end is 5100.
  full.playFrame = 3740;
  full.endFrame = 5100;
  full.input = {{3741, 0.5f, -0.5f, 0, true, false}, {3760, 0, 0, 1, true, false}};
  full.frameTimes = {{1.0 / 60, 61.27}, {1.0 / 30, 61.3}};
  full.poses = {{50, 0x1234}, {100, 0x5678}};
  full.line = "match 3: arena=level-2 result=won seconds=22.7 knockouts=9 coins=300 level=4";
  const std::string bytes = replay::Write(full);
  Write(out / "full", bytes);
  // Half the size, rounded down: 1001 bytes would leave 500. The cut falls wherever the middle
  // happens to be, even inside a value.
  Write(out / "cut", bytes.substr(0, bytes.size() / 2));
  std::cout << "replay_file: 3 recordings\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_seeds <folder>\n";
    return 2;
  }
  engine::LogCapture quiet;
  fs::path root = argv[1];
  // The writers below open and copy files but do not create these folders, so they must exist
  // first. Folders already there are left as they are. The names match the table in Targets().
  for (const char* t : {"scene_file", "json_records", "prefs_store", "replay_file"}) fs::create_directories(root / t);
  SceneSeeds(root / "scene_file");
  RecordSeeds(root / "json_records");
  StoreSeeds(root / "prefs_store");
  ReplaySeeds(root / "replay_file");
  return 0;
}
