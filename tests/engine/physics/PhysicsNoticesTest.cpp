// Trigger and collision notices: their order, their contents, and listeners that
// change the world while notices are being sent.
#include "engine/core/Time.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace engine::test {
namespace {

// Moves its kinematic body by `step` every fixed step.
class KinematicMover : public Component {
 public:
  Vector3 step;
  void FixedUpdate() override {
    auto* rb = gameObject().GetComponent<Rigidbody>();
    rb->MovePosition(rb->Position() + step);
  }
};

// --- triggers ---

enum class MoverKind { Dynamic, Kinematic, TriggerOnBody };

struct TriggerCase {
  const char* name;
  MoverKind kind;
};

class TriggerSequenceTest : public PhysicsTest, public ::testing::WithParamInterface<TriggerCase> {};

// A ball of radius 0.25 crosses a 2 m zone at 0.1 m per step: it overlaps the zone
// for 2.5 m, about 25 steps.
TEST_P(TriggerSequenceTest, EnterStaysExitOnBothObjects) {
  const MoverKind kind = GetParam().kind;
  GameObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
  zone->GetComponent<Collider>()->SetIsTrigger(kind != MoverKind::TriggerOnBody);
  auto* zoneLog = zone->AddComponent<NoticeRecorder>();

  GameObject* ball = Ball("Ball", {-3, 0, 0}, 0.25f);
  ball->GetComponent<Collider>()->SetIsTrigger(kind == MoverKind::TriggerOnBody);
  auto* rb = ball->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  if (kind == MoverKind::Kinematic) {
    rb->SetIsKinematic(true);
    ball->AddComponent<KinematicMover>()->step = {0.1f, 0, 0};
  } else {
    rb->SetVelocity({5, 0, 0});
  }
  auto* ballLog = ball->AddComponent<NoticeRecorder>();

  RunFrames(96);  // 80 steps: 8 m, well past the zone

  for (NoticeRecorder* log : {zoneLog, ballLog}) {
    EXPECT_EQ(log->Sequence(), "TriggerEnter TriggerStay TriggerExit");
    EXPECT_EQ(log->Count("TriggerEnter"), 1);
    EXPECT_EQ(log->Count("TriggerExit"), 1);
    EXPECT_GE(log->Count("TriggerStay"), 22);
    EXPECT_LE(log->Count("TriggerStay"), 26);
    EXPECT_EQ(log->Count("CollisionEnter"), 0);
  }
  EXPECT_EQ(zoneLog->First("TriggerEnter")->other, "Ball");
  EXPECT_EQ(zoneLog->First("TriggerEnter")->otherBody, rb);
  EXPECT_EQ(ballLog->First("TriggerEnter")->other, "Zone");
  // It went straight through: triggers do not push.
  EXPECT_NEAR(ball->transform().Position().y, 0, 1e-5);
  EXPECT_GT(ball->transform().Position().x, 4.5f);
}

INSTANTIATE_TEST_SUITE_P(Movers, TriggerSequenceTest,
                         ::testing::Values(TriggerCase{"DynamicBallThroughStaticZone", MoverKind::Dynamic},
                                           TriggerCase{"KinematicBallThroughStaticZone", MoverKind::Kinematic},
                                           TriggerCase{"TriggerBallThroughStaticBox", MoverKind::TriggerOnBody}),
                         [](const auto& info) { return std::string(info.param.name); });

// Moves its object by `step` every fixed step, through the Transform.
class TransformMover : public Component {
 public:
  Vector3 step;
  void FixedUpdate() override { transform().Translate(step); }
};

// A bullet is a trigger without a body, moved by its Transform; it still meets a
// body that has fallen asleep on the floor.
TEST_F(PhysicsTest, MovingStaticTriggerMeetsASleepingBody) {
  Floor();
  GameObject* ball = Ball("Ball", {0, 0.5f, 0}, 0.5f, 1);
  RunFrames(300);
  ASSERT_TRUE(ball->GetComponent<Rigidbody>()->IsSleeping());
  GameObject* shot = Box("Shot", {-3, 0.5f, 0}, {0.2f, 0.2f, 0.2f});
  shot->GetComponent<Collider>()->SetIsTrigger(true);
  shot->AddComponent<TransformMover>()->step = {0.1f, 0, 0};
  auto* log = shot->AddComponent<NoticeRecorder>();
  RunFrames(96);  // 80 steps: 8 m
  EXPECT_EQ(log->Sequence(), "TriggerEnter TriggerStay TriggerExit");
  EXPECT_EQ(log->First("TriggerEnter")->other, "Ball");
}

TEST_F(PhysicsTest, StaticTriggersIgnoreStaticColliders) {
  GameObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
  zone->GetComponent<Collider>()->SetIsTrigger(true);
  auto* log = zone->AddComponent<NoticeRecorder>();
  Box("Wall", {0.5f, 0, 0}, {1, 1, 1});
  RunFrames(10);
  EXPECT_TRUE(log->events.empty());
}

// A trigger on a child of a body tells both the child and the body's object.
TEST_F(PhysicsTest, TriggerOnAChildOfABodyTellsTheBodyToo) {
  GameObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
  zone->GetComponent<Collider>()->SetIsTrigger(true);
  GameObject* root = Ball("Root", {-3, 0, 0}, 0.25f, 1);
  auto* rb = root->GetComponent<Rigidbody>();
  rb->SetUseGravity(false);
  rb->SetVelocity({5, 0, 0});
  GameObject* sensor = GameObject::Create("Sensor", &root->transform());
  sensor->AddComponent<SphereCollider>()->SetIsTrigger(true);
  sensor->GetComponent<SphereCollider>()->SetRadius(1);
  auto* rootLog = root->AddComponent<NoticeRecorder>();
  auto* sensorLog = sensor->AddComponent<NoticeRecorder>();
  RunFrames(17);  // 14 steps: the sensor (radius 1) is in the zone, the ball (0.25) not yet
  EXPECT_EQ(sensorLog->Count("TriggerEnter", "Zone"), 1);
  EXPECT_EQ(rootLog->Count("TriggerEnter", "Zone"), 1);
  EXPECT_EQ(rootLog->events.size(), sensorLog->events.size());  // nothing of its own yet
  EXPECT_EQ(sensor->GetComponent<Collider>()->AttachedRigidbody(), rb);
}

// --- collisions ---

TEST_F(PhysicsTest, BallHittingTheFloorReportsContactImpulseAndRelativeVelocity) {
  GameObject* floor = Floor();
  auto* floorLog = floor->AddComponent<NoticeRecorder>();
  GameObject* ball = Ball("Ball", {1, 2.5f, 2}, 0.5f, 2);  // falls 2 m
  auto* rb = ball->GetComponent<Rigidbody>();
  auto* ballLog = ball->AddComponent<NoticeRecorder>();
  const float impact = std::sqrt(2 * 9.81f * 2);  // about 6.26 m/s

  RunFrames(120);
  ASSERT_EQ(ballLog->Count("CollisionEnter"), 1);
  ASSERT_EQ(floorLog->Count("CollisionEnter"), 1);
  EXPECT_EQ(ballLog->Count("CollisionExit"), 0);
  EXPECT_GT(ballLog->Count("CollisionStay"), 50);

  const auto& hit = *ballLog->First("CollisionEnter");
  EXPECT_EQ(hit.other, "Floor");
  EXPECT_EQ(hit.otherBody, nullptr);
  ASSERT_FALSE(hit.contacts.empty());
  const ContactPoint& c = hit.contacts[0];
  EXPECT_NEAR(c.point.x, 1, 0.05f);
  EXPECT_NEAR(c.point.y, 0, 0.05f);
  EXPECT_NEAR(c.point.z, 2, 0.05f);
  EXPECT_GT(c.normal.y, 0.99f);  // from the floor towards the ball
  EXPECT_LE(c.separation, 0.2f);
  EXPECT_EQ(&c.thisCollider->gameObject(), ball);
  EXPECT_EQ(&c.otherCollider->gameObject(), floor);
  // The floor stops the ball: about mass × impact speed, upwards on the ball.
  EXPECT_NEAR(hit.impulse.y, 2 * impact, 0.15f * 2 * impact);
  EXPECT_NEAR(hit.relativeVelocity.y, impact, 0.3f);  // the floor's velocity minus the ball's

  const auto& felt = *floorLog->First("CollisionEnter");
  EXPECT_EQ(felt.other, "Ball");
  EXPECT_EQ(felt.otherBody, rb);
  ASSERT_FALSE(felt.contacts.empty());
  EXPECT_LT(felt.contacts[0].normal.y, -0.99f);
  EXPECT_NEAR(felt.impulse.y, -hit.impulse.y, 1e-4);
  EXPECT_NEAR(felt.relativeVelocity.y, -hit.relativeVelocity.y, 1e-4);

  rb->SetVelocity({0, 6, 0});
  RunFrames(20);
  EXPECT_EQ(ballLog->Count("CollisionExit"), 1);
  EXPECT_EQ(floorLog->Count("CollisionExit"), 1);
}

TEST_F(PhysicsTest, BodiesRestingTogetherReportEachOther) {
  Floor();
  GameObject* lower = Box("Lower", {0, 0.5f, 0}, {1, 1, 1}, 1);
  GameObject* upper = Box("Upper", {0, 1.6f, 0}, {1, 1, 1}, 1);
  auto* lowerLog = lower->AddComponent<NoticeRecorder>();
  auto* upperLog = upper->AddComponent<NoticeRecorder>();
  RunFrames(60);
  EXPECT_EQ(lowerLog->Count("CollisionEnter", "Upper"), 1);
  EXPECT_EQ(lowerLog->Count("CollisionEnter", "Floor"), 1);
  EXPECT_EQ(upperLog->Count("CollisionEnter", "Lower"), 1);
  EXPECT_EQ(upperLog->Count("CollisionEnter", "Floor"), 0);
}

// --- listeners that change the world ---

// Disables and destroys whatever enters its trigger.
class Shredder : public Component {
 public:
  int entries = 0;
  void OnTriggerEnter(Collider& other) override {
    ++entries;
    other.SetEnabled(false);
    Object::Destroy(&other.gameObject());
  }
};

TEST_F(PhysicsTest, ListenerMayDisableAndDestroyDuringNotices) {
  GameObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 20});
  zone->GetComponent<Collider>()->SetIsTrigger(true);
  auto* shredder = zone->AddComponent<Shredder>();
  auto* log = zone->AddComponent<NoticeRecorder>();
  for (int i = 0; i < 5; ++i) {
    GameObject* ball = Ball("Ball" + std::to_string(i), {-1.5f, 0, -4.0f + 2 * i}, 0.25f, 1);
    ball->GetComponent<Rigidbody>()->SetUseGravity(false);
    ball->GetComponent<Rigidbody>()->SetVelocity({5, 0, 0});
  }
  RunFrames(30);
  EXPECT_EQ(shredder->entries, 5);
  EXPECT_EQ(log->Count("TriggerEnter"), 5);
  EXPECT_EQ(log->Count("TriggerExit"), 0);  // gone before they could leave
  for (int i = 0; i < 5; ++i) EXPECT_EQ(E().FindGameObject("Ball" + std::to_string(i)), nullptr);
}

