#include <gtest/gtest.h>

#include <string>

#include "engine/motion/SteeringSensor.h"
#include "tests/engine/motion/MotionFixture.h"

using namespace engine;
using namespace motion_test;

namespace {

// Every case runs with and without a current navigation mesh.
class SteeringTest : public MotionTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    arena_ = BuildArena(Obstacle::Pillar);
    if (GetParam()) NavMesh::SetCurrent(NavMesh::Build(arena_));
  }
  SteeringSensor* SensorAt(Vector3 position) {
    GameObject* go = GameObject::Create("Sensor");
    go->transform().SetPosition(position);
    return go->AddComponent<SteeringSensor>();
  }
  // Does a fighter-sized ball moving `distance` along `direction` from `feet` hit anything?
  bool Blocked(Vector3 feet, Vector3 direction, float distance) {
    return physics_->SphereCast(feet + Vector3{0, 0.9f, 0}, 0.3f, direction, distance).has_value();
  }
  GameObject* arena_ = nullptr;
};

TEST_P(SteeringTest, OpenGroundPointsStraightAtTheDestination) {
  SteeringSensor* sensor = SensorAt({-5, 0, 3});
  sensor->SetDestination({5, 0, 3});
  Vector3 v = sensor->SteeringVector();
  EXPECT_NEAR(v.Magnitude(), 1.0f, 1e-4f);
  EXPECT_NEAR(v.x, 1.0f, 1e-3f);
  EXPECT_EQ(v.y, 0.0f);
}

TEST_P(SteeringTest, ThePillarInTheWayIsGoneAroundNotInto) {
  SteeringSensor* sensor = SensorAt({-1.7f, 0, 0});
  sensor->SetDestination({3, 0, 0});
  Vector3 v = sensor->SteeringVector();
  ASSERT_NEAR(v.Magnitude(), 1.0f, 1e-4f);
  EXPECT_GT(v.x, 0.0f) << "it still makes headway";
  EXPECT_GT(Vector3::Angle(v, {1, 0, 0}), 25.0f) << "it points into the pillar";
  EXPECT_FALSE(Blocked(sensor->OriginPosition(), v, 1.5f));
}

TEST_P(SteeringTest, ABodyFollowingTheVectorReachesTheDestinationWithoutTouchingThePillar) {
  GameObject* go = GameObject::Create("Fighter");
  go->SetLayer(kBodyLayer);
  go->transform().SetPosition({-4, 0, 0.1f});
  auto* body = go->AddComponent<MovementController>();
  body->ClearInputActions();
  auto* sensor = go->AddComponent<SteeringSensor>();  // rides on the body: never avoids it
  sensor->SetDestination({4, 0, 0});
  float closest = 1e9f;
  auto* hook = go->AddComponent<Hook>();
  hook->update = [&] {
    body->SetMovementDirection(sensor->SteeringVector());
    Vector3 p = body->Position();
    // Distance from the body's axis to the pillar's square.
    closest = std::min(closest, std::hypot(std::max(std::fabs(p.x) - 0.5f, 0.0f), std::max(std::fabs(p.z) - 0.5f, 0.0f)));
  };
  ASSERT_TRUE(E().RunUntil([&] { return sensor->SteeringVector() == Vector3{}; }, 60 * 10));
  EXPECT_LE(PlanarDistance(body->Position(), {4, 0, 0}), sensor->ArriveDistance() + 0.01f);
  EXPECT_GT(closest, 0.28f) << "the capsule (radius 0.3) ran into the pillar";
}

TEST_P(SteeringTest, AtTheDestinationOrWithoutOneTheVectorIsZero) {
  SteeringSensor* sensor = SensorAt({3, 0, 0});
  EXPECT_EQ(sensor->SteeringVector(), Vector3{});  // nothing asked yet
  sensor->SetDestination({3.15f, 5, 0.1f});        // height does not count
  EXPECT_EQ(sensor->SteeringVector(), Vector3{});
  sensor->SetDestination({3.5f, 0, 0});
  EXPECT_NE(sensor->SteeringVector(), Vector3{});
  sensor->ClearDestination();
  EXPECT_EQ(sensor->SteeringVector(), Vector3{});
}

TEST_P(SteeringTest, ObstaclesBeyondTheDestinationDoNotBend) {
  // The destination lies just in front of the pillar: head straight for it.
  SteeringSensor* sensor = SensorAt({-3, 0, 0});
  sensor->SetDestination({-1.4f, 0, 0});
  Vector3 v = sensor->SteeringVector();
  EXPECT_NEAR(v.x, 1.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(NavMesh, SteeringTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("WithNavMesh") : std::string("ProbesOnly");
                         });

TEST_F(MotionTest, SteeringFollowsTheMeshAroundAWallTheProbesCannotSeePast) {
  // A wall 8 m long: from its middle the probes alone only slide along it; the mesh path
  // heads for its end.
  GameObject* arena = BuildArena(Obstacle::Wall);
  NavMesh::SetCurrent(NavMesh::Build(arena));
  GameObject* go = GameObject::Create("Sensor");
  go->transform().SetPosition({-3, 0, 1});
  auto* sensor = go->AddComponent<SteeringSensor>();
  sensor->SetDestination({3, 0, 1});
  Vector3 v = sensor->SteeringVector();
  EXPECT_GT(v.z, 0.5f);  // toward the nearer end at z = 4
  // The path's first corner rounds the wall's end (the mesh keeps 0.4 from it).
  EXPECT_GT(sensor->LastGoal().z, 4.0f);
  EXPECT_LT(sensor->LastGoal().z, 4.6f);
  EXPECT_LT(sensor->LastGoal().x, -0.3f) << sensor->LastGoal().x;

  sensor->SetUseNavMesh(false);
  sensor->SetDestination({3, 0, 1});
  sensor->SteeringVector();
  EXPECT_EQ(sensor->LastGoal(), (Vector3{3, 0, 1}));
}

}  // namespace
