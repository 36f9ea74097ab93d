#pragma once
// The definition of one item catalogue: where its scene templates live and which item
// ids it holds, in their fixed order. One data asset per catalogue, named after the
// catalogue class ("OutfitItem", "ArenaItem"), e.g. assets/OutfitItem.json:
//
//   { "type": "ItemDefine", "prefabFolder": "Outfits", "list": ["outfit-default", ...] }
//
// The first id is the catalogue's default item. Previews lie in prefabFolder/Preview.
#include <memory>
#include <string>
#include <vector>

#include "engine/data/Json.h"

struct ItemDefine {
  std::string prefabFolder;
  std::vector<std::string> list;
  KA_JSON_MEMBERS(prefabFolder, list)

  const std::string& PrefabFolder() const { return prefabFolder; }

  // The asset at this resource path; null when it is missing. An asset that exists but
  // cannot be read is logged as such and is null as well.
  static std::shared_ptr<const ItemDefine> Load(const std::string& path);
};
