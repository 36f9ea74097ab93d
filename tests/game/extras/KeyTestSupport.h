#pragma once
// A headless runtime with keys, bodies that walk into them and the sounds they made.
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/extras/Key.h"
#include "game/foundation/Boot.h"
#include "tests/support/TestWorld.h"

namespace key_test {

class KeyTest : public engine::test::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    OpenPickupToFighters();
  }
  // A new process on the same data folder.
  void Restart(uint64_t seed = 1) {
    Start(seed);
    OpenPickupToFighters();
  }
  // A new installation: empty data folder.
  void Reinstall(uint64_t seed) {
    Stop();
    dir_.reset();
    Restart(seed);
  }

  static int CharacterLayer() { return GameConst::Data().characterLayer; }
  static int PickupLayer() { return engine::Layers::NameToLayer("Pickup"); }

  // The key's own rules are tested whatever the shipped layer matrix says; whether the
  // shipped matrix lets a key see a fighter is a test of its own.
  void OpenPickupToFighters() { engine::Physics::Current()->SetLayerCollision(CharacterLayer(), PickupLayer(), true); }

  Key* MakeKey(engine::Vector3 at = {}) {
    engine::GameObject* g = engine::Instantiate(engine::LoadPrefab("Extras/Key").get(), at, engine::Quaternion{});
    return g != nullptr ? g->GetComponent<Key>() : nullptr;
  }

  // A fighter-sized kinematic capsule, parked far away until moved.
  engine::GameObject* Body(int layer, const std::string& name = "Body", engine::Vector3 at = {50, 1, 50}) {
    engine::GameObject* g = engine::GameObject::Create(name);
    g->SetLayer(layer);
    g->transform().SetPosition(at);
    auto* capsule = g->AddComponent<engine::CapsuleCollider>();
    capsule->SetRadius(0.3f);
    capsule->SetHeight(1.8f);
    g->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    return g;
  }
  // Moves the body onto `key` and lets at least one physics step run.
  void Walk(engine::GameObject* body, const Key* key) {
    body->transform().SetPosition(key->transform().Position() + engine::Vector3{0, 0.9f, 0});
    RunFrames(3);
  }
  void WalkAway(engine::GameObject* body) {
    body->transform().SetPosition({50, 1, 50});
    RunFrames(3);
  }

  const engine::SilentAudioDevice& Device() {
    return static_cast<const engine::SilentAudioDevice&>(E().FindModule<engine::Audio>()->Device());
  }
};

}  // namespace key_test
