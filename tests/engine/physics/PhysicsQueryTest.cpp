// Ray, sphere-cast and overlap queries with layer masks and trigger handling.
#include <string>
#include <vector>

#include "tests/engine/physics/PhysicsFixture.h"

namespace engine::test {
namespace {

// Joins the names with single spaces in the order given, so comparing the result checks order as
// well as content. An empty list gives "", which the "NoLayers" case expects.
std::string Names(const std::vector<Collider*>& colliders) {
  std::string out;
  for (const Collider* c : colliders) out += (out.empty() ? "" : " ") + c->gameObject().Name();
  return out;
}

// --- OverlapSphere ---

struct OverlapCase {
  const char* name;
  // Bit n selects layer n, so 1u << 8 is layer 8 alone and 0 selects nothing.
  uint32_t mask;
  QueryTriggerInteraction triggers;
  const char* expected;  // names in creation order
};

class OverlapTest : public PhysicsTest, public ::testing::WithParamInterface<OverlapCase> {
 protected:
  void SetUp() override {
    // The base set-up has to come first, as the objects below are created in the world it
    // prepares.
    PhysicsTest::SetUp();
    Box("A", {0, 0, 0}, {1, 1, 1}, 0, 8);
    GameObject* b = Ball("B", {1, 0, 0}, 0.5f, 1, 9);
    // Keeps B in place during the frames the test runs before its query.
    b->GetComponent<Rigidbody>()->SetUseGravity(false);
    GameObject* t = Box("T", {-1, 0, 0}, {1, 1, 1}, 0, 8);
    t->GetComponent<Collider>()->SetIsTrigger(true);
    Box("Far", {10, 0, 0}, {1, 1, 1}, 0, 8);
    // One body of two colliders, both within reach.
    GameObject* pair = GameObject::Create("Pair");
    pair->AddComponent<Rigidbody>()->SetIsKinematic(true);
    for (float z : {1.0f, -1.0f}) {
      GameObject* part = GameObject::Create(z > 0 ? "P1" : "P2", &pair->transform());
      // The layer is set on the parts and not on "Pair", so the "Layer10" case shows that the mask
      // is matched against the collider's own object.
      part->SetLayer(10);
      part->transform().SetLocalPosition({0, 0, z});
      part->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
    }
  }
};

TEST_P(OverlapTest, MaskAndTriggersSelectColliders) {
  RunFrames(2);
  // The sphere reaches 1.2 from the origin. A, B, T and both parts have surfaces within that,
  // while "Far" begins at x = 9.5.
  std::vector<Collider*> found = P().OverlapSphere({0, 0, 0}, 1.2f, GetParam().mask, GetParam().triggers);
  EXPECT_EQ(Names(found), GetParam().expected);
}

// "All" lists T under UseGlobal because queries hit triggers unless the global setting is changed.
// P1 and P2 appear separately: the result holds colliders, not bodies.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlapTest,
    ::testing::Values(OverlapCase{"All", kAllLayers, QueryTriggerInteraction::UseGlobal, "A B T P1 P2"},
                      OverlapCase{"Layer8", 1u << 8, QueryTriggerInteraction::UseGlobal, "A T"},
                      OverlapCase{"Layer9", 1u << 9, QueryTriggerInteraction::Collide, "B"},
                      OverlapCase{"Layer10", 1u << 10, QueryTriggerInteraction::UseGlobal, "P1 P2"},
                      OverlapCase{"NoTriggers", kAllLayers, QueryTriggerInteraction::Ignore, "A B P1 P2"},
                      OverlapCase{"Layer8NoTriggers", 1u << 8, QueryTriggerInteraction::Ignore, "A"},
                      OverlapCase{"NoLayers", 0, QueryTriggerInteraction::UseGlobal, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, OverlapSphereSeesObjectsAddedThisFrameAndTheGlobalTriggerSetting) {
  GameObject* zone = Box("Zone", {0, 0, 0}, {1, 1, 1});
  zone->GetComponent<Collider>()->SetIsTrigger(true);
  Ball("Ball", {0.5f, 0, 0}, 0.2f);
  // No frame has run yet, so the query itself must bring the new objects into the world. The
  // sphere ends at x = 0.1, short of the ball, which begins at 0.3.
  EXPECT_EQ(Names(P().OverlapSphere({0, 0, 0}, 0.1f)), "Zone");
  // This sphere spans x = 0.45 to 0.65, crossing the zone's face at 0.5 and the ball, which spans
  // 0.3 to 0.7.
  EXPECT_EQ(Names(P().OverlapSphere({0.55f, 0, 0}, 0.1f)), "Zone Ball");
  P().SetQueriesHitTriggers(false);
  EXPECT_EQ(Names(P().OverlapSphere({0.55f, 0, 0}, 0.1f)), "Ball");
  // With triggers now left out, it is the ball alone that makes this true.
  EXPECT_TRUE(P().CheckSphere({0.55f, 0, 0}, 0.1f));
  EXPECT_FALSE(P().CheckSphere({3, 0, 0}, 0.1f));
}

// --- Raycast ---

struct RayCase {
  const char* name;
  uint32_t mask;
  QueryTriggerInteraction triggers;
  float maxDistance;
  const char* expected;  // "" for no hit
  // From the ray's start to the surface it hits; not read when `expected` is "".
  float distance;
};

class RaycastTest : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    GameObject* trigger = Box("Trigger", {2, 0, 0}, {1, 1, 1}, 0, 8);
    trigger->GetComponent<Collider>()->SetIsTrigger(true);
    // "Far" is created before "Near" and "Mid", so hits listed in creation order would fail the
    // nearest-first checks.
    Box("Far", {8, 0, 0}, {1, 1, 1}, 0, 8);
    Box("Near", {3, 0, 0}, {1, 1, 1}, 0, 8);
    GameObject* mid = Box("Mid", {5, 0, 0}, {1, 1, 1}, 0, 9);
    // Gives "Mid" a body for the hit to report, while being kinematic keeps it in place.
    mid->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Box("Hidden", {1, 0, 0}, {0.5f, 0.5f, 0.5f}, 0, 2);  // "Ignore Raycast"
  }
};

TEST_P(RaycastTest, HitsTheNearestSelectedCollider) {
  const RayCase& rc = GetParam();
  auto hit = P().Raycast({0, 0, 0}, {1, 0, 0}, rc.maxDistance, rc.mask, rc.triggers);
  if (std::string(rc.expected).empty()) {
    // The message is evaluated only when the expectation fails, which is when there is a hit to
    // read the name from.
    EXPECT_FALSE(hit) << hit->collider->gameObject().Name();
    return;
  }
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject().Name(), rc.expected);
  EXPECT_NEAR(hit->distance, rc.distance, 1e-3);
  // The ray starts at the origin and runs along +x, so the hit's x equals its distance. The face
  // it meets looks back along -x.
  EXPECT_NEAR(hit->point.x, rc.distance, 1e-3);
  EXPECT_NEAR(hit->normal.x, -1, 1e-4);
}

