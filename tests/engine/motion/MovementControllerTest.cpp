/*
 * Runs a movement controller through simulated frames and checks where it goes, which way it faces
 * and what it stands on. The direction reaches the body in one of two ways: a test writes it on a
 * body spawned without input actions, or it sets the gamepad stick on a body that keeps them and
 * enables its move action. After that RunSeconds or RunFrames must pass before the effect on
 * position, velocity or facing can be read. Speeds, turns and camera angles are tables of cases
 * fed to parameterised tests, while the rest are single scenarios with their own arena.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/input/InputAction.h"
#include "engine/motion/MovementController.h"
#include "tests/engine/motion/MotionFixture.h"

using namespace engine;
using namespace motion_test;

namespace {

class MovementControllerTest : public MotionTest {};

// --- walking ---

struct WalkCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters, digits or underscores.
  std::string name;
  Vector3 direction;
  bool sprint;
  float expectedSpeed;
  // Has to be of unit length and flat: it scales the starting offset and is compared by dot
  // product with the normalized path.
  Vector3 expectedHeading;
  friend void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }
};

class WalkTest : public MotionTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkTest, WalksAlongTheDirectionAtTheScaledSpeedAndStaysOnTheGround) {
  const WalkCase& c = GetParam();
  BuildArena(Obstacle::None);
  // Starts 7 m behind the origin so that the whole run stays on the floor, which ends 10 m out.
  // Even the sprint covers at most 3.75 × 2 = 7.5 m and finishes about half a metre past the
  // middle.
  MovementController* body = SpawnBody(c.expectedHeading * -7.0f);
  body->SetMovementDirection(c.direction);
  if (c.sprint) body->Sprint();

  RunSeconds(1.0);  // up to speed
  Vector3 start = body->Position();
  RunSeconds(1.0);
  Vector3 travelled = body->Position() - start;

  EXPECT_NEAR(Planar(travelled).Magnitude(), c.expectedSpeed, 0.03f * c.expectedSpeed);
  // A dot product of 0.999 allows the path to stray by about 2.6 degrees.
  EXPECT_GT(Vector3::Dot(Planar(travelled).Normalized(), c.expectedHeading), 0.999f);
  EXPECT_NEAR(Planar(body->Velocity()).Magnitude(), c.expectedSpeed, 0.03f * c.expectedSpeed);
  EXPECT_TRUE(body->IsOnGround());
  EXPECT_TRUE(body->WasOnGround());
  EXPECT_FALSE(body->IsFalling());
  EXPECT_NEAR(body->Position().y, 0.0f, 0.05f);
  EXPECT_EQ(body->GroundCollider()->gameObject().Name(), "Floor");
}

// The length of the direction scales the walking speed of 2.5 up to a limit of one: 0.5 gives
// 1.25, and 3 still gives 2.5. The upward part must go before that limit is applied; clamping {1,
// 4, 1} as a whole would leave a third of the speed on the ground. Sprinting multiplies by 1.5.
INSTANTIATE_TEST_SUITE_P(
    Directions, WalkTest,
    ::testing::Values(WalkCase{"FullPlusX", {1, 0, 0}, false, 2.5f, {1, 0, 0}},
                      WalkCase{"HalfMinusZ", {0, 0, -0.5f}, false, 1.25f, {0, 0, -1}},
                      WalkCase{"LongerThanOneIsClamped", {0, 0, 3}, false, 2.5f, {0, 0, 1}},
                      WalkCase{"VerticalPartIsIgnored", {1, 4, 1}, false, 2.5f, Vector3{1, 0, 1}.Normalized()},
                      WalkCase{"Sprinting", {1, 0, 0}, true, 3.75f, {1, 0, 0}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

TEST_F(MovementControllerTest, AddsADynamicFrictionlessCapsuleWithFrozenRotation) {
  // No frame runs in this test, so the body and capsule have to be in place as soon as
  // AddComponent returns.
  MovementController* body = SpawnBody({0, 0, 0});
  ASSERT_NE(body->Body(), nullptr);
  ASSERT_NE(body->Capsule(), nullptr);
  EXPECT_FALSE(body->Body()->IsKinematic());
  EXPECT_TRUE(body->Body()->FreezeRotation());
  EXPECT_EQ(body->Capsule()->Material().dynamicFriction, 0.0f);
  EXPECT_EQ(body->Capsule()->Material().staticFriction, 0.0f);
  EXPECT_FLOAT_EQ(body->Capsule()->Height(), MovementController::kDefaultHeight);

  // A body that already has its parts keeps them (and its capsule's size).
  GameObject* other = GameObject::Create("Other");
  Rigidbody* rb = other->AddComponent<Rigidbody>();
  CapsuleCollider* capsule = other->AddComponent<CapsuleCollider>();
  capsule->SetHeight(1.2f);
  MovementController* second = other->AddComponent<MovementController>();
  EXPECT_EQ(second->Body(), rb);
  EXPECT_EQ(second->Capsule(), capsule);
  // The standing height is taken from the capsule found on the object, not from the default, so
  // standing up after a crouch can return to 1.2.
  EXPECT_FLOAT_EQ(second->StandingHeight(), 1.2f);
  EXPECT_EQ(other->GetComponents<Rigidbody>().size(), 1u);
}

TEST_F(MovementControllerTest, MovementModeNoneBrakesToAStopAndStands) {
  BuildArena(Obstacle::None);
  MovementController* body = SpawnBody({-6, 0, 0});
  body->SetMovementDirection({1, 0, 0});
  RunSeconds(1.0);
  ASSERT_GT(body->Velocity().x, 2.0f);

  // The written direction stays {1, 0, 0} from here to the end. The mode alone stops the body, and
  // going back to Walking sets it off again without a new direction.
  body->SetMovementMode(MovementMode::None);
  RunSeconds(0.5);
  EXPECT_LT(Planar(body->Velocity()).Magnitude(), 0.05f);
  Vector3 stopped = body->Position();
  RunSeconds(1.0);
  EXPECT_LT(PlanarDistance(body->Position(), stopped), 0.02f);
  EXPECT_TRUE(body->IsOnGround());

  body->SetMovementMode(MovementMode::Walking);
  RunSeconds(0.5);
  EXPECT_GT(body->Velocity().x, 2.0f);
}

TEST_F(MovementControllerTest, ADisabledControllerReadsNoInputTurnsNothingAndStops) {
  BuildArena(Obstacle::None);
  MovementController* body = SpawnBody({-6, 0, 0}, /*keepInputActions=*/true);
  body->EnableMovementInput();
  input_->SetControlValue("<Gamepad>/leftStick", Vector2{1, 0});
  RunSeconds(1.0);
  ASSERT_GT(body->Velocity().x, 2.0f);
  float yaw = Yaw(body->Forward());
  ASSERT_NEAR(yaw, 90.0f, 1.0f);

  body->SetEnabled(false);
  input_->SetControlValue("<Gamepad>/leftStick", Vector2{0, -1});
  // No frame has run since the controller was disabled, so disabling has to take the planar speed
  // away itself; later updates of a disabled component could not brake it.
  EXPECT_LT(Planar(body->Velocity()).Magnitude(), 1e-3f);
  Vector3 at = body->Position();
  RunSeconds(1.0);
  EXPECT_LT(PlanarDistance(body->Position(), at), 0.02f);
  EXPECT_NEAR(Yaw(body->Forward()), yaw, 0.5f);
  EXPECT_EQ(body->MovementDirection(), (Vector3{1, 0, 0}));  // the stick was not read

  body->SetEnabled(true);
  RunSeconds(1.0);
  // The stick has pointed down since the controller was disabled. The first reads after enabling
  // pick that up and turn the walk from +x to -z.
  EXPECT_LT(body->Velocity().z, -2.0f);
}

