// What the engine keeps between frames so as not to redo it: world poses held by each
// Transform, and the per-call lists of components that have work.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// The world position by walking up the parents, as a reference for the kept one.
Vector3 WalkedPosition(const Transform& t) {
  // Starts in the space of t's parent. A transform without a parent skips the loop, so its local
  // position is its world position.
  Vector3 p = t.LocalPosition();
  // Going up one level scales, then turns, then shifts; another order gives a different point.
  // With no rotation on the middle object, the leaf at {0.5, 0, 0} under scale 1.5 and position
  // {0, 1, 0} becomes {0.75, 1, 0} in the root's space.
  for (const Transform* u = t.Parent(); u != nullptr; u = u->Parent())
    p = u->LocalRotation() * Vector3::Scale(u->LocalScale(), p) + u->LocalPosition();
  return p;
}
// Scale is left out, so this is the product of the local rotations alone. The parent goes on the
// left because the child's turn is applied first.
Quaternion WalkedRotation(const Transform& t) {
  Quaternion q = t.LocalRotation();
  for (const Transform* u = t.Parent(); u != nullptr; u = u->Parent()) q = u->LocalRotation() * q;
  return q;
}

// The tolerance is absolute and per axis, wide enough for float error over three levels. The text
// names the case, since one loop runs them all.
void ExpectNear(Vector3 a, Vector3 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

class FrameWorkTest : public test::CoreTest {};

// A grandchild's pose is read (and so kept), then something above or at it changes:
// the next read must see the change, whichever level moved and however.
TEST_F(FrameWorkTest, AKeptWorldPoseFollowsEveryChangeAboveIt) {
  struct Case {
    const char* what;
    // Receives all four transforms so that the table can hold changes at any level under one
    // signature.
    std::function<void(Transform& root, Transform& mid, Transform& leaf, Transform& other)> change;
  };
  const std::vector<Case> cases = {
      {"root moved", [](Transform& r, Transform&, Transform&, Transform&) { r.SetLocalPosition({5, -1, 2}); }},
      {"root turned", [](Transform& r, Transform&, Transform&, Transform&) { r.Rotate({0, 90, 0}); }},
      {"root scaled unevenly",
       [](Transform& r, Transform&, Transform&, Transform&) { r.SetLocalScale({2, 1, 0.5f}); }},
      {"middle set in world", [](Transform&, Transform& m, Transform&, Transform&) { m.SetPosition({-3, 4, 1}); }},
      {"middle turned in world",
       [](Transform&, Transform& m, Transform&, Transform&) { m.SetRotation(Quaternion::Euler(30, 0, 60)); }},
      {"leaf moved", [](Transform&, Transform&, Transform& l, Transform&) { l.SetLocalPosition({0, 0, 3}); }},
      {"middle re-parented, world kept",
       [](Transform&, Transform& m, Transform&, Transform& o) { m.SetParent(&o, true); }},
      {"middle re-parented, local kept",
       [](Transform&, Transform& m, Transform&, Transform& o) { m.SetParent(&o, false); }},
      {"middle to the scene root", [](Transform&, Transform& m, Transform&, Transform&) { m.SetParent(nullptr, false); }},
      {"other moved after the re-parenting", [](Transform&, Transform& m, Transform&, Transform& o) {
         // The read between the two changes makes the middle object work out a pose under its new
         // parent. Turning that parent afterwards must then replace a pose that was already kept.
         m.SetParent(&o, false);
         (void)m.Position();
         o.SetLocalEulerAngles({0, 0, 45});
       }},
  };
  for (const Case& c : cases) {
    // A fresh hierarchy for each case, so that one change cannot affect the next.
    GameObject* root = GameObject::Create("root");
    GameObject* mid = GameObject::Create("mid", &root->transform());
    GameObject* leaf = GameObject::Create("leaf", &mid->transform());
    GameObject* other = GameObject::Create("other");
    // With these values the leaf starts at about {1.65, 3, 2.625}: {0.75, 1, 0} in the root's
    // space, turned 30 degrees about y, then shifted by {1, 2, 3}.
    root->transform().SetLocalPosition({1, 2, 3});
    root->transform().SetLocalRotation(Quaternion::Euler(0, 30, 0));
    mid->transform().SetLocalPosition({0, 1, 0});
    mid->transform().SetLocalScale({1.5f, 1.5f, 1.5f});
    leaf->transform().SetLocalPosition({0.5f, 0, 0});
    other->transform().SetLocalPosition({-2, 0, 7});
    other->transform().SetLocalRotation(Quaternion::Euler(10, 0, 0));
    // The position and rotation are read before the change on purpose. Without those reads the
    // first calculation would come after it, and a stale pose could not show.
    Transform& t = leaf->transform();
    (void)t.Position();
    (void)t.Rotation();
    c.change(root->transform(), mid->transform(), t, other->transform());
    ExpectNear(t.Position(), WalkedPosition(t), c.what);
    const Quaternion q = t.Rotation(), w = WalkedRotation(t);
    // A quaternion and its negation are the same rotation, so the absolute value of the dot
    // product is compared with 1 instead of comparing the parts.
    EXPECT_NEAR(std::abs(q.x * w.x + q.y * w.y + q.z * w.z + q.w * w.w), 1.0f, 1e-4f) << c.what;
    ExpectNear(t.TransformPoint({1, 2, 3}), t.Rotation() * Vector3::Scale(t.LossyScale(), {1, 2, 3}) + t.Position(),
               c.what);
    ExpectNear(t.InverseTransformPoint(t.TransformPoint({1, -2, 0.5f})), {1, -2, 0.5f}, c.what);
    const Vector3 target{4, 0.25f, -1};
    // Writing a world position has to be turned into a local one through the parents as they are
    // now. The walk uses local values alone, so a stale parent pose would show here.
    t.SetPosition(target);
    ExpectNear(WalkedPosition(t), target, c.what);
    // The middle object is listed because one case moves it to the scene root, out of reach of the
    // other two. The leaf stays below it in all cases. Destruction waits for the end of a frame,
    // hence the run that follows.
    for (GameObject* g : {root, other, mid}) Object::Destroy(g);
    RunFrames(1);
  }
}

// Must point at a live vector while frames run, since the overrides use it without a null check.
// The test resets it before its local vector goes away.
std::vector<std::string>* g_calls = nullptr;

class LateOnly : public Component {
  KA_COMPONENT(LateOnly)

 public:
  void LateUpdate() override { g_calls->push_back("LateOnly.LateUpdate"); }
};

// Declares no type of its own: whatever it overrides must still be called.
class UndeclaredUpdate : public LateOnly {
 public:
  // LateUpdate is inherited, so one frame adds two entries for this component.
  void Update() override { g_calls->push_back("Undeclared.Update"); }
};

// Overrides no frame call, so its call mask is expected to be zero.
class Quiet : public Component {
  KA_COMPONENT(Quiet)
};

TEST_F(FrameWorkTest, EachFrameCallReachesTheComponentsThatOverrideIt) {
  std::vector<std::string> calls;
  g_calls = &calls;
  GameObject* g = GameObject::Create("g");
  g->AddComponent<LateOnly>();
  g->AddComponent<UndeclaredUpdate>();
  g->AddComponent<Quiet>();
  EXPECT_EQ(g->GetComponent<LateOnly>()->FrameCalls(), unsigned{Component::kLateUpdateCall});
  EXPECT_EQ(g->GetComponent<Quiet>()->FrameCalls(), 0u);
  RunFrames(1);
  // The Update comes first although its component was added second: the update pass ends before
  // the late pass begins. The two late entries come from LateOnly and from the class derived from
  // it.
  EXPECT_EQ(calls, (std::vector<std::string>{"Undeclared.Update", "LateOnly.LateUpdate", "LateOnly.LateUpdate"}));
  g_calls = nullptr;
}

class Starter : public Component {
  KA_COMPONENT(Starter)

 public:
  void Start() override { ++starts; }
  int starts = 0;
};

// Left inactive for many frames, then switched on: it starts once, at the next frame.
TEST_F(FrameWorkTest, AComponentOfAnInactiveObjectStartsOnceItIsActive) {
  GameObject* g = GameObject::Create("g");
  Starter* s = g->AddComponent<Starter>();
  // Switched off before any frame has run, so Start is still due and has to wait through the 30
  // frames.
  g->SetActive(false);
  RunFrames(30);
  EXPECT_EQ(s->starts, 0);
  g->SetActive(true);
  RunFrames(1);
  // Turning the component off and on after it has started must not make Start due again.
  s->SetEnabled(false);
  s->SetEnabled(true);
  RunFrames(5);
  EXPECT_EQ(s->starts, 1);

  // The same wait with the object active and just the component disabled.
  Starter* late = g->AddComponent<Starter>();
  late->SetEnabled(false);
  RunFrames(10);
  EXPECT_EQ(late->starts, 0);
  late->SetEnabled(true);
  RunFrames(1);
  EXPECT_EQ(late->starts, 1);
}

}  // namespace
