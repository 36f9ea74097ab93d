#include "game/match/PlayerSpawner.h"

#include "engine/data/Prefs.h"
#include "engine/data/SceneFile.h"
#include "game/items/OutfitItem.h"

KA_REGISTER_COMPONENT(PlayerSpawner)

std::string PlayerSpawner::Skin() const {
  OutfitItem* outfits = OutfitItem::Instance();
  if (type == PlayerType::Player) return outfits != nullptr ? outfits->Current() : std::string();
  if (engine::Prefs::GetInt(PLAY_COUNT_PREFIX + skin, 0) <= 0) return skin;
  return outfits != nullptr ? outfits->RandomItem(outfits->Current()) : skin;
}

// The registration is removed again when the spawner goes: a listener left behind by
// a spawner of an earlier match would count its outfit once more at every later start
// (and would call into an object that no longer exists).
void PlayerSpawner::OnEnable() {
  if (EventManager* bus = EventManager::Instance())
    bus->AddListener(GameEvent::OnLevelStart, EventManager::OnEvent::Bind(this, &PlayerSpawner::OnLevelStart));
}

void PlayerSpawner::OnDisable() {
  if (EventManager* bus = EventManager::InstanceIfAlive())
    bus->RemoveEvent(GameEvent::OnLevelStart, EventManager::OnEvent::Bind(this, &PlayerSpawner::OnLevelStart));
}

void PlayerSpawner::OnLevelStart(GameEvent, engine::Component*, const std::any&) {
  const std::string key = PLAY_COUNT_PREFIX + skin;
  engine::Prefs::SetInt(key, engine::Prefs::GetInt(key, 0) + 1);
}
