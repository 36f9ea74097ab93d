/*
 * Builds navigation meshes from the colliders of small arenas and questions them through position
 * sampling, path finding and rays along the floor. Most tests follow one path: make the arena,
 * call NavMesh::Build on its root, make sure a mesh came back, then compare the answers with
 * distances worked out from the arena's sizes. The mesh keeps 0.4 m away from walls and edges, so
 * the wall's face at x = -0.5 becomes a border at -0.9. The last test goes through NavMeshSurface
 * instead, which shares one current mesh between arenas; the fixture clears it afterwards.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/motion/NavMesh.h"
#include "tests/engine/motion/MotionFixture.h"

using namespace engine;
using namespace motion_test;

namespace {

class NavMeshTest : public MotionTest {
 protected:
  // ASSERT_NE cannot be used in a function that returns a value, so a failed build is recorded
  // here but does not stop the test. Callers have to assert on the result before they use it.
  std::shared_ptr<NavMesh> BuildWallArena() {
    arena_ = BuildArena(Obstacle::Wall);
    auto mesh = NavMesh::Build(arena_);
    EXPECT_NE(mesh, nullptr);
    return mesh;
  }
  GameObject* arena_ = nullptr;
};

TEST_F(NavMeshTest, CoversTheFloorButNotTheWallOrBeyondTheArena) {
  auto mesh = BuildWallArena();
  ASSERT_NE(mesh, nullptr);
  EXPECT_GT(mesh->PolygonCount(), 0);

  NavMeshHit hit;
  ASSERT_TRUE(mesh->SamplePosition({5, 0.5f, 5}, 1.0f, hit));
  EXPECT_NEAR(hit.position.x, 5.0f, 1e-3f);
  EXPECT_NEAR(hit.position.z, 5.0f, 1e-3f);
  EXPECT_NEAR(hit.position.y, 0.0f, 0.15f);
  EXPECT_NEAR(hit.distance, 0.5f, 0.15f);

  // The floor stops one agent radius short of the wall and of the arena's edge.
  EXPECT_FALSE(mesh->SamplePosition({-0.7f, 0, 0}, 0.1f, hit));
  // The border is at -0.9, so this point is 0.2 m off the mesh: a search of 0.1 misses it and one
  // of 0.5 finds it. At the arena's edge the border is 9.6, again 0.2 m from 9.8.
  ASSERT_TRUE(mesh->SamplePosition({-0.7f, 0, 0}, 0.5f, hit));
  EXPECT_NEAR(hit.position.x, -0.9f, 0.12f);
  EXPECT_FALSE(mesh->SamplePosition({9.8f, 0, 0}, 0.1f, hit));
  EXPECT_FALSE(mesh->SamplePosition({30, 0, 0}, 3.0f, hit));
}

struct PathCase {
  std::string name;
  Vector3 from, to;
  // Counts both ends: 2 allows a straight line, 3 asks for at least one bend.
  size_t minCorners;
  float minLength, maxLength;
  float minAbsZ;  // some corner lies at least this far from z = 0
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

class PathTest : public NavMeshTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathTest, FindsAStraightenedPathThatStaysClearOfTheWall) {
  const PathCase& c = GetParam();
  auto mesh = BuildWallArena();
  ASSERT_NE(mesh, nullptr);
  NavMeshPath path;
  ASSERT_TRUE(mesh->CalculatePath(c.from, c.to, path));
  EXPECT_FALSE(path.partial);
  ASSERT_GE(path.corners.size(), c.minCorners);
  EXPECT_LT(PlanarDistance(path.corners.front(), c.from), 0.05f);
  EXPECT_LT(PlanarDistance(path.corners.back(), c.to), 0.05f);
  EXPECT_GE(path.Length(), c.minLength);
  EXPECT_LE(path.Length(), c.maxLength);
  float maxAbsZ = 0;
  for (Vector3 p : path.corners) maxAbsZ = std::max(maxAbsZ, std::fabs(p.z));
  EXPECT_GE(maxAbsZ, c.minAbsZ);
  // Every leg is walkable: a ball the size of a fighter swept along it touches nothing.
  for (size_t i = 1; i < path.corners.size(); ++i) {
    // Raised by 0.9, the ball of radius 0.3 sweeps heights 0.6 to 1.2. It clears the floor, which
    // would otherwise count as a hit, and would still strike the wall, which is 2 m tall.
    Vector3 a = path.corners[i - 1] + Vector3{0, 0.9f, 0}, b = path.corners[i] + Vector3{0, 0.9f, 0};
    EXPECT_FALSE(physics_->SphereCast(a, 0.3f, (b - a).Normalized(), (b - a).Magnitude()))
        << "leg " << i << " runs into something";
  }
}

// The wall ends at z = 4, so routes round it bend near 4.4. The slanted one is about 3.8 + 6.2 =
// 10 m by the nearer end, and its limits also admit the 11.6 m by the other.
INSTANTIATE_TEST_SUITE_P(
    Routes, PathTest,
    ::testing::Values(
        // Straight across open floor beyond the wall's end.
        PathCase{"OpenFloor", {-5, 0, -6}, {5, 0, -6}, 2, 9.9f, 10.1f, 5.9f},
        // Around the wall's end: 2 × sqrt(3² + 4.4²) at least.
        PathCase{"AroundTheWall", {-3, 0, 0}, {3, 0, 0}, 3, 10.6f, 12.0f, 4.3f},
        PathCase{"AroundTheWallSlanted", {-3, 0, 2}, {3, 0, -1}, 3, 8.0f, 12.0f, 4.3f}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

TEST_F(NavMeshTest, PathEndsOffTheMeshAreRefused) {
  auto mesh = BuildWallArena();
  ASSERT_NE(mesh, nullptr);
  NavMeshPath path;
  EXPECT_FALSE(mesh->CalculatePath({-3, 0, 0}, {40, 0, 0}, path));
  EXPECT_FALSE(mesh->CalculatePath({40, 0, 0}, {-3, 0, 0}, path));
  // Neither refusal leaves corners behind, so a caller does not find half a route in the path.
  EXPECT_TRUE(path.corners.empty());
}

TEST_F(NavMeshTest, RaycastStopsAtTheWallAndPassesOpenFloor) {
  auto mesh = BuildWallArena();
  ASSERT_NE(mesh, nullptr);
  NavMeshHit hit;
  // True means blocked. From x = -3 to the border at -0.9 the ray covers 2.1 m, and the normal
  // points back towards the start.
  EXPECT_TRUE(mesh->Raycast({-3, 0, 0}, {3, 0, 0}, hit));
  EXPECT_TRUE(hit.hit);
  EXPECT_NEAR(hit.position.x, -0.9f, 0.15f);
  EXPECT_NEAR(hit.normal.x, -1.0f, 0.05f);
  EXPECT_NEAR(hit.distance, 2.1f, 0.15f);

  EXPECT_FALSE(mesh->Raycast({-3, 0, -6}, {3, 0, -6}, hit));
  // The same hit object is used again, so a clear ray has to reset the flag and report its full
  // length.
  EXPECT_FALSE(hit.hit);
  EXPECT_NEAR(hit.distance, 6.0f, 0.05f);

  // A start off the mesh is blocked where it stands.
  EXPECT_TRUE(mesh->Raycast({40, 0, 0}, {41, 0, 0}, hit));
  EXPECT_EQ(hit.position, (Vector3{40, 0, 0}));
}

// What takes part in the mesh: one object on the floor at (5, 0.5, 5), and a ray across it.
enum class Kind { StaticBox, RotatedThinBox, StaticSphere, StaticCapsule, Trigger, WithBody, UnderABody, Disabled, OtherLayer };

struct BlockCase {
  std::string name;
  Kind kind;
  // Also the value the ray is expected to return, since Raycast answers true when something stops
  // it.
  bool blocks;
  friend void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }
};

class BlockTest : public NavMeshTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockTest, OnlyStaticSolidCollidersOnTheChosenLayersBlock) {
  const BlockCase& c = GetParam();
  GameObject* arena = BuildArena(Obstacle::None);
  Transform* root = &arena->transform();
  Vector3 at{5, 0.5f, 5};
  switch (c.kind) {
    case Kind::StaticBox:
      StaticBox("Box", at, {1, 1, 1}, root);
      break;
    case Kind::RotatedThinBox:
      // A thin slab turned 45° across the ray.
      StaticBox("Slab", at, {0.2f, 1, 6}, root, 45);
      break;
    case Kind::StaticSphere: {
      GameObject* go = GameObject::Create("Ball", root);
      go->transform().SetPosition(at);
      // With its centre at 0.5 and a radius of 0.5, the ball just touches the floor.
      go->AddComponent<SphereCollider>()->SetRadius(0.5f);
      break;
    }
    case Kind::StaticCapsule: {
      GameObject* go = GameObject::Create("Post", root);
      // A capsule 2 m high needs its centre at y = 1 to stand on the floor, half a metre above the
      // point the other shapes use.
      go->transform().SetPosition(at + Vector3{0, 0.5f, 0});
      auto* capsule = go->AddComponent<CapsuleCollider>();
      capsule->SetRadius(0.4f);
      capsule->SetHeight(2);
      break;
    }
    case Kind::Trigger:
      StaticBox("Zone", at, {1, 1, 1}, root)->GetComponent<BoxCollider>()->SetIsTrigger(true);
      break;
    case Kind::WithBody:
      StaticBox("Crate", at, {1, 1, 1}, root)->AddComponent<Rigidbody>()->SetIsKinematic(true);
      break;
    case Kind::UnderABody: {
      GameObject* cart = GameObject::Create("Cart", root);
      // The body is on the parent and the collider on the child: a Rigidbody further up is enough
      // to keep a collider out of the mesh.
      cart->AddComponent<Rigidbody>()->SetIsKinematic(true);
      StaticBox("Load", at, {1, 1, 1}, &cart->transform());
      break;
    }
    case Kind::Disabled:
      StaticBox("Off", at, {1, 1, 1}, root)->GetComponent<BoxCollider>()->SetEnabled(false);
      break;
    case Kind::OtherLayer:
      StaticBox("Decor", at, {1, 1, 1}, root)->SetLayer(12);
      break;
  }
  NavMeshSettings settings;
  // Takes out layer 12 alone. The floor stays in, and so do the other kinds, whose objects are not
  // moved to that layer.
  settings.layerMask = kAllLayers & ~(1u << 12);
  auto mesh = NavMesh::Build(arena, settings);
  ASSERT_NE(mesh, nullptr);
  NavMeshHit hit;
  EXPECT_EQ(mesh->Raycast({2, 0, 5}, {8, 0, 5}, hit), c.blocks);
  if (c.blocks) {
    // The ray has to stop before the object's centre at x = 5, but not right at its own start.
    EXPECT_GT(hit.position.x, 2.0f);
    EXPECT_LT(hit.position.x, 5.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Colliders, BlockTest,
                         ::testing::Values(BlockCase{"StaticBox", Kind::StaticBox, true},
                                           BlockCase{"RotatedThinBox", Kind::RotatedThinBox, true},
                                           BlockCase{"StaticSphere", Kind::StaticSphere, true},
                                           BlockCase{"StaticCapsule", Kind::StaticCapsule, true},
                                           BlockCase{"Trigger", Kind::Trigger, false},
                                           BlockCase{"WithBody", Kind::WithBody, false},
                                           BlockCase{"UnderABody", Kind::UnderABody, false},
                                           BlockCase{"Disabled", Kind::Disabled, false},
                                           BlockCase{"OtherLayer", Kind::OtherLayer, false}),
                         [](const ::testing::TestParamInfo<BlockCase>& info) { return info.param.name; });

TEST_F(NavMeshTest, ATurnedBoxIsTriangulatedInItsOwnFrame) {
  // A wall along z turned 90° now stands along x: it cuts the ray along z, not along x.
  GameObject* arena = BuildArena(Obstacle::None);
  // After the turn the box reaches from -4 to 4 along x and from -0.5 to 0.5 along z. The ray at z
  // = 2 would be blocked if the rotation were ignored, as the unturned box reaches z = 4.
  StaticBox("Turned", {0, 1, 0}, {1, 2, 8}, &arena->transform(), 90);
  auto mesh = NavMesh::Build(arena);
  ASSERT_NE(mesh, nullptr);
  NavMeshHit hit;
  EXPECT_TRUE(mesh->Raycast({0, 0, -3}, {0, 0, 3}, hit));
  EXPECT_FALSE(mesh->Raycast({-3, 0, 2}, {3, 0, 2}, hit));
}

TEST_F(NavMeshTest, MeshCollidersWalkOnlyOnTheirUpFacingSide) {
  const std::vector<Vector3> quad = {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}};
  struct Case {
    std::vector<int> indices;
    bool walkable;
  };
  // The order of the indices decides which side is up. For 0, 1, 2 the edges (0, 0, 10) and (10,
  // 0, 10) have the cross product (0, 100, 0), which points up; the second list swaps two corners
  // of each triangle, and both face down.
  for (const Case& c : {Case{{0, 1, 2, 0, 2, 3}, true}, Case{{0, 2, 1, 0, 3, 2}, false}}) {
    GameObject* root = GameObject::Create("MeshArena");
    GameObject* floor = GameObject::Create("Floor", &root->transform());
    floor->transform().SetPosition({0, 1, 0});
    floor->AddComponent<MeshCollider>()->SetMesh(quad, c.indices);
    LogCapture log;
    // Builds from this round's root, so the walkable floor left in the scene by the first round
    // does not help the second.
    auto mesh = NavMesh::Build(root);
    EXPECT_EQ(mesh != nullptr, c.walkable);
    if (mesh) {
      NavMeshHit hit;
      // The quad's points are at y = 0 and its object at y = 1, so finding the floor at 1 shows
      // that the transform was applied.
      ASSERT_TRUE(mesh->SamplePosition({0, 1, 0}, 0.5f, hit));
      EXPECT_NEAR(hit.position.y, 1.0f, 0.15f);
    } else {
      EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
    }
  }
}

TEST_F(NavMeshTest, ANullRootTakesEveryLoadedSceneOnTheChosenLayers) {
  // Moves the wall alone to layer 12; the floor stays where it was, so both builds below have
  // something to walk on.
  BuildArena(Obstacle::Wall)->transform().Find("Wall")->gameObject().SetLayer(12);
  NavMeshSettings settings;
  auto all = NavMesh::Build(nullptr, settings);
  settings.layerMask = kAllLayers & ~(1u << 12);
  auto withoutWall = NavMesh::Build(nullptr, settings);
  ASSERT_NE(all, nullptr);
  ASSERT_NE(withoutWall, nullptr);
  NavMeshHit hit;
  EXPECT_TRUE(all->Raycast({-3, 0, 0}, {3, 0, 0}, hit));
  EXPECT_FALSE(withoutWall->Raycast({-3, 0, 0}, {3, 0, 0}, hit));
  EXPECT_NE(all->Id(), withoutWall->Id());
}

TEST_F(NavMeshTest, NothingToBuildFromGivesNoMeshAndAWarning) {
  GameObject* empty = GameObject::Create("Empty");
  LogCapture log;
  EXPECT_EQ(NavMesh::Build(empty), nullptr);
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
}

TEST_F(NavMeshTest, TheSurfaceBuildsTheCurrentMeshInStartAndClearsItWhenTheArenaGoes) {
  GameObject* arena = BuildArena(Obstacle::Wall);
  auto* surface = arena->AddComponent<NavMeshSurface>();
  // Adding the surface does not build yet. Start runs in the first frame, and the mesh is there
  // after it.
  EXPECT_EQ(NavMesh::Current(), nullptr);
  RunFrames(1);
  ASSERT_NE(NavMesh::Current(), nullptr);
  EXPECT_EQ(NavMesh::CurrentShared(), surface->Data());

  // A second arena loaded on top takes over; the first one going does not clear it.
  GameObject* next = BuildArena(Obstacle::None);
  // Moved before the frame in which Start builds, so the mesh is made where the arena finally
  // stands.
  next->transform().SetPosition({40, 0, 0});
  auto* nextSurface = next->AddComponent<NavMeshSurface>();
  RunFrames(1);
  EXPECT_EQ(NavMesh::CurrentShared(), nextSurface->Data());
  // The surface that goes is no longer the owner of the current mesh. It may clear the current one
  // only while that is still its own, or the arena loaded on top would lose its floor.
  Object::Destroy(arena);
  RunFrames(1);
  EXPECT_EQ(NavMesh::CurrentShared(), nextSurface->Data());
  Object::Destroy(next);
  RunFrames(1);
  EXPECT_EQ(NavMesh::Current(), nullptr);
}

}  // namespace
