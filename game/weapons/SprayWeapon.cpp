/*
 * Ties the effect and the looping sound to being held, and burns the owner's detected target on
 * each attack. Pick-up starts the loop and drop stops it, while Update alone raises the volume,
 * each frame, from the distance to the player's fighter. The base class calls come first because
 * they set the owner that Update checks through IsPickedUp.
 */
#include "game/weapons/SprayWeapon.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "game/devtools/FightStats.h"
#include "game/match/CharacterBase.h"
#include "game/match/Gameplay.h"

KA_REGISTER_COMPONENT(SprayWeapon)

void SprayWeapon::Awake() {
  Weapon::Awake();
  if (engine::GameObject* effect = fx.Get()) effect->SetActive(false);
  if (!audioSource) audioSource = gameObject().GetComponentInChildren<engine::AudioSource>(true);
  if (engine::AudioSource* source = audioSource.Get()) {
    // A clip already on the source wins over the weapon's own.
    if (!source->Clip() && sound) source->SetClip(sound);
    source->SetVolume(0);
  }
}

void SprayWeapon::OnPickUp(CharacterBase& fighter) {
  Weapon::OnPickUp(fighter);
  if (engine::GameObject* effect = fx.Get()) effect->SetActive(true);
  if (engine::AudioSource* source = audioSource.Get(); source != nullptr && source->IsActiveAndEnabled()) {
    source->SetLoop(true);
    // Starts at volume 0, as Awake or the last drop left it; the next Update sets the audible
    // level.
    source->Play();
  }
}

void SprayWeapon::OnDrop(CharacterBase& fighter) {
  Weapon::OnDrop(fighter);
  if (engine::GameObject* effect = fx.Get()) effect->SetActive(false);
  if (engine::AudioSource* source = audioSource.Get()) {
    source->Stop();
    source->SetVolume(0);
  }
}

bool SprayWeapon::Attack(CharacterBase& /*fighter*/) {
  if (CharacterBase* owner = Owner())
    if (CharacterBase* target = owner->DetectTarget.Get()) {
      CharacterBase::BlowFrom blow(owner);
      const float damage = engine::Random::Range(minDamage, maxDamage);
      fight_stats::Dealt(fight_stats::KindOf(this), damage);
      target->TakeDamage(damage, DamageType::Fire);
    }
  // True without a target too: the fighter still plays the attack, but nobody is hurt.
  return true;
}

float SprayWeapon::VolumeAt(float distance) const {
  // Guards the division below: with no range set, the sound is heard only at distance zero.
  if (maxDistanceOfSound <= 0) return distance <= 0 ? maxVolume : 0.0f;
  // Falls off in a straight line: with the defaults of 0.5 and 5 m, 2 m gives 0.3, and from 5 m on
  // the clamp holds it at 0.
  return maxVolume * (1.0f - std::clamp(distance / maxDistanceOfSound, 0.0f, 1.0f));
}

void SprayWeapon::Update() {
  engine::AudioSource* source = audioSource.Get();
  if (source == nullptr) return;
  float volume = 0;
  if (IsPickedUp()) {
    // Heard from the player's fighter; with no player in the scene nobody hears it.
    CharacterBase* player = Gameplay::Instance() != nullptr ? Gameplay::Instance()->Player() : nullptr;
    if (player != nullptr) {
      CustomCharacter* body = player->character.Get();
      engine::Vector3 ear = body != nullptr ? body->Position() : player->transform().Position();
      volume = VolumeAt(engine::Vector3::Distance(ear, transform().Position()));
    }
  }
  source->SetVolume(volume);
}
