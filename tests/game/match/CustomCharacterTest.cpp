/*
 * Checks the body that carries a fighter: how a push, the stick, a path request and a look-at
 * target compete for its movement and facing. The match tests take the body of the player's
 * fighter from a running match, give it a request and read the direction, agent or rotation either
 * at once or after a counted number of frames. The joystick test needs no match: it follows a
 * value from the on-screen control into the input system and back to zero.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/motion/NavMesh.h"
#include "engine/ui/EventSystem.h"
#include "game/match/JoystickControl.h"
#include "tests/game/match/MatchTestSupport.h"

using match_test::MatchTest;

namespace {

class MovementBodyTest : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    LoadMatch();
    RunFrames(30);  // on the floor, the nav mesh built
    Match().Play();
    body = Match().Player()->character.Get();
    ASSERT_NE(body, nullptr);
  }
  // Writes to the input control, not to the body, so a test has to run frames before the body's
  // direction follows.
  void Stick(engine::Vector2 v) { engine::Input::Current()->SetControlValue("<Gamepad>/leftStick", v); }
  CustomCharacter* body = nullptr;
};

// The direction is 0.3 long so that a push that took hold, with length 1, would show; no frame
// runs, so the stick cannot change it either.
TEST_F(MovementBodyTest, PushOfNoDurationChangesNothing) {
  for (float duration : {0.0f, -1.0f}) {
    body->SetMovementDirection({0.3f, 0, 0});
    body->Push({1, 0, 0}, duration);
    EXPECT_EQ(body->MovementDirection(), engine::Vector3(0.3f, 0, 0)) << duration;
    EXPECT_FALSE(body->IsSprinting());
    EXPECT_FLOAT_EQ(body->pushDuration, 0);
    EXPECT_FALSE(body->Pushing());
  }
}

// Timeline at 60 frames a second: the second push starts at 0.25 s and ends at 0.75 s. After 24
// more frames, at 0.65 s, the first would have been over since 0.5 s; after another 8, at about
// 0.78 s, the second is over too.
TEST_F(MovementBodyTest, PushOverridesTheStickUntilItEndsAndASecondPushRestartsIt) {
  Stick({0, 1});
  RunFrames(2);
  body->Push({1, 0, 0}, 0.5f);
  EXPECT_TRUE(body->IsSprinting());
  RunFrames(15);  // 0.25 s
  EXPECT_EQ(body->MovementDirection(), engine::Vector3(1, 0, 0)) << "the stick has no effect during a push";
  body->Push({-1, 0, 0}, 0.5f);  // restarts from now with the new direction
  RunFrames(24);                  // 0.4 s: past the first push's end, inside the second
  EXPECT_TRUE(body->Pushing());
  EXPECT_EQ(body->MovementDirection(), engine::Vector3(-1, 0, 0));
  RunFrames(8);  // the second push has ended
  EXPECT_FALSE(body->Pushing());
  // The push direction would give -1 here. The stick's own direction depends on the camera, so
  // just its length is checked closely.
  EXPECT_GT(engine::Vector3::Dot(body->MovementDirection(), engine::Vector3(1, 0, 0)), -0.5f);
  EXPECT_NEAR(body->MovementDirection().Magnitude(), 1.0f, 1e-3f) << "the stick is read again";
}

TEST_F(MovementBodyTest, PathRequestsNeedToLeaveTheStoppingDistance) {
  ASSERT_TRUE(body->Agent()->IsOnNavMesh());
  engine::Vector3 far = body->Position() + engine::Vector3{2, 0, 2};
  body->MoveToLocation(far);
  ASSERT_TRUE(body->Agent()->HasPath());
  // The next request is about 0.14 away on the ground but 3 up. A distance that included height
  // would accept it and replace this destination.
  engine::Vector3 before = body->Agent()->Destination();
  // Closer than the stopping distance in the ground plane, however high it is.
  body->MoveToLocation(body->Position() + engine::Vector3{0.1f, 3.0f, 0.1f});
  EXPECT_EQ(body->Agent()->Destination(), before);
  body->StopMovement();
  EXPECT_FALSE(body->Agent()->HasPath());
  EXPECT_EQ(body->MovementDirection(), engine::Vector3());
}

TEST_F(MovementBodyTest, OffTheMeshRequestsDoNothingButStopStillZeroes) {
  engine::NavMesh::ClearCurrent();
  ASSERT_FALSE(body->Agent()->IsOnNavMesh());
  body->MoveToLocation(body->Position() + engine::Vector3{3, 0, 0});
  EXPECT_FALSE(body->Agent()->HasPath());
  // Gives StopMovement something to clear although the agent has no mesh.
  body->SetMovementDirection({1, 0, 0});
  body->StopMovement();
  EXPECT_EQ(body->MovementDirection(), engine::Vector3());
}

TEST_F(MovementBodyTest, ALookAtTargetTurnsTheBodyUnlessTheControllerIsDisabled) {
  CustomCharacter* enemy = Enemies().front()->character.Get();
  // Nobody aims or walks by itself: only the target set here turns the body.
  for (CharacterBase* c : Fighters()) c->Active = false;
  struct Case {
    bool enabled;
    bool turns;
  };
  // The disabled case has to come first: once the enabled one has turned the body to the enemy,
  // little would be left to turn and a disabled controller would pass unnoticed.
  for (Case c : {Case{false, false}, Case{true, true}}) {
    body->SetEnabled(c.enabled);
    engine::Quaternion before = body->transform().Rotation();
    body->target = &enemy->transform();
    RunFrames(20);
    float turned = engine::Quaternion::Angle(before, body->transform().Rotation());
    if (c.turns) {
      // Height is taken out because the bearing on the ground is what counts; 0.95 allows about 18
      // degrees.
      engine::Vector3 to = engine::Vector3::ProjectOnPlane(enemy->Position() - body->Position(), engine::Vector3::Up());
      EXPECT_GT(engine::Vector3::Dot(body->Forward(), to.Normalized()), 0.95f);
    } else {
      EXPECT_LT(turned, 0.5f) << "a disabled controller does not turn at all";
    }
  }
}

class JoystickTest : public engine::test::RuntimeTest {};

TEST_F(JoystickTest, LiftSendsZeroWithOrWithoutTheWidget) {
  for (bool withWidget : {true, false}) {
    engine::GameObject* g = engine::GameObject::Create("Stick");
    if (withWidget) g->AddComponent<engine::OnScreenJoystick>();
    auto* control = g->AddComponent<JoystickControl>();
    control->SetControlPath("<Gamepad>/leftStick");
    // The widget is added before the control, which picks it up from its own object.
    EXPECT_EQ(static_cast<bool>(control->joystick), withWidget);
    control->SendValueToControl(engine::Vector2{0.5f, 0.5f});
    RunFrames(1);
    EXPECT_GT(engine::Input::Current()->ReadValue<engine::Vector2>("<Gamepad>/leftStick").Magnitude(), 0.5f);
    engine::EventSystem::PointerUp(*g, {});
    RunFrames(1);
    EXPECT_EQ(engine::Input::Current()->ReadValue<engine::Vector2>("<Gamepad>/leftStick"), engine::Vector2()) << withWidget;
    engine::Object::Destroy(g);
    // Lets the old stick go before the next one drives the same input path.
    RunFrames(1);
  }
}

}  // namespace
