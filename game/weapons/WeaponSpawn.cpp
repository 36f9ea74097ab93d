/*
 * Puts one randomly chosen weapon under each child of this object when the level-start event
 * arrives. The event leads to Spawn, which asks Choices for the templates on offer and keeps the
 * weapons it made in spawned_.
 */
#include "game/weapons/WeaponSpawn.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "game/items/ArenaItem.h"

KA_REGISTER_COMPONENT(WeaponSpawn)

void WeaponSpawn::OnEnable() {
  if (EventManager* bus = EventManager::Instance())
    bus->AddListener(GameEvent::OnLevelStart, EventManager::OnEvent::Bind(this, &WeaponSpawn::OnLevelStart));
}

void WeaponSpawn::OnDisable() {
  // Binds the same object and method as OnEnable, so the removal names the listener that was
  // added.
  if (EventManager* bus = EventManager::InstanceIfAlive())
    bus->RemoveEvent(GameEvent::OnLevelStart, EventManager::OnEvent::Bind(this, &WeaponSpawn::OnLevelStart));
}

void WeaponSpawn::OnLevelStart(GameEvent, engine::Component*, const std::any&) { Spawn(); }

std::vector<std::shared_ptr<const engine::Prefab>> WeaponSpawn::Choices(float unlockIndex) const {
  std::vector<std::shared_ptr<const engine::Prefab>> out;
  auto offer = [&out](const std::vector<std::shared_ptr<const engine::Prefab>>& list) {
    // Null entries are dropped here, so Spawn can use any choice without a check.
    for (const auto& p : list)
      if (p) out.push_back(p);
  };
  offer(meleeWeapons);
  // The steps add up: an index of 2.5 offers melee and thrown weapons, but no ranged ones.
  if (unlockIndex >= THROWN_FROM) offer(thrownWeapons);
  if (unlockIndex >= RANGED_FROM) offer(rangedWeapons);
  if (unlockIndex >= SPRAY_FROM) offer(sprayWeapons);
  return out;
}

void WeaponSpawn::Spawn() {
  ArenaItem* arenas = ArenaItem::Instance();
  // Without a catalogue the index counts as 0, which leaves melee only.
  const auto choices = Choices(arenas != nullptr ? arenas->UnlockIndex() : 0.0f);
  // The draw below needs at least one choice.
  if (choices.empty()) return;
  // Points first: the weapons laid out become children of the points, not of this object.
  std::vector<engine::Transform*> points;
  for (int i = 0; i < transform().ChildCount(); ++i) points.push_back(transform().GetChild(i));
  for (engine::Transform* point : points) {
    // The index stays in bounds only because Range leaves out its upper bound. A template listed
    // twice is twice as likely.
    const auto& pick = choices[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(choices.size())))];
    engine::GameObject* g = engine::Instantiate(pick.get(), engine::Vector3{}, engine::Quaternion::Identity(), point);
    if (g == nullptr) continue;
    if (Weapon* w = g->GetComponent<Weapon>()) spawned_.emplace_back(w);
  }
}
