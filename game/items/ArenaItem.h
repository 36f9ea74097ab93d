#pragma once
// The arena catalogue: the levels a match is played in. Its definition asset is
// "ArenaItem"; each template's root carries the arena's Level component.
//
// "level-tutorial" is a template in the arena folder but not an entry of the list. The
// very first match clears the owned arenas and is played there by name; afterwards
// every choice comes from the list (RandomOwnedItem, falling back to the first entry),
// so listing the tutorial would let it come back as the default arena, as an unlock
// reward and as a random pick.
#include <cstdint>
#include <memory>
#include <string>

#include "game/items/GameItem.h"

class ArenaItem : public GameItem<ArenaItem> {
  KA_COMPONENT(ArenaItem)

 public:
  // The names of the enumerators are the preference keys of the two arena strings.
  enum class ArenaSaveKey : int32_t { LastArenaKey = 0, NewestArenaKey = 1 };
  static const char* KeyName(ArenaSaveKey key);

  // The arena template (root with its Level) of a level name, listed or not (the
  // tutorial is not); null without a definition or without such a template.
  std::shared_ptr<const engine::Prefab> GetLevelPrefab(const std::string& levelName);

  // The arena of the last match started; empty when no match was ever started.
  std::string LastArena() const;
  // An arena just won that the next match must use; empty when there is none.
  std::string NewestItem() const;
  void SetNewestItem(const std::string& value);
  void OnNewItem(const std::string& itemName);

  // The arena for the next match: the newest one if set; else an owned arena other than
  // `notInclude`, at random; else the default arena.
  std::string RandomOwnedItem(const std::string& notInclude);

  // A match starts in this arena: it becomes the last arena and the newest one is used up.
  void Play(const std::string& arenaName);
};
