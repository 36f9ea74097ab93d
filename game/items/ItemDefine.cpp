/*
 * Turns the JSON text found at a resource path into a shared, read-only catalogue definition,
 * logging only text that exists but fails to parse.
 */
#include "game/items/ItemDefine.h"

#include "engine/core/Log.h"
#include "engine/data/Resources.h"

std::shared_ptr<const ItemDefine> ItemDefine::Load(const std::string& path) {
  auto text = engine::Resources::LoadText(path);
  if (!text) return nullptr;
  auto asset = std::make_shared<ItemDefine>();
  if (!engine::Json::FromJson(*text, *asset)) {
    engine::Log::Error("ItemDefine asset '" + path + "' could not be read");
    return nullptr;
  }
  return asset;
}
