#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsFixture.h"

namespace engine::test {
namespace {

// A solid on another layer than the body it hangs under (a weapon in a hand) keeps its
// own layer and follows its Transform as the bone under it moves, instead of freezing
// into the body's shape at the pose it was attached in.
TEST_F(PhysicsTest, ASolidOnAnotherLayerUnderABodyFollowsItsBoneAndKeepsItsLayer) {
  Physics& physics = *Physics::Current();
  const int bodyLayer = 8, heldLayer = 10, targetLayer = 9;
  physics.SetLayerCollision(bodyLayer, targetLayer, false);  // the body itself never meets the target
  Floor();
  GameObject* body = Box("Body", {0, 1, 0}, {0.4f, 2, 0.4f}, 60, bodyLayer);
  body->GetComponent<Rigidbody>()->SetIsKinematic(true);
  GameObject* bone = GameObject::Create("Hand", &body->transform());
  bone->transform().SetLocalPosition({0, 0.5f, 0});
  bone->transform().SetLocalRotation(Quaternion::Euler(0, -90.0f, 0));  // the stick points away to start with
  GameObject* held = GameObject::Create("Stick", &bone->transform());
  held->SetLayer(heldLayer);
  held->AddComponent<BoxCollider>()->SetSize({0.1f, 0.1f, 1.0f});
  held->transform().SetLocalPosition({0, 0, 0.6f});
  GameObject* target = Ball("Target", {0, 1.5f, 1.2f}, 0.2f, 1, targetLayer);
  target->GetComponent<Rigidbody>()->SetUseGravity(false);
  auto* log = target->AddComponent<NoticeRecorder>();
  RunFrames(2);
  EXPECT_NEAR(target->transform().Position().z, 1.2f, 1e-4f) << "out of reach at first";
  // Swing the bone: the stick sweeps round and must knock the target away.
  for (int i = 0; i < 30; ++i) {
    bone->transform().SetLocalRotation(Quaternion::Euler(0, -90.0f + 6.0f * static_cast<float>(i), 0));
    RunFrames(1);
  }
  ASSERT_NE(log->First("CollisionEnter"), nullptr) << "the held solid meets the target with its own layer";
  EXPECT_EQ(log->First("CollisionEnter")->other, "Stick");
  EXPECT_GT((target->transform().Position() - Vector3{0, 1.5f, 1.2f}).Magnitude(), 0.01f) << "and pushes it";
  Vector3 now = held->transform().Position();
  auto hit = physics.Raycast(now + Vector3{0, 2, 0}, Vector3{0, -1, 0}, 3, 1u << heldLayer);
  ASSERT_TRUE(hit.has_value()) << "the stick lies where its bone holds it now";
  EXPECT_EQ(&hit->collider->gameObject(), held);
}

}  // namespace
}  // namespace engine::test
