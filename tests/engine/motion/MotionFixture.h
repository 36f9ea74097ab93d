#pragma once
// A small arena built in code (a 20 × 20 floor whose top is at y = 0, optionally a wall
// and a pillar) and a headless engine with physics and input, for the motion tests.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/motion/MovementController.h"
#include "engine/motion/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/TestWorld.h"

namespace motion_test {

using namespace engine;

// Fighters live on their own layer, as in the game: the floor and walls stay on Default.
constexpr int kBodyLayer = 8;

// The wall stands across the x axis between z = -4 and z = 4 (x from -0.5 to 0.5).
constexpr Vector3 kWallCentre{0, 1, 0};
constexpr Vector3 kWallSize{1, 2, 8};
// The pillar is a 1 × 1 column on the origin.
constexpr Vector3 kPillarCentre{0, 1, 0};
constexpr Vector3 kPillarSize{1, 2, 1};

inline GameObject* StaticBox(const char* name, Vector3 centre, Vector3 size, Transform* parent = nullptr,
                             float yawDegrees = 0) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform().SetPosition(centre);
  go->transform().SetRotation(Quaternion::Euler(0, yawDegrees, 0));
  go->AddComponent<BoxCollider>()->SetSize(size);
  return go;
}

enum class Obstacle { None, Wall, Pillar };

inline GameObject* BuildArena(Obstacle obstacle) {
  GameObject* root = GameObject::Create("Arena");
  StaticBox("Floor", {0, -0.5f, 0}, {20, 1, 20}, &root->transform());
  if (obstacle == Obstacle::Wall) StaticBox("Wall", kWallCentre, kWallSize, &root->transform());
  if (obstacle == Obstacle::Pillar) StaticBox("Pillar", kPillarCentre, kPillarSize, &root->transform());
  return root;
}

inline float PlanarDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
inline Vector3 Planar(Vector3 v) { return {v.x, 0, v.z}; }
// Heading about world up, in degrees: 0 along +z, 90 along +x.
inline float Yaw(Vector3 forward) { return std::atan2(forward.x, forward.z) * kRad2Deg; }

// Runs test code in the frame's Update phase.
class Hook : public Component {
 public:
  std::function<void()> update;
  void Update() override {
    if (update) update();
  }
};

class MotionTest : public test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    input_ = &E().AddModule(std::make_unique<Input>());
    physics_ = &E().AddModule(std::make_unique<Physics>());
  }
  void TearDown() override {
    NavMesh::ClearCurrent();
    CoreTest::TearDown();
  }

  // A body standing with its feet at `feet`. Unless asked, it has no input action set,
  // so its movement direction is the test's to write.
  template <class C = MovementController>
  C* SpawnBody(Vector3 feet, bool keepInputActions = false) {
    GameObject* go = GameObject::Create("Body");
    go->SetLayer(kBodyLayer);
    go->transform().SetPosition(feet);
    C* c = go->AddComponent<C>();
    if (!keepInputActions) c->ClearInputActions();
    return c;
  }

  Input* input_ = nullptr;
  Physics* physics_ = nullptr;
};

}  // namespace motion_test