// Each distance is the box's centre minus half its size: 3 - 0.5 = 2.5 for "Near". "Default"
// passes over "Hidden" at 0.75 because its layer is not in the default mask. "TooShort" ends at 2,
// before "Near", and ignores the trigger it crosses at 1.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaycastTest,
    ::testing::Values(
        RayCase{"Default", kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, kInfinity, "Trigger", 1.5f},
        RayCase{"IgnoreTriggers", kDefaultRaycastLayers, QueryTriggerInteraction::Ignore, kInfinity, "Near", 2.5f},
        RayCase{"OnlyLayer9", 1u << 9, QueryTriggerInteraction::UseGlobal, kInfinity, "Mid", 4.5f},
        RayCase{"TooShort", kDefaultRaycastLayers, QueryTriggerInteraction::Ignore, 2.0f, "", 0},
        RayCase{"AllLayersSeesIgnoreRaycast", kAllLayers, QueryTriggerInteraction::Ignore, kInfinity, "Hidden", 0.75f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RaycastTest, RaycastAllListsHitsNearestFirstWithTheirBodies) {
  // The direction has length 2, yet distances must come out in world units: "Far" is at 7.5, not
  // 3.75.
  auto hits = P().RaycastAll({0, 0, 0}, {2, 0, 0}, kInfinity, kDefaultRaycastLayers, QueryTriggerInteraction::Ignore);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider->gameObject().Name(), "Near");
  EXPECT_EQ(hits[1].collider->gameObject().Name(), "Mid");
  EXPECT_EQ(hits[2].collider->gameObject().Name(), "Far");
  EXPECT_NEAR(hits[2].distance, 7.5f, 1e-3);
  EXPECT_EQ(hits[0].rigidbody, nullptr);
  EXPECT_EQ(hits[1].rigidbody, E().FindGameObject("Mid")->GetComponent<Rigidbody>());
}

