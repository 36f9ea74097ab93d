#pragma once
// The catalogue behind outfits and arenas. T is the concrete catalogue itself
// (class OutfitItem : public GameItem<OutfitItem>). A catalogue reads its id list from
// the ItemDefine asset named after T, keeps the player's GameItemSave under
// "<T>_SAVE_DATA" in the preferences store, and maps an id to its scene template
// (prefabFolder/<id>) and preview image (prefabFolder/Preview/<id>).
//
// One instance per T, on its own object that survives scene loads (the Singleton
// base: found in the loaded scenes or made on first use, null once shutdown began).
// Nothing is read until the first member that needs the catalogue's state; that first
// read is retried on every such call while the definition asset is missing, and each
// attempt logs the error once. Every change that matters is written at once; the
// store itself is not flushed here.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/ImageData.h"
#include "engine/data/Prefs.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "game/foundation/EventManager.h"
#include "game/foundation/Profile.h"
#include "game/foundation/Singleton.h"
#include "game/items/GameItemSave.h"
#include "game/items/ItemDefine.h"

template <class T>
class GameItem : public Singleton<T> {
 public:
  // The player's record; null until Init succeeds.
  std::optional<GameItemSave> data;
  // The definition asset; null while no asset of that name exists.
  std::shared_ptr<const ItemDefine> define;
  bool Initialized = false;

  // The type name of T, which is also the name of its definition asset.
  static std::string DefineAssetName() { return T::kTypeName; }
  static std::string SaveKey() { return DefineAssetName() + "_SAVE_DATA"; }
  // Where a saved record that could not be read is kept before a fresh one replaces it.
  static std::string UnreadableSaveKey() { return SaveKey() + ".unreadable"; }

  // Reads the definition asset and the saved record, once.
  void Init() {
    if (Initialized) return;
    define = ItemDefine::Load(DefineAssetName());
    if (!define) {
      engine::Log::Error("Please create ItemDefine asset and name to " + DefineAssetName());
      return;
    }
    data.reset();
    const std::string key = SaveKey();
    if (engine::Prefs::HasKey(key)) {
      std::string text = engine::Prefs::GetString(key);
      data = GameItemSave::FromText(text);
      if (!data && !text.empty()) {
        // The fresh record below overwrites this text at the next write; keep it, so
        // that a damaged save never silently takes the player's items with it.
        engine::Prefs::SetString(UnreadableSaveKey(), text);
        engine::Log::Error("Saved " + key + " could not be read; it was kept under " + UnreadableSaveKey());
      }
    } else {
      // A first run owns the default item; this is not written until something changes.
      data = GameItemSave{};
      if (data->owned.empty() && !define->list.empty()) data->owned.push_back(define->list.front());
    }
    // An unreadable save starts over without the default item.
    if (!data) data = GameItemSave{};
    Initialized = true;
  }

  std::shared_ptr<const ItemDefine> Define() {
    EnsureInit();
    return define;
  }

  // The first id of the list; empty without a definition or with an empty list.
  std::string DefaultItem() {
    EnsureInit();
    return FirstItem();
  }

  // The equipped id, or the default item when none is set.
  std::string Current() {
    EnsureInit();
    if (!data || data->current.empty()) return FirstItem();
    return data->current;
  }
  // Equips any id, owned or not; the id stops being new.
  void SetCurrent(const std::string& value) {
    EnsureInit();
    if (!data) return;
    data->current = value;
    EraseAll(data->newUnlocks, value);
    PostChanged();
    SaveData();
    Profile::Checkpoint();  // equipping is a moment the player expects to be kept
  }

  float UnlockIndex() {
    EnsureInit();
    return data ? static_cast<float>(data->unlockIndex) : 0.0f;
  }
  float UnlockProgress() {
    EnsureInit();
    return data ? data->unlockProgress : 0.0f;
  }
  void SetUnlockProgress(float value) {
    EnsureInit();
    if (!data) return;
    data->unlockProgress = value;
    SaveData();
  }