// Turns its object into a body when the ball lands on it and lets go of the body
// when it reaches the floor.
class BodySwitch : public Component {
 public:
  void OnCollisionEnter(const Collision& c) override {
    Rigidbody* rb = gameObject().GetComponent<Rigidbody>();
    if (c.gameObject()->Name() == "Ball" && rb == nullptr) gameObject().AddComponent<Rigidbody>();
    if (c.gameObject()->Name() == "Floor" && rb != nullptr) Object::Destroy(rb);
  }
};

TEST_F(PhysicsTest, ListenerMayAddABodyDuringNotices) {
  Floor();
  GameObject* crate = Box("Crate", {0, 2, 0}, {1, 1, 1});
  crate->AddComponent<BodySwitch>();
  Ball("Ball", {0, 4, 0}, 0.25f, 1);
  RunFrames(36);  // the ball lands on the crate after about 25 steps
  ASSERT_NE(crate->GetComponent<Rigidbody>(), nullptr);
  RunFrames(120);
  // It fell to the floor, where the floor's hit let go of the body again.
  EXPECT_EQ(crate->GetComponent<Rigidbody>(), nullptr);
  EXPECT_NEAR(crate->transform().Position().y, 0.5f, 0.15f);
}

TEST_F(PhysicsTest, NoticesStopWhileAnObjectIsInactive) {
  GameObject* floor = Floor();
  GameObject* ball = Ball("Ball", {0, 0.5f, 0}, 0.5f, 1);
  auto* log = floor->AddComponent<NoticeRecorder>();
  RunFrames(12);
  ASSERT_EQ(log->Count("CollisionEnter"), 1);
  ball->SetActive(false);
  RunFrames(12);
  int stays = log->Count("CollisionStay");
  RunFrames(12);
  EXPECT_EQ(log->Count("CollisionStay"), stays);
  EXPECT_EQ(log->Count("CollisionExit"), 1);  // the ball is still there to be named
  ball->SetActive(true);
  RunFrames(12);
  EXPECT_EQ(log->Count("CollisionEnter"), 2);
}

}  // namespace
}  // namespace engine::test
