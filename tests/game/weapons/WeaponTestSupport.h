#pragma once
// A headless runtime with a floor, real fighters (the shipped fighter template) and
// weapons, and the sounds they made.
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/Muscle.h"
#include "engine/ragdoll/RagdollPuppet.h"
#include "game/match/CharacterBase.h"
#include "game/weapons/Weapon.h"
#include "tests/support/TestWorld.h"

namespace weapon_test {

inline int LayerOf(const char* name) { return engine::Layers::NameToLayer(name); }
inline uint32_t Bit(const char* name) { return 1u << LayerOf(name); }

class WeaponTest : public engine::test::RuntimeTest {
 protected:
  // A new process with an empty world (same data folder).
  void Restart() {
    Start();
    arena_ = nullptr;
  }

  engine::GameObject* Arena() {
    if (arena_ == nullptr) {
      arena_ = engine::GameObject::Create("Arena");
      engine::GameObject* floor = engine::GameObject::Create("Floor", &arena_->transform());
      floor->SetLayer(LayerOf("Ground"));
      floor->transform().SetPosition({0, -0.5f, 0});
      floor->AddComponent<engine::BoxCollider>()->SetSize({60, 1, 60});
    }
    return arena_;
  }

  // A shipped fighter standing at `at`, facing along `yaw` degrees. Settle() initialises
  // every fighter at once, as the match does; the ragdolls are built at their first frame.
  CharacterBase* Fighter(engine::Vector3 at, float yaw = 0, const std::string& name = "Fighter") {
    engine::GameObject* g = engine::Instantiate(engine::LoadPrefab("Fighters/Fighter").get(), at,
                                                engine::Quaternion::Euler(0, yaw, 0), &Arena()->transform());
    if (g == nullptr) return nullptr;
    g->SetName(name);
    return g->GetComponent<CharacterBase>();
  }

  // Runs until the fighters stand on the floor and the first pick-up lock (3 s from
  // start-up) is over.
  void Settle() {
    for (CharacterBase* c : E().FindObjectsOfType<CharacterBase>()) c->Init();
    while (engine::Time::RealtimeSinceStartup() < 3.2) RunFrames(10);
  }

  Weapon* MakeWeapon(const std::string& path, engine::Vector3 at) {
    engine::GameObject* g = engine::Instantiate(engine::LoadPrefab(path).get(), at, engine::Quaternion{});
    return g != nullptr ? g->GetComponent<Weapon>() : nullptr;
  }

  // Puts `weapon` into `fighter`'s hand the way the pick-up trigger does.
  static void Give(Weapon& weapon, CharacterBase& fighter) {
    weapon.SetOwner(&fighter);
    fighter.PickUp(&weapon);
  }

  // The fighter's movement capsule, the collider its pick-ups are made with.
  static engine::Collider* BodyCollider(CharacterBase& fighter) {
    return fighter.character->gameObject().GetComponent<engine::Collider>();
  }
  static engine::Collider* MuscleCollider(CharacterBase& fighter, engine::HumanBone bone) {
    engine::Muscle* m = fighter.ragdollPuppet->GetMuscle(bone);
    return m != nullptr ? m->gameObject().GetComponent<engine::Collider>() : nullptr;
  }
  static float Now() { return static_cast<float>(engine::Time::RealtimeSinceStartup()); }

  const engine::SilentAudioDevice& Device() {
    return static_cast<const engine::SilentAudioDevice&>(E().FindModule<engine::Audio>()->Device());
  }
  int Played(const std::string& clip) { return Device().CountPlayed(clip); }

  engine::GameObject* arena_ = nullptr;
};

}  // namespace weapon_test
