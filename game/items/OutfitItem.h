#pragma once
// The outfit catalogue: the skins a fighter wears. Its definition asset is
// "OutfitItem"; its templates are fighter variants in the asset's prefabFolder.
#include <string>

#include "game/items/GameItem.h"

class OutfitItem : public GameItem<OutfitItem> {
  KA_COMPONENT(OutfitItem)

 public:
  static constexpr const char* SUGGEST_ITEM_KEY = "SUGGEST_ITEM_KEY";

  // The outfit the result screen suggests trying; empty when there is none.
  std::string SuggestItem() const;
  void SetSuggestItem(const std::string& value);
};
