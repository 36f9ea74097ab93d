#pragma once
// A flamethrower-like weapon: every attack burns the fighter's detected target. While
// held its effect runs and its own looping sound plays, louder the nearer the weapon
// is to the player's fighter; lying free it is dark and silent.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/data/SceneFile.h"
#include "game/weapons/Weapon.h"

class SprayWeapon : public Weapon {
  KA_COMPONENT(SprayWeapon)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    Weapon::DeclareFields(f);
    f("fx", &SprayWeapon::fx);
    f("maxVolume", &SprayWeapon::maxVolume);
    f("maxDistanceOfSound", &SprayWeapon::maxDistanceOfSound);
    f("audioSource", &SprayWeapon::audioSource);
    f("sound", &SprayWeapon::sound);
  }

  // The spray effect, shown exactly while the weapon is held.
  engine::Ref<engine::GameObject> fx;
  float maxVolume = 0.5f;
  float maxDistanceOfSound = 5.0f;  // metres from the player's fighter to silence
  // The weapon's own looping source; the first one on the weapon when not set.
  engine::Ref<engine::AudioSource> audioSource;
  // The clip for that source when it has none (a source's clip cannot be set in a file).
  std::shared_ptr<const engine::AudioClip> sound;

  // The volume for a weapon `distance` metres from the player's fighter while held.
  float VolumeAt(float distance) const;

  void Awake() override;
  void OnPickUp(CharacterBase& fighter) override;
  void OnDrop(CharacterBase& fighter) override;
  bool Attack(CharacterBase& fighter) override;
  void Update() override;
};
