#include "game/items/GameItemSave.h"

std::string GameItemSave::ToText() const { return engine::Json::ToJson(*this); }

std::optional<GameItemSave> GameItemSave::FromText(std::string_view text) {
  auto parsed = engine::Json::Parse(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  // Other writers put null for an unset id or list; that is not a reason to drop
  // everything else the player has.
  for (auto it = parsed->begin(); it != parsed->end();) {
    if (it->is_null())
      it = parsed->erase(it);
    else
      ++it;
  }
  GameItemSave record;
  if (!engine::Json::FromValue(*parsed, record)) return std::nullopt;
  return record;
}
