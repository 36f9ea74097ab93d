/*
 * Tests a ragdoll puppet in a small physics world: jointed muscle bodies follow the bones of a
 * target skeleton, are knocked down, get up again and hold a prop. MakeFighter builds the usual
 * arrangement, a kinematic capsule that carries the skeleton and, beside it, the puppet that
 * tracks it. The behaviour moves between the Puppet, Unpinned and GetUp states and reports lost
 * and regained balance, which the fighter counts. A typical test lets the fighter settle, disturbs
 * it, steps frames and compares the bodies with their target bones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/BehaviourPuppet.h"
#include "engine/ragdoll/Muscle.h"
#include "engine/ragdoll/RagdollPuppet.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// TPose leaves the skeleton as it is built; Guard bends it through ApplyGuard before the puppet is
// made.
enum class PoseKind { TPose, Guard };

// Arms down and forward, elbows bent, knees a little soft: the brawler's stance.
void ApplyGuard(const Skeleton& s) {
  // The right arm mirrors the left: the upper arm has its angles negated, the lower arm its axis,
  // which comes to the same thing.
  s.Get(HumanBone::LeftUpperArm)->SetLocalRotation(Quaternion::AngleAxis(60, {0, 0, 1}) *
                                                   Quaternion::AngleAxis(30, {0, 1, 0}));
  s.Get(HumanBone::RightUpperArm)->SetLocalRotation(Quaternion::AngleAxis(-60, {0, 0, 1}) *
                                                    Quaternion::AngleAxis(-30, {0, 1, 0}));
  s.Get(HumanBone::LeftLowerArm)->SetLocalRotation(Quaternion::AngleAxis(100, {0, 1, 0}));
  s.Get(HumanBone::RightLowerArm)->SetLocalRotation(Quaternion::AngleAxis(100, {0, -1, 0}));
  // The pitches along a leg add up to zero: -15 at the hip, +30 at the knee and -15 at the ankle,
  // so the sole stays level.
  s.Get(HumanBone::LeftUpperLeg)->SetLocalRotation(Quaternion::AngleAxis(-15, {1, 0, 0}));
  s.Get(HumanBone::RightUpperLeg)->SetLocalRotation(Quaternion::AngleAxis(-15, {1, 0, 0}));
  s.Get(HumanBone::LeftLowerLeg)->SetLocalRotation(Quaternion::AngleAxis(30, {1, 0, 0}));
  s.Get(HumanBone::RightLowerLeg)->SetLocalRotation(Quaternion::AngleAxis(30, {1, 0, 0}));
  s.Get(HumanBone::LeftFoot)->SetLocalRotation(Quaternion::AngleAxis(-15, {1, 0, 0}));
  s.Get(HumanBone::RightFoot)->SetLocalRotation(Quaternion::AngleAxis(-15, {1, 0, 0}));
  // The legs bent: the hips come down so that the feet stay on the ground.
  Transform* hips = s.Get(HumanBone::Hips);
  // Thigh and shin each end up 15 degrees off the vertical, and a part of length L then loses L *
  // (1 - cos 15°) in height: about 0.014 for 0.41 and 0.014 for 0.40, so the hips drop by about
  // 0.028. The lengths have to match the skeleton's, or the feet would float or sink.
  float drop = 0.41f * (1 - std::cos(15 * kDeg2Rad)) + 0.40f * (1 - std::cos(15 * kDeg2Rad));
  hips->SetLocalPosition(hips->LocalPosition() - Vector3{0, drop, 0});
}

// Handles to one built fighter. The objects belong to the engine; this struct just points at them.
// The balance callbacks hold its address, so it has to stay in place and alive while frames run.
struct Fighter {
  GameObject* root = nullptr;
  Transform* body = nullptr;  // the target root: movement capsule and animated skeleton
  Skeleton skeleton;
  Collider* capsule = nullptr;
  RagdollPuppet* puppet = nullptr;
  BehaviourPuppet* behaviour = nullptr;
  Animator* animator = nullptr;
  // How often the behaviour reported each event. Tests compare exact counts to catch a notice that
  // comes twice.
  int lost = 0, regained = 0;
};

// Defaults give a fighter in guard at the origin, with a behaviour and without an animator. Tests
// name just the fields they change.
struct FighterOptions {
  Vector3 at{};
  float yaw = 0;
  PoseKind pose = PoseKind::Guard;
  bool behaviour = true;
  bool animator = false;
  // The layer of the puppet's object, which the muscles take over unless config.layer names
  // another.
  int puppetLayer = 0;
  RagdollConfig config{};
};

// The states carry nothing but names: the fall test reads which get-up state was entered, and
// needs no motion from it.
constexpr const char* kController = R"({
  "parameters": [],
  "layers": [ { "name": "Base", "defaultState": "Idle",
                "states": [ { "name": "Idle" }, { "name": "GetUpFront" }, { "name": "GetUpBack" } ] } ] })";

class RagdollTest : public test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    physics_ = &E().AddModule(std::make_unique<Physics>());
    E().AddModule(std::make_unique<Animators>());
    GameObject* floor = GameObject::Create("Floor");
    // The box is 1 thick and centred at -0.5, so its top lies at y = 0 and heights can be read as
    // heights above the ground.
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
  }

  // Builds in dependency order: the skeleton is made, bound and posed, the behaviour and its
  // callbacks are added, and the puppet is built last from the finished target. The puppet's
  // object is a sibling of the body, not its child, so moving the body does not carry the muscles
  // along; they have to follow through physics.
  std::unique_ptr<Fighter> MakeFighter(const FighterOptions& o = {}) {
    auto f = std::make_unique<Fighter>();
    f->root = GameObject::Create("Fighter");
    f->root->transform().SetPosition(o.at);
    f->root->transform().SetRotation(Quaternion::AngleAxis(o.yaw, Vector3::Up()));
    GameObject* body = GameObject::Create("Body", &f->root->transform());
    f->body = &body->transform();
    // The movement capsule, kinematic as a walking controller's would be.
    auto* rb = body->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    auto* capsule = body->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.3f);
    capsule->SetHeight(1.7f);
    // Half of the height of 1.7, which puts the bottom of the capsule at the body's origin, on the
    // floor.
    capsule->SetCenter({0, 0.85f, 0});
    f->capsule = capsule;
    BuildSkeleton(f->body);
    f->skeleton.Bind(f->body);
    if (o.pose == PoseKind::Guard) ApplyGuard(f->skeleton);
    if (o.animator) {
      // Optional: fighters without an animator still fall and get up.
      f->animator = body->AddComponent<Animator>();
      f->animator->SetController(AnimatorController::Parse(kController, "test"));
    }
    GameObject* puppetObject = GameObject::Create("Puppet", &f->root->transform());
    puppetObject->SetLayer(o.puppetLayer);
    f->puppet = puppetObject->AddComponent<RagdollPuppet>();
    if (o.behaviour) {
      f->behaviour = puppetObject->AddComponent<BehaviourPuppet>();
      // The callbacks take the plain pointer, because the unique_ptr is handed to the caller on
      // return while the Fighter it owns stays at the same address.
      Fighter* raw = f.get();
      f->behaviour->OnLoseBalance().Add([raw] { ++raw->lost; });
      f->behaviour->OnRegainBalance().Add([raw] { ++raw->regained; });
    }
    // GoogleTest's ASSERT macros work only in functions returning void, so a failed build is
    // recorded here and the function goes on.
    EXPECT_TRUE(f->puppet->BuildHumanoid(f->body, o.config));
    return f;
  }

  static Muscle* M(const Fighter& f, HumanBone b) { return f.puppet->GetMuscle(b); }
  // Distance between the simulated hips and the bone they follow. A small value means that the
  // puppet keeps its place.
  static float HipsError(const Fighter& f) {
    Muscle* hips = M(f, HumanBone::Hips);
    return Vector3::Distance(hips->Position(), hips->Target()->Position());
  }
  static float HipsHeight(const Fighter& f) { return M(f, HumanBone::Hips)->Position().y; }

  // Runs up to `seconds`, stopping early when `done` holds.
  bool RunUntil(double seconds, const std::function<bool()>& done) {
    // Converts to frames at 60 a second, so 12 seconds allow 720 frames. The result tells whether
    // the condition was met within them.
    return E().RunUntil(done, static_cast<int>(seconds * 60));
  }

  Physics* physics_ = nullptr;

 public:
  // Public so that RunScene, a free function, can step the world.
  void Frames(int n) { RunFrames(n); }
};

// --- building ---

struct BoneCase {
  HumanBone bone;
  int index;
  MuscleGroup group;
};

TEST_F(RagdollTest, EveryHumanBoneHasItsMuscle) {
  auto f = MakeFighter();
  // Spine and Chest share muscle 1, so the 16 bones give 15 muscles, numbered 0 to 14. The prop
  // muscle follows as 15, which makes the count 16.
  const BoneCase cases[] = {
      {HumanBone::Hips, 0, MuscleGroup::Hips},           {HumanBone::Spine, 1, MuscleGroup::Spine},
      {HumanBone::Chest, 1, MuscleGroup::Spine},         {HumanBone::Head, 2, MuscleGroup::Head},
      {HumanBone::LeftUpperArm, 3, MuscleGroup::Arm},    {HumanBone::LeftLowerArm, 4, MuscleGroup::Arm},
      {HumanBone::LeftHand, 5, MuscleGroup::Hand},       {HumanBone::RightUpperArm, 6, MuscleGroup::Arm},
      {HumanBone::RightLowerArm, 7, MuscleGroup::Arm},   {HumanBone::RightHand, 8, MuscleGroup::Hand},
      {HumanBone::LeftUpperLeg, 9, MuscleGroup::Leg},    {HumanBone::LeftLowerLeg, 10, MuscleGroup::Leg},
      {HumanBone::LeftFoot, 11, MuscleGroup::Foot},      {HumanBone::RightUpperLeg, 12, MuscleGroup::Leg},
      {HumanBone::RightLowerLeg, 13, MuscleGroup::Leg},  {HumanBone::RightFoot, 14, MuscleGroup::Foot},
  };
  for (const BoneCase& c : cases) {
    SCOPED_TRACE(std::string(HumanBoneName(c.bone)));
    ASSERT_EQ(f->puppet->GetMuscleIndex(c.bone), c.index);
    Muscle* m = f->puppet->GetMuscle(c.index);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Index(), c.index);
    EXPECT_EQ(m->Group(), c.group);
    // The shared muscle names Spine as its bone and target, so those two checks do not hold for
    // Chest.
    if (c.bone != HumanBone::Chest) {
      EXPECT_EQ(m->Bone(), c.bone);
      EXPECT_EQ(m->Target(), f->skeleton.Get(c.bone));
    }
    // The hips are the root of the chain and have no parent to be joined to.
    EXPECT_EQ(m->GetJoint() == nullptr, c.bone == HumanBone::Hips);
    // Each muscle's object carries a relay with the muscle's own index; tests send their hits
    // through it.
    auto* relay = m->gameObject().GetComponent<MuscleCollisionBroadcaster>();
    ASSERT_NE(relay, nullptr);
    EXPECT_EQ(relay->MuscleIndex(), c.index);
  }
  EXPECT_EQ(f->puppet->GetMuscleIndex(HumanBone::Count), -1);
  ASSERT_EQ(f->puppet->MuscleCount(), 16);
  PropMuscle* prop = f->puppet->GetPropMuscle();
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(prop->Index(), 15);
  EXPECT_EQ(prop->Group(), MuscleGroup::Prop);
  EXPECT_EQ(prop->Parent(), M(*f, HumanBone::RightHand));

  // Neighbouring masses stay within a few times of each other.
  for (const auto& ref : f->puppet->Muscles()) {
    Muscle* m = ref.Get();
    if (Muscle* p = m->Parent()) {
      // A child may weigh between a fifth and five times its parent. Joints between bodies of very
      // different mass tend to turn soft or shaky in a physics solver. The prop muscle is held to
      // the same range.
      float ratio = m->Body()->Mass() / p->Body()->Mass();
      EXPECT_GT(ratio, 0.2f) << m->gameObject().Name();
      EXPECT_LT(ratio, 5.0f) << m->gameObject().Name();
    }
  }
}

TEST_F(RagdollTest, BuildFailsWithoutACompleteSkeleton) {
  GameObject* root = GameObject::Create("Body");
  BuildSkeleton(&root->transform());
  Object::Destroy(&root->transform().Find("Hips/Spine/Chest/Head")->gameObject());
  // Gives the destruction a frame to take effect, so that the build below meets a skeleton without
  // its head.
  RunFrames(1);
  auto* puppet = GameObject::Create("Puppet")->AddComponent<RagdollPuppet>();
  LogCapture log;
  EXPECT_FALSE(puppet->BuildHumanoid(&root->transform(), RagdollConfig{}));
  // A failed build leaves nothing half made: no muscles, and a log line that names the bone.
  EXPECT_FALSE(puppet->IsBuilt());
  EXPECT_EQ(puppet->MuscleCount(), 0);
  EXPECT_EQ(log.CountContaining("has no bone 'Head'"), 1);
}

struct LayerCase {
  // The layer set on the puppet's object. A configLayer of -1 leaves the choice to it, so 9 with
  // -1 gives 9, while 9 with 12 gives 12.
  int puppetLayer;
  int configLayer;
  int expected;
};

TEST_F(RagdollTest, MusclesLieOnThePuppetsLayerUnlessConfigured) {
  for (const LayerCase& c : {LayerCase{9, -1, 9}, LayerCase{9, 12, 12}, LayerCase{0, -1, 0}}) {
    SCOPED_TRACE(c.configLayer);
    RagdollConfig config;
    config.layer = c.configLayer;
    auto f = MakeFighter({.puppetLayer = c.puppetLayer, .config = config});
    EXPECT_EQ(f->puppet->MuscleLayer(), c.expected);
    for (const auto& ref : f->puppet->Muscles()) EXPECT_EQ(ref->gameObject().Layer(), c.expected);
  }
}

// The skeleton as template objects, bone by bone.
Json::Value BoneNode(HumanBone bone) {
  // Calls itself for each bone whose parent is this one, and ends at bones without children.
  // Called for the hips, it yields the whole skeleton below them, with children in the order of
  // the bone numbers.
  Vector3 p = HumanBoneRestOffset(bone);
  Json::Value node = {{"name", std::string(HumanBoneName(bone))}, {"position", {p.x, p.y, p.z}}};
  Json::Value children = Json::Value::array();
  for (int b = 0; b < kHumanBoneCount; ++b)
    if (HumanBoneParent(static_cast<HumanBone>(b)) == bone) children.push_back(BoneNode(static_cast<HumanBone>(b)));
  node["children"] = children;
  return node;
}

TEST_F(RagdollTest, TemplatePuppetBuildsItselfFromItsFields) {
  Prefab prefab;
  prefab.path = "Fighter";
  // No build call follows: the puppet has to find its target by the name "Body" and build itself
  // from these fields. The config sets just totalMass.
  prefab.root = {
      {"name", "Fighter"},
      {"children",
       {{{"name", "Body"}, {"children", {BoneNode(HumanBone::Hips)}}},
        {{"name", "Puppet"},
         {"layer", 9},
         {"components",
          {{{"type", "RagdollPuppet"},
            {"fields", {{"targetRoot", "Body"}, {"pinWeight", 0.8}, {"config", {{"totalMass", 30}}}}}},
           {{"type", "BehaviourPuppet"}, {"fields", {{"getUpTime", 2}}}}}}}}}};
  // Placed before the instantiation, so that errors from loading the fields are caught as well as
  // those from the build.
  LogCapture log;
  GameObject* fighter = Instantiate(&prefab);
  ASSERT_NE(fighter, nullptr);
  auto* puppet = fighter->GetComponentInChildren<RagdollPuppet>();
  auto* behaviour = fighter->GetComponentInChildren<BehaviourPuppet>();
  ASSERT_NE(puppet, nullptr);
  ASSERT_NE(behaviour, nullptr);
  // Time for the puppet to build itself and come to rest on its pose.
  RunSeconds(1);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
  ASSERT_TRUE(puppet->IsBuilt());
  EXPECT_EQ(puppet->TargetRoot(), fighter->transform().Find("Body"));
  EXPECT_FLOAT_EQ(puppet->PinWeight(), 0.8f);
  EXPECT_EQ(puppet->Behaviour(), behaviour);
  EXPECT_EQ(behaviour->getUpTime, 2);
  EXPECT_EQ(puppet->MuscleLayer(), 9);
  // The configured total of 30 is shared among the body's muscles; the prop muscle comes on top
  // and is left out of the sum.
  float mass = 0;
  for (const auto& ref : puppet->Muscles())
    if (ref->Group() != MuscleGroup::Prop) mass += ref->Body()->Mass();
  EXPECT_NEAR(mass, 30, 1e-3f);
  Muscle* hips = puppet->GetMuscle(HumanBone::Hips);
  EXPECT_LT(Vector3::Distance(hips->Position(), hips->Target()->Position()), 0.05f);
}

// --- standing ---

class RagdollPoseTest : public RagdollTest, public ::testing::WithParamInterface<PoseKind> {};

TEST_P(RagdollPoseTest, PinnedPuppetStandsOnItsPose) {
  auto f = MakeFighter({.at = {1, 0, 2}, .yaw = 30, .pose = GetParam()});
  // The muscles stand inside the fighter's own capsule and touch their neighbours. Either kind of
  // contact would push the puppet off its pose, so both counts have to stay at zero.
  int ownContacts = 0, capsuleContacts = 0;
  f->behaviour->OnMuscleCollision().Add([&](const MuscleCollision& c) {
    if (f->puppet->OwnsCollider(c.collision->collider)) ++ownContacts;
    if (c.collision->collider == f->capsule) ++capsuleContacts;
  });
  float worstHips = 0;
  // Ten samples half a second apart, five seconds in all, to show slow drift as well as a bad
  // start.
  for (int i = 0; i < 10; ++i) {
    RunSeconds(0.5);
    worstHips = std::max(worstHips, HipsError(*f));
    // The head well above the hips shows that the puppet is upright, which the distance of the
    // hips alone would not.
    EXPECT_GT(M(*f, HumanBone::Head)->Position().y, HipsHeight(*f) + 0.3f);
  }
  EXPECT_LT(worstHips, 0.05f);
  // Every body follows its bone, the hands too (joint limits do not fight the pose).
  for (const auto& ref : f->puppet->Muscles()) {
    Muscle* m = ref.Get();
    // A muscle without a target bone has nothing to be compared with.
    if (m->Target() == nullptr) continue;
    EXPECT_LT(Vector3::Distance(m->Position(), m->Target()->Position()), 0.06f) << m->gameObject().Name();
    EXPECT_LT(Quaternion::Angle(m->Rotation(), m->Target()->Rotation()), 12.0f) << m->gameObject().Name();
  }
  EXPECT_EQ(f->behaviour->State(), PuppetState::Puppet);
  EXPECT_EQ(f->lost, 0);
  EXPECT_EQ(ownContacts, 0);
  EXPECT_EQ(capsuleContacts, 0);
  // Standing still for five seconds must not put a pinned puppet's bodies to sleep.
  for (const auto& ref : f->puppet->Muscles()) EXPECT_FALSE(ref->Body()->IsSleeping());
}

// The last argument turns the parameter into the readable end of the test's name.
INSTANTIATE_TEST_SUITE_P(Poses, RagdollPoseTest, ::testing::Values(PoseKind::TPose, PoseKind::Guard),
                         [](const auto& info) { return info.param == PoseKind::TPose ? "TPose" : "Guard"; });

// Joint limits count from the T-pose, whatever pose the skeleton holds when the
// puppet is built: built in the guard, it can still straighten its arms and legs.
TEST_F(RagdollTest, LimitsCountFromTheRestPoseWhereverItWasBuilt) {
  for (bool inBatch : {false, true}) {
    SCOPED_TRACE(inBatch ? "built in a batch" : "built at once");
    if (inBatch) E().BeginBatch();
    // The second fighter is built 3 to the side, because the first one is still standing in the
    // scene.
    auto f = MakeFighter({.at = {inBatch ? 3.0f : 0.0f, 0, 0}});
    if (inBatch) E().EndBatch();
    RunSeconds(1);
    // Identity rotations on every bone but the hips bring back the T-pose. An elbow built at 100
    // degrees then has to open by as much, which limits counted from the guard could prevent.
    for (int b = 0; b < kHumanBoneCount; ++b)
      if (b != BoneIndex(HumanBone::Hips)) f->skeleton.Get(static_cast<HumanBone>(b))->SetLocalRotation({});
    Transform* hipsBone = f->skeleton.Get(HumanBone::Hips);
    // Takes back the lowering that ApplyGuard gave the hips for the bent legs.
    hipsBone->SetLocalPosition(HumanBoneRestOffset(HumanBone::Hips));
    RunSeconds(1.5);
    for (const auto& ref : f->puppet->Muscles()) {
      Muscle* m = ref.Get();
      if (m->Target() == nullptr) continue;
      EXPECT_LT(Vector3::Distance(m->Position(), m->Target()->Position()), 0.06f) << m->gameObject().Name();
      EXPECT_LT(Quaternion::Angle(m->Rotation(), m->Target()->Rotation()), 12.0f) << m->gameObject().Name();
    }
  }
}

TEST_F(RagdollTest, AHitShowsWithoutKnockingDown) {
  auto f = MakeFighter();
  RunSeconds(1);
  Muscle* head = M(*f, HumanBone::Head);
  // A light hit: an unpin of 1 takes the head's pin from 1 to 0.5, as the next line checks. The
  // fall test uses 10, which knocks the fighter down at once.
  head->gameObject().GetComponent<MuscleCollisionBroadcaster>()->Hit(1, {0, 0, -1500}, head->Position());
  EXPECT_NEAR(f->behaviour->MusclePinState(head->Index()), 0.5f, 1e-4f);
  float worst = 0;
  // Half a second, watched frame by frame, since the head is soon pulled back and a single look at
  // the end could miss the movement.
  for (int i = 0; i < 30; ++i) {
    RunFrames(1);
    worst = std::max(worst, Vector3::Distance(head->Position(), head->Target()->Position()));
  }
  EXPECT_GT(worst, 0.03f);  // the blow moved the head
  RunSeconds(1.5);
  EXPECT_EQ(f->lost, 0);
  EXPECT_EQ(f->behaviour->State(), PuppetState::Puppet);
  // The pin has grown back to its full value in about two seconds.
  EXPECT_FLOAT_EQ(f->behaviour->MusclePinState(head->Index()), 1.0f);
  EXPECT_LT(Vector3::Distance(head->Position(), head->Target()->Position()), 0.06f);
}

// Moves the movement body as a walking controller would, every fixed step.
class Walker : public Component {
 public:
  Vector3 velocity;
  void FixedUpdate() override {
    // Steps from the body's current position by velocity times the fixed time step, so the speed
    // does not depend on the frame rate.
    Rigidbody* rb = gameObject().GetComponent<Rigidbody>();
    rb->MovePosition(rb->Position() + velocity * Engine::kFixedDeltaTime);
  }
};

TEST_F(RagdollTest, PinnedPuppetKeepsUpWithAWalkingBody) {
  auto f = MakeFighter();
  RunSeconds(0.5);
  f->body->gameObject().AddComponent<Walker>()->velocity = {0, 0, 2.5f};
  float worst = 0;
  // Two seconds at 2.5 cover about 5, of which the test asks for more than 4. The first half
  // second is left out of the worst case, because the body starts at full speed from rest.
  for (int i = 0; i < 120; ++i) {
    RunFrames(1);
    if (i > 30) worst = std::max(worst, HipsError(*f));
  }
  EXPECT_GT(f->body->Position().z, 4.0f);
  EXPECT_LT(worst, 0.1f);  // without the target's velocity fed forward it trails by 2v/ω
  EXPECT_EQ(f->lost, 0);
}

// --- losing and regaining balance ---

struct FallCase {
  const char* name;
  // The fighter faces +z, so a force along -z throws it onto its back and one along +z onto its
  // front. The get-up state expected has to fit the side it lies on.
  Vector3 force;  // on the head
  const char* getUpState;
};

class RagdollFallTest : public RagdollTest, public ::testing::WithParamInterface<FallCase> {};

TEST_P(RagdollFallTest, HeadBlowKnocksDownAndItGetsUpAgain) {
  auto f = MakeFighter({.animator = true});
  RunSeconds(0.5);
  Muscle* head = M(*f, HumanBone::Head);
  // An unpin of 10 takes effect inside the call: balance is lost before another frame runs.
  head->gameObject().GetComponent<MuscleCollisionBroadcaster>()->Hit(10, GetParam().force, head->Position());
  EXPECT_EQ(f->lost, 1);
  EXPECT_EQ(f->behaviour->State(), PuppetState::Unpinned);
  EXPECT_FALSE(f->behaviour->IsStanding());

  float lowest = HipsHeight(*f);
  std::string played;
  // Sampled after each frame: the lowest point of the hips, and the animator's state at the first
  // sight of GetUp, which is kept because the animator may have moved on by the end.
  ASSERT_TRUE(RunUntil(12, [&] {
    lowest = std::min(lowest, HipsHeight(*f));
    if (f->behaviour->State() == PuppetState::GetUp && played.empty()) played = f->animator->CurrentStateName(0);
    return f->regained > 0;
  }));
  EXPECT_LT(lowest, 0.35f);  // it lay on the ground
  EXPECT_EQ(played, GetParam().getUpState);
  EXPECT_EQ(f->behaviour->State(), PuppetState::Puppet);
  EXPECT_EQ(f->lost, 1);
  EXPECT_EQ(f->regained, 1);
  // Up where it fell, standing again: the movement body was brought under the hips.
  Vector3 body = f->body->Position(), hips = M(*f, HumanBone::Hips)->Position();
  EXPECT_LT(Vector2::Distance({body.x, body.z}, {hips.x, hips.z}), 0.15f);
  // The fighter started at the origin, so this shows that the body was moved to where the puppet
  // lay and the puppet not pulled back to its start.
  EXPECT_GT(Vector3::Distance(body, Vector3{}), 0.3f);
  // Another second, to show that the recovery holds and neither event is reported again.
  RunSeconds(1);
  EXPECT_LT(HipsError(*f), 0.1f);
  EXPECT_GT(M(*f, HumanBone::Head)->Position().y, HipsHeight(*f) + 0.3f);
  EXPECT_EQ(f->lost, 1);
  EXPECT_EQ(f->regained, 1);
}

INSTANTIATE_TEST_SUITE_P(Directions, RagdollFallTest,
                         ::testing::Values(FallCase{"Backward", {0, 0, -4000}, "GetUpBack"},
                                           FallCase{"Forward", {0, 0, 4000}, "GetUpFront"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RagdollTest, WithoutCanGetUpItStaysDown) {
  auto f = MakeFighter();
  RunSeconds(0.5);
  f->behaviour->Unpin();
  // Set after the fall, and it still takes effect: the flag counts while the puppet is lying down.
  f->behaviour->SetCanGetUp(false);
  EXPECT_EQ(f->lost, 1);
  // Longer than the 6 seconds in which it has to get up below, so staying down is not just a
  // matter of waiting too briefly.
  RunSeconds(8);
  EXPECT_EQ(f->behaviour->State(), PuppetState::Unpinned);
  EXPECT_EQ(f->regained, 0);
  EXPECT_LT(HipsHeight(*f), 0.35f);
  // Allowed again, it gets up.
  f->behaviour->SetCanGetUp(true);
  EXPECT_TRUE(RunUntil(6, [&] { return f->regained == 1; }));
}

TEST_F(RagdollTest, KnockOutLosesBalanceOnce) {
  // Unpin, then the hips hit with unpin 100: one notice only.
  auto f = MakeFighter();
  // Lets the puppet settle on its pose before it is let go.
  RunSeconds(0.5);
  f->behaviour->Unpin();
  Muscle* hips = M(*f, HumanBone::Hips);
  // Handed straight to the behaviour. The puppet is already unpinned, so the hit must add its
  // force without a second notice.
  f->behaviour->OnMuscleHit(MuscleHit{hips->Index(), 100, {0, 5000, 0}, hips->Position()});
  EXPECT_EQ(f->lost, 1);
  EXPECT_FLOAT_EQ(f->behaviour->MusclePinState(hips->Index()), 0.0f);
  float highest = HipsHeight(*f);
  // The condition is false throughout, so this runs the full second and serves to sample the
  // height after every frame.
  RunUntil(1, [&] {
    highest = std::max(highest, HipsHeight(*f));
    return false;
  });
  EXPECT_GT(highest, 1.0f);  // the blow lifted it
  EXPECT_EQ(f->lost, 1);
}

TEST_F(RagdollTest, HipsOnTheGroundLoseBalanceWithoutAHit) {
  // With no pin and weak muscles the puppet slumps; the hips touching down is a fall.
  auto f = MakeFighter();
  // Both supports are taken away: the pin that holds bodies in place, and most of the muscle
  // strength that holds the pose. No hit is sent, so the loss has to come from the contact with
  // the ground.
  f->puppet->SetPinWeight(0);
  f->puppet->SetMuscleWeight(0.2f);
  EXPECT_TRUE(RunUntil(4, [&] { return f->lost > 0; }));
  EXPECT_EQ(f->behaviour->State(), PuppetState::Unpinned);
}

// --- collisions ---

TEST_F(RagdollTest, BoxOnTheHeadReachesTheListenersAsAHeadCollision) {
  auto f = MakeFighter();
  RunSeconds(0.2);
  Muscle* head = M(*f, HumanBone::Head);
  GameObject* box = GameObject::Create("Box");
  box->SetTag("Weapon");
  // Straight above the head, so that it falls onto it and the first muscle reported should be the
  // head.
  box->transform().SetPosition(head->Position() + Vector3{0, 1.2f, 0});
  box->AddComponent<Rigidbody>()->SetMass(2);
  box->AddComponent<BoxCollider>()->SetSize({0.2f, 0.2f, 0.2f});

  std::vector<int> muscles;
  int enters = 0;
  float impulse = 0;
  int id = f->behaviour->OnMuscleCollision().Add([&](const MuscleCollision& c) {
    // Other contacts, such as the feet on the floor, reach this listener too and are passed over.
    if (c.collision->gameObject() != box) return;
    muscles.push_back(c.muscleIndex);
    if (!c.isStay) ++enters;
    impulse = std::max(impulse, c.collision->impulse.Magnitude());
    EXPECT_TRUE(c.collision->gameObject()->CompareTag("Weapon"));
  });
  EXPECT_TRUE(f->behaviour->HasCollisionListeners());
  ASSERT_TRUE(RunUntil(2, [&] { return !muscles.empty(); }));
  EXPECT_EQ(muscles.front(), head->Index());
  // The run ends with the first frame that reports the box, so one new contact is expected, and
  // repeats of a lasting one are marked as stay.
  EXPECT_EQ(enters, 1);
  EXPECT_GT(impulse, 0.0f);

  EXPECT_TRUE(f->behaviour->OnMuscleCollision().Remove(id));
  // An id works once; removing it again gives false and changes nothing.
  EXPECT_FALSE(f->behaviour->OnMuscleCollision().Remove(id));
  EXPECT_FALSE(f->behaviour->HasCollisionListeners());
  const size_t seen = muscles.size();
  RunSeconds(0.5);
  // The box may still be in touch with the puppet, but the removed listener no longer hears of it.
  EXPECT_EQ(muscles.size(), seen);
}

TEST(RagdollListeners, RemovingDuringInvokeSkipsTheRemovedOne) {
  Listeners<int> list;
  std::vector<int> calls;
  // Captured by reference, because the first listener is made before the second one's id is known.
  int second = 0;
  int first = list.Add([&](int v) {
    calls.push_back(1 * v);
    list.Remove(second);
  });
  second = list.Add([&](int v) { calls.push_back(2 * v); });
  list.Add([&](int v) {
    calls.push_back(3 * v);
    list.Add([&](int w) { calls.push_back(4 * w); });  // runs from the next invoke on
  });
  // The first listener records 10 and removes the second before its turn; the third records 30 and
  // adds a fourth, which has to wait. Three are left: the first, the third and the fourth.
  list.Invoke(10);
  EXPECT_EQ(calls, (std::vector<int>{10, 30}));
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_TRUE(list.Remove(first));
  calls.clear();
  // With the first removed, the third records 3 and the fourth 4. The third adds yet another
  // listener, which again does not run in this round.
  list.Invoke(1);
  EXPECT_EQ(calls, (std::vector<int>{3, 4}));
  // An empty function is not added, and the returned 0 is no valid id.
  EXPECT_EQ(list.Add(nullptr), 0);
}

// --- lifetime ---

TEST_F(RagdollTest, LosingALimbOrTheWholeFighterIsSafe) {
  auto f = MakeFighter();
  // Stands 2 to the side, so that one fighter's end can be checked for effects on the other.
  auto g = MakeFighter({.at = {2, 0, 0}});
  RunSeconds(0.5);
  Object::Destroy(&M(*f, HumanBone::LeftHand)->gameObject());
  // Destroyed in the middle of a fall, while its behaviour is still at work.
  g->behaviour->Unpin();
  RunFrames(1);
  Object::Destroy(g->root);
  RunSeconds(1);
  EXPECT_EQ(f->puppet->GetMuscle(HumanBone::LeftHand), nullptr);
  // The lost hand leaves an empty place instead of closing the gap, so the indices of the other
  // muscles stay valid.
  EXPECT_EQ(f->puppet->MuscleCount(), 16);
  EXPECT_LT(HipsError(*f), 0.05f);
  EXPECT_EQ(f->behaviour->State(), PuppetState::Puppet);
  // Of 16 muscles 15 are left, the prop muscle among them, and the capsule makes 16. The floor has
  // no Rigidbody and does not count.
  EXPECT_EQ(physics_->BodyCount(), 15 + 1);  // this fighter's muscles and its movement capsule
}

// --- tuning ---

TEST_F(RagdollTest, PerMuscleTuningReachesJointsAndBodies) {
  auto f = MakeFighter();
  int knee = f->puppet->GetMuscleIndex(HumanBone::LeftLowerLeg);
  ConfigurableJoint* j = f->puppet->GetMuscle(knee)->GetJoint();
  // Bounciness and contact distance get values of their own first, to show that setting the angles
  // leaves them as they were.
  j->SetLowAngularXLimit({-5, 0.25f, 0.01f});
  ASSERT_TRUE(f->puppet->SetMuscleLowHighAngularXLimit(knee, -10, 120));
  EXPECT_EQ(j->LowAngularXLimit().limit, -10);
  EXPECT_EQ(j->LowAngularXLimit().bounciness, 0.25f);
  EXPECT_EQ(j->LowAngularXLimit().contactDistance, 0.01f);
  EXPECT_EQ(j->HighAngularXLimit().limit, 120);
  ASSERT_TRUE(f->puppet->SetMuscleMassScale(knee, 2));
  EXPECT_EQ(f->puppet->GetMuscle(knee)->Body()->MassScale(), 2);
  ASSERT_TRUE(f->puppet->SetMuscleAngularDrag(knee, 3));
  EXPECT_EQ(f->puppet->GetMuscle(knee)->AngularDrag(), 3);

  const int hips = f->puppet->GetMuscleIndex(HumanBone::Hips);
  // Valid indices run from 0 to 15, so 16 is the first one past the end.
  for (int bad : {-1, 16, 99}) {
    EXPECT_FALSE(f->puppet->SetMuscleMassScale(bad, 2));
    EXPECT_FALSE(f->puppet->SetMuscleLowHighAngularXLimit(bad, 0, 1));
  }
  EXPECT_FALSE(f->puppet->SetMuscleLowHighAngularXLimit(hips, 0, 1));  // no joint

  f->puppet->SetAngularLimits(false);
  EXPECT_EQ(j->AngularXMotion(), ConfigurableJointMotion::Free);
  EXPECT_EQ(j->AngularZMotion(), ConfigurableJointMotion::Free);
  // Turning the limits off frees the joints of the body but not the prop's, which stays locked so
  // that a held object cannot swing loose.
  EXPECT_EQ(f->puppet->GetPropMuscle()->GetJoint()->AngularXMotion(), ConfigurableJointMotion::Locked);
  f->puppet->SetAngularLimits(true);
  EXPECT_EQ(j->AngularYMotion(), ConfigurableJointMotion::Limited);
  // Still standing after the changes.
  RunSeconds(1);
  EXPECT_LT(HipsError(*f), 0.05f);
}

// --- the prop ---

TEST_F(RagdollTest, PropMuscleHoldsAndReleasesAnObject) {
  auto f = MakeFighter();
  RunSeconds(0.2);
  GameObject* stick = GameObject::Create("Stick");
  // Far from the hand, so finding it within 0.2 of the hand later shows that it was brought there.
  stick->transform().SetPosition({3, 1, 0});
  auto* stickBody = stick->AddComponent<Rigidbody>();
  stickBody->SetMass(1);
  auto* stickCollider = stick->AddComponent<BoxCollider>();
  stickCollider->SetSize({0.05f, 0.05f, 0.6f});
  // Half the length of 0.6, so the object's origin lies at one end of the stick, where it is held.
  stickCollider->SetCenter({0, 0, 0.3f});
  PropMuscle* prop = f->puppet->GetPropMuscle();

  ASSERT_TRUE(prop->SetProp(stick));
  EXPECT_EQ(prop->CurrentProp(), stick);
  EXPECT_EQ(stick->transform().Parent(), &prop->transform());
  // While it is held, the stick's own body is switched off and its collider counts as the
  // puppet's, which must not collide with the arm that carries it.
  EXPECT_FALSE(stickBody->Enabled());
  EXPECT_TRUE(physics_->GetIgnoreCollision(stickCollider, M(*f, HumanBone::RightLowerArm)->MainCollider()));
  EXPECT_TRUE(f->puppet->OwnsCollider(stickCollider));
  // Refused calls leave the stick in the hand, as the distance check after the next second shows.
  EXPECT_FALSE(prop->SetProp(&M(*f, HumanBone::Head)->gameObject()));  // a muscle is no prop
  EXPECT_FALSE(prop->SetProp(nullptr));

  RunSeconds(1);
  Muscle* hand = M(*f, HumanBone::RightHand);
  EXPECT_LT(Vector3::Distance(stick->transform().Position(), hand->Position()), 0.2f);
  EXPECT_LT(HipsError(*f), 0.05f);

  // Undoes what SetProp did: the stick loses its parent, its body works again and it may touch the
  // arm, so it falls like any loose object.
  prop->ClearProp();
  EXPECT_FALSE(prop->HasProp());
  EXPECT_EQ(stick->transform().Parent(), nullptr);
  EXPECT_TRUE(stickBody->Enabled());
  EXPECT_FALSE(physics_->GetIgnoreCollision(stickCollider, M(*f, HumanBone::RightLowerArm)->MainCollider()));
  RunSeconds(1.5);
  EXPECT_LT(stick->transform().Position().y, 0.15f);  // dropped to the floor
}

// --- determinism ---

// Five seconds of one fighter knocked down by a blow at one second and getting up; the
// hips' position after every frame.
std::vector<Vector3> RunScene(RagdollTest& t, std::unique_ptr<Fighter> f) {
  // The fighter is passed by value, so it lives until the last frame has run and its callbacks
  // keep a valid address.
  std::vector<Vector3> hips;
  for (int frame = 0; frame < 300; ++frame) {
    // Frame 60 is one second in, when the puppet has settled. The blow comes before the step, so
    // this frame's position already includes it.
    if (frame == 60) {
      Muscle* head = f->puppet->GetMuscle(HumanBone::Head);
      head->gameObject().GetComponent<MuscleCollisionBroadcaster>()->Hit(10, {1500, 0, -2500}, head->Position());
    }
    t.Frames(1);
    hips.push_back(f->puppet->GetMuscle(HumanBone::Hips)->Position());
  }
  return hips;
}

TEST_F(RagdollTest, TwoRunsStepToIdenticalHips) {
  const FighterOptions options{.at = {0.5f, 0, -1}, .yaw = 20};
  std::vector<Vector3> first = RunScene(*this, MakeFighter(options));
  TearDown();  // a fresh engine and world, built the same way
  SetUp();
  std::vector<Vector3> second = RunScene(*this, MakeFighter(options));
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    // Exact equality on purpose. A tiny difference, for example from bodies being solved in
    // another order, grows during a fall, and a tolerance would hide where it began. The first
    // frame that differs ends the test and is named.
    ASSERT_EQ(first[i].x, second[i].x) << "frame " << i;
    ASSERT_EQ(first[i].y, second[i].y) << "frame " << i;
    ASSERT_EQ(first[i].z, second[i].z) << "frame " << i;
  }
  float lowest = first.front().y;
  for (const Vector3& p : first) lowest = std::min(lowest, p.y);
  EXPECT_LT(lowest, 0.5f);  // the blow did knock it down: the runs are not trivial
}

}  // namespace
