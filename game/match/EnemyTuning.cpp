/*
 * Overrides the computer fighters' settings when the level-start event arrives. The component
 * listens only while enabled, and values of zero or less change nothing.
 */
#include "game/match/EnemyTuning.h"

#include "engine/core/GameObject.h"
#include "game/match/CharacterBase.h"
#include "game/match/CustomCharacter.h"

KA_REGISTER_COMPONENT(EnemyTuning)

void EnemyTuning::OnEnable() {
  if (EventManager* bus = EventManager::Instance())
    bus->AddListener(GameEvent::OnLevelStart, EventManager::OnEvent::Bind(this, &EnemyTuning::OnLevelStart));
}

void EnemyTuning::OnDisable() {
  if (EventManager* bus = EventManager::InstanceIfAlive())
    bus->RemoveEvent(GameEvent::OnLevelStart, EventManager::OnEvent::Bind(this, &EnemyTuning::OnLevelStart));
}

// The fighters are spawned under the arena, so its own tree holds them all.
void EnemyTuning::OnLevelStart(GameEvent, engine::Component*, const std::any&) {
  for (CharacterBase* fighter : gameObject().GetComponentsInChildren<CharacterBase>())
    if (!fighter->isPlayer) Apply(*fighter);
}

void EnemyTuning::Apply(CharacterBase& fighter) const {
  if (walkSpeed > 0) {
    fighter.maxWalkSpeed = walkSpeed;
    // The body holds its own copy of the speed, so both are set; a fighter without a body still
    // gets the field.
    if (CustomCharacter* body = fighter.character.Get()) body->SetMaxWalkSpeed(walkSpeed);
  }
  // Changes the bare-handed values only, so a held weapon keeps its own pulse and aiming range.
  if (attackPulse > 0) fighter.config.baseAttackPulse = attackPulse;
  if (aimRange > 0) fighter.config.baseAimRange = aimRange;
}