TEST_F(RaycastTest, SphereCastStopsAtTheFirstSurface) {
  auto hit =
      P().SphereCast({0, 0, 0}, 0.25f, {1, 0, 0}, kInfinity, kDefaultRaycastLayers, QueryTriggerInteraction::Ignore);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject().Name(), "Near");
  // The distance is how far the sphere's centre travels: the face at 2.5 less the radius of 0.25.
  // The hit point lies on the face itself.
  EXPECT_NEAR(hit->distance, 2.25f, 0.02f);
  EXPECT_NEAR(hit->point.x, 2.5f, 0.02f);
}

TEST_F(PhysicsTest, RaycastNamesTheChildColliderOfACompoundBody) {
  GameObject* body = GameObject::Create("Body");
  body->AddComponent<Rigidbody>()->SetUseGravity(false);
  for (float x : {2.0f, 4.0f}) {
    GameObject* part = GameObject::Create(x < 3 ? "First" : "Second", &body->transform());
    part->transform().SetLocalPosition({x, 0, 0});
    part->AddComponent<SphereCollider>();
  }
  // The ray moves 0.2 in x for each unit of z, so from x = 3 it reaches x = 4 at z = 0, the centre
  // of "Second". It stays almost 2 units away from the centre of "First".
  auto hit = P().Raycast({3, 0, -5}, {0.2f, 0, 1});  // passes the second ball only
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject().Name(), "Second");
  EXPECT_EQ(hit->rigidbody, body->GetComponent<Rigidbody>());
  hit = P().Raycast({-5, 0, 0}, {1, 0, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject().Name(), "First");
  // "First" has its near side at x = 2 - 0.5 = 1.5, which is 6.5 from the start at -5.
  EXPECT_NEAR(hit->distance, 6.5f, 1e-3);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// The renderer's shadows ask the world where the ground is while the frame is drawn;
// had that pushed pending changes into the world, a drawn fight would play differently
// from the same fight headless.
TEST_F(PhysicsTest, QueriesAsOfTheLastStepLeaveWhatIsPendingForTheStep) {
  Box("Ground", {0, 0, 0}, {1, 1, 1}, 0, 8);
  // Puts "Ground" into the world. "New" is created after these frames and is still pending at the
  // queries below.
  RunFrames(2);
  Box("New", {10, 0, 0}, {1, 1, 1}, 0, 8);
  {
    // Holds for the life of this object, so the enclosing braces decide where queries go back to
    // normal.
    Physics::AsOfLastStep unchanged(P());
    // The ray is long enough to reach the new box's top after 4.5, so a miss can only mean that
    // the box was not added.
    EXPECT_FALSE(P().Raycast({10, 5, 0}, {0, -1, 0}, 10).has_value()) << "the new box is not in the world yet";
    EXPECT_TRUE(P().Raycast({0, 5, 0}, {0, -1, 0}, 10).has_value()) << "what the step left is there";
  }
  // No frame has run since the block above, so it is this query that adds the pending box.
  EXPECT_TRUE(P().Raycast({10, 5, 0}, {0, -1, 0}, 10).has_value()) << "an ordinary query brings the world up to date";
}

}  // namespace
}  // namespace engine::test
