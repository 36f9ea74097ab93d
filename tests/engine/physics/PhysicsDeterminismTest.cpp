// The same scene built the same way gives the same bits, also after the engine (and
// with it the physics world) has been torn down and started again.
#include <vector>

#include "tests/engine/physics/PhysicsFixture.h"

namespace engine::test {
namespace {

class PhysicsDeterminismTest : public CoreTest {
 protected:
  // A stack of boxes, balls thrown at it, a hinge chain and a trigger, on a floor;
  // 600 frames (500 fixed steps); every body's pose after every frame.
  std::vector<float> RunScene() {
    engine_.reset();
    EngineConfig config;
    config.dataDir = dir_->Path();
    engine_ = std::make_unique<Engine>(config);
    E().AddModule(std::make_unique<Physics>());

    std::vector<GameObject*> bodies;
    GameObject* floor = GameObject::Create("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->SetSize({30, 1, 30});
    for (int i = 0; i < 6; ++i) {
      GameObject* box = GameObject::Create("Box" + std::to_string(i));
      box->transform().SetPosition({0.05f * static_cast<float>(i % 2), 0.5f + 1.01f * static_cast<float>(i), 0});
      box->transform().SetRotation(Quaternion::AngleAxis(7.0f * static_cast<float>(i), {0, 1, 0}));
      box->AddComponent<BoxCollider>();
      box->AddComponent<Rigidbody>()->SetMass(1 + 0.5f * static_cast<float>(i));
      bodies.push_back(box);
    }
    for (int i = 0; i < 3; ++i) {
      GameObject* ball = GameObject::Create("Ball" + std::to_string(i));
      ball->transform().SetPosition({-6.0f, 1.0f + 1.5f * static_cast<float>(i), 0.3f * static_cast<float>(i)});
      ball->AddComponent<SphereCollider>()->SetRadius(0.4f);
      auto* rb = ball->AddComponent<Rigidbody>();
      rb->SetMass(2);
      rb->SetVelocity({9, 2, 0});
      bodies.push_back(ball);
    }
    Rigidbody* previous = nullptr;
    for (int i = 0; i < 4; ++i) {
      GameObject* link = GameObject::Create("Link" + std::to_string(i));
      link->transform().SetPosition({4.5f + static_cast<float>(i), 6, 3});
      link->AddComponent<CapsuleCollider>()->SetDirection(0);
      link->GetComponent<CapsuleCollider>()->SetRadius(0.15f);
      link->GetComponent<CapsuleCollider>()->SetHeight(1);
      auto* rb = link->AddComponent<Rigidbody>();
      auto* hinge = link->AddComponent<HingeJoint>();
      hinge->SetAnchor({-0.5f, 0, 0});
      hinge->SetAxis({0, 0, 1});
      hinge->SetConnectedBody(previous);
      previous = rb;
      bodies.push_back(link);
    }
    GameObject* zone = GameObject::Create("Zone");
    zone->transform().SetPosition({-2, 1, 0});
    zone->AddComponent<BoxCollider>()->SetIsTrigger(true);
    auto* log = zone->AddComponent<NoticeRecorder>();

    std::vector<float> trace;
    for (int frame = 0; frame < 600; ++frame) {
      RunFrames(1);
      for (GameObject* g : bodies) {
        Vector3 p = g->transform().Position();
        Quaternion q = g->transform().Rotation();
        trace.insert(trace.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
      }
    }
    trace.push_back(static_cast<float>(log->events.size()));
    return trace;
  }
};

TEST_F(PhysicsDeterminismTest, RebuiltSceneGivesBitIdenticalPoses) {
  std::vector<float> first = RunScene();
  std::vector<float> second = RunScene();
  ASSERT_EQ(first.size(), second.size());
  size_t differing = 0;
  for (size_t i = 0; i < first.size(); ++i) differing += first[i] == second[i] ? 0 : 1;
  EXPECT_EQ(differing, 0u);
  // The scene did something: the balls flew through the zone and into the stack.
  EXPECT_GT(first.back(), 0);
  const size_t perFrame = (first.size() - 1) / 600;
  const size_t ball0x = 6 * 7;
  EXPECT_NE(first[ball0x], first[599 * perFrame + ball0x]);
}

}  // namespace
}  // namespace engine::test
