// The autopilot's walking route in a real arena: round the bench of level-3 that it
// used to press into while the others fought.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/data/SceneFile.h"
#include "engine/motion/NavMesh.h"
#include "game/devtools/Autopilot.h"
#include "tests/support/TestWorld.h"

namespace {

class AutopilotRouteTest : public engine::test::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_NE(engine::Instantiate(engine::LoadPrefab("Arenas/level-3").get()), nullptr);
    RunFrames(1);  // the arena builds its navigation mesh as it starts
    ASSERT_NE(engine::NavMesh::Current(), nullptr);
    autopilot_ = engine::GameObject::Create("Autopilot")->AddComponent<Autopilot>();
  }
  // Walks from `from` along the headings in 10 cm steps; true once within 0.5 m of `to`.
  // `touches` is set when a step comes closer to the bench (3 x 0.6 m) than a body's
  // radius, in the ground plane.
  bool WalkTo(engine::Vector3 from, engine::Vector3 to, bool& touches) {
    touches = false;
    engine::Vector3 at = from;
    for (int step = 0; step < 400; ++step) {
      engine::Vector3 d = autopilot_->Heading(at, to);
      d.y = 0;
      if (d.Magnitude() < 1e-4f) return false;
      at = at + d.Normalized() * 0.1f;
      const float dx = std::max(0.0f, std::abs(at.x - kBench.x) - 1.5f);
      const float dz = std::max(0.0f, std::abs(at.z - kBench.z) - 0.3f);
      if (std::hypot(dx, dz) < 0.3f) touches = true;
      if (engine::Vector3::Distance(engine::Vector3{at.x, 0, at.z}, engine::Vector3{to.x, 0, to.z}) < 0.5f) return true;
    }
    return false;
  }
  static constexpr engine::Vector3 kBench{0, 0.3f, -1.5f};
  Autopilot* autopilot_ = nullptr;
};

TEST_F(AutopilotRouteTest, FromThePlayersSpawnItWalksRoundTheBenchToTheFarSide) {
  // The player's spawn and the middle opponent's lie on one line through the bench.
  const engine::Vector3 from{0, 0, -5.5f}, to{0, 0, 5.5f};
  const engine::Vector3 first = autopilot_->Heading(from, to).Normalized();
  EXPECT_GT(std::abs(first.x), 0.25f) << "heads straight at the bench";
  bool touches = false;
  EXPECT_TRUE(WalkTo(from, to, touches));
  EXPECT_FALSE(touches);
}

TEST_F(AutopilotRouteTest, WithNothingInTheWayOrNoMeshItHeadsStraightForTheGoal) {
  const engine::Vector3 from{-6, 0, -5}, to{-6, 0, 4};
  EXPECT_GT(autopilot_->Heading(from, to).Normalized().z, 0.99f);
  // Without a mesh (an arena that has none) it still walks, straight on.
  engine::NavMesh::ClearCurrent();
  const engine::Vector3 d = autopilot_->Heading({0, 0, -5.5f}, {0, 0, 5.5f}).Normalized();
  EXPECT_GT(d.z, 0.99f);
}

}  // namespace
