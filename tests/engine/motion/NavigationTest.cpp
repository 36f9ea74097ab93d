/*
 * Walks a character over a navigation mesh built from an arena with a wall, and checks it from
 * planning to standstill. Setup puts mesh and body in place; a destination then goes in through
 * MoveToLocation or straight to the agent, and frames run until IsFollowingPath turns false. The
 * tests judge the outcome by position, remaining distance, movement direction and velocity.
 * Further tests cover refused and snapped destinations, stopping early, stick input and a body
 * moved off its path.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/motion/NavMeshAgent.h"
#include "engine/motion/NavigationCharacter.h"
#include "tests/engine/motion/MotionFixture.h"

using namespace engine;
using namespace motion_test;

namespace {

class NavigationTest : public MotionTest {
 protected:
  // The wall arena with its mesh current, and a character at `start`.
  NavigationCharacter* Setup(Vector3 start) {
    GameObject* arena = BuildArena(Obstacle::Wall);
    arena->AddComponent<NavMeshSurface>();
    NavigationCharacter* c = SpawnBody<NavigationCharacter>(start);
    RunFrames(1);
    // EXPECT rather than ASSERT: the fatal macros return without a value, which does not compile
    // in a function that returns a pointer.
    EXPECT_NE(NavMesh::Current(), nullptr);
    return c;
  }
};

struct TripCase {
  std::string name;
  Vector3 start, destination;
  bool roundsTheWall;
  // GoogleTest finds this through argument-dependent lookup and prints the case's name when a test
  // fails.
  friend void PrintTo(const TripCase& c, std::ostream* os) { *os << c.name; }
};

class TripTest : public NavigationTest, public ::testing::WithParamInterface<TripCase> {};

TEST_P(TripTest, WalksThePathAndStopsWithinTheStoppingDistance) {
  const TripCase& c = GetParam();
  NavigationCharacter* body = Setup(c.start);
  ASSERT_TRUE(body->Agent()->IsOnNavMesh());
  body->MoveToLocation(c.destination);
  ASSERT_TRUE(body->IsFollowingPath());
  // No path is shorter than the straight line, 6 m for the first case; the 0.1 leaves room for an
  // end point shifted slightly.
  EXPECT_GT(body->Agent()->RemainingDistance(), PlanarDistance(c.start, c.destination) - 0.1f);

  float maxAbsZ = 0, minWallGap = 1e9f;
  int shortInputs = 0;
  float previousRemaining = body->Agent()->RemainingDistance();
  int growing = 0;
  auto* hook = body->gameObject().AddComponent<Hook>();
  // Runs during the frames below, including the half second of rest at the end, so the locals it
  // captures by reference must outlive them all.
  hook->update = [&] {
    Vector3 p = body->Position();
    maxAbsZ = std::max(maxAbsZ, std::fabs(p.z));
    // The wall covers |z| < 4 and its faces are at |x| = 0.5, so a body axis at x = -0.9 has a gap
    // of 0.4. Beyond the wall's ends x may cross zero, hence the condition.
    if (std::fabs(p.z) < 4) minWallGap = std::min(minWallGap, std::fabs(p.x) - 0.5f);
    if (body->IsFollowingPath()) {
      float r = body->Agent()->RemainingDistance();
      if (r > previousRemaining + 0.05f) ++growing;
      previousRemaining = r;
      // Full input along the way.
      if (r > body->SlowdownDistance()) shortInputs += body->MovementDirection().Magnitude() < 0.99f;
    }
  };
  ASSERT_TRUE(E().RunUntil([&] { return !body->IsFollowingPath(); }, 60 * 15));

  EXPECT_LE(PlanarDistance(body->Position(), c.destination), body->StoppingDistance() + 0.1f);
  EXPECT_EQ(body->MovementDirection(), Vector3{});
  EXPECT_FALSE(body->Agent()->HasPath());
  EXPECT_EQ(growing, 0) << "the remaining distance went up along the way";
  EXPECT_EQ(shortInputs, 0) << "the input was shortened away from the end";
  if (c.roundsTheWall) {
    // The only way to the other side leads past an end of the wall, at |z| = 4.
    EXPECT_GT(maxAbsZ, 4.0f);
    EXPECT_GT(minWallGap, 0.25f);  // the capsule (radius 0.3) never pressed into the wall
  }
  // It comes to rest there.
  RunSeconds(0.5);
  EXPECT_LT(Planar(body->Velocity()).Magnitude(), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Trips, TripTest,
    ::testing::Values(TripCase{"AroundTheWall", {-3, 0, 0}, {3, 0, 0}, true},
                      TripCase{"AroundTheWallBackwards", {3, 0, 2}, {-3, 0, -1}, true},
                      TripCase{"SameSide", {-3, 0, 0}, {-6, 0, 5}, false}),
    [](const ::testing::TestParamInfo<TripCase>& info) { return info.param.name; });

struct RefuseCase {
  std::string name;
  Vector3 target;
  friend void PrintTo(const RefuseCase& c, std::ostream* os) { *os << c.name; }
};

class RefuseTest : public NavigationTest, public ::testing::WithParamInterface<RefuseCase> {};

TEST_P(RefuseTest, AnOffMeshDestinationIsRefusedAndTheOldPathKept) {
  NavigationCharacter* body = Setup({-3, 0, 0});
  NavMeshAgent* agent = body->Agent();
  ASSERT_TRUE(agent->SetDestination({3, 0, 0}));
  // A copy, so the comparison further down would also notice corners being changed in place.
  std::vector<Vector3> corners = agent->Corners();

  EXPECT_FALSE(agent->SetDestination(GetParam().target));
  EXPECT_TRUE(agent->HasPath());
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(agent->Destination(), (Vector3{3, 0, 0}));
  EXPECT_EQ(agent->Corners(), corners);

  // MoveToLocation goes through the same gate and the walk carries on.
  body->MoveToLocation(GetParam().target);
  EXPECT_EQ(agent->Destination(), (Vector3{3, 0, 0}));
  ASSERT_TRUE(E().RunUntil([&] { return !body->IsFollowingPath(); }, 60 * 15));
  // Had the walk ended when the second target was refused, the wait would be over at once with the
  // body still about 6 m away, so this also shows that it went on.
  EXPECT_LE(PlanarDistance(body->Position(), {3, 0, 0}), body->StoppingDistance() + 0.1f);
}

// The targets miss the mesh far to the side, by height, and by a little past the edge. The last
// limits the snapping in the next test, where a point about 0.3 off the mesh is accepted.
INSTANTIATE_TEST_SUITE_P(Targets, RefuseTest,
                         ::testing::Values(RefuseCase{"OutsideTheArena", {50, 0, 50}},
                                           RefuseCase{"HighAboveTheFloor", {5, 6, 5}},
                                           RefuseCase{"JustPastTheEdge", {11.6f, 0, 0}}),
                         [](const ::testing::TestParamInfo<RefuseCase>& info) { return info.param.name; });

TEST_F(NavigationTest, ADestinationJustOffTheMeshIsSnappedOntoIt) {
  NavigationCharacter* body = Setup({-3, 0, 0});
  // Against the wall's face, inside the band the agent radius keeps free.
  ASSERT_TRUE(body->Agent()->SetDestination({-0.6f, 0, 2}));
  // The wall's face at x = -0.5 plus the 0.4 the mesh keeps clear gives -0.9. The path ends there,
  // while Destination still reports the point that was asked for.
  EXPECT_NEAR(body->Agent()->PathEnd().x, -0.9f, 0.12f);
  EXPECT_EQ(body->Agent()->Destination(), (Vector3{-0.6f, 0, 2}));
}

TEST_F(NavigationTest, OffTheMeshNothingIsPlannedButStopStillZeroesTheDirection) {
  // No arena mesh at all.
  NavigationCharacter* body = SpawnBody<NavigationCharacter>({0, 0, 0});
  EXPECT_FALSE(body->Agent()->IsOnNavMesh());
  EXPECT_FALSE(body->Agent()->SetDestination({1, 0, 1}));
  body->MoveToLocation({1, 0, 1});
  EXPECT_FALSE(body->IsFollowingPath());
  // Gives StopMovement something to clear; with no path planned, the direction could be zero
  // already and the check would prove nothing.
  body->SetMovementDirection({1, 0, 0});
  body->StopMovement();
  EXPECT_EQ(body->MovementDirection(), Vector3{});

  // A mesh exists, but the body stands far from it.
  Object::Destroy(&body->gameObject());
  NavigationCharacter* away = Setup({0, 0, 30});
  EXPECT_FALSE(away->Agent()->IsOnNavMesh());
  // The target is on the mesh, as other tests walk to it, so the refusal comes from where the body
  // stands.
  away->MoveToLocation({3, 0, 0});
  EXPECT_FALSE(away->IsFollowingPath());
}

TEST_F(NavigationTest, StopMovementDropsThePathAndTheBodyComesToRest) {
  NavigationCharacter* body = Setup({-3, 0, 0});
  body->MoveToLocation({3, 0, 0});
  RunSeconds(1.0);
  ASSERT_TRUE(body->IsFollowingPath());
  // Shows the body was really moving, so that the near-zero speed after the stop means it braked.
  ASSERT_GT(Planar(body->Velocity()).Magnitude(), 2.0f);
  body->StopMovement();
  // No frame runs between the stop and these two checks: the path must be gone as soon as the call
  // returns.
  EXPECT_FALSE(body->IsFollowingPath());
  EXPECT_EQ(body->Agent()->RemainingDistance(), 0.0f);
  RunSeconds(0.5);
  EXPECT_LT(Planar(body->Velocity()).Magnitude(), 0.05f);
  EXPECT_EQ(body->MovementDirection(), Vector3{});
}

TEST_F(NavigationTest, WhileFollowingAPathTheStickIsNotRead) {
  NavigationCharacter* body = Setup({-3, 0, 0});
  body->SetInputActions(CreatePlayerActions());
  body->EnableMovementInput();
  // The stick pulls toward -z while the destination lies toward +z, so the sign of the direction
  // tells which of the two is steering.
  input_->SetControlValue("<Gamepad>/leftStick", Vector2{0, -1});
  body->MoveToLocation({-3, 0, 4});
  RunSeconds(0.5);
  EXPECT_GT(body->MovementDirection().z, 0.9f);
  ASSERT_TRUE(E().RunUntil([&] { return !body->IsFollowingPath(); }, 60 * 10));
  RunFrames(2);
  EXPECT_EQ(body->MovementDirection(), (Vector3{0, 0, -1}));  // the stick again
}

TEST_F(NavigationTest, AShoveOffThePathIsCorrectedByReplanning) {
  NavigationCharacter* body = Setup({-3, 0, 0});
  body->MoveToLocation({3, 0, 0});
  RunSeconds(0.5);
  // Knocked well past the wall's end on the other side.
  body->Body()->SetPosition({-3, 0, -6});
  // Only arrival is checked, not the route, so the new path may round either end of the wall.
  ASSERT_TRUE(E().RunUntil([&] { return !body->IsFollowingPath(); }, 60 * 15));
  EXPECT_LE(PlanarDistance(body->Position(), {3, 0, 0}), body->StoppingDistance() + 0.1f);
}

}  // namespace