// --- input ---

struct RelativeCase {
  std::string name;
  Vector3 cameraEuler;
  Vector3 input;
  Vector3 expected;
  friend void PrintTo(const RelativeCase& c, std::ostream* os) { *os << c.name; }
};

class RelativeTest : public MotionTest, public ::testing::WithParamInterface<RelativeCase> {};

TEST_P(RelativeTest, InputIsTurnedByTheHeadingAndFlattened) {
  const RelativeCase& c = GetParam();
  GameObject* camera = GameObject::Create("Camera");
  camera->transform().SetEulerAngles(c.cameraEuler);
  // The conversion is static and needs neither a body nor a frame, so the cases check the
  // arithmetic alone.
  Vector3 out = MovementController::ConvertToRelativeTo(c.input, &camera->transform(), Vector3::Up());
  EXPECT_NEAR(out.x, c.expected.x, 1e-4f);
  EXPECT_NEAR(out.y, c.expected.y, 1e-4f);
  EXPECT_NEAR(out.z, c.expected.z, 1e-4f);
}

// Flattening the camera's forward must be followed by normalizing it: at a pitch of 40 degrees its
// level part is cos 40° = 0.77 long, which would slow the walk by almost a quarter. The length of
// the input itself is kept, so 0.5 stays 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cameras, RelativeTest,
    ::testing::Values(RelativeCase{"Unturned", {0, 0, 0}, {0, 0, 1}, {0, 0, 1}},
                      RelativeCase{"TurnedRightUp", {0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
                      RelativeCase{"TurnedRightRight", {0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
                      RelativeCase{"TurnedAround", {0, 180, 0}, {0.5f, 0, 0}, {-0.5f, 0, 0}},
                      // Pitch and roll do not shorten or tilt the walking direction.
                      RelativeCase{"PitchedDownAndTurned", {40, 90, 0}, {0, 0, 1}, {1, 0, 0}},
                      RelativeCase{"Rolled", {0, 0, 30}, {0, 0, 0.5f}, {0, 0, 0.5f}},
                      // Looking straight down: the top of the screen is away from it.
                      RelativeCase{"StraightDown", {90, 90, 0}, {0, 0, 1}, {1, 0, 0}}),
    [](const ::testing::TestParamInfo<RelativeCase>& info) { return info.param.name; });

TEST_F(MovementControllerTest, WithoutARelativeTransformTheInputStaysAsItIs) {
  EXPECT_EQ(MovementController::ConvertToRelativeTo({0.3f, 0, -0.7f}, nullptr, Vector3::Up()),
            (Vector3{0.3f, 0, -0.7f}));
}

TEST_F(MovementControllerTest, StickUpWalksAlongTheCamerasFlattenedForward) {
  BuildArena(Obstacle::None);
  GameObject* camera = GameObject::Create("Camera");
  camera->transform().SetPosition({0, 8, -8});
  camera->transform().SetEulerAngles({30, 90, 0});
  MovementController* body = SpawnBody({-6, 0, 0}, /*keepInputActions=*/true);
  body->SetCameraTransform(&camera->transform());
  body->EnableMovementInput();
  input_->SetControlValue("<Gamepad>/leftStick", Vector2{0, 1});

  RunSeconds(1.0);
  // The camera is pitched by 30 degrees and turned by 90, so stick up has to come out as a full
  // +x.
  EXPECT_NEAR(body->MovementDirection().x, 1.0f, 1e-4f);
  EXPECT_NEAR(body->MovementDirection().z, 0.0f, 1e-4f);
  EXPECT_NEAR(body->Velocity().x, 2.5f, 0.2f);
  EXPECT_NEAR(body->Velocity().z, 0.0f, 0.05f);

  // Without a camera the stick maps onto world x / z.
  body->SetCameraTransform(nullptr);
  RunFrames(2);
  EXPECT_EQ(body->MovementDirection(), (Vector3{0, 0, 1}));
}

TEST_F(MovementControllerTest, InputActionSetDecidesWhoWritesTheMovementDirection) {
  MovementController* body = SpawnBody({0, 0, 0}, /*keepInputActions=*/true);
  ASSERT_NE(body->InputActions(), nullptr);
  ASSERT_NE(body->MovementInputAction(), nullptr);
  EXPECT_EQ(body->MovementInputAction()->name(), "Move");
  EXPECT_FALSE(body->MovementInputAction()->enabled());

  // A set whose "Move" is still disabled reads zero: the player stands until enabled.
  body->SetMovementDirection({1, 0, 0});
  input_->SetControlValue("<Gamepad>/leftStick", Vector2{0, 1});
  RunFrames(2);
  // The {1, 0, 0} written above has been overwritten with zero. While a set is present it owns the
  // direction, even with its action disabled, which is why SpawnBody clears the set for tests that
  // write the direction themselves.
  EXPECT_EQ(body->MovementDirection(), Vector3{});
  body->EnableMovementInput();
  RunFrames(2);
  EXPECT_EQ(body->MovementDirection(), (Vector3{0, 0, 1}));

  // Without a set the direction is whatever was written.
  body->ClearInputActions();
  EXPECT_EQ(body->InputActions(), nullptr);
  EXPECT_EQ(body->MovementInputAction(), nullptr);
  body->SetMovementDirection({-0.4f, 0, 0});
  RunFrames(2);
  EXPECT_EQ(body->MovementDirection(), (Vector3{-0.4f, 0, 0}));
}

// --- rotation ---

struct TurnCase {
  std::string name;
  RotationMode mode;
  Vector3 direction;
  // At 90 degrees a second, half a second gives 45 degrees. One and a half would give 135, but the
  // turn has to end at the 90 of the movement direction and stay there.
  double seconds;
  float expectedYaw;
  friend void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }
};

class TurnTest : public MotionTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnTest, TurnsTowardTheMovementDirectionAtTheRotationRate) {
  const TurnCase& c = GetParam();
  BuildArena(Obstacle::None);
  MovementController* body = SpawnBody({0, 0, 0});
  body->SetMaxWalkSpeed(0);  // turn on the spot
  body->SetRotationMode(c.mode);
  body->SetRotationRate(90);
  body->SetMovementDirection(c.direction);
  RunSeconds(c.seconds);
  // DeltaAngle gives the shortest difference, so a yaw that comes out a full turn away from the
  // expected one still matches.
  EXPECT_NEAR(Mathf::DeltaAngle(Yaw(body->Forward()), c.expectedYaw), 0.0f, 2.0f);
  EXPECT_NEAR(body->Forward().y, 0.0f, 1e-4f);  // only about the up axis
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TurnTest,
    ::testing::Values(TurnCase{"HalfWay", RotationMode::OrientToMovement, {1, 0, 0}, 0.5, 45},
                      TurnCase{"ThereAndHolds", RotationMode::OrientToMovement, {1, 0, 0}, 1.5, 90},
                      TurnCase{"OtherSide", RotationMode::OrientToMovement, {-1, 0, 0}, 0.5, -45},
                      TurnCase{"NoneNeverTurns", RotationMode::None, {1, 0, 0}, 1.0, 0},
                      TurnCase{"CustomLeavesItToTheDerived", RotationMode::Custom, {1, 0, 0}, 1.0, 0},
                      TurnCase{"StandingStillKeepsFacing", RotationMode::OrientToMovement, {0, 0, 0}, 1.0, 0}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

// A derived controller that turns its own way.
class FacesMinusX : public MovementController {
 public:
  int inputCalls = 0;
  // Counts the call and leaves the movement direction alone, so a direction written by the test
  // survives although the body keeps its input actions.
  void HandleInput() override { ++inputCalls; }
  // The rate is in degrees per second; times dt it is the most this frame may turn.
  void UpdateRotation(float dt) override { RotateTowards({-1, 0, 0}, RotationRate() * dt); }
};

TEST_F(MovementControllerTest, DerivedControllersAnswerForInputAndRotationEveryFrame) {
  BuildArena(Obstacle::None);
  FacesMinusX* body = SpawnBody<FacesMinusX>({0, 0, 0}, /*keepInputActions=*/true);
  body->SetMovementDirection({0.5f, 0, 0});
  RunFrames(60);
  // Exactly one call per frame: neither skipped while walking nor repeated by extra physics steps.
  EXPECT_EQ(body->inputCalls, 60);
  EXPECT_NEAR(Yaw(body->Forward()), -90.0f, 1.0f);
  // Half the direction gives up to 1.25 along +x, while the body faces -x.
  EXPECT_GT(body->Velocity().x, 1.0f);  // it walks one way while facing the other
}

// --- ground, falling, crouching ---

TEST_F(MovementControllerTest, FallsUntilItLandsThenFallsAgainOffTheEdge) {
  BuildArena(Obstacle::None);
  MovementController* body = SpawnBody({7, 1.5f, 0});
  RunFrames(3);
  EXPECT_TRUE(body->IsFalling());
  EXPECT_FALSE(body->IsOnGround());
  EXPECT_LT(body->Velocity().y, 0.0f);

  bool sawLanding = false;
  // The landing shows for a single frame, when the body is on the ground and was not the frame
  // before. The hook looks every frame, since a check after RunSeconds would find both flags
  // already true.
  auto* hook = body->gameObject().AddComponent<Hook>();
  hook->update = [&] { sawLanding = sawLanding || (body->IsOnGround() && !body->WasOnGround()); };
  RunSeconds(1.0);
  EXPECT_TRUE(sawLanding);
  EXPECT_TRUE(body->IsOnGround());
  EXPECT_TRUE(body->WasOnGround());
  EXPECT_NEAR(body->Position().y, 0.0f, 0.05f);

  body->SetMovementDirection({1, 0, 0});  // the floor ends at x = 10
  // The edge is 3 m away, 1.2 s at walking speed, which leaves most of the last second for falling
  // below -1.
  RunSeconds(2.0);
  EXPECT_TRUE(body->IsFalling());
  EXPECT_FALSE(body->IsOnGround());
  EXPECT_LT(body->Position().y, -1.0f);
}

TEST_F(MovementControllerTest, GroundOnlyCountsOnTheGroundLayers) {
  BuildArena(Obstacle::None);
  MovementController* body = SpawnBody({0, 0, 0});
  RunSeconds(0.5);
  ASSERT_TRUE(body->IsOnGround());
  // Bit 9 alone is set and the floor is on another layer. The body has not moved, yet what it
  // rests on no longer counts as ground.
  body->SetGroundLayers(1u << 9);
  RunFrames(2);
  EXPECT_FALSE(body->IsOnGround());
  body->ResetGroundLayers();
  RunFrames(2);
  EXPECT_TRUE(body->IsOnGround());
}

TEST_F(MovementControllerTest, CrouchShrinksTheCapsuleAndStandsUpOnlyWhereThereIsRoom) {
  GameObject* arena = BuildArena(Obstacle::None);
  // A low roof over x in [-2, 2]: its underside is 1.3 m up.
  StaticBox("Roof", {0, 1.4f, 0}, {4, 0.2f, 4}, &arena->transform());
  MovementController* body = SpawnBody({0, 0, 0});
  // Crouches before any frame runs, so no physics step meets the full-height capsule inside the
  // roof.
  body->Crouch();
  EXPECT_TRUE(body->IsCrouching());
  EXPECT_FLOAT_EQ(body->Capsule()->Height(), MovementController::kDefaultCrouchedHeight);
  // The body's origin is at its feet. With the centre at half the height, the capsule shrinks from
  // the top and its bottom stays at the origin.
  EXPECT_FLOAT_EQ(body->Capsule()->Center().y, MovementController::kDefaultCrouchedHeight * 0.5f);  // feet stay

  RunSeconds(0.5);
  // A request that stays open: with no room overhead the body remains crouched, and it stands up
  // by itself further down, once it has left the roof, without a second call.
  body->UnCrouch();
  RunSeconds(0.2);
  EXPECT_TRUE(body->IsCrouching()) << "stood up into the roof";

  body->SetMovementDirection({1, 0, 0});
  RunSeconds(1.0);
  // Still at crouching speed, although standing up has already been asked for.
  EXPECT_NEAR(body->Velocity().x, 2.5f * MovementController::kDefaultCrouchSpeedMultiplier, 0.15f);
  RunSeconds(2.0);  // out from under the roof
  EXPECT_GT(body->Position().x, 2.5f);
  EXPECT_FALSE(body->IsCrouching());
  EXPECT_FLOAT_EQ(body->Capsule()->Height(), MovementController::kDefaultHeight);
  EXPECT_FLOAT_EQ(body->Capsule()->Center().y, MovementController::kDefaultHeight * 0.5f);
  EXPECT_TRUE(body->IsOnGround());
}

TEST_F(MovementControllerTest, ExternalPushesStillMoveTheBody) {
  BuildArena(Obstacle::None);
  MovementController* body = SpawnBody({0, 0, 0});
  RunSeconds(0.5);
  // VelocityChange ignores the mass, so this adds 6 m/s along z whatever the body weighs. The half
  // second before it lets the body settle on the floor.
  body->Body()->AddForce({0, 0, 6}, ForceMode::VelocityChange);
  RunFrames(3);
  EXPECT_GT(body->Position().z, 0.1f);
  RunSeconds(1.0);  // braking takes the shove away again
  EXPECT_LT(Planar(body->Velocity()).Magnitude(), 0.05f);
}

}  // namespace
