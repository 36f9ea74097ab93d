// Bodies under gravity, resting contact, layers, ignore pairs and bodies that come
// and go at run time.
#include <cmath>

#include "tests/engine/physics/PhysicsFixture.h"

namespace engine::test {
namespace {

// --- falling and resting ---

struct RestCase {
  // Becomes the suffix of the generated test name through the lambda at the instantiation, so it
  // must be unique in its list and hold just letters, digits or underscores.
  const char* name;
  int shape;  // 0 box, 1 sphere, 2 capsule
  Vector3 scale;
  // Goes to SetDirection for shape 2 alone; the box and sphere rows carry a value that nothing
  // reads. The capsule rows use 0 and 2, so both lie on their side and rest at the height of their
  // radius.
  int capsuleAxis;
  float restY;   // centre height on the floor
  bool mayRoll;  // capsules on their side roll off the spot
};

class RestTest : public PhysicsTest, public ::testing::WithParamInterface<RestCase> {};

// Checks the fall and the rest apart: the early look shows that gravity moves the body, the late
// one that it stops at the height its scaled shape gives. Scale and collider sizes are set before
// the Rigidbody is added.
TEST_P(RestTest, FallsAndRestsOnStaticFloor) {
  const RestCase& rc = GetParam();
  Floor();
  GameObject* g = GameObject::Create("Body");
  g->transform().SetPosition({0, 3, 0});
  g->transform().SetLocalScale(rc.scale);
  if (rc.shape == 0) g->AddComponent<BoxCollider>();
  if (rc.shape == 1) g->AddComponent<SphereCollider>();
  if (rc.shape == 2) {
    auto* c = g->AddComponent<CapsuleCollider>();
    c->SetRadius(0.25f);
    c->SetHeight(2);
    c->SetDirection(rc.capsuleAxis);
  }
  auto* rb = g->AddComponent<Rigidbody>();

  // Ten steps give a speed of 9.81 · 0.02 · 10 = 1.96 m/s and a drop of about 0.22 m, so both
  // bounds hold with room to spare.
  RunFrames(12);  // 10 steps: still in the air, falling
  EXPECT_LT(g->transform().Position().y, 3.0f);
  EXPECT_LT(rb->Velocity().y, -1.0f);

  // Four more seconds: the longest fall here, 2.75 m, takes about 0.75 s, and the rest is time to
  // settle.
  RunFrames(240);
  Vector3 p = g->transform().Position();
  EXPECT_NEAR(p.y, rc.restY, 0.02f);
  EXPECT_NEAR(rb->Velocity().y, 0, 0.05f);
  // A rolling capsule keeps its height but not its place, so the sideways and total speed checks
  // would fail for it without any error in the contact.
  if (rc.mayRoll) return;
  EXPECT_NEAR(p.x, 0, 0.01f);
  EXPECT_NEAR(p.z, 0, 0.01f);
  EXPECT_LT(rb->Velocity().Magnitude(), 0.05f);
}

// Rest height is half the scaled extent above a floor whose top is y = 0. ScaledSphere shows that
// the largest axis scale sets the radius: 0.5 · 3 = 1.5. ScaledCapsule lies along z, so the y
// scale widens its radius: 0.25 · 2 = 0.5.
INSTANTIATE_TEST_SUITE_P(Shapes, RestTest,
                         ::testing::Values(RestCase{"Box", 0, {1, 1, 1}, 1, 0.5f, false},
                                           RestCase{"ScaledBox", 0, {2, 2, 2}, 1, 1.0f, false},
                                           RestCase{"Sphere", 1, {1, 1, 1}, 1, 0.5f, false},
                                           RestCase{"ScaledSphere", 1, {1, 3, 1}, 1, 1.5f, false},
                                           RestCase{"LyingCapsule", 2, {1, 1, 1}, 0, 0.25f, true},
                                           RestCase{"ScaledCapsule", 2, {1, 2, 1}, 2, 0.5f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Position tells how many internal steps ran, while speed alone does not. With 30 steps the drop
// is 9.81 · 0.0004 · 465 = 1.825 m; cutting each step into two halves would give the same speed
// but a drop of 1.795 m, far outside the 1e-3 tolerance.
TEST_F(PhysicsTest, OneInternalStepPerFixedStep) {
  GameObject* ball = Ball("Ball", {0, 10, 0}, 0.5f, 1);
  auto* rb = ball->GetComponent<Rigidbody>();
  RunFrames(36);  // 0.6 s: exactly 30 fixed steps
  // Semi-implicit Euler: v_n = -g n dt, y drop = g dt² n (n + 1) / 2.
  const double g = 9.81, dt = 0.02;
  const int n = 30;
  EXPECT_NEAR(rb->Velocity().y, -g * n * dt, 1e-3);
  EXPECT_NEAR(ball->transform().Position().y, 10 - g * dt * dt * n * (n + 1) / 2, 1e-3);
}

// Drag 2 balances gravity at g / 2 = 4.905 m/s. Ten seconds are twenty time constants of 0.5 s, so
// the start no longer matters. The wide tolerance allows for discrete damping: a factor of 1 − 2 ·
// 0.02 applied after gravity would settle at 4.71.
TEST_F(PhysicsTest, DragGivesTerminalVelocity) {
  GameObject* ball = Ball("Ball", {0, 100, 0}, 0.5f, 1);
  auto* rb = ball->GetComponent<Rigidbody>();
  rb->SetDrag(2);
  RunFrames(600);
  EXPECT_NEAR(rb->Velocity().y, -9.81f / 2, 0.25f);
}

TEST_F(PhysicsTest, GravityCanBeSwitchedOff) {
  GameObject* ball = Ball("Ball", {0, 5, 0}, 0.5f, 1);
  ball->GetComponent<Rigidbody>()->SetUseGravity(false);
  RunFrames(60);
  EXPECT_FLOAT_EQ(ball->transform().Position().y, 5);
}

TEST_F(PhysicsTest, StaticMeshFloorHoldsABall) {
  GameObject* ground = GameObject::Create("Ground");
  // Both triangles are wound so that (b − a) × (c − a) points to +y, facing the ball. Without a
  // Rigidbody the mesh is static. The ball comes down at x = z = 1, right on the diagonal the two
  // triangles share, so the seam is tested too.
  ground->AddComponent<MeshCollider>()->SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 3, 2});
  GameObject* ball = Ball("Ball", {1, 2, 1}, 0.5f, 1);
  RunFrames(180);
  EXPECT_NEAR(ball->transform().Position().y, 0.5f, 0.02f);
  // Cast at x = -2, clear of the ball at x = 1, so the mesh is the first thing it meets, 5 m below
  // the origin of the ray.
  auto hit = P().Raycast({-2, 5, 0}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject().Name(), "Ground");
  EXPECT_NEAR(hit->distance, 5, 1e-3);
}

// The ragdoll applies its drives from here: inside every step, before the solver.
TEST_F(PhysicsTest, PreStepCallbacksRunInsideEveryStep) {
  GameObject* ball = Ball("Ball", {0, 5, 0}, 0.5f, 2);
  auto* rb = ball->GetComponent<Rigidbody>();
  int pre = 0, post = 0;
  float seenDt = 0;
  // The callback captures locals of this test by reference, so it has to be removed before they go
  // out of scope. The returned number is the handle for that removal.
  int hover = P().AddPreStepCallback([&](float dt) {
    ++pre;
    seenDt = dt;
    EXPECT_TRUE(P().InStep());
    rb->AddForce({0, 9.81f * 2, 0});  // cancels gravity for this step
  });
  int count = P().AddPostStepCallback([&](float) { ++post; });
  RunFrames(60);
  // 60 frames are 1 s, which is 50 fixed steps of 0.02 s; the count follows steps, not frames.
  EXPECT_EQ(pre, 50);
  EXPECT_EQ(post, 50);
  EXPECT_FLOAT_EQ(seenDt, 0.02f);
  EXPECT_NEAR(ball->transform().Position().y, 5, 1e-4);
  P().RemovePreStepCallback(hover);
  P().RemovePostStepCallback(count);
  RunFrames(60);
  EXPECT_EQ(pre, 50);
  EXPECT_EQ(post, 50);
  // With the hover force gone the ball falls for 50 steps, about 5 m, from y = 5 to roughly 0.
  // This shows that the callback, and nothing else, held it up.
  EXPECT_LT(ball->transform().Position().y, 1);
}

// --- layers ---

struct LayerCase {
  const char* name;
  bool collide;
  // 1.5 is one unit box standing on another; 0.5 is the upper box on the floor, sharing the space
  // of the lower one.
  float upperRestY;
};

class LayerMatrixTest : public PhysicsTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(LayerMatrixTest, LayersThatDoNotCollidePassThrough) {
  // Set as (8, 9) but read back as (9, 8), because the matrix must be symmetric. The getter
  // answers the opposite question to the setter, hence the negation.
  P().SetLayerCollision(8, 9, GetParam().collide);
  EXPECT_EQ(P().GetIgnoreLayerCollision(9, 8), !GetParam().collide);
  Floor();
  // The last two arguments are mass and layer. Both boxes still meet the floor in either case,
  // since the rule names just the pair 8 and 9.
  Box("Lower", {0, 0.5f, 0}, {1, 1, 1}, 1, 8);
  GameObject* upper = Box("Upper", {0, 2.5f, 0}, {1, 1, 1}, 1, 9);
  RunFrames(180);
  EXPECT_NEAR(upper->transform().Position().y, GetParam().upperRestY, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(Matrix, LayerMatrixTest,
                         ::testing::Values(LayerCase{"Collide", true, 1.5f}, LayerCase{"Ignore", false, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, LayerMatrixChangeAppliesToObjectsAlreadyTouching) {
  Floor();
  GameObject* ball = Ball("Ball", {0, 0.5f, 0}, 0.5f, 1, 8);
  // The ball first rests for a second, so the change has to act on a contact that already exists
  // and on a body that may have gone to sleep. Changing the matrix before the contact would not
  // test that.
  RunFrames(60);
  ASSERT_NEAR(ball->transform().Position().y, 0.5f, 0.02f);
  P().IgnoreLayerCollision(8, 0);
  RunFrames(60);
  EXPECT_LT(ball->transform().Position().y, -1);
}

// The reverse of the test above: the matrix is fixed from the start and the object moves between
// layers. Layer 8 meets the floor, layer 9 does not, so SetLayer has to refresh the filter of a
// body already in the world.
TEST_F(PhysicsTest, ChangingAnObjectsLayerTakesEffect) {
  P().IgnoreLayerCollision(9, 0);
  Floor();
  GameObject* ball = Ball("Ball", {0, 0.5f, 0}, 0.5f, 1, 8);
  RunFrames(60);
  ASSERT_NEAR(ball->transform().Position().y, 0.5f, 0.02f);
  ball->SetLayer(9);
  RunFrames(60);
  EXPECT_LT(ball->transform().Position().y, -1);
}

// --- ignore pairs ---

TEST_F(PhysicsTest, IgnoredPairPassesThroughWhileOthersCollide) {
  GameObject* floor = Floor();
  GameObject* ghost = Ball("Ghost", {-2, 2, 0}, 0.5f, 1);
  GameObject* solid = Ball("Solid", {2, 2, 0}, 0.5f, 1);
  auto* floorCollider = floor->GetComponent<Collider>();
  P().IgnoreCollision(ghost->GetComponent<Collider>(), floorCollider);
  // Asked with the arguments swapped: an ignored pair has no order. The second query shows that
  // the rule belongs to the pair and not to the floor as a whole.
  EXPECT_TRUE(P().GetIgnoreCollision(floorCollider, ghost->GetComponent<Collider>()));
  EXPECT_FALSE(P().GetIgnoreCollision(floorCollider, solid->GetComponent<Collider>()));
  RunFrames(120);
  EXPECT_LT(ghost->transform().Position().y, -2);
  EXPECT_NEAR(solid->transform().Position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, IgnoreCanBeLiftedAgain) {
  GameObject* floor = Floor();
  GameObject* ball = Ball("Ball", {0, 3, 0}, 0.5f, 1);
  P().IgnoreCollision(ball->GetComponent<Collider>(), floor->GetComponent<Collider>());
  // Six frames are 5 steps and a drop of 0.06 m, so the ball is still far above the floor when the
  // rule is lifted. The later landing therefore depends on the pair colliding again.
  RunFrames(6);
  P().IgnoreCollision(ball->GetComponent<Collider>(), floor->GetComponent<Collider>(), false);
  RunFrames(150);
  EXPECT_NEAR(ball->transform().Position().y, 0.5f, 0.02f);
}

// Compound bodies filter child by child: one shelf of a two-shelf body lets one
// ball through while the other shelf holds the other ball.
TEST_F(PhysicsTest, IgnorePairWorksOnOneChildOfACompoundBody) {
  Floor();
  GameObject* shelf = GameObject::Create("Shelf");
  // Kinematic, so the shelf hangs in the air while the box colliders of both children belong to
  // this one body. A filter that worked by body could not tell the two shelves apart.
  shelf->AddComponent<Rigidbody>()->SetIsKinematic(true);
  GameObject* left = GameObject::Create("Left", &shelf->transform());
  left->transform().SetLocalPosition({-2, 1, 0});
  auto* leftBox = left->AddComponent<BoxCollider>();
  leftBox->SetSize({1.5f, 0.2f, 1.5f});
  GameObject* right = GameObject::Create("Right", &shelf->transform());
  right->transform().SetLocalPosition({2, 1, 0});
  right->AddComponent<BoxCollider>()->SetSize({1.5f, 0.2f, 1.5f});
  GameObject* through = Ball("Through", {-2, 3, 0}, 0.5f, 1);
  GameObject* held = Ball("Held", {2, 3, 0}, 0.5f, 1);
  P().IgnoreCollision(through->GetComponent<Collider>(), leftBox);
  RunFrames(180);
  // The shelf top is at 1 + 0.1 = 1.1, so the held ball of radius 0.5 stops at 1.6, while the
  // other goes through to the floor at 0.5.
  EXPECT_NEAR(through->transform().Position().y, 0.5f, 0.02f);
  EXPECT_NEAR(held->transform().Position().y, 1.6f, 0.02f);
}

// --- bodies and colliders at run time ---

TEST_F(PhysicsTest, AddingAndRemovingARigidbodySwitchesBetweenStaticAndDynamic) {
  Floor();
  GameObject* crate = GameObject::Create("Crate");
  crate->transform().SetPosition({0, 3, 0});
  // Two unit cubes side by side, one metre wide each and centred on the parent, which has no
  // collider itself. Until a Rigidbody exists above them they are static and hang at y = 3.
  for (float x : {-0.5f, 0.5f}) {
    GameObject* part = GameObject::Create("Part", &crate->transform());
    part->transform().SetLocalPosition({x, 0, 0});
    part->AddComponent<BoxCollider>();
  }
  auto colliders = crate->GetComponentsInChildren<Collider>();
  ASSERT_EQ(colliders.size(), 2u);

  RunFrames(30);
  EXPECT_FLOAT_EQ(crate->transform().Position().y, 3);
  EXPECT_EQ(colliders[0]->AttachedRigidbody(), nullptr);

  // Attachment has to change inside AddComponent: both colliders are asked for their body before
  // another frame runs.
  auto* rb = crate->AddComponent<Rigidbody>();
  EXPECT_EQ(colliders[0]->AttachedRigidbody(), rb);
  EXPECT_EQ(colliders[1]->AttachedRigidbody(), rb);
  EXPECT_NEAR(rb->WorldCenterOfMass().x, 0, 1e-4);  // the two parts weigh the same
  RunFrames(150);
  EXPECT_NEAR(crate->transform().Position().y, 0.5f, 0.02f);
  EXPECT_LT(Quaternion::Angle(crate->transform().Rotation(), Quaternion::Identity()), 1.0f);

  // A frame runs between Destroy and the checks, so the test says nothing about the component
  // straight after the call.
  Object::Destroy(rb);
  RunFrames(1);
  EXPECT_EQ(crate->GetComponent<Rigidbody>(), nullptr);
  EXPECT_EQ(colliders[0]->AttachedRigidbody(), nullptr);
  // Taken after the body is gone, so the exact comparison below covers just the time as a static
  // object.
  Vector3 settled = crate->transform().Position();
  // Static again: it stays put and carries a ball dropped on it.
  GameObject* ball = Ball("Ball", {0.5f, 3, 0}, 0.5f, 1);
  RunFrames(150);
  // The crate top is at about 1.0 and the ball lands over the middle of the right-hand cube, so
  // its centre stops at 1.5. A crate still dynamic would be nudged or tipped by the hit.
  EXPECT_EQ(crate->transform().Position(), settled);
  EXPECT_NEAR(ball->transform().Position().y, 1.5f, 0.03f);
}

// A body added in the same frame takes a force right away (a weapon is thrown the
// moment it gets its body back).
struct ForceCase {
  const char* name;
  ForceMode mode;
  float amount;
  float expectedSpeed;  // mass 2
};

class ForceModeTest : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

// The force is given before the new body has seen a step, so it must be kept until the first one.
// Mass is set before the force, because two of the four modes divide by the mass in a way the
// expected speeds depend on.
TEST_P(ForceModeTest, ForceOnABodyAddedThisFrame) {
  GameObject* g = Box("Weapon", {0, 5, 0}, {0.2f, 0.2f, 1});
  auto* rb = g->AddComponent<Rigidbody>();
  rb->SetMass(2);
  rb->SetUseGravity(false);
  rb->AddForce({GetParam().amount, 0, 0}, GetParam().mode);
  RunFrames(2);  // the first fixed step falls in the second frame
  EXPECT_NEAR(rb->Velocity().x, GetParam().expectedSpeed, 1e-4);
  RunFrames(10);  // a continuous force lasts one step only
  // Were the force kept for later steps, the Force case would gain another 5 m/s at each of them.
  EXPECT_NEAR(rb->Velocity().x, GetParam().expectedSpeed, 1e-4);
}

// Speeds for mass 2 and one step of 0.02 s: Force 500 · 0.02 / 2 = 5, Acceleration 500 · 0.02 =
// 10, Impulse 10 / 2 = 5, VelocityChange 7 as given.
INSTANTIATE_TEST_SUITE_P(Modes, ForceModeTest,
                         ::testing::Values(ForceCase{"Force", ForceMode::Force, 500, 5},
                                           ForceCase{"Acceleration", ForceMode::Acceleration, 500, 10},
                                           ForceCase{"Impulse", ForceMode::Impulse, 10, 5},
                                           ForceCase{"VelocityChange", ForceMode::VelocityChange, 7, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TorqueCase {
  const char* name;
  ForceMode mode;
  float amount;
  // The inertia comes from m (a² + b²) / 12 = 2 · 2 / 12 = 1/3, so dividing by it multiplies by 3.
  float expectedSpin;  // a unit cube of mass 2: inertia 1/3 about each axis
};

class TorqueModeTest : public PhysicsTest, public ::testing::WithParamInterface<TorqueCase> {};

TEST_P(TorqueModeTest, TorqueSpinsByMode) {
  GameObject* g = Box("Cube", {0, 5, 0}, {1, 1, 1}, 2);
  auto* rb = g->GetComponent<Rigidbody>();
  rb->SetUseGravity(false);
  // Angular drag would take a little off the spin in the very step that creates it, and the
  // tolerance below is a thousandth of the expected value.
  rb->SetAngularDrag(0);
  rb->AddTorque({0, 0, GetParam().amount}, GetParam().mode);
  RunFrames(2);
  EXPECT_NEAR(rb->AngularVelocity().z, GetParam().expectedSpin, 1e-3f * GetParam().expectedSpin);
  EXPECT_NEAR(rb->AngularVelocity().x, 0, 1e-6);
}

// Force 10 · 0.02 · 3 = 0.6 and Impulse 1 · 3 = 3 go through the inertia; Acceleration 10 · 0.02 =
// 0.2 and VelocityChange 2 leave it out.
INSTANTIATE_TEST_SUITE_P(Modes, TorqueModeTest,
                         ::testing::Values(TorqueCase{"Force", ForceMode::Force, 10, 0.6f},
                                           TorqueCase{"Acceleration", ForceMode::Acceleration, 10, 0.2f},
                                           TorqueCase{"Impulse", ForceMode::Impulse, 1, 3},
                                           TorqueCase{"VelocityChange", ForceMode::VelocityChange, 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, SleepAndWakeUp) {
  GameObject* ball = Ball("Ball", {0, 5, 0}, 0.5f, 1);
  auto* rb = ball->GetComponent<Rigidbody>();
  RunFrames(3);
  EXPECT_FALSE(rb->IsSleeping());
  rb->Sleep();
  EXPECT_TRUE(rb->IsSleeping());
  float y = ball->transform().Position().y;
  RunFrames(30);
  // Exact equality is meant: a sleeping body is not integrated, so gravity must not move it by
  // even a rounding error.
  EXPECT_EQ(ball->transform().Position().y, y);  // asleep in mid-air
  rb->WakeUp();
  EXPECT_FALSE(rb->IsSleeping());
  RunFrames(30);
  EXPECT_LT(ball->transform().Position().y, y);
}

TEST_F(PhysicsTest, CentreOfMassFollowsColliderVolumes) {
  GameObject* g = GameObject::Create("Lopsided");
  GameObject* small = GameObject::Create("Small", &g->transform());
  small->AddComponent<BoxCollider>();
  GameObject* big = GameObject::Create("Big", &g->transform());
  big->transform().SetLocalPosition({3, 0, 0});
  big->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
  auto* rb = g->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  // Weighted by volume: (1 · 0 + 8 · 3) / 9 = 2.667. The parent sits unrotated at the origin, so
  // the world and local centres agree.
  EXPECT_NEAR(rb->WorldCenterOfMass().x, 3.0f * 8 / 9, 1e-4);  // volumes 1 and 8
  EXPECT_NEAR(rb->CenterOfMass().x, 3.0f * 8 / 9, 1e-4);
  // A push at the centre of mass moves without turning.
  rb->AddForceAtPosition({0, 0, 10}, rb->WorldCenterOfMass(), ForceMode::Impulse);
  RunFrames(12);
  // Had the push been applied at the parent's origin instead, the 2.667 m lever arm would have set
  // the body spinning.
  EXPECT_LT(rb->AngularVelocity().Magnitude(), 1e-5f);
  EXPECT_NEAR(rb->Velocity().z, 10, 1e-4);
}

// A weapon loses its body when a hand takes it, strikes with the hand's body, and
// gets a body of its own again when it is dropped.
TEST_F(PhysicsTest, WeaponPickedUpRidesOnTheHandAndFallsWhenDropped) {
  Floor();
  GameObject* hand = Box("Hand", {0, 1.5f, 0}, {0.3f, 0.3f, 0.3f}, 1);
  auto* handBody = hand->GetComponent<Rigidbody>();
  // The hand has to float at y = 1.5 through the whole test, since the carried bat has no body to
  // hold it up.
  handBody->SetUseGravity(false);
  GameObject* holder = GameObject::Create("Holder", &hand->transform());
  GameObject* bat = Box("Bat", {3, 0.05f, 0}, {0.1f, 0.1f, 1}, 1);
  GameObject* pick = GameObject::Create("Pick", &bat->transform());
  // A trigger on a child object, so the test can check that colliders deeper in the hierarchy
  // change body along with the bat.
  pick->AddComponent<SphereCollider>()->SetIsTrigger(true);
  GameObject* victim = Ball("Victim", {0, 1.5f, 2}, 0.3f);
  auto* victimLog = victim->AddComponent<NoticeRecorder>();
  RunFrames(30);
  auto* batCollider = bat->GetComponent<BoxCollider>();
  ASSERT_EQ(batCollider->AttachedRigidbody(), bat->GetComponent<Rigidbody>());

  // Pick up.
  Object::Destroy(bat->GetComponent<Rigidbody>());
  // false keeps the local pose instead of the world pose; the next two lines then zero it, which
  // puts the bat exactly at the holder.
  bat->transform().SetParent(&holder->transform(), false);
  bat->transform().SetLocalPosition({});
  bat->transform().SetLocalRotation(Quaternion::Identity());
  // The two boxes now overlap. Nothing lifts this rule before the drop, where the bat gets a body
  // of its own in the hand's place and would otherwise be pushed out of it.
  P().IgnoreCollision(batCollider, hand->GetComponent<Collider>());
  RunFrames(2);
  EXPECT_EQ(batCollider->AttachedRigidbody(), handBody);
  EXPECT_EQ(pick->GetComponent<Collider>()->AttachedRigidbody(), handBody);
  EXPECT_LT(Vector3::Distance(bat->transform().Position(), hand->transform().Position()), 1e-4f);

  // Swing into the victim: the bat's collider hits, on the hand's body.
  handBody->SetVelocity({0, 0, 3});
  // The bat's tip is at z = 0.5 and the victim's near side at z = 1.7; 1.2 m at 3 m/s takes 0.4 s,
  // or 24 of these 40 frames.
  RunFrames(40);
  const auto* hit = victimLog->First("CollisionEnter");
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->other, "Bat");
  // The notice names the collider's object but the body that carries it: Bat and the hand's body.
  // The relative speed is that before the contact was solved, the full 3 m/s.
  EXPECT_EQ(hit->otherBody, handBody);
  EXPECT_NEAR(hit->relativeVelocity.Magnitude(), 3, 0.3f);
  EXPECT_GT(hit->impulse.Magnitude(), 0);

  // Drop.
  bat->transform().SetParent(nullptr);
  // The bat's own collider and its child trigger must both leave the hand's body for the new one;
  // the bat is checked at once, the child after the fall.
  auto* own = bat->AddComponent<Rigidbody>();
  EXPECT_EQ(batCollider->AttachedRigidbody(), own);
  RunFrames(120);
  EXPECT_NEAR(bat->transform().Position().y, 0.05f, 0.02f);
  EXPECT_EQ(pick->GetComponent<Collider>()->AttachedRigidbody(), own);
}

TEST_F(PhysicsTest, FrozenAxesDoNotMove) {
  GameObject* ball = Ball("Ball", {0, 5, 0}, 0.5f, 1);
  auto* rb = ball->GetComponent<Rigidbody>();
  // The ball is pushed along y and spun on purpose, so the frozen axes must withstand a velocity
  // change as well as gravity. The free x axis still travels 3 m/s · 0.5 s = 1.5 m.
  rb->SetConstraints(kFreezePositionY | kFreezeRotation);
  rb->AddForce({3, 3, 0}, ForceMode::VelocityChange);
  rb->AddTorque({0, 0, 5}, ForceMode::VelocityChange);
  RunFrames(30);
  EXPECT_FLOAT_EQ(ball->transform().Position().y, 5);
  EXPECT_GT(ball->transform().Position().x, 1);
  EXPECT_EQ(rb->AngularVelocity(), Vector3{});
}

TEST_F(PhysicsTest, MovingTheTransformTeleportsADynamicBody) {
  Floor();
  GameObject* ball = Ball("Ball", {0, 0.5f, 0}, 0.5f, 1);
  RunFrames(60);
  ball->transform().SetPosition({3, 6, 0});
  // Two frames hold one step, which lowers a resting ball by about 0.004 m. A y between 5.9 and 6
  // thus shows that the body took the new place and started to fall from it.
  RunFrames(2);
  Vector3 p = ball->transform().Position();
  EXPECT_FLOAT_EQ(p.x, 3);
  EXPECT_LT(p.y, 6);
  EXPECT_GT(p.y, 5.9f);
}

// Pushes its kinematic body along x every step.
class Pusher : public Component {
 public:
  // Asks for a target 0.05 m ahead of where the body is now, which is 2.5 m/s at 0.02 s per step.
  // It belongs in FixedUpdate so that one request goes with one step.
  void FixedUpdate() override {
    auto* rb = gameObject().GetComponent<Rigidbody>();
    rb->MovePosition(rb->Position() + Vector3{0.05f, 0, 0});
  }
};

TEST_F(PhysicsTest, KinematicBodyPushesDynamicOnesAndEndsWhereItWasMoved) {
  Floor();
  GameObject* wall = Box("Wall", {-2, 1, 0}, {0.5f, 2, 2});
  auto* rb = wall->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  wall->AddComponent<Pusher>();
  GameObject* ball = Ball("Ball", {0, 0.5f, 0}, 0.5f, 1);
  RunFrames(120);  // 100 steps: the wall moves 5 m
  EXPECT_NEAR(wall->transform().Position().x, 3, 1e-3);
  // The wall's front face ends at 3 + 0.25 = 3.25, so a ball beyond 3.2 was pushed along and not
  // passed through.
  EXPECT_GT(ball->transform().Position().x, 3.2f);
}

TEST_F(PhysicsTest, DisablingAColliderTakesItOutOfTheWorld) {
  GameObject* floor = Floor();
  GameObject* ball = Ball("Ball", {0, 0.5f, 0}, 0.5f, 1);
  RunFrames(30);
  floor->GetComponent<Collider>()->SetEnabled(false);
  // The bounds must be empty straight after the call, with no frame between.
  EXPECT_EQ(floor->GetComponent<Collider>()->Bounds().Size(), Vector3{});
  RunFrames(60);
  EXPECT_LT(ball->transform().Position().y, -1);
}

TEST_F(PhysicsTest, MovedStaticColliderFollowsItsTransform) {
  GameObject* floor = Floor();
  GameObject* ball = Ball("Ball", {0, 0.5f, 0}, 0.5f, 1);
  RunFrames(30);
  floor->transform().SetPosition({0, 0.2f, 0});  // the floor top jumps above the ball's centre
  RunFrames(60);
  // The floor top moves from 0 to 0.7, past the ball's centre at 0.5. The ball must come out
  // upwards and rest at 0.7 + 0.5 = 1.2.
  EXPECT_NEAR(ball->transform().Position().y, 1.2f, 0.03f);
  auto hit = P().Raycast({5, 10, 5}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject().Name(), "Floor");
  EXPECT_NEAR(hit->point.y, 0.7f, 1e-3);
}

TEST_F(PhysicsTest, RescalingTakesEffectOnStaticAndDynamicColliders) {
  GameObject* floor = Floor();
  GameObject* ball = Ball("Ball", {0, 0.5f, 0}, 0.5f, 1);
  GameObject* box = Box("Box", {3, 0.5f, 0}, {1, 1, 1}, 1);
  RunFrames(30);
  floor->transform().SetLocalScale({1, 3, 1});  // the floor now spans -2 .. 1
  // The box grows about its centre and so reaches into the raised floor. Pushed out, it rests at 1
  // + 1 = 2.0, and the ball at 1 + 0.5 = 1.5.
  box->transform().SetLocalScale({2, 2, 2});
  RunFrames(90);
  EXPECT_NEAR(ball->transform().Position().y, 1.5f, 0.03f);
  EXPECT_NEAR(box->transform().Position().y, 2.0f, 0.03f);
}

TEST_F(PhysicsTest, ColliderGeometryQueries) {
  GameObject* box = Box("Box", {1, 2, 3}, {2, 4, 6});
  // No frame runs in this test, so the queries have to see the new scale at once: size (2, 4, 6)
  // becomes (4, 4, 6), and the face towards +x lies at 1 + 2 = 3.
  box->transform().SetLocalScale({2, 1, 1});
  auto* c = box->GetComponent<Collider>();
  Bounds b = c->Bounds();
  EXPECT_EQ(b.center, Vector3(1, 2, 3));
  EXPECT_EQ(b.Size(), Vector3(4, 4, 6));
  EXPECT_EQ(c->ClosestPoint({10, 2, 3}), Vector3(3, 2, 3));
  EXPECT_EQ(c->ClosestPoint({1.5f, 2, 3}), Vector3(1.5f, 2, 3));  // inside: the point itself

  GameObject* capsule = GameObject::Create("Capsule");
  auto* cc = capsule->AddComponent<CapsuleCollider>();
  cc->SetRadius(0.5f);
  cc->SetHeight(3);
  Vector3 top = cc->ClosestPoint({0, 10, 0});
  // Height counts the round caps, so a capsule of height 3 along y ends at 1.5. The point at y =
  // 0.5 faces the straight part and keeps its y.
  EXPECT_NEAR(top.y, 1.5f, 1e-5);
  Vector3 side = cc->ClosestPoint({5, 0.5f, 0});
  EXPECT_NEAR(side.x, 0.5f, 1e-5);
  EXPECT_NEAR(side.y, 0.5f, 1e-5);
}

}  // namespace
}  // namespace engine::test
