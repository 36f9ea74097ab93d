// A reset world: it holds what it held and keeps stepping it, and a scene built after
// a reset steps to the same bits as in a world that never held anything before.
#include <vector>

#include "tests/engine/physics/PhysicsFixture.h"

namespace engine::test {
namespace {

class PhysicsWorldResetTest : public CoreTest {
 protected:
  void NewEngine() {
    engine_.reset();
    EngineConfig config;
    config.dataDir = dir_->Path();
    engine_ = std::make_unique<Engine>(config);
    physics_ = &E().AddModule(std::make_unique<Physics>());
  }
  // A floor, a leaning stack of boxes, a ball thrown into it and a hinge chain.
  std::vector<GameObject*> BuildResetScene() {
    std::vector<GameObject*> bodies;
    GameObject* floor = GameObject::Create("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->SetSize({30, 1, 30});
    for (int i = 0; i < 4; ++i) {
      GameObject* box = GameObject::Create("Box" + std::to_string(i));
      box->transform().SetPosition({0.1f * static_cast<float>(i % 2), 0.5f + 1.01f * static_cast<float>(i), 0});
      box->AddComponent<BoxCollider>();
      box->AddComponent<Rigidbody>()->SetMass(1 + 0.5f * static_cast<float>(i));
      bodies.push_back(box);
    }
    GameObject* ball = GameObject::Create("Ball");
    ball->transform().SetPosition({-5, 1.5f, 0.2f});
    ball->AddComponent<SphereCollider>()->SetRadius(0.4f);
    ball->AddComponent<Rigidbody>()->SetVelocity({9, 2, 0});
    bodies.push_back(ball);
    Rigidbody* previous = nullptr;
    for (int i = 0; i < 3; ++i) {
      GameObject* link = GameObject::Create("Link" + std::to_string(i));
      link->transform().SetPosition({4.5f + static_cast<float>(i), 6, 3});
      auto* capsule = link->AddComponent<CapsuleCollider>();
      capsule->SetDirection(0);
      capsule->SetRadius(0.15f);
      capsule->SetHeight(1);
      auto* rb = link->AddComponent<Rigidbody>();
      auto* hinge = link->AddComponent<HingeJoint>();
      hinge->SetAnchor({-0.5f, 0, 0});
      hinge->SetAxis({0, 0, 1});
      hinge->SetConnectedBody(previous);
      previous = rb;
      bodies.push_back(link);
    }
    return bodies;
  }
  static void Trace(const std::vector<GameObject*>& bodies, std::vector<float>& out) {
    for (GameObject* g : bodies) {
      const Vector3 p = g->transform().Position();
      const Quaternion q = g->transform().Rotation();
      out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
  }
  // Every body's pose after each of `steps` fixed steps (by step, not by frame: the
  // frames of a world with a history split their time into steps otherwise).
  std::vector<float> RunSteps(const std::vector<GameObject*>& bodies, int steps) {
    std::vector<float> trace;
    int done = 0;
    const int id = physics_->AddPostStepCallback([&](float) {
      if (done++ < steps) Trace(bodies, trace);
    });
    while (done < steps) RunFrames(1);
    physics_->RemovePostStepCallback(id);
    return trace;
  }
  Physics* physics_ = nullptr;
};

TEST_F(PhysicsWorldResetTest, ASceneAfterAResetStepsAsInAFreshWorld) {
  NewEngine();
  const std::vector<float> fresh = RunSteps(BuildResetScene(), 250);

  // A world with a history: bodies came, moved, collided and went.
  NewEngine();
  std::vector<GameObject*> earlier;
  for (int i = 0; i < 25; ++i) {
    GameObject* g = GameObject::Create("Earlier" + std::to_string(i));
    g->transform().SetPosition({static_cast<float>(i % 5) - 2, 1.0f + static_cast<float>(i / 5), 0});
    g->AddComponent<SphereCollider>()->SetRadius(0.45f);
    g->AddComponent<Rigidbody>();
    earlier.push_back(g);
  }
  GameObject* ground = GameObject::Create("EarlierGround");
  ground->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
  RunFrames(90);
  for (GameObject* g : earlier) E().Destroy(g);
  E().Destroy(ground);
  RunFrames(1);
  physics_->ResetWorld();
  EXPECT_EQ(physics_->CollisionObjectCount(), 0);
  const std::vector<float> after = RunSteps(BuildResetScene(), 250);

  ASSERT_EQ(after.size(), fresh.size());
  size_t differing = 0;
  for (size_t i = 0; i < fresh.size(); ++i) differing += fresh[i] == after[i] ? 0 : 1;
  EXPECT_EQ(differing, 0u);
}

TEST_F(PhysicsWorldResetTest, WhatTheWorldHeldGoesOnAfterAReset) {
  NewEngine();
  const std::vector<GameObject*> bodies = BuildResetScene();
  RunFrames(60);
  const int objects = physics_->CollisionObjectCount();
  const int moving = physics_->BodyCount();
  const Vector3 ballBefore = bodies[4]->transform().Position();
  physics_->ResetWorld();
  EXPECT_EQ(physics_->CollisionObjectCount(), objects);
  EXPECT_EQ(physics_->BodyCount(), moving);
  // Nothing jumps at the reset, and the next steps carry on from where they were.
  EXPECT_EQ(bodies[4]->transform().Position(), ballBefore);
  RunFrames(240);
  EXPECT_NE(bodies[4]->transform().Position(), ballBefore);
  for (GameObject* g : bodies) EXPECT_GT(g->transform().Position().y, -0.05f) << g->Name() << " fell through the floor";
  // The chain's hinges still hold: neighbouring links stay a link's length apart.
  for (int i = 1; i < 3; ++i) {
    const float d = Vector3::Distance(bodies[4 + i]->transform().Position(), bodies[5 + i]->transform().Position());
    EXPECT_NEAR(d, 1.0f, 0.1f) << "links " << i - 1 << " and " << i;
  }
  // Gravity still pulls: the chain has swung down from the level it was built at.
  EXPECT_LT(bodies[7]->transform().Position().y, 5.5f);
}

}  // namespace
}  // namespace engine::test
