#pragma once
// What the player has of one catalogue, kept as one JSON text in the preferences store.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Json.h"

struct GameItemSave {
  // The equipped id; empty means the catalogue's default item.
  std::string current;
  // Ids the player owns, in the order they were gained.
  std::vector<std::string> owned;
  // Gained but not equipped since: these light the "new" badges.
  std::vector<std::string> newUnlocks;
  // Unlock cycles completed so far; also picks the next item to unlock.
  int32_t unlockIndex = 0;
  // The current cycle's progress, 1 meaning complete.
  float unlockProgress = 0;
  KA_JSON_MEMBERS(current, owned, newUnlocks, unlockIndex, unlockProgress)

  std::string ToText() const;
  // Null when the text is not a record of this shape. A member written as null counts
  // as absent and keeps its initial value.
  static std::optional<GameItemSave> FromText(std::string_view text);
};