  // Grants an id. Already owned: equipping just moves `current` in memory. New: it is
  // owned from now on and either equipped or marked new; listeners hear of it and the
  // record is written. The empty id is "none" and grants nothing.
  void Unlock(const std::string& id, bool equip) {
    EnsureInit();
    if (!data || id.empty()) return;
    if (Contains(data->owned, id)) {
      if (equip) data->current = id;
      return;
    }
    data->owned.push_back(id);
    if (equip) {
      data->current = id;
      EraseAll(data->newUnlocks, id);
    } else {
      data->newUnlocks.push_back(id);
    }
    PostChanged();
    SaveData();
  }

  bool Owned(const std::string& id) {
    EnsureInit();
    return OwnedNow(id);
  }
  bool HasNew() {
    EnsureInit();
    return data && !data->newUnlocks.empty();
  }
  bool IsNew(const std::string& skinName) {
    EnsureInit();
    return data && Contains(data->newUnlocks, skinName);
  }
  // Nothing left to gain: no definition, an empty list, or as many owned as listed.
  bool IsFull() {
    EnsureInit();
    if (!define || define->list.empty()) return true;
    size_t owned = data ? data->owned.size() : 0;
    return owned >= define->list.size();
  }

  // The item the current unlock cycle works towards: the list entry at unlockIndex
  // (cyclically) when that one is still locked, else the lowest-indexed locked entry,
  // else empty.
  std::string GetItemInProgress() {
    EnsureInit();
    if (!data || !define || define->list.empty()) return "";
    const auto& list = define->list;
    const auto n = static_cast<int64_t>(list.size());
    // A negative index (a hand-edited save) still lands inside the list.
    const auto index = static_cast<size_t>(((static_cast<int64_t>(data->unlockIndex) % n) + n) % n);
    if (!OwnedNow(list[index])) return list[index];
    for (const auto& id : list)
      if (!OwnedNow(id)) return id;
    return "";
  }

  // Ends the current unlock cycle and starts the next one at zero.
  void CreateNewProgress() {
    EnsureInit();
    if (!data) return;
    data->unlockIndex += 1;
    data->unlockProgress = 0;
    SaveData();
  }

  // Any listed id but `notInclude` (exact comparison), owned or not; empty when none.
  std::string RandomItem(const std::string& notInclude) {
    EnsureInit();
    if (!data || !define || define->list.empty()) return "";
    std::vector<std::string> candidates;
    for (const auto& id : define->list)
      if (id != notInclude) candidates.push_back(id);
    return PickRandom(candidates);
  }

  // The scene template of an id; null without a definition or without such a template.
  std::shared_ptr<const engine::Prefab> GetPrefab(const std::string& itemName) {
    EnsureInit();
    if (!define) return nullptr;
    return engine::LoadPrefab(define->prefabFolder + "/" + itemName);
  }

  // The preview picture of an id; null without a definition or without such a picture.
  std::shared_ptr<const engine::ImageData> GetPreview(const std::string& itemName) {
    EnsureInit();
    if (!define) return nullptr;
    return engine::Resources::Load<engine::ImageData>(define->prefabFolder + "/Preview/" + itemName);
  }

  // Forgets every owned id in memory only: the empty list reaches the store with the
  // next write. `current` and the new marks stay.
  void ClearOwned() {
    EnsureInit();
    if (!data) return;
    data->owned.clear();
  }

  // Writes the record under SaveKey. Does not read anything first and does not flush.
  void SaveData() {
    if (!data) return;
    engine::Prefs::SetString(SaveKey(), data->ToText());
  }

 protected:
  void EnsureInit() {
    if (!Initialized) Init();
  }

  // The members below never initialise, so that one public call logs a missing
  // definition at most once.
  std::string FirstItem() const {
    if (!define || define->list.empty()) return "";
    return define->list.front();
  }
  bool OwnedNow(const std::string& id) const { return data && Contains(data->owned, id); }

  static std::string PickRandom(const std::vector<std::string>& candidates) {
    if (candidates.empty()) return "";
    return candidates[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(candidates.size())))];
  }
  static bool Contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
  }
  static void EraseAll(std::vector<std::string>& list, const std::string& id) {
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
  }
  static void PostChanged() {
    if (EventManager* bus = EventManager::InstanceIfAlive()) bus->PostNotification(GameEvent::OnInteractiveSkin);
  }
};
