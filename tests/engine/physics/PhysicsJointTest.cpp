// Joints: chains that hold, hinge angles, limits and motors, the configurable drive
// the ragdoll uses, fixed joints and breaking.
#include <algorithm>
#include <cmath>

#include "tests/engine/physics/PhysicsFixture.h"

namespace engine::test {
namespace {

// A thin bar of `length` along x, centred on its object.
GameObject* Bar(const std::string& name, Vector3 position, float length = 1, Transform* parent = nullptr) {
  GameObject* g = GameObject::Create(name, parent);
  // With a parent, `position` is read in the parent's space, otherwise in world space. A child
  // link at {1, 0, 0} therefore sits one bar length along its parent's own x axis.
  if (parent != nullptr)
    g->transform().SetLocalPosition(position);
  else
    g->transform().SetPosition(position);
  g->AddComponent<BoxCollider>()->SetSize({length, 0.1f, 0.1f});
  g->AddComponent<Rigidbody>();
  return g;
}

// Degrees by which the bar's local x axis points below the horizontal. The y part of that unit
// vector is the sine of its elevation: a bar turned -30° about z has dir.y = -0.5 and gives 30.
// The clamp keeps a rounding error such as 1.0000001 from making asin return NaN. Results stay
// within ±90, so a bar swung past vertical reads as less than 90 again.
float SwingBelowHorizon(const GameObject* bar) {
  Vector3 dir = bar->transform().Right();
  return -std::asin(std::clamp(dir.y, -1.0f, 1.0f)) * kRad2Deg;
}

// Four links hanging from the world, each the child object of the one before (as
// ragdoll bones are), released horizontally.
TEST_F(PhysicsTest, HingeChainStaysConnected) {
  std::vector<GameObject*> links;
  for (int i = 0; i < 4; ++i) {
    Transform* parent = i == 0 ? nullptr : &links.back()->transform();
    // The first link's left end is at (0, 5, 0), and each later link starts where the one before
    // ends, so no gap exists at the start and the free end is at x = 4.
    GameObject* link = Bar("Link" + std::to_string(i), i == 0 ? Vector3{0.5f, 5, 0} : Vector3{1, 0, 0}, 1, parent);
    auto* hinge = link->AddComponent<HingeJoint>();
    hinge->SetAnchor({-0.5f, 0, 0});
    hinge->SetAxis({0, 0, 1});
    // The first hinge gets no connected body, which ties it to the point in the world where its
    // anchor starts.
    if (i > 0) hinge->SetConnectedBody(links.back()->GetComponent<Rigidbody>());
    links.push_back(link);
  }
  float worstGap = 0, lowest = 5;
  for (int frame = 0; frame < 300; ++frame) {
    RunFrames(1);
    // Measured after every frame, so a joint that opens in mid-swing and closes again still
    // counts.
    worstGap = std::max(worstGap, Vector3::Distance(links[0]->transform().TransformPoint({-0.5f, 0, 0}), {0, 5, 0}));
    for (int i = 1; i < 4; ++i) {
      Vector3 end = links[i - 1]->transform().TransformPoint({0.5f, 0, 0});
      Vector3 start = links[i]->transform().TransformPoint({-0.5f, 0, 0});
      worstGap = std::max(worstGap, Vector3::Distance(end, start));
    }
    // The free end of the last link. Hanging straight down, the chain of four 1 m links would
    // bring it to y = 5 - 4 = 1, so the 1.5 bound below needs a nearly full swing.
    lowest = std::min(lowest, links[3]->transform().TransformPoint({0.5f, 0, 0}).y);
  }
  EXPECT_LT(worstGap, 0.05f);
  EXPECT_LT(lowest, 1.5f);  // it swung down
  // A hinge about z keeps the chain in its plane.
  for (GameObject* link : links) EXPECT_NEAR(link->transform().Position().z, 0, 1e-3);
}

TEST_F(PhysicsTest, HingeMotorTurnsThePositiveWay) {
  GameObject* door = GameObject::Create("Door");
  door->AddComponent<BoxCollider>()->SetSize({1, 2, 0.1f});
  // Without gravity the motor alone turns the door.
  door->AddComponent<Rigidbody>()->SetUseGravity(false);
  auto* hinge = door->AddComponent<HingeJoint>();
  hinge->SetAnchor({-0.5f, 0, 0});
  hinge->SetAxis({0, 1, 0});
  hinge->SetUseMotor(true);
  hinge->SetMotor({90, 100});
  RunFrames(60);  // 1 s
  EXPECT_NEAR(hinge->Velocity(), 90, 3);
  // One second at 90° per second gives 90°. The tolerance is wider than the one for the velocity
  // because any lag while the door gets up to speed stays in the angle.
  EXPECT_NEAR(hinge->Angle(), 90, 8);
  // Angle() is the turn of the body about +Axis().
  Quaternion expected = Quaternion::AngleAxis(hinge->Angle(), {0, 1, 0});
  // Ties the reported angle to the real pose. If Angle() had the wrong sign, the two rotations
  // would be about 180° apart here.
  EXPECT_LT(Quaternion::Angle(door->transform().Rotation(), expected), 1.0f);
  // The hinge line stays put.
  EXPECT_LT(Vector3::Distance(door->transform().TransformPoint({-0.5f, 0, 0}), {-0.5f, 0, 0}), 0.01f);
}

// Angles are in degrees about the hinge axis, 0 being the pose the bar is built in. `rest` equals
// `min` in each case below, since gravity turns the bar the negative way.
struct HingeLimitCase {
  const char* name;
  float min, max;
  float rest;
};

class HingeLimitTest : public PhysicsTest, public ::testing::WithParamInterface<HingeLimitCase> {};

// A bar hinged at its left end falls under gravity: turning about +z lifts it, so
// it falls toward negative angles and comes to rest on the lower limit.
TEST_P(HingeLimitTest, GravityPushesTheBarOntoItsLimit) {
  const HingeLimitCase& hc = GetParam();
  GameObject* bar = Bar("Bar", {0.5f, 2, 0});
  auto* hinge = bar->AddComponent<HingeJoint>();
  hinge->SetAnchor({-0.5f, 0, 0});
  hinge->SetAxis({0, 0, 1});
  hinge->SetUseLimits(true);
  hinge->SetLimits({hc.min, hc.max, 0});
  // Start values outside any hinge angle, so the first frame replaces both.
  float lo = 1e9f, hi = -1e9f;
  for (int frame = 0; frame < 180; ++frame) {
    RunFrames(1);
    lo = std::min(lo, hinge->Angle());
    hi = std::max(hi, hinge->Angle());
  }
  // The bar reaches the limit at up to 5° per step and may overshoot by a step.
  EXPECT_GE(lo, hc.min - 6);
  EXPECT_LE(hi, hc.max + 6);
  EXPECT_NEAR(hinge->Angle(), hc.rest, 3);
  // Checks the pose through the Transform, apart from what the hinge reports. The signs are
  // opposite: resting at -30 means 30° below the horizon.
  EXPECT_NEAR(SwingBelowHorizon(bar), -hc.rest, 3);
}

INSTANTIATE_TEST_SUITE_P(Limits, HingeLimitTest,
                         ::testing::Values(HingeLimitCase{"Wide", -30, 60, -30},
                                           HingeLimitCase{"OneSided", -45, 0, -45},
                                           HingeLimitCase{"Narrow", -10, 10, -10}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the configurable joint ---

struct DriveCase {
  const char* name;
  // The body starts unrotated and tied to the world, so the joint's target can be compared
  // directly with the world rotation.
  Quaternion target;
};

class ConfigurableDriveTest : public PhysicsTest, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(ConfigurableDriveTest, SpringTurnsTheBodyToTheTargetRotation) {
  GameObject* g = Box("Limb", {0, 0, 0}, {1, 1, 1}, 1);
  g->GetComponent<Rigidbody>()->SetUseGravity(false);
  auto* joint = g->AddComponent<ConfigurableJoint>();
  // Primary axis x and secondary axis y line the joint's frame up with the body's own axes, so a
  // target about x is a turn about the body's x.
  joint->SetAxis({1, 0, 0});
  joint->SetSecondaryAxis({0, 1, 0});
  joint->SetXMotion(ConfigurableJointMotion::Locked);
  joint->SetYMotion(ConfigurableJointMotion::Locked);
  joint->SetZMotion(ConfigurableJointMotion::Locked);
  joint->SetAngularDrive({50, 5, kInfinity});
  joint->SetTargetRotation(GetParam().target);
  RunFrames(180);
  EXPECT_LT(Quaternion::Angle(g->transform().Rotation(), GetParam().target), 2.0f);
  // The locked linear motions must hold the centre at the origin while the drive turns the body.
  EXPECT_LT(g->transform().Position().Magnitude(), 0.01f);
}

// The first three cases turn about one axis each, with a negative angle for z. "Combined" is a
// product of two turns, whose result depends on their order, so it also checks how the axes work
// together.
INSTANTIATE_TEST_SUITE_P(Targets, ConfigurableDriveTest,
                         ::testing::Values(DriveCase{"AboutX", Quaternion::AngleAxis(45, {1, 0, 0})},
                                           DriveCase{"AboutY", Quaternion::AngleAxis(30, {0, 1, 0})},
                                           DriveCase{"AboutZ", Quaternion::AngleAxis(-40, {0, 0, 1})},
                                           DriveCase{"Combined", Quaternion::AngleAxis(30, {1, 0, 0}) *
                                                                     Quaternion::AngleAxis(20, {0, 1, 0})}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ConfigurableAngularLimitStopsTheDrive) {
  GameObject* g = Box("Limb", {0, 0, 0}, {1, 1, 1}, 1);
  g->GetComponent<Rigidbody>()->SetUseGravity(false);
  auto* joint = g->AddComponent<ConfigurableJoint>();
  joint->SetXMotion(ConfigurableJointMotion::Locked);
  joint->SetYMotion(ConfigurableJointMotion::Locked);
  joint->SetZMotion(ConfigurableJointMotion::Locked);
  joint->SetAngularXMotion(ConfigurableJointMotion::Limited);
  joint->SetLowAngularXLimit({-10, 0, 0});
  joint->SetHighAngularXLimit({10, 0, 0});
  // With y and z locked, the turn about x is the only one the drive can make.
  joint->SetAngularYMotion(ConfigurableJointMotion::Locked);
  joint->SetAngularZMotion(ConfigurableJointMotion::Locked);
  joint->SetAngularDrive({50, 5, kInfinity});
  // The target lies 35° beyond the upper limit, so the drive keeps pressing against the stop and
  // the body should settle at 10° instead of 45°.
  joint->SetTargetRotation(Quaternion::AngleAxis(45, {1, 0, 0}));
  RunFrames(120);
  EXPECT_NEAR(Quaternion::Angle(g->transform().Rotation(), Quaternion::Identity()), 10, 2);
  // The check above measures only the size of the turn. A body stopped at -10° would pass it but
  // be 20° away from this rotation.
  EXPECT_LT(Quaternion::Angle(g->transform().Rotation(), Quaternion::AngleAxis(10, {1, 0, 0})), 2);
}

TEST_F(PhysicsTest, ConfigurableLinearLimitLetsTheBodyHangThatFar) {
  GameObject* g = Box("Weight", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 1);
  auto* joint = g->AddComponent<ConfigurableJoint>();
  joint->SetXMotion(ConfigurableJointMotion::Locked);
  joint->SetYMotion(ConfigurableJointMotion::Limited);
  joint->SetZMotion(ConfigurableJointMotion::Locked);
  // Gravity pulls the weight down from the origin until the limited y motion stops it 0.5 below
  // its start. There is no floor, so only the joint can hold it there.
  joint->SetLinearLimit({0.5f, 0, 0});
  joint->SetAngularXMotion(ConfigurableJointMotion::Locked);
  joint->SetAngularYMotion(ConfigurableJointMotion::Locked);
  joint->SetAngularZMotion(ConfigurableJointMotion::Locked);
  RunFrames(120);
  Vector3 p = g->transform().Position();
  EXPECT_NEAR(p.y, -0.5f, 0.02f);
  EXPECT_NEAR(p.x, 0, 0.005f);
  EXPECT_NEAR(p.z, 0, 0.005f);
}

TEST_F(PhysicsTest, ConeTwistLimitHoldsTheSwing) {
  GameObject* arm = Bar("Arm", {0.5f, 2, 0});
  auto* joint = arm->AddComponent<ConeTwistJoint>();
  joint->SetAnchor({-0.5f, 0, 0});
  joint->SetAxis({1, 0, 0});
  // Equal swing limits make the cone round, so the bar stops 30° from its starting direction
  // whichever way it falls.
  joint->SetSwing1(30);
  joint->SetSwing2(30);
  joint->SetTwist(10);
  RunFrames(240);
  EXPECT_NEAR(SwingBelowHorizon(arm), 30, 4);
  EXPECT_LT(Vector3::Distance(arm->transform().TransformPoint({-0.5f, 0, 0}), {0, 2, 0}), 0.02f);
}

struct LinkedCollisionCase {
  const char* name;
  bool enableCollision;
  float ballY;  // where the ball rests, or (apart) a height it falls below
};

class LinkedCollisionTest : public PhysicsTest, public ::testing::WithParamInterface<LinkedCollisionCase> {};

// A ball tied to a block by a joint that leaves it free: it sinks through the block
// unless the joint lets the two collide.
TEST_P(LinkedCollisionTest, JointedBodiesCollideOnlyWhenAsked) {
  // The block's top is at y = 0.5. The ball of radius 0.5 starts with its underside at 1.0, so it
  // drops half a metre and, if it collides, rests with its centre at y = 1.
  GameObject* block = Box("Block", {0, 0, 0}, {2, 1, 2}, 1);
  // Kinematic, so neither gravity nor the ball's weight moves the block.
  block->GetComponent<Rigidbody>()->SetIsKinematic(true);
  GameObject* ball = Ball("Ball", {0, 1.5f, 0}, 0.5f, 1);
  auto* joint = ball->AddComponent<ConfigurableJoint>();
  joint->SetConnectedBody(block->GetComponent<Rigidbody>());
  joint->SetEnableCollision(GetParam().enableCollision);
  RunFrames(90);
  if (GetParam().enableCollision) {
    EXPECT_NEAR(ball->transform().Position().y, GetParam().ballY, 0.02f);
  } else {
    // At y = -1 the ball's top is level with the block's underside at -0.5, so anything lower is
    // clear of the block. A free fall of 1.5 s covers about 11 m.
    EXPECT_LT(ball->transform().Position().y, GetParam().ballY);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkedCollisionTest,
                         ::testing::Values(LinkedCollisionCase{"Apart", false, -1},
                                           LinkedCollisionCase{"Together", true, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- fixed joints and breaking ---

TEST_F(PhysicsTest, FixedJointKeepsTwoBodiesInTheirPose) {
  Floor();
  GameObject* a = Box("A", {0, 3, 0}, {1, 1, 1}, 1);
  GameObject* b = Box("B", {1.2f, 3.5f, 0}, {1, 1, 1}, 3);
  b->AddComponent<FixedJoint>()->SetConnectedBody(a->GetComponent<Rigidbody>());
  // B's position in A's own space, (1.2, 0.5, 0) at the start. Falling and tipping over together
  // leave it unchanged, so drift() measures only how far the joint gives.
  Vector3 offset = a->transform().InverseTransformPoint(b->transform().Position());
  auto drift = [&] {
    return Vector3::Distance(a->transform().InverseTransformPoint(b->transform().Position()), offset);
  };
  float worstInFlight = 0;
  // 40 frames are about 0.67 s. A's underside starts 2.5 m up and needs about 0.71 s to land, so
  // this loop ends before the impact and can use the tighter bound.
  for (int frame = 0; frame < 40; ++frame) {
    RunFrames(1);
    worstInFlight = std::max(worstInFlight, drift());
  }
  EXPECT_LT(worstInFlight, 1e-3f);
  RunFrames(140);  // the landing shakes the joint; it settles back
  EXPECT_LT(drift(), 0.01f);
  EXPECT_LT(a->transform().Position().y, 1);  // they fell together (and tipped over)
}

struct BreakCase {
  const char* name;
  float breakForce;
  bool breaks;
};

class JointBreakTest : public PhysicsTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(JointBreakTest, JointBreaksOnlyAboveItsBreakForce) {
  GameObject* ball = Ball("Ball", {0, 0, 0}, 0.25f, 1);  // weighs 9.81 N
  // No connected body is set, so the ball is fixed to the world and the joint carries its whole
  // weight.
  auto* joint = ball->AddComponent<FixedJoint>();
  joint->SetBreakForce(GetParam().breakForce);
  int breaks = 0;
  float reported = 0;
  // The callback writes to locals by reference, so all frames that may break the joint must run
  // within this test.
  joint->SetOnBreak([&](float force) {
    ++breaks;
    reported = force;
  });
  RunFrames(60);
  EXPECT_EQ(breaks, GetParam().breaks ? 1 : 0);
  // A broken joint is removed from its object. It is looked up again here because `joint` must not
  // be used after a break.
  EXPECT_EQ(ball->GetComponent<FixedJoint>() == nullptr, GetParam().breaks);
  if (GetParam().breaks) {
    // The callback receives the break force that was set, 5 for "Weak", and not the load of about
    // 9.81 that broke the joint, hence the exact comparison.
    EXPECT_EQ(reported, GetParam().breakForce);
    EXPECT_LT(ball->transform().Position().y, -1);
  } else {
    EXPECT_NEAR(ball->transform().Position().y, 0, 0.01f);
  }
}

// 5 lies below the ball's weight of 9.81 N and 100 well above it. No finite load exceeds infinity.
INSTANTIATE_TEST_SUITE_P(Forces, JointBreakTest,
                         ::testing::Values(BreakCase{"Weak", 5, true}, BreakCase{"Strong", 100, false},
                                           BreakCase{"Unbreakable", kInfinity, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, JointToADestroyedBodyHoldsOnToTheWorld) {
  GameObject* upper = Bar("Upper", {0.5f, 3, 0});
  auto* top = upper->AddComponent<HingeJoint>();
  top->SetAnchor({-0.5f, 0, 0});
  top->SetAxis({0, 0, 1});
  GameObject* lower = Bar("Lower", {1.5f, 3, 0});
  auto* link = lower->AddComponent<HingeJoint>();
  link->SetAnchor({-0.5f, 0, 0});
  link->SetAxis({0, 0, 1});
  link->SetConnectedBody(upper->GetComponent<Rigidbody>());
  // Half a second of swinging takes both bars away from the pose they were built in, so the pivot
  // recorded below is not the one at the start.
  RunFrames(30);
  Object::Destroy(upper);
  // One frame lets the destruction take effect before the pivot is recorded. From then on the
  // lower bar's end has to stay at that point.
  RunFrames(1);
  Vector3 pivot = lower->transform().TransformPoint({-0.5f, 0, 0});
  RunFrames(90);
  // `link` belongs to the lower bar and outlives the upper one. It must report no body instead of
  // pointing at the destroyed one.
  EXPECT_EQ(link->ConnectedBody(), nullptr);
  EXPECT_LT(Vector3::Distance(lower->transform().TransformPoint({-0.5f, 0, 0}), pivot), 0.05f);
}

}  // namespace
}  // namespace engine::test
