/*
 * Stores the suggested outfit id under its own preferences key, apart from the catalogue's saved
 * record.
 */
#include "game/items/OutfitItem.h"

#include "engine/data/Prefs.h"

KA_REGISTER_COMPONENT(OutfitItem)

std::string OutfitItem::SuggestItem() const { return engine::Prefs::GetString(SUGGEST_ITEM_KEY); }

void OutfitItem::SetSuggestItem(const std::string& value) { engine::Prefs::SetString(SUGGEST_ITEM_KEY, value); }
