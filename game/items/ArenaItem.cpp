/*
 * Finds arena templates and chooses the arena for the next match, keeping two names in the
 * preferences store. A newly won arena is written by OnNewItem, preferred by RandomOwnedItem, and
 * cleared by Play, which also records the arena being played.
 */
#include "game/items/ArenaItem.h"

#include <vector>

#include "engine/data/Prefs.h"

KA_REGISTER_COMPONENT(ArenaItem)

const char* ArenaItem::KeyName(ArenaSaveKey key) {
  switch (key) {
    case ArenaSaveKey::LastArenaKey:
      return "LastArenaKey";
    case ArenaSaveKey::NewestArenaKey:
      return "NewestArenaKey";
  }
  return "";
}

std::shared_ptr<const engine::Prefab> ArenaItem::GetLevelPrefab(const std::string& levelName) {
  EnsureInit();
  if (!define) return nullptr;
  return engine::LoadPrefab(define->prefabFolder + "/" + levelName);
}

std::string ArenaItem::LastArena() const { return engine::Prefs::GetString(KeyName(ArenaSaveKey::LastArenaKey)); }

std::string ArenaItem::NewestItem() const { return engine::Prefs::GetString(KeyName(ArenaSaveKey::NewestArenaKey)); }

void ArenaItem::SetNewestItem(const std::string& value) {
  engine::Prefs::SetString(KeyName(ArenaSaveKey::NewestArenaKey), value);
}

void ArenaItem::OnNewItem(const std::string& itemName) { SetNewestItem(itemName); }

std::string ArenaItem::RandomOwnedItem(const std::string& notInclude) {
  EnsureInit();
  // A freshly won arena is played next, even when it is the one to avoid.
  std::string newest = NewestItem();
  // Returned without being cleared, so repeated calls give the same arena until Play runs.
  if (!newest.empty()) return newest;
  if (data && define && !define->list.empty()) {
    std::vector<std::string> candidates;
    for (const auto& id : data->owned)
      if (id != notInclude) candidates.push_back(id);
    // With nothing owned besides the arena to avoid, the list is empty and the default is used,
    // which is not checked against notInclude.
    if (!candidates.empty()) return PickRandom(candidates);
  }
  return FirstItem();
}

void ArenaItem::Play(const std::string& arenaName) {
  engine::Prefs::SetString(KeyName(ArenaSaveKey::LastArenaKey), arenaName);
  SetNewestItem("");
}
