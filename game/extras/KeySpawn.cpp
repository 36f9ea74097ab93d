/*
 * Listens for the level start while enabled, then decides from the stored counter and the
 * appearance index whether a key is put down and at which child.
 */
#include "game/extras/KeySpawn.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/data/Prefs.h"

KA_REGISTER_COMPONENT(KeySpawn)

// Registered only while active: a KeySpawn of an arena that has gone must not count
// the next match once more (nor be called at all).
void KeySpawn::OnEnable() {
  if (EventManager* bus = EventManager::Instance())
    bus->AddListener(GameEvent::OnLevelStart, EventManager::OnEvent::Bind(this, &KeySpawn::OnLevelStart));
}

void KeySpawn::OnDisable() {
  if (EventManager* bus = EventManager::InstanceIfAlive())
    bus->RemoveEvent(GameEvent::OnLevelStart, EventManager::OnEvent::Bind(this, &KeySpawn::OnLevelStart));
}

void KeySpawn::OnLevelStart(GameEvent, engine::Component*, const std::any&) {
  if (started_) return;
  started_ = true;
  Place();
}

void KeySpawn::Place() {
  const int match = std::max(0, engine::Prefs::GetInt(KEY_MATCH_COUNT, 0));
  // Raised before the return below, so matches without a key count too; otherwise the remainder
  // would stay the same and no key would ever come.
  engine::Prefs::SetInt(KEY_MATCH_COUNT, match + 1);

  const int index = Key::AppearIndex();
  if (match % Key::RANDOM_APPEAR_RANGE != index) return;

  engine::Transform* where = &transform();
  // With index 2, match 5 and 4 children: 5 % 3 is 2, so a key lies at child (2 + 5 / 3) % 4 = 3.
  // The test on points also keeps the modulo from dividing by zero.
  if (const int points = transform().ChildCount(); points > 0)
    where = transform().GetChild((index + match / Key::RANDOM_APPEAR_RANGE) % points);

  std::shared_ptr<const engine::Prefab> prefab = keyPrefab ? keyPrefab : engine::LoadPrefab(KEY_PREFAB);
  engine::GameObject* key = engine::Instantiate(prefab, where);
  if (key == nullptr) return;
  placed_ = key->GetComponent<Key>();
}
