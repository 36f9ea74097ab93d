/*
 * Builds small worlds of fighters, steps them frame by frame and checks where the camera ends up.
 * A target group turns weighted members into a centre and bounds, the rig turns those into a focus
 * point, a distance and a camera pose, and a confiner may pull the focus or the whole view back
 * into an arena shape. Most checks project world points back through the camera, so they judge the
 * picture and not the rig's inner numbers. Poses are written while frames run, so a test sets up
 * its objects, runs at least one frame and then reads. The later tests cover the camera's own
 * projection maths, the choice of main camera and loading the components from a JSON template.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraComponents.h"
#include "engine/camera/CameraConfiner2D.h"
#include "engine/camera/CameraRig.h"
#include "engine/camera/CameraTargetGroup.h"
#include "engine/camera/Matrix4x4.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/data/SceneFile.h"
#include "tests/support/TestWorld.h"

namespace engine {
// GoogleTest finds this through argument-dependent lookup, so it has to sit in the same namespace
// as Vector3. Without it a failed EXPECT_EQ on two vectors would not show readable coordinates.
void PrintTo(const Vector3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
}  // namespace engine

using namespace engine;

namespace {

::testing::AssertionResult Near(Vector3 a, Vector3 b, float tolerance) {
  // The tolerance bounds the straight-line distance, so errors on the three axes share it. A NaN
  // coordinate makes the comparison false and so counts as a failure.
  if (Vector3::Distance(a, b) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not within "
                                       << tolerance << " of (" << b.x << ", " << b.y << ", " << b.z << ")";
}

// The fixture's three pointers describe the rig most recently built. Tests that call MakeRig in a
// loop leave the earlier rigs, groups and members in the world and simply repoint these, so a case
// must read results before the next one starts.
class CameraTest : public test::CoreTest {
 protected:
  static GameObject* At(const std::string& name, Vector3 position) {
    GameObject* g = GameObject::Create(name);
    g->transform().SetPosition(position);
    return g;
  }

  // A tagged camera carrying its rig, and a separate target group: the match's setup.
  void MakeRig() {
    GameObject* camObject = At("Main Camera", {});
    camObject->SetTag(Camera::kMainCameraTag);
    cam = camObject->AddComponent<Camera>();
    // The rig shares the camera's object here, so moving its own object moves the camera and no
    // SetCameraTransform call is needed.
    rig = camObject->AddComponent<CameraRig>();
    group = At("TargetGroup", {})->AddComponent<CameraTargetGroup>();
    rig->SetTargetGroup(group);
  }

  Transform* Member(Vector3 position, float weight, float radius = 1.0f) {
    // The name's number is the member count before the add, giving Fighter0, Fighter1 and so on.
    // MakeRig must have run first, because group is null until then.
    GameObject* g = At("Fighter" + std::to_string(group->Members().size()), position);
    group->AddMember(&g->transform(), weight, radius);
    return &g->transform();
  }

  Camera* cam = nullptr;
  CameraRig* rig = nullptr;
  CameraTargetGroup* group = nullptr;
};

// --- Target group --------------------------------------------------------------------

TEST_F(CameraTest, GroupCentreIsWeightedAndSkipsWeightlessMembers) {
  struct Case {
    const char* name;
    std::vector<Vector3> positions;
    std::vector<float> weights;
    Vector3 centre;
  };
  // The centre is the weighted sum of positions over the sum of weights: for weights 1 and 0.8 at
  // x = 0 and 9 that is 7.2 / 1.8 = 4. The negative case matters because 1 + -1 would otherwise
  // give a total weight of zero to divide by.
  const Case cases[] = {
      {"single member", {{3, 0, 4}}, {1.0f}, {3, 0, 4}},
      {"player and one opponent", {{0, 0, 0}, {9, 0, 0}}, {1.0f, 0.8f}, {4, 0, 0}},
      {"player and two opponents", {{0, 0, 0}, {9, 0, 0}, {0, 0, 9}}, {1.0f, 0.8f, 0.8f}, {7.2f / 2.6f, 0, 7.2f / 2.6f}},
      {"a weightless member is ignored", {{0, 0, 0}, {9, 0, 0}, {100, 0, 0}}, {1.0f, 0.8f, 0.0f}, {4, 0, 0}},
      {"negative weight counts as none", {{2, 0, 2}, {-50, 0, 0}}, {1.0f, -1.0f}, {2, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The group starts at (7, 7, 7), which is no case's centre, so the later transform check can
    // pass only if the group really moved.
    auto* g = At("Group", {7, 7, 7})->AddComponent<CameraTargetGroup>();
    for (size_t i = 0; i < c.positions.size(); ++i)
      g->AddMember(&At("M", c.positions[i])->transform(), c.weights[i], 1.0f);
    EXPECT_FALSE(g->IsEmpty());
    // Center() is right before any frame has run, so it is worked out from the members on request,
    // while the transform catches up during the next frame.
    EXPECT_TRUE(Near(g->Center(), c.centre, 1e-4f));
    RunFrames(1);
    EXPECT_TRUE(Near(g->transform().Position(), c.centre, 1e-4f)) << "the group's transform follows its centre";
  }
}

TEST_F(CameraTest, GroupBoundsEncloseEveryCountedMemberWhole) {
  auto* g = At("Group", {})->AddComponent<CameraTargetGroup>();
  g->AddMember(&At("Player", {0, 0, 0})->transform(), 1.0f, 1.0f);
  g->AddMember(&At("Enemy", {10, 0, 0})->transform(), 0.8f, 2.0f);
  // If this weightless member were counted, the box would reach to z = -51 and the sphere would
  // grow to match.
  g->AddMember(&At("Benched", {0, 0, -50})->transform(), 0.0f, 1.0f);

  // The weights move the centre toward the player but the sphere still holds the
  // light member's whole radius.
  CameraTargetGroup::Sphere s = g->BoundingSphere();
  // The centre is 10 * 0.8 / 1.8 = 4.44. The enemy's far side at x = 12 is then 7.56 away, more
  // than the player's 4.44 + 1 = 5.44, so the enemy sets the radius.
  EXPECT_TRUE(Near(s.center, {8.0f / 1.8f, 0, 0}, 1e-4f));
  EXPECT_NEAR(s.radius, 10.0f - 8.0f / 1.8f + 2.0f, 1e-4f);
  // Measured from the origin, the player needs only its own radius of 1, and the enemy needs 10 +
  // 2.
  EXPECT_NEAR(g->RadiusAround({0, 0, 0}), 12.0f, 1e-4f);

  CameraTargetGroup::Box b = g->BoundingBox();
  // Each axis takes the widest member: the player's radius of 1 sets the low x, while the enemy's
  // radius of 2 sets y and z.
  EXPECT_TRUE(Near(b.Min(), {-1, -2, -2}, 1e-4f));
  EXPECT_TRUE(Near(b.Max(), {12, 2, 2}, 1e-4f));
}

TEST_F(CameraTest, DeadMembersAreSkippedAtOnceAndPrunedAtTheNextLateUpdate) {
  auto* g = At("Group", {})->AddComponent<CameraTargetGroup>();
  Transform* player = &At("Player", {0, 0, 0})->transform();
  Transform* left = &At("Left", {9, 0, 0})->transform();
  Transform* right = &At("Right", {0, 0, 9})->transform();
  g->AddMember(player, 1.0f, 1.0f);
  g->AddMember(left, 0.8f, 1.0f);
  g->AddMember(right, 0.8f, 1.0f);
  RunFrames(1);

  Object::Destroy(&right->gameObject());
  RunFrames(1);  // destroyed at the end of this frame, after the group's LateUpdate
  // Asserted, not expected, because the next check indexes element 2. The entry stays listed for
  // now since the group's LateUpdate ran before the object went away.
  ASSERT_EQ(g->Members().size(), 3u);
  EXPECT_FALSE(g->Members()[2].target) << "the handle reads as gone";
  // With the right-hand member gone the sum is back to 7.2 / 1.8 = 4, although its entry is still
  // in the list.
  EXPECT_TRUE(Near(g->Center(), {4, 0, 0}, 1e-4f)) << "a dead member no longer counts";

  RunFrames(1);
  ASSERT_EQ(g->Members().size(), 2u);
  // Pruning keeps the order of the survivors, so the indexes of the members ahead of the removed
  // one do not change.
  EXPECT_EQ(g->FindMember(player), 0);
  EXPECT_EQ(g->FindMember(left), 1);
  EXPECT_TRUE(Near(g->transform().Position(), {4, 0, 0}, 1e-4f));

  // With every member gone the group is empty and stays where it was.
  Object::Destroy(&player->gameObject());
  Object::Destroy(&left->gameObject());
  // Two frames are needed: the objects go away at the end of the first, and the second one's
  // LateUpdate prunes their entries.
  RunFrames(2);
  EXPECT_TRUE(g->Members().empty());
  EXPECT_TRUE(g->IsEmpty());
  EXPECT_TRUE(Near(g->transform().Position(), {4, 0, 0}, 1e-4f));
}

TEST_F(CameraTest, AddingAMemberTwiceUpdatesItAndRemovingReportsWhetherItWasThere) {
  auto* g = At("Group", {})->AddComponent<CameraTargetGroup>();
  Transform* a = &At("A", {1, 0, 0})->transform();
  Transform* b = &At("B", {5, 0, 0})->transform();
  g->AddMember(a, 1.0f, 1.0f);
  g->AddMember(b, 0.8f, 1.0f);
  // Adding the same transform again overwrites its weight and radius in place at index 0. A second
  // entry would count the fighter twice in the centre.
  g->AddMember(a, 0.5f, 3.0f);
  ASSERT_EQ(g->Members().size(), 2u);
  EXPECT_FLOAT_EQ(g->Members()[0].weight, 0.5f);
  EXPECT_FLOAT_EQ(g->Members()[0].radius, 3.0f);

  EXPECT_TRUE(g->RemoveMember(a));
  EXPECT_FALSE(g->RemoveMember(a));
  EXPECT_EQ(g->FindMember(a), -1);
  // Removing index 0 moves the later member down, so an index from FindMember must not be kept
  // across a removal.
  EXPECT_EQ(g->FindMember(b), 0);

  // Opened just before the null add, so the one warning counted below belongs to that call. The
  // list keeps its single member.
  LogCapture log;
  g->AddMember(nullptr, 1.0f, 1.0f);
  EXPECT_EQ(g->Members().size(), 1u);
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
}

// --- Rig framing ---------------------------------------------------------------------

TEST_F(CameraTest, RigFramesEveryMemberOnceSettled) {
  struct Case {
    const char* name;
    int screenWidth, screenHeight;
    bool orthographic;
    std::vector<Vector3> positions;  // the first is the player (weight 1), the rest 0.8
    bool spread;                     // wide enough that the fit must be tight
  };
  const Case cases[] = {
      {"two close together", 1080, 1920, false, {{0, 0, 0}, {2, 0, 1}}, false},
      {"wide along x", 1080, 1920, false, {{-10, 0, 0}, {10, 0, 0}}, true},
      {"deep along z", 1080, 1920, false, {{0, 0, -12}, {0, 0, 12}}, true},
      {"four corners", 1080, 1920, false, {{-8, 0, -8}, {8, 0, -8}, {8, 0, 8}, {-8, 0, 8}}, true},
      {"player far to one side", 1080, 1920, false, {{15, 0, 3}, {-6, 0, -9}, {-6, 0, 9}}, true},
      {"members off the ground", 1080, 1920, false, {{0, 4, 0}, {6, 0, -6}, {-3, 1, 2}}, true},
      {"landscape screen", 1920, 1080, false, {{-10, 0, 0}, {10, 0, 4}}, true},
      {"orthographic camera", 1080, 1920, true, {{-10, 0, -3}, {10, 0, 5}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The camera's aspect follows the screen size, so the size is set before the rig frames
    // anything.
    Screen::SetSize(c.screenWidth, c.screenHeight);
    MakeRig();
    cam->SetOrthographic(c.orthographic);
    std::vector<Transform*> members;
    for (size_t i = 0; i < c.positions.size(); ++i) members.push_back(Member(c.positions[i], i == 0 ? 1.0f : 0.8f));
    RunSeconds(4);  // several damping times

    ASSERT_TRUE(rig->HasPose());
    // Without this check, a rig stuck at its distance limit could still pass the cases whose
    // members happen to fit.
    EXPECT_LT(rig->Distance(), rig->MaxDistance()) << "not held back by the distance limit";
    // The focus must project to the middle of the picture, viewport (0.5, 0.5), whatever the
    // screen shape or projection.
    Vector3 focus = cam->WorldToViewportPoint(rig->FocusPoint());
    EXPECT_NEAR(focus.x, 0.5f, 1e-4f);
    EXPECT_NEAR(focus.y, 0.5f, 1e-4f);
    Vector3 back = cam->transform().Position() - rig->FocusPoint();
    EXPECT_GT(back.y, 0) << "from above";
    EXPECT_LT(back.z, 0) << "from behind";

    float reach = 0;
    for (Transform* m : members) {
      // Each member's whole sphere is in view, not just its centre.
      Vector3 p = m->Position();
      // The member's centre plus one unit along the camera's right and up axes, both ways, since
      // Member defaults to radius 1. These are the directions in which the sphere spreads on
      // screen.
      const Vector3 offsets[] = {{}, cam->transform().Right(), -cam->transform().Right(), cam->transform().Up(),
                                 -cam->transform().Up()};
      for (Vector3 o : offsets) {
        // The factor 0.999 keeps each sample just inside the sphere, so a tight fit that touches
        // the frame's edge does not fail on rounding.
        Vector3 v = cam->WorldToViewportPoint(p + o * 0.999f);
        EXPECT_GT(v.x, 0.0f);
        EXPECT_LT(v.x, 1.0f);
        EXPECT_GT(v.y, 0.0f);
        EXPECT_LT(v.y, 1.0f);
        // The viewport's z is the depth along the view. It is checked too because a point behind a
        // perspective camera can still land between 0 and 1 in x and y.
        EXPECT_GT(v.z, cam->NearClipPlane());
      }
      Vector3 v = cam->WorldToViewportPoint(p);
      // The frame's edge is 0.5 from the middle, so a reach above 0.3 puts the outermost member's
      // centre more than 60% of the way out. This catches a rig that shows everybody by backing
      // off too far.
      reach = std::max({reach, std::fabs(v.x - 0.5f), std::fabs(v.y - 0.5f)});
    }
    if (c.spread) {
      EXPECT_GT(reach, 0.3f) << "spread-out members fill the frame";
    }
  }
}

TEST_F(CameraTest, RigLooksFromItsPitchAndWritesIntoTheGivenCameraTransform) {
  GameObject* rigObject = At("Rig", {});
  rig = rigObject->AddComponent<CameraRig>();
  group = At("Group", {})->AddComponent<CameraTargetGroup>();
  rig->SetTargetGroup(group);
  GameObject* camObject = At("Camera", {});
  cam = camObject->AddComponent<Camera>();
  // Rig and camera sit on different objects here, so the rig has to be told which transform to
  // write.
  rig->SetCameraTransform(&camObject->transform());
  rig->SetPitch(40);
  rig->SetYaw(90);
  group->AddMember(&At("Player", {2, 0, 3})->transform(), 1.0f, 1.0f);
  RunFrames(1);

  EXPECT_TRUE(Near(cam->transform().Forward(), Quaternion::Euler(40, 90, 0) * Vector3::Forward(), 1e-5f));
  // A positive pitch looks down: 40 degrees gives y = -sin 40 = -0.643. Yaw turns about the
  // vertical and leaves this value alone.
  EXPECT_NEAR(cam->transform().Forward().y, -std::sin(40 * kDeg2Rad), 1e-5f);
  Vector3 toFocus = Vector3{2, 0, 3} - cam->transform().Position();
  EXPECT_NEAR(Vector3::Angle(toFocus, cam->transform().Forward()), 0.0f, 0.05f);
  // The angle check above fixes the direction to the focus and this one fixes the length, so
  // together they place the camera at the focus minus its forward vector times Distance().
  EXPECT_NEAR(toFocus.Magnitude(), rig->Distance(), 1e-3f);
  EXPECT_EQ(rigObject->transform().Position(), Vector3(0, 0, 0)) << "the rig's own transform is left alone";
}

TEST_F(CameraTest, EmptyGroupLeavesTheCameraWhereItIs) {
  MakeRig();
  cam->transform().SetPosition({1, 2, 3});
  // The group has a member but no weight, which counts as empty: the rig takes no pose and writes
  // nothing to the camera.
  Transform* benched = Member({10, 0, 10}, 0.0f);
  RunFrames(3);
  EXPECT_FALSE(rig->HasPose());
  EXPECT_EQ(cam->transform().Position(), Vector3(1, 2, 3));

  // The first pose is taken at once, not damped in from wherever the camera was.
  group->AddMember(benched, 1.0f, 1.0f);
  RunFrames(1);
  EXPECT_TRUE(Near(rig->FocusPoint(), {10, 0, 10}, 1e-5f));
}

// --- Confiner ------------------------------------------------------------------------

TEST_F(CameraTest, ConfinerKeepsTheFocusInsideTheArenaShape) {
  struct Case {
    const char* name;
    Vector3 shapePosition;
    Vector2 levelSize;            // the shape's local scale is (x, y, 0)
    std::vector<Vector2> points;  // empty: the unit rectangle
    Vector3 member;
    Vector3 focus;
  };
  // The unit rectangle is centred on the shape, so size 10 x 20 covers x from -5 to 5 and z from
  // -10 to 10, and the 4 x 4 one at (100, 50) starts at (98, 48). The triangle's points scale to
  // (0, 0), (10, 0) and (0, 10); its long edge is x + z = 10, whose nearest point to (10, 10) is
  // (5, 5).
  const Case cases[] = {
      {"inside is left alone", {0, 0, 0}, {10, 20}, {}, {3, 0, 4}, {3, 0, 4}},
      {"past the right edge", {0, 0, 0}, {10, 20}, {}, {30, 0, 1}, {5, 0, 1}},
      {"past a corner", {0, 0, 0}, {10, 20}, {}, {-30, 0, -40}, {-5, 0, -10}},
      {"past the far edge (size y runs along z)", {0, 0, 0}, {10, 20}, {}, {2, 0, 50}, {2, 0, 10}},
      {"height above the ground is kept", {0, 0, 0}, {10, 20}, {}, {30, 2, 0}, {5, 2, 0}},
      {"shape away from the origin", {100, 0, 50}, {4, 4}, {}, {0, 0, 0}, {98, 0, 48}},
      {"triangle: nearest point of the long edge", {0, 0, 0}, {10, 10}, {{0, 0}, {1, 0}, {0, 1}}, {10, 0, 10}, {5, 0, 5}},
      {"triangle: inside", {0, 0, 0}, {10, 10}, {{0, 0}, {1, 0}, {0, 1}}, {2, 0, 3}, {2, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeRig();
    rig->SetDamping(0);
    GameObject* bounds = At("CameraBounds", c.shapePosition);
    // Turning the flat shape 90 degrees about x lays it on the ground, so its local y runs along
    // world z.
    bounds->transform().SetLocalEulerAngles({90, 0, 0});
    auto* shape = bounds->AddComponent<BoundingShape2D>();
    if (!c.points.empty()) {
      shape->SetShapeType(BoundingShapeType::Polygon);
      shape->SetPoints(c.points);
    }
    auto* confiner = rig->gameObject().AddComponent<CameraConfiner2D>();
    confiner->SetBoundingShape(shape);
    // The scale is set after the shape was handed to the confiner, so the result also depends on
    // the confiner using the shape's transform as it is when the frame runs.
    confiner->BoundingShape()->transform().SetLocalScale({c.levelSize.x, c.levelSize.y, 0});
    Member(c.member, 1.0f);
    RunFrames(1);

    EXPECT_TRUE(Near(rig->FocusPoint(), c.focus, 1e-4f));
    // Clamped points lie exactly on the outline, so Contains has to accept the edge as inside.
    EXPECT_TRUE(shape->Contains(rig->FocusPoint()));
    Vector3 v = cam->WorldToViewportPoint(rig->FocusPoint());
    EXPECT_NEAR(v.x, 0.5f, 1e-4f);
    EXPECT_NEAR(v.y, 0.5f, 1e-4f);
    EXPECT_EQ(rig->Confiner(), confiner) << "found on the rig's own object";
  }
}

TEST_F(CameraTest, ConfinedRigStillFramesMembersOutsideTheShape) {
  MakeRig();
  GameObject* bounds = At("CameraBounds", {});
  bounds->transform().SetLocalEulerAngles({90, 0, 0});
  bounds->transform().SetLocalScale({6, 6, 0});
  auto* confiner = rig->gameObject().AddComponent<CameraConfiner2D>();
  confiner->SetBoundingShape(bounds->AddComponent<BoundingShape2D>());
  Transform* a = Member({12, 0, 0}, 1.0f);
  Transform* b = Member({20, 0, 4}, 0.8f);
  RunSeconds(4);
  // The group's centre is (12 + 16) / 1.8 = 15.6 in x and 3.2 / 1.8 = 1.78 in z. The 6 x 6 shape
  // ends at 3 on both axes, so x is clamped and z is left as it was. The checks below then need
  // the rig to back off far enough to show members well off its focus.
  EXPECT_TRUE(Near(rig->FocusPoint(), {3, 0, 3.2f / 1.8f}, 1e-4f));
  for (Transform* m : {a, b}) {
    Vector3 v = cam->WorldToViewportPoint(m->Position());
    EXPECT_GT(v.x, 0.0f);
    EXPECT_LT(v.x, 1.0f);
    EXPECT_GT(v.y, 0.0f);
    EXPECT_LT(v.y, 1.0f);
  }

  // A disabled confiner lets the focus go to the group's centre.
  confiner->SetEnabled(false);
  // With damping off, the single frame below is enough to carry the focus all the way to the
  // centre.
  rig->SetDamping(0);
  RunFrames(1);
  EXPECT_TRUE(Near(rig->FocusPoint(), group->Center(), 1e-4f));
}

// --- Keeping the whole view on the arena ---------------------------------------------

// Where the ray through a viewport corner meets the ground (y = 0); false when it never does.
bool GroundUnderCorner(const Camera& cam, Vector2 viewport, Vector3& out) {
  Ray ray = cam.ViewportPointToRay(viewport);
  // Level and rising rays are refused, which also keeps the division below away from zero. out is
  // left untouched in that case, so callers must test the result first.
  if (ray.direction.y >= -1e-4f) return false;
  // From a height of 10 with direction y = -0.5, the ray meets the ground after 10 / 0.5 = 20
  // units.
  out = ray.GetPoint(-ray.origin.y / ray.direction.y);
  return true;
}

class ArenaViewTest : public CameraTest {
 protected:
  // The match's camera over a `size` rectangle that the view must stay inside.
  void MakeArena(Vector2 size, float minDistance, float maxDistance) {
    Screen::SetSize(540, 960);
    MakeRig();
    cam->SetFieldOfView(50);
    rig->SetDamping(0);
    rig->SetMinDistance(minDistance);
    rig->SetMaxDistance(maxDistance);
    // This holds the whole picture inside the shape. The confiner on its own limits just the focus
    // point.
    rig->SetConfineView(true);
    GameObject* bounds = At("CameraBounds", {});
    bounds->transform().SetLocalEulerAngles({90, 0, 0});
    shape = bounds->AddComponent<BoundingShape2D>();
    // The size is set on the shape and the transform's scale is left at its default, so half of
    // size is also half of the arena in world units.
    shape->SetSize(size);
    rig->gameObject().AddComponent<CameraConfiner2D>()->SetBoundingShape(shape);
    half = size * 0.5f;
  }
  // Every corner of the picture looks at ground inside the arena's rectangle (or at
  // most `overhang` past it).
  void ExpectViewInsideArena(float overhang = 0) {
    // Four corners are enough: if all of them hit the ground, the picture covers a four-sided
    // patch of it, and a rectangle that holds the corners of such a patch holds all of it.
    const Vector2 corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (Vector2 c : corners) {
      Vector3 g;
      // An ASSERT in a helper returns from the helper alone, so the calling test carries on with
      // its remaining checks after a failure here.
      ASSERT_TRUE(GroundUnderCorner(*cam, c, g)) << "corner " << c.x << "," << c.y << " sees the horizon";
      // Comparing absolute values relies on the arena being centred on the origin, as MakeArena
      // places it.
      EXPECT_LE(std::fabs(g.x), half.x + overhang + 1e-3f) << "corner " << c.x << "," << c.y;
      EXPECT_LE(std::fabs(g.z), half.y + overhang + 1e-3f) << "corner " << c.x << "," << c.y;
    }
  }
  BoundingShape2D* shape = nullptr;
  // Half extents, with x along world x and y along world z. Resizing the shape later does not
  // update them, so ExpectViewInsideArena is valid just for the size given to MakeArena.
  Vector2 half;
};

TEST_F(ArenaViewTest, TheViewNeverLooksPastTheArenaWhereverTheFightIs) {
  struct Case {
    const char* name;
    std::vector<Vector3> positions;  // the first is the player
    float overhang;                  // how far past the arena the picture may reach
  };
  // In a near corner the picture, narrow at its bottom, can only show the player by
  // reaching a little past the side wall at its top.
  const Case cases[] = {
      {"in the middle", {{0, 0, 0}, {1.5f, 0, 1}}, 0},
      {"against the far wall", {{0, 0, 6}, {2, 0, 6}}, 0},
      {"against the near wall", {{1, 0, -6}, {2, 0, -5}}, 0},
      {"in the near left corner", {{-5.7f, 0, -5.7f}, {-5, 0, -5}}, 1.0f},
      {"in the far right corner", {{5.7f, 0, 5.7f}, {5, 0, 5.5f}}, 0},
      {"spread over the whole floor", {{0, 0, -6}, {-6, 0, 6}, {6, 0, 6}}, 0},
      {"standing on a crate", {{5, 1, 5}, {4, 0, 4}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The arena's half extents are 6.5 x 8.5 against the floor's 6 x 8, leaving half a unit around
    // the floor that the picture may show.
    MakeArena({13, 17}, 7, 11);  // a 12 x 16 floor
    for (size_t i = 0; i < c.positions.size(); ++i) Member(c.positions[i], i == 0 ? 1.0f : 0.8f, 0.6f);
    // Damping is zero in this fixture, so two frames settle the view and no long run is needed.
    RunFrames(2);
    ASSERT_TRUE(rig->HasPose());
    ExpectViewInsideArena(c.overhang);
    EXPECT_LE(rig->Distance(), 11 + 1e-3f);
    // The player is always in the picture.
    Vector3 v = cam->WorldToViewportPoint(c.positions[0]);
    EXPECT_GT(v.x, 0.0f);
    EXPECT_LT(v.x, 1.0f);
    EXPECT_GT(v.y, 0.0f);
    EXPECT_LT(v.y, 1.0f);
  }
}

TEST_F(ArenaViewTest, AGroupTooWideForTheLimitKeepsThePlayerAndStaysClose) {
  MakeArena({40, 40}, 4, 8);
  // The weighted centre is at x = (-12 + 9.6 + 9.6) / 1.8 = 4, which is 16 units to the player's
  // right. Within a distance of 8 the rig cannot show everyone, so it has to lean from that centre
  // toward the player.
  Transform* player = Member({-12, 0, -10}, 1.0f, 0.6f);
  Member({12, 0, 10}, 0.8f, 0.6f);
  Member({12, 0, -10}, 0.8f, 0.6f);
  RunFrames(2);
  EXPECT_NEAR(rig->Distance(), 8.0f, 1e-3f) << "the farthest allowed, not the distance framing all";
  Vector3 v = cam->WorldToViewportPoint(player->Position());
  EXPECT_GT(v.x, 0.05f);
  EXPECT_LT(v.x, 0.95f);
  EXPECT_GT(v.y, 0.05f);
  EXPECT_LT(v.y, 0.95f);
  // The lean is the least that brings the player in: the focus stays between the two.
  EXPECT_GT(rig->FocusPoint().x, player->Position().x);
  ExpectViewInsideArena();

  // Once the view may reach far enough, the whole group is back in the picture.
  rig->SetMaxDistance(80);
  // Both limits have to be lifted, because a small arena would hold the camera close just as the
  // old maximum did. half still describes the 40 x 40 arena from here on, so the arena check is
  // not repeated.
  shape->SetSize({200, 200});
  RunFrames(2);
  EXPECT_GT(rig->Distance(), 8.5f);
  for (const CameraTargetGroup::Target& m : group->Members()) {
    Vector3 w = cam->WorldToViewportPoint(m.target->Position());
    EXPECT_GT(w.x, 0.0f);
    EXPECT_LT(w.x, 1.0f);
  }
}

TEST_F(ArenaViewTest, ASmallArenaBeatsTheMinimumDistanceAndAnUnconfinedRigIgnoresIt) {
  MakeArena({6, 6}, 7, 11);
  Member({0, 0, 0}, 1.0f, 0.6f);
  RunFrames(2);
  const float fit = rig->ViewFitDistance();
  // The fit distance must be below the minimum of 7, or the next check could not tell which of the
  // two limits won.
  EXPECT_LT(fit, 7.0f);
  EXPECT_NEAR(rig->Distance(), fit, 1e-3f) << "closer than the minimum rather than showing the void";
  ExpectViewInsideArena();
  Vector3 corners[4];
  // ViewFootprint fills the corners and returns true while the view is confined. The arena is 6
  // deep, hence the bound of 3 on z.
  ASSERT_TRUE(rig->ViewFootprint(rig->FocusPoint(), rig->Distance(), corners));
  for (Vector3 corner : corners) EXPECT_LE(std::fabs(corner.z), 3 + 1e-3f);

  rig->SetConfineView(false);
  RunFrames(2);
  // One member of radius 0.6 needs less room than the minimum gives, so without the view limit the
  // distance goes back to 7.
  EXPECT_NEAR(rig->Distance(), 7.0f, 1e-3f);
  EXPECT_FALSE(rig->ViewFootprint(rig->FocusPoint(), rig->Distance(), corners));
  // Infinity stands for no limit, so taking the smaller of it and any distance leaves that
  // distance unchanged.
  EXPECT_TRUE(std::isinf(rig->ViewFitDistance()));

  // A view that reaches the horizon cannot be kept inside anything: the rig frames as before.
  rig->SetConfineView(true);
  // The vertical field of view is 50 degrees, so the top edge looks 25 degrees above the centre
  // line. With a pitch of 10 that is 15 degrees above the horizon, and the top corners do not
  // reach the ground.
  rig->SetPitch(10);
  RunFrames(2);
  EXPECT_TRUE(std::isinf(rig->ViewFitDistance()));
  EXPECT_NEAR(rig->Distance(), 7.0f, 1e-3f);
}

// --- Damping -------------------------------------------------------------------------

TEST_F(CameraTest, DampingCoversNinetyNinePercentInItsTimeAtAnyFrameRate) {
  MakeRig();
  rig->SetDamping(0.5f);
  Transform* player = Member({0, 0, 0}, 1.0f);
  // The first pose is taken without damping, which gives the move below an exact starting point.
  RunFrames(1);
  ASSERT_TRUE(Near(rig->FocusPoint(), {0, 0, 0}, 1e-6f));
  float startDistance = rig->Distance();

  player->SetPosition({6, 0, 0});
  float gap = 6.0f;
  for (int frame = 1; frame <= 30; ++frame) {  // 0.5 s at 60 Hz
    RunFrames(1);
    float now = Vector3::Distance(rig->FocusPoint(), {6, 0, 0});
    // The gap has to shrink on each frame and stay above zero: the focus neither stalls,
    // overshoots nor lands early.
    ASSERT_LT(now, gap) << "frame " << frame;
    ASSERT_GT(now, 0.0f) << "frame " << frame;
    gap = now;
  }
  // One percent of the 6 units is left after the damping time. Spread over 30 equal frames, each
  // keeps 0.01^(1/30), about 86%, of the gap before it.
  EXPECT_NEAR(gap, 0.06f, 1e-3f);
  RunSeconds(3);
  EXPECT_TRUE(Near(rig->FocusPoint(), {6, 0, 0}, 1e-4f));
  EXPECT_NEAR(rig->Distance(), startDistance, 1e-3f) << "one member: same framing once it has caught up";

  // The same half second in 60 short steps or 20 long ones ends in the same place.
  auto makeIdle = [&](const char* name) {
    auto* r = At(name, {})->AddComponent<CameraRig>();
    // A disabled rig is not stepped by the frame loop, so the UpdateRig calls below are its only
    // movement and the step sizes are exact.
    r->SetEnabled(false);  // stepped by hand below
    r->SetTargetGroup(group);
    r->SetDamping(0.5f);
    // Both rigs snap while the player is still at (6, 0, 0), which gives them the same start.
    // Creating them after the move would leave no gap to damp.
    r->SnapToTarget();
    return r;
  };
  CameraRig* fine = makeIdle("Fine");
  CameraRig* coarse = makeIdle("Coarse");
  player->SetPosition({-4, 0, 8});
  for (int i = 0; i < 60; ++i) fine->UpdateRig(0.5f / 60);
  // A fixed blend per step would carry the 60-step rig further than the 20-step one. Equal ends
  // need the blend to depend on the step's length.
  for (int i = 0; i < 20; ++i) coarse->UpdateRig(0.5f / 20);
  EXPECT_TRUE(Near(fine->FocusPoint(), coarse->FocusPoint(), 1e-4f));
  // 99% of the way from (6, 0, 0) to (-4, 0, 8) is (-3.9, 0, 7.92).
  EXPECT_TRUE(Near(fine->FocusPoint(), Vector3::Lerp({6, 0, 0}, {-4, 0, 8}, 0.99f), 1e-3f));
}

TEST_F(CameraTest, ZeroDampingSnapsAndAStoppedClockHoldsTheCamera) {
  MakeRig();
  rig->SetDamping(0);
  Transform* player = Member({0, 0, 0}, 1.0f);
  RunFrames(1);
  player->SetPosition({5, 0, -7});
  RunFrames(1);
  // Exact equality is intended: with zero damping the focus is the target itself and not a value
  // that approaches it.
  EXPECT_EQ(rig->FocusPoint(), Vector3(5, 0, -7));

  // With damping on, a step of zero length keeps the whole gap, since 0.01^0 = 1, so the camera
  // must not move at all while the clock is stopped.
  rig->SetDamping(1.0f);
  Time::SetTimeScale(0);
  Vector3 before = cam->transform().Position();
  player->SetPosition({-5, 0, 7});
  RunFrames(10);
  EXPECT_EQ(cam->transform().Position(), before);
  // Snapping does not depend on elapsed time, so it works even at time scale 0.
  rig->SnapToTarget();
  EXPECT_EQ(rig->FocusPoint(), Vector3(-5, 0, 7));
}

TEST_F(CameraTest, AShakeMovesTheViewOnRealTimeAndLeavesItWhereItWas) {
  MakeRig();
  rig->SetDamping(0);
  Member({0, 0, 0}, 1.0f);
  RunFrames(1);
  const Vector3 still = cam->transform().Position();

  // A hit-stop all but stops the game: the shake still plays and still ends.
  Time::SetTimeScale(0);
  rig->Shake(0.3f, 0.25f);
  rig->Shake(0.1f, 2.0f);  // weaker while the first runs: dropped
  float furthest = 0;
  for (int i = 0; i < 10; ++i) {
    RunFrames(1);
    furthest = std::max(furthest, Vector3::Distance(cam->transform().Position(), still));
    // The limit is 0.45 and not 0.3 because the amplitude need not cap the combined offset: two
    // axes at 0.3 each would already give 0.42.
    EXPECT_LE(Vector3::Distance(cam->transform().Position(), still), 0.3f * 1.5f);
  }
  EXPECT_GT(furthest, 0.05f);
  // 20 frames at 60 Hz are 0.33 s, past the 0.25 s of the first shake but well short of the 2 s of
  // the second. If the weaker one had been queued or had taken over, the amplitude would not be
  // zero here.
  RunFrames(10);  // 20 frames: past the quarter second
  EXPECT_EQ(rig->ShakeAmplitude(), 0.0f);
  // Exact equality shows that the shake is laid over the rig's pose and leaves no drift behind in
  // it.
  EXPECT_EQ(cam->transform().Position(), still);
}

// --- Camera --------------------------------------------------------------------------

TEST_F(CameraTest, ViewportPointsOfKnownPositions) {
  auto* c = At("Camera", {})->AddComponent<Camera>();
  const float aspect = 1080.0f / 1920.0f;
  EXPECT_FLOAT_EQ(c->Aspect(), aspect);
  // Half the height of the view at depth 10 under a 60 degree vertical field of view: 10 * tan 30
  // = 5.77. The half width is that times the aspect of 0.5625, about 3.25.
  const float up = 10 * std::tan(30 * kDeg2Rad);
  struct Case {
    Vector3 world;
    Vector3 viewport;
  };
  const Case perspective[] = {
      {{0, 0, 10}, {0.5f, 0.5f, 10}},
      {{0, up, 10}, {0.5f, 1, 10}},
      {{0, -up, 10}, {0.5f, 0, 10}},
      {{up * aspect, 0, 10}, {1, 0.5f, 10}},
      {{-up * aspect, up, 10}, {0, 1, 10}},
  };
  for (const Case& k : perspective) EXPECT_TRUE(Near(c->WorldToViewportPoint(k.world), k.viewport, 1e-5f));

  c->SetOrthographic(true);
  // The orthographic size is half the view's height, so y = 5 is the top edge. Depth has no effect
  // on x and y here, as the points at depths 3 and 30 show.
  c->SetOrthographicSize(5);
  const Case ortho[] = {
      {{0, 5, 3}, {0.5f, 1, 3}},
      {{5 * aspect, -5, 30}, {1, 0, 30}},
  };
  for (const Case& k : ortho) EXPECT_TRUE(Near(c->WorldToViewportPoint(k.world), k.viewport, 1e-5f));

  Ray ray = c->ViewportPointToRay({0.5f, 0.5f});
  // Rays start on the near plane and not at the camera's own position.
  EXPECT_TRUE(Near(ray.origin, {0, 0, c->NearClipPlane()}, 1e-6f));
  EXPECT_TRUE(Near(ray.direction, {0, 0, 1}, 1e-6f));
}

TEST_F(CameraTest, WorldViewportScreenAndRayRoundTrip) {
  struct Pose {
    const char* name;
    Vector3 position;
    Vector3 euler;
    float fov;
    bool orthographic;
  };
  const Pose poses[] = {
      {"at the origin", {0, 0, 0}, {0, 0, 0}, 60, false},
      {"rig view from behind and above", {0, 14, -10}, {55, 0, 0}, 60, false},
      {"turned and rolled", {3, -2, 7}, {-20, 135, 15}, 40, false},
      {"wide lens", {-5, 1, 2}, {10, -60, 0}, 100, false},
      {"orthographic", {1, 10, -4}, {60, 30, 0}, 60, true},
  };
  for (const Pose& pose : poses) {
    SCOPED_TRACE(pose.name);
    GameObject* g = At("Camera", pose.position);
    g->transform().SetEulerAngles(pose.euler);
    auto* c = g->AddComponent<Camera>();
    c->SetFieldOfView(pose.fov);
    c->SetOrthographic(pose.orthographic);
    c->SetOrthographicSize(6);
    // The product applies the view matrix first and then the projection. Swapping the factors
    // would give a different transform.
    const Matrix4x4 viewProjection = c->ProjectionMatrix() * c->ViewMatrix();
    // The third number is depth. Each depth has to lie between the near and far planes for the ray
    // and clip-range checks below to hold.
    const Vector3 viewports[] = {{0.5f, 0.5f, 5}, {0.1f, 0.9f, 2}, {0.95f, 0.05f, 40}, {0.3f, 0.6f, 0.5f}, {1, 1, 12}};
    for (Vector3 vp : viewports) {
      Vector3 world = c->ViewportToWorldPoint(vp);
      EXPECT_TRUE(Near(c->WorldToViewportPoint(world), vp, 1e-3f));

      Vector3 screen = c->WorldToScreenPoint(world);
      EXPECT_NEAR(screen.x, vp.x * 1080, 0.05f);
      EXPECT_NEAR(screen.y, vp.y * 1920, 0.05f);
      // The screen point keeps the depth in z, and without it the point could not be turned back
      // into a world position.
      EXPECT_TRUE(Near(c->ScreenToWorldPoint(screen), world, 1e-3f));

      // The ray through the point's pixel passes through the point, ahead of its origin.
      Ray ray = c->ScreenPointToRay({screen.x, screen.y});
      EXPECT_NEAR(ray.direction.Magnitude(), 1.0f, 1e-5f);
      // Projecting onto the ray gives the distance along it only because the direction has length
      // 1, as checked just above.
      float along = Vector3::Dot(world - ray.origin, ray.direction);
      EXPECT_GT(along, 0.0f);
      EXPECT_TRUE(Near(ray.GetPoint(along), world, 1e-3f));

      // The matrices the renderer gets put the point at the same place.
      Vector3 ndc = viewProjection.MultiplyPoint(world);
      // Normalised device coordinates run from -1 to 1 and the viewport from 0 to 1, so -0.8
      // becomes 0.1 and 0.8 becomes 0.9.
      EXPECT_NEAR(ndc.x * 0.5f + 0.5f, vp.x, 1e-3f);
      EXPECT_NEAR(ndc.y * 0.5f + 0.5f, vp.y, 1e-3f);
      EXPECT_GT(ndc.z, -1.0f);
      EXPECT_LT(ndc.z, 1.0f);
    }
    Object::Destroy(g);
    // Destroy takes effect at the end of a frame, so one frame is run to clear this camera before
    // the next pose.
    RunFrames(1);
  }
}

TEST_F(CameraTest, ViewMatrixIsTheInverseCameraPoseWithZFlippedAndInverseUndoesIt) {
  GameObject* g = At("Camera", {3, 4, -5});
  g->transform().SetEulerAngles({30, 45, 10});
  auto* c = g->AddComponent<Camera>();
  Matrix4x4 pose = Matrix4x4::TRS(g->transform().Position(), g->transform().Rotation(), Vector3::One());
  // The view matrix is the z flip times the inverse of the pose, so multiplying by the pose leaves
  // just the flip. The flip is there because the camera looks along +z while OpenGL's view space
  // looks along -z.
  Matrix4x4 flip = c->ViewMatrix() * pose;
  Matrix4x4 inverse = pose.Inverse() * pose;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      EXPECT_NEAR(flip(row, col), Matrix4x4::Scale({1, 1, -1})(row, col), 1e-5f) << row << "," << col;
      EXPECT_NEAR(inverse(row, col), Matrix4x4::Identity()(row, col), 1e-5f) << row << "," << col;
    }
  // Column-major: the translation sits in elements 12, 13, 14 as OpenGL expects.
  Matrix4x4 t = Matrix4x4::Translate({7, 8, 9});
  EXPECT_EQ(t.Data()[12], 7);
  EXPECT_EQ(t.Data()[13], 8);
  EXPECT_EQ(t.Data()[14], 9);
  EXPECT_EQ(Matrix4x4{}.Inverse(), Matrix4x4{}) << "singular gives zero";
}

TEST_F(CameraTest, MainPicksTheFirstEnabledTaggedCameraElseTheFirstEnabled) {
  // With no camera in the world the answer is null, so callers have to be ready for that.
  EXPECT_EQ(Camera::Main(), nullptr);
  auto* plain = At("Plain", {})->AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(), plain);

  GameObject* taggedObject = At("Tagged", {});
  taggedObject->SetTag(Camera::kMainCameraTag);
  auto* tagged = taggedObject->AddComponent<Camera>();
  GameObject* laterObject = At("Later", {});
  laterObject->SetTag(Camera::kMainCameraTag);
  auto* later = laterObject->AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(), tagged);
  EXPECT_EQ(Camera::AllCamerasCount(), 3);

  tagged->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), later);
  // Disabling a component and deactivating its object are both tried, because either one has to
  // take the camera out of the choice and out of the count.
  later->gameObject().SetActive(false);
  EXPECT_EQ(Camera::Main(), plain) << "no enabled tagged camera: the first enabled one";
  EXPECT_EQ(Camera::AllCamerasCount(), 1);

  tagged->SetEnabled(true);
  EXPECT_EQ(Camera::Main(), tagged);
  Object::Destroy(taggedObject);
  RunFrames(1);
  EXPECT_EQ(Camera::Main(), plain);
  plain->gameObject().SetTag(Camera::kMainCameraTag);
  // Both cameras are now tagged and enabled, and the plain one wins as the first. Had its tag been
  // read just when the component was added, the later camera would be picked instead.
  laterObject->SetActive(true);
  EXPECT_EQ(Camera::Main(), plain) << "the tag is read when asked";
}

// --- Scene files ---------------------------------------------------------------------

TEST_F(CameraTest, ComponentsReadTheirFieldsFromATemplate) {
  // The template names its components by type string, so the types have to be registered before
  // Instantiate can find them.
  RegisterCameraComponents();
  for (const char* type : {"Camera", "CameraTargetGroup", "BoundingShape2D", "CameraConfiner2D", "CameraRig"})
    EXPECT_NE(ComponentRegistry::Find(type), nullptr) << type;

  // The rig moves its own object, so the things it frames live beside it.
  auto root = Json::Parse(R"({
    "name": "Arena",
    "children": [
      {"name": "CameraRig", "tag": "MainCamera", "components": [
        {"type": "Camera", "fields": {"fieldOfView": 50, "nearClipPlane": 0.5, "farClipPlane": 300,
                                       "clearFlags": "SolidColor", "backgroundColor": "#336699", "depth": -1}},
        {"type": "CameraRig", "fields": {"targetGroup": "Group", "pitch": 60, "yaw": 10, "framingPadding": 2,
                                          "minDistance": 3, "maxDistance": 70, "damping": 0}},
        {"type": "CameraConfiner2D", "fields": {"boundingShape2D": "Bounds"}}]},
      {"name": "Group", "components": [{"type": "CameraTargetGroup", "fields": {"members": [
          {"target": "Player", "weight": 1, "radius": 1.5}, {"target": "Enemy", "weight": 0.8}]}}]},
      {"name": "Player", "position": [0, 0, 0]},
      {"name": "Enemy", "position": [40, 0, 0]},
      {"name": "Bounds", "rotation": [90, 0, 0], "scale": [20, 10, 0],
       "components": [{"type": "BoundingShape2D", "fields": {"shapeType": "Rectangle", "offset": [0.25, 0]}}]}
    ]})");
  ASSERT_TRUE(root.has_value());
  Prefab prefab{"Test/Arena", *root};
  LogCapture log;
  GameObject* arena = Instantiate(&prefab);
  ASSERT_NE(arena, nullptr);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0) << (log.Entries().empty() ? "" : log.Entries()[0].text);
  GameObject* g = &arena->transform().Find("CameraRig")->gameObject();

  auto* c = g->GetComponent<Camera>();
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->FieldOfView(), 50);
  EXPECT_FLOAT_EQ(c->NearClipPlane(), 0.5f);
  EXPECT_FLOAT_EQ(c->FarClipPlane(), 300);
  EXPECT_EQ(c->ClearFlags(), CameraClearFlags::SolidColor);
  // The last pair of #336699 is 0x99 = 153, so blue is 153 / 255 = 0.6.
  EXPECT_NEAR(c->BackgroundColor().b, 0x99 / 255.0f, 1e-6f);
  EXPECT_FLOAT_EQ(c->Depth(), -1);
  EXPECT_EQ(Camera::Main(), c);

  auto* r = g->GetComponent<CameraRig>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->TargetGroup(), arena->transform().Find("Group")->gameObject().GetComponent<CameraTargetGroup>());
  EXPECT_FLOAT_EQ(r->Pitch(), 60);
  EXPECT_FLOAT_EQ(r->Yaw(), 10);
  EXPECT_FLOAT_EQ(r->FramingPadding(), 2);
  EXPECT_FLOAT_EQ(r->MinDistance(), 3);
  EXPECT_FLOAT_EQ(r->MaxDistance(), 70);
  EXPECT_FLOAT_EQ(r->Damping(), 0);

  const auto& members = r->TargetGroup()->Members();
  ASSERT_EQ(members.size(), 2u);
  // References are written as object names and must resolve to the instances inside this arena,
  // which the pointer comparison checks.
  EXPECT_EQ(members[0].target.Get(), arena->transform().Find("Player"));
  EXPECT_FLOAT_EQ(members[0].radius, 1.5f);
  EXPECT_EQ(members[1].target.Get(), arena->transform().Find("Enemy"));
  EXPECT_FLOAT_EQ(members[1].weight, 0.8f);
  // The enemy's entry gives no radius, so this is the default of 1.
  EXPECT_FLOAT_EQ(members[1].radius, 1.0f);

  auto* confiner = g->GetComponent<CameraConfiner2D>();
  ASSERT_NE(confiner, nullptr);
  ASSERT_NE(confiner->BoundingShape(), nullptr);
  EXPECT_EQ(confiner->BoundingShape()->Offset(), Vector2(0.25f, 0));

  // Rectangle 20 x 10 shifted by a quarter of its width: x in [-5, 15], z in [-5, 5].
  RunFrames(1);
  Vector3 centre = r->TargetGroup()->Center();
  // The centre is 40 * 0.8 / 1.8 = 17.8, beyond the shape's right edge at 15, so the focus check
  // below proves that the confiner from the template is at work.
  EXPECT_TRUE(Near(centre, {32.0f / 1.8f, 0, 0}, 1e-4f));
  EXPECT_TRUE(Near(r->FocusPoint(), {15, 0, 0}, 1e-4f));
  // x = -20 is moved to -5 and z = 9 to 5, while the height of 3 passes through unchanged.
  EXPECT_TRUE(Near(r->Confiner()->Confine({-20, 3, 9}), {-5, 3, 5}, 1e-4f));

  // Cleared so that the message counts at the end cover the bad template alone.
  log.Clear();
  auto bad = Json::Parse(R"({"name": "Bad", "components": [
      {"type": "Camera", "fields": {"clearFlags": "Sometimes"}},
      {"type": "CameraTargetGroup", "fields": {"members": [{"target": "X", "weight": "heavy"}]}}]})");
  Prefab badPrefab{"Test/Bad", *bad};
  GameObject* b = Instantiate(&badPrefab);
  ASSERT_NE(b, nullptr);
  // A value that cannot be read leaves the field at its default, and the component is still added
  // to the object.
  EXPECT_EQ(b->GetComponent<Camera>()->ClearFlags(), CameraClearFlags::Skybox);
  // One bad weight drops the entry, so no half-read member reaches the group. Each bad field is
  // reported once under its own name.
  EXPECT_TRUE(b->GetComponent<CameraTargetGroup>()->Members().empty());
  EXPECT_EQ(log.CountContaining("clearFlags"), 1);
  EXPECT_EQ(log.CountContaining("members"), 1);
}

}  // namespace
