/*
 * Drives clips, controllers and animators through their public calls, then compares bone poses,
 * state names and received events with values worked out by hand. The fixture sets up resources,
 * loaders and the Animators module. Its helpers turn JSON text into clips, clips into controllers,
 * and a controller into an object with bones. Tests then set parameters or triggers, run whole
 * frames, and read the result, since transitions, poses and events only move on when frames run.
 * Some tests use the shipped Fighter content and others tiny clips built in place, so that each
 * expected angle or frame follows from a short sum.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// The bones that layer 1 of the Fighter controller must mask in, no more and no fewer. Hips is in
// neither this list nor kLegs, because it belongs to the base layer but is not a leg. A change to
// the mask in the controller has to be mirrored here.
constexpr HumanBone kUpperBody[] = {HumanBone::Spine,         HumanBone::Chest,         HumanBone::Head,
                                    HumanBone::LeftUpperArm,  HumanBone::LeftLowerArm,  HumanBone::LeftHand,
                                    HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand};
// Used to show that a punch on the upper layer leaves the lower body as the base layer posed it.
constexpr HumanBone kLegs[] = {HumanBone::LeftUpperLeg,  HumanBone::LeftLowerLeg,  HumanBone::LeftFoot,
                               HumanBone::RightUpperLeg, HumanBone::RightLowerLeg, HumanBone::RightFoot};

// Records the events it is sent, with the frame they came in.
class EventRecorder : public Component, public IAnimationEventReceiver {
 public:
  struct Entry {
    std::string name;
    int64_t frame;
    int layer;
  };
  std::vector<Entry> events;
  void OnAnimationEvent(const std::string& name) override {
    const Animator* a = gameObject().GetComponent<Animator>();
    // The layer has to be read inside the callback, while the event is being delivered. -2 marks
    // an event received on an object with no Animator, so it cannot be taken for layer 0 or 1.
    events.push_back({name, Time::FrameCount(), a != nullptr ? a->CurrentEventLayer() : -2});
  }
  // Counts over everything recorded since the last clear of events, so a test with several rounds
  // clears the list between them.
  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& e : events) n += e.name == name ? 1 : 0;
    return n;
  }
};

// A clip turning one bone about y from 0 to `degrees` over `length` seconds.
std::string TurnClip(const char* bone, float length, bool loop, float degrees, const std::string& events = "[]") {
  // A turn about y has zero x and z, so only end.y and end.w go into the last key. For 90 degrees
  // both are about 0.7071. The first key is the identity. With 0 degrees the clip holds still but
  // still has a track, which suits the tests that only care about its events.
  Quaternion end = Quaternion::AngleAxis(degrees, Vector3::Up());
  return "{\"length\": " + std::to_string(length) + ", \"loop\": " + (loop ? "true" : "false") +
         ", \"tracks\": [{\"bone\": \"" + bone + "\", \"rotations\": [[0, 0, 0, 0, 1], [" + std::to_string(length) +
         ", 0, " + std::to_string(end.y) + ", 0, " + std::to_string(end.w) + "]]}], \"events\": " + events + "}";
}

// Turns the forward vector and measures its heading, so identity reads 0 and a quarter turn about
// y reads 90. The result lies between -180 and 180, which the turns used here stay well inside.
float YawOf(Quaternion q) {
  Vector3 f = q * Vector3::Forward();
  return std::atan2(f.x, f.z) * kRad2Deg;
}

// Shared base for the animation tests. Derived fixtures call this SetUp first and then add their
// own clips or animator, because building a fighter relies on what it puts in place.
class AnimTest : public test::CoreTest {
 protected:
  // The base fixture comes first and the animation parts go on top of it. Resources are pointed at
  // the shipped assets, so that Fighter() and the named clips load from disk. The Animators module
  // joins the engine here, before any test creates an Animator.
  void SetUp() override {
    CoreTest::SetUp();
    Resources::SetRoot(KA_ASSETS_DIR);
    RegisterAnimLoaders();
    E().AddModule(std::make_unique<Animators>());
  }

  // A fighter-shaped object: the animator on the root, the bones below it.
  Animator* MakeFighter(std::shared_ptr<const AnimatorController> controller, const char* name = "Fighter") {
    // The bones are built before the Animator is added, so they already exist when it looks for
    // them. Hips sits directly under the root, which is why a path such as "Hips/Spine/Chest" can
    // be looked up from the root.
    GameObject* root = GameObject::Create(name);
    BuildSkeleton(&root->transform());
    Animator* a = root->AddComponent<Animator>();
    a->SetController(std::move(controller));
    return a;
  }
  // Repeated calls are expected to give the same shared instance: the template test compares this
  // pointer with the one its Animator holds.
  std::shared_ptr<const AnimatorController> Fighter() {
    return Resources::Load<AnimatorController>("Animations/Fighter");
  }

  // Registers a clip under a made-up path, replacing an earlier one of the same path. A fatal
  // assertion only leaves this helper, not the test that called it, so after a failed parse the
  // test runs on without the clip.
  void AddClip(const std::string& path, const std::string& text) {
    std::string why;
    auto clip = AnimationClip::Parse(text, &why);
    ASSERT_NE(clip, nullptr) << why;
    clips_[path] = clip;
  }
  // Clip paths in the text are looked up in clips_, not on disk, and an unknown path gives null.
  // Clips must therefore be added before the controller that names them is built. Tests check
  // Controller() on the animator to find out whether the text was accepted.
  std::shared_ptr<const AnimatorController> Controller(const std::string& text) {
    return AnimatorController::Parse(text, "test.controller.json", [this](const std::string& path) {
      auto it = clips_.find(path);
      return it == clips_.end() ? nullptr : it->second;
    });
  }
  // The bone must be present, because Get returns null for a missing one and the result is used
  // directly.
  static Quaternion Local(const Animator* a, HumanBone b) { return a->Bones().Get(b)->LocalRotation(); }

  // Belongs to the fixture, which gtest creates anew for each test, so the same path may mean
  // different clips in different tests.
  std::map<std::string, std::shared_ptr<const AnimationClip>> clips_;
};

// --- skeleton ------------------------------------------------------------------------------

TEST_F(AnimTest, SkeletonBuildsNamedHierarchyAndBindsByName) {
  GameObject* root = GameObject::Create("Fighter");
  // Authored trees may put the bones under extra objects; names are what count.
  GameObject* armature = GameObject::Create("Armature", &root->transform());
  // Puts one extra object between the root and the hips. Binding then has to search by name
  // instead of expecting Hips as a direct child of the root.
  GameObject* hips = BuildSkeleton(&armature->transform());
  ASSERT_NE(hips, nullptr);
  EXPECT_EQ(hips->Name(), "Hips");

  Skeleton s(&root->transform());
  EXPECT_TRUE(s.Complete());
  // Checks the three bone tables against each other and against the built objects: name to bone
  // and back, parent links, and rest positions. A bone added to the enum but missing from one of
  // them fails here under its own name.
  for (int i = 0; i < kHumanBoneCount; ++i) {
    auto bone = static_cast<HumanBone>(i);
    SCOPED_TRACE(std::string(HumanBoneName(bone)));
    ASSERT_NE(s.Get(bone), nullptr);
    EXPECT_EQ(s.Get(bone)->gameObject().Name(), HumanBoneName(bone));
    EXPECT_EQ(HumanBoneFromName(HumanBoneName(bone)), bone);
    HumanBone parent = HumanBoneParent(bone);
    // A parent of HumanBone::Count means that no bone is above this one, so the object expected
    // above it is the armature.
    Transform* expectedParent = parent == HumanBone::Count ? &armature->transform() : s.Get(parent);
    EXPECT_EQ(s.Get(bone)->Parent(), expectedParent);
    Vector3 world = s.Get(bone)->Position();
    // World positions can be compared with the rest table directly because the root and the
    // armature were created without being moved.
    EXPECT_NEAR(Vector3::Distance(world, HumanBoneRestPosition(bone)), 0.0f, 1e-5f);
  }
  EXPECT_FLOAT_EQ(HumanBoneRestPosition(HumanBone::Hips).y, 0.95f);
  EXPECT_FALSE(HumanBoneFromName("Tail").has_value());

  // A destroyed bone reads as missing.
  Object::Destroy(&s.Get(HumanBone::LeftHand)->gameObject());
  // The skeleton is read only after a frame has run, so nothing is claimed here about a bone read
  // in the same frame as its Destroy. The same Skeleton object is asked again, without a new
  // binding.
  RunFrames(1);
  EXPECT_EQ(s.Get(HumanBone::LeftHand), nullptr);
  EXPECT_EQ(s.FoundCount(), kHumanBoneCount - 1);
}

// --- clips ---------------------------------------------------------------------------------

TEST_F(AnimTest, ClipSamplingInterpolatesAndWraps) {
  // Hips rise 0 -> 2 m and the chest turns 0 -> 90 degrees over one second; a second
  // track starts late, so its first key holds before it.
  const std::string text = R"({"length": 1, "loop": LOOP, "tracks": [
      {"bone": "Hips", "positions": [[0, 0, 0, 0], [1, 0, 2, 0]]},
      {"bone": "Chest", "rotations": [[0, 0, 0, 0, 1], [1, 0, 0.70710678, 0, 0.70710678]]},
      {"bone": "Head", "rotations": [[0.5, 0, 0.38268343, 0, 0.92387953], [1, 0, 0, 0, 1]]}]})";
  // t is the raw playing time. ClipTime first maps it into the clip, and the three expected values
  // belong to the mapped time.
  struct Case {
    bool loop;
    float t;
    float hipsY, chestYaw, headYaw;
  };
  // Worked example: a looping clip at -0.25 wraps to 0.75. Hips are then at 0.75 * 2 = 1.5 m and
  // the chest at 0.75 * 90 = 67.5 degrees. The head is halfway from 45 degrees at 0.5 s to 0 at 1
  // s, so 22.5. At 0.25 the head still holds its first key, 45.
  const Case cases[] = {
      {false, 0.25f, 0.5f, 22.5f, 45.0f},  // slerp: constant turn rate, not nlerp's 21.6
      {false, 0.5f, 1.0f, 45.0f, 45.0f},  {false, 0.75f, 1.5f, 67.5f, 22.5f},
      {false, 1.5f, 2.0f, 90.0f, 0.0f},   // held at the end
      {false, -1.0f, 0.0f, 0.0f, 45.0f},  // held at the start
      {true, 1.25f, 0.5f, 22.5f, 45.0f},  // wrapped
      {true, -0.25f, 1.5f, 67.5f, 22.5f}, {true, 3.5f, 1.0f, 45.0f, 45.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("loop " + std::to_string(c.loop) + " t " + std::to_string(c.t));
    std::string src = text;
    // LOOP stands in the text unquoted, so what replaces it is a bare JSON boolean. A quoted
    // string or a number would not pass as the loop flag.
    src.replace(src.find("LOOP"), 4, c.loop ? "true" : "false");
    std::string why;
    auto clip = AnimationClip::Parse(src, &why);
    ASSERT_NE(clip, nullptr) << why;
    // Clamping and wrapping happen in this call, and the samplers below are given the mapped time.
    float t = clip->ClipTime(c.t);
    Vector3 hips;
    Quaternion chest, head;
    ASSERT_TRUE(clip->SamplePosition(HumanBone::Hips, t, hips));
    ASSERT_TRUE(clip->SampleRotation(HumanBone::Chest, t, chest));
    ASSERT_TRUE(clip->SampleRotation(HumanBone::Head, t, head));
    EXPECT_NEAR(hips.y, c.hipsY, 1e-4f);
    EXPECT_NEAR(YawOf(chest), c.chestYaw, 0.02f);
    EXPECT_NEAR(YawOf(head), c.headYaw, 0.02f);
    Quaternion none;
    // A bone without a track reports false, which tells a caller that the clip has no say over it.
    // A returned identity could not be told from a real pose.
    EXPECT_FALSE(clip->SampleRotation(HumanBone::LeftFoot, t, none));
  }
}

TEST_F(AnimTest, ClipTextRoundTrips) {
  auto clip = Resources::Load<AnimationClip>("Animations/Punch1");
  ASSERT_NE(clip, nullptr);
  std::string why;
  auto again = AnimationClip::Parse(clip->ToText(), &why);
  ASSERT_NE(again, nullptr) << why;
  EXPECT_EQ(again->name, clip->name);
  EXPECT_EQ(again->loop, clip->loop);
  EXPECT_FLOAT_EQ(again->length, clip->length);
  ASSERT_EQ(again->events.size(), clip->events.size());
  // The clips are compared by sampled pose and not by text, as numbers may lose a few digits when
  // written out. The times fall both on and between keys, and the tolerance only allows for
  // rounding of that size.
  for (float t : {0.0f, 0.1f, 0.16f, 0.33f, 0.5f}) {
    Quaternion a, b;
    ASSERT_TRUE(clip->SampleRotation(HumanBone::LeftUpperArm, t, a));
    ASSERT_TRUE(again->SampleRotation(HumanBone::LeftUpperArm, t, b));
    EXPECT_NEAR(a.x, b.x, 2e-6f);
    EXPECT_NEAR(a.y, b.y, 2e-6f);
    EXPECT_NEAR(a.z, b.z, 2e-6f);
    EXPECT_NEAR(a.w, b.w, 2e-6f);
  }
}

TEST_F(AnimTest, MalformedClipsAreRefused) {
  // A valid clip of the same shape as the bad ones below. It has to parse first, or every refusal
  // that follows could come from something they all share.
  const std::string good = R"({"length": 1, "tracks": [{"bone": "Hips", "rotations": [[0, 0, 0, 0, 1]]}]})";
  ASSERT_NE(AnimationClip::Parse(good), nullptr);
  // A rotation key is time, x, y, z, w, so four numbers are too few, and an all-zero quaternion
  // describes no rotation. Key times must rise strictly and stay within the length: two keys at
  // 0.5, or one at 2 in a 1 s clip, are refused. So is a second track for the same bone, even with
  // matching keys. Events need a non-empty name and a time inside the clip.
  const char* bad[] = {
      "not json",
      "[1, 2]",
      R"({"tracks": []})",  // no length
      R"({"length": 0})",
      R"({"length": -1})",
      R"({"length": "1"})",
      R"({"length": 1, "loop": 1})",
      R"({"length": 1, "tracks": [{"bone": "Tail", "rotations": [[0, 0, 0, 0, 1]]}]})",
      R"({"length": 1, "tracks": [{"bone": "Hips"}]})",  // no keys
      R"({"length": 1, "tracks": [{"bone": "Hips", "rotations": [[0, 0, 0, 1]]}]})",
      R"({"length": 1, "tracks": [{"bone": "Hips", "rotations": [[0, 0, 0, 0, 0]]}]})",
      R"({"length": 1, "tracks": [{"bone": "Hips", "rotations": [[0.5, 0, 0, 0, 1], [0.5, 0, 0, 0, 1]]}]})",
      R"({"length": 1, "tracks": [{"bone": "Hips", "rotations": [[2, 0, 0, 0, 1]]}]})",
      R"({"length": 1, "tracks": [{"bone": "Hips", "positions": [[0, 0, "x", 0]]}]})",
      R"({"length": 1, "tracks": [{"bone": "Hips", "positions": [[0, 0, 0, 0]]},
                                  {"bone": "Hips", "positions": [[0, 0, 0, 0]]}]})",
      R"({"length": 1, "events": [{"time": 2, "name": "late"}]})",
      R"({"length": 1, "events": [{"time": 0.5}]})",
      R"({"length": 1, "events": [{"time": 0.5, "name": ""}]})",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    std::string why;
    // A refusal has two halves: a null clip and a reason in why. The reason is optional for the
    // caller, as the call on the good clip above leaves it out.
    EXPECT_EQ(AnimationClip::Parse(text, &why), nullptr);
    EXPECT_FALSE(why.empty());
  }
}

TEST_F(AnimTest, BadClipFileLoadsAsNullAndIsLogged) {
  std::filesystem::path root = dir_->Path() / "assets";
  std::filesystem::create_directories(root / "Animations");
  // Each ofstream is a temporary that is destroyed at the end of its statement, which flushes and
  // closes the file. The loads below would otherwise risk reading a file still sitting in a
  // buffer.
  std::ofstream(root / "Animations" / "Broken.anim.json") << R"({"length": 1, "tracks": [{"bone": "Tail"}]})";
  // A length alone makes a valid clip, since tracks and events are optional. This load shows that
  // the new root works, so the nulls for the other two are not caused by a wrong directory.
  std::ofstream(root / "Animations" / "Fine.anim.json") << R"({"length": 1})";
  Resources::SetRoot(root);
  LogCapture log;
  EXPECT_EQ(Resources::Load<AnimationClip>("Animations/Broken"), nullptr);
  // The message has to name the file, as that is what lets somebody find the broken asset.
  EXPECT_EQ(log.CountContaining("Broken.anim.json"), 1);
  EXPECT_EQ(Resources::Load<AnimationClip>("Animations/Missing"), nullptr);
  EXPECT_NE(Resources::Load<AnimationClip>("Animations/Fine"), nullptr);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);  // a missing file is the caller's to report
}

// --- the real content ------------------------------------------------------------------------

TEST_F(AnimTest, FighterControllerLoadsWithEveryClip) {
  // The capture starts before the first load, so that errors from the controller and from the
  // clips it pulls in are both counted.
  LogCapture log;
  auto c = Fighter();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);

  const std::vector<std::string> clips = c->ClipPaths();
  EXPECT_FALSE(clips.empty());
  for (const std::string& path : clips) EXPECT_NE(Resources::Load<AnimationClip>(path), nullptr) << path;
  for (const char* name : {"Idle", "WalkForward", "WalkBackward", "WalkLeft", "WalkRight", "Punch1", "Punch2", "Swing",
                           "Shoot", "Spray", "Throw", "Victory", "Fall", "GetUpFront", "GetUpBack"}) {
    auto clip = Resources::Load<AnimationClip>(std::string("Animations/") + name);
    ASSERT_NE(clip, nullptr) << name;
    // The clip must also be listed by the controller. One that lies on disk but is used by no
    // state fails here.
    EXPECT_NE(std::find(clips.begin(), clips.end(), std::string("Animations/") + name), clips.end()) << name;
  }
  // Returns how often the event occurs, not just whether it does, so the checks for 1 also catch
  // an event authored twice, which would land two hits for one punch.
  auto has = [](const AnimationClip& clip, const char* event) {
    return std::count_if(clip.events.begin(), clip.events.end(), [&](const ClipEvent& e) { return e.name == event; });
  };
  EXPECT_EQ(has(*Resources::Load<AnimationClip>("Animations/Punch1"), "left_punch"), 1);
  EXPECT_EQ(has(*Resources::Load<AnimationClip>("Animations/Punch2"), "right_punch"), 1);
  // These clips play for as long as their state lasts, which may be longer than the clip, so they
  // have to repeat.
  for (const char* looping : {"Idle", "WalkForward", "Victory", "Fall"})
    EXPECT_TRUE(Resources::Load<AnimationClip>(std::string("Animations/") + looping)->loop) << looping;

  using T = AnimatorParameterType;
  const std::pair<const char*, T> params[] = {{"Velocity", T::Float}, {"Direction", T::Float}, {"AttackType", T::Float},
                                              {"Jump", T::Float},     {"OnGround", T::Bool},   {"Crouch", T::Bool},
                                              {"Victory", T::Bool},   {"Punch1", T::Trigger},  {"Punch2", T::Trigger},
                                              {"Attack", T::Trigger}};
  for (const auto& [name, type] : params) {
    // A missing parameter gives a negative index. The assertion stops the test before that index
    // would be used on the parameters vector.
    int i = c->FindParameter(Animator::StringToHash(name));
    ASSERT_GE(i, 0) << name;
    EXPECT_EQ(c->parameters[i].type, type) << name;
  }

  // Fatal on purpose, because layers[0] and layers[1] are indexed below.
  ASSERT_EQ(c->layers.size(), 2u);
  for (const char* s : {"Locomotion", "Fall", "Victory", "GetUpFront", "GetUpBack"})
    EXPECT_GE(c->layers[0].FindState(Animator::StringToHash(s)), 0) << s;
  for (const char* s : {"Punch1", "Punch2", "Swing", "Shoot", "Spray", "Throw"})
    EXPECT_GE(c->layers[1].FindState(Animator::StringToHash(s)), 0) << s;
  EXPECT_FLOAT_EQ(c->layers[1].weight, 1.0f);
  for (int b = 0; b < kHumanBoneCount; ++b) {
    bool upper =
        std::find(std::begin(kUpperBody), std::end(kUpperBody), static_cast<HumanBone>(b)) != std::end(kUpperBody);
    // Compares both ways for each bone: an arm missing from the mask fails, and so does a leg or
    // the hips that slipped into it.
    EXPECT_EQ(c->layers[1].mask[b], upper) << HumanBoneName(static_cast<HumanBone>(b));
  }
}

TEST_F(AnimTest, LocomotionBlendShowsTheClipAtEachCorner) {
  struct Case {
    float direction, velocity;
    const char* clip;
  };
  // Direction runs from 0 forward through 0.5 right and -0.5 left to 1 and -1, which both mean
  // backward, so the two ends of the range meet. Velocity 0 gives Idle for either direction tried,
  // and 1.5 lies past the last child and must still show plain WalkForward.
  const Case cases[] = {{0, 0, "Idle"},          {0.5f, 0, "Idle"},       {0, 1, "WalkForward"},
                        {0.5f, 1, "WalkRight"},  {-0.5f, 1, "WalkLeft"},  {1, 1, "WalkBackward"},
                        {-1, 1, "WalkBackward"}, {0, 1.5f, "WalkForward"}};
  // One fighter for each case, all stepped together, so the same played time applies to all of
  // them.
  std::vector<Animator*> fighters;
  for (const Case& c : cases) {
    Animator* a = MakeFighter(Fighter());
    a->SetFloat("Direction", c.direction);
    a->SetFloat("Velocity", c.velocity);
    fighters.push_back(a);
  }
  const int frames = 13;
  RunFrames(frames);
  // The parameters were set before the first frame, so each of the 13 frames adds its full step at
  // the corner. At 60 frames a second that is 13 / 60, about 0.217 s.
  const float played = static_cast<float>(frames) * Time::DeltaTime();
  for (size_t i = 0; i < fighters.size(); ++i) {
    SCOPED_TRACE(cases[i].clip + std::string(" at ") + std::to_string(cases[i].direction) + ", " +
                 std::to_string(cases[i].velocity));
    auto clip = Resources::Load<AnimationClip>(std::string("Animations/") + cases[i].clip);
    EXPECT_EQ(fighters[i]->CurrentStateName(0), "Locomotion");
    for (HumanBone b : {HumanBone::Hips, HumanBone::LeftUpperLeg, HumanBone::RightLowerLeg, HumanBone::Chest}) {
      Quaternion expected;
      ASSERT_TRUE(clip->SampleRotation(b, clip->ClipTime(played), expected));
      EXPECT_LT(Quaternion::Angle(Local(fighters[i], b), expected), 0.05f) << HumanBoneName(b);
    }
    Vector3 hips;
    ASSERT_TRUE(clip->SamplePosition(HumanBone::Hips, clip->ClipTime(played), hips));
    // Hips are the only bone here checked for position as well as rotation, as the walk and idle
    // clips move them.
    EXPECT_LT(Vector3::Distance(fighters[i]->Bones().Get(HumanBone::Hips)->LocalPosition(), hips), 1e-4f);
  }
}

TEST_F(AnimTest, AttackTypePicksTheHeldAttack) {
  struct Case {
    float attackType;
    const char* state;
  };
  // The four held attacks are spaced evenly from 0 to 1, so the middle values are written as
  // fractions. A rounded 0.33 might fall outside whatever margin the controller's conditions
  // leave.
  const Case cases[] = {{0, "Punch2"}, {1.0f / 3, "Swing"}, {2.0f / 3, "Shoot"}, {1, "Throw"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // A new fighter each time, so no attack still fading out can affect which state the next
    // trigger reaches.
    Animator* a = MakeFighter(Fighter());
    RunFrames(2);
    a->SetFloat("AttackType", c.attackType);
    a->SetTrigger("Attack");
    RunFrames(1);
    // After one frame the cross-fade has only begun, so the attack is the next state and not yet
    // the current one. The trigger is already used up at that point.
    EXPECT_EQ(a->NextStateName(1), c.state);
    EXPECT_FALSE(a->GetBool("Attack"));
    // Once played out it goes back to leaving the upper body to locomotion.
    RunSeconds(2.5);
    EXPECT_EQ(a->CurrentStateName(1), "Empty");
    EXPECT_FALSE(a->IsInTransition(1));
  }
}

TEST_F(AnimTest, FighterBaseLayerFallsCelebratesAndGetsUp) {
  Animator* a = MakeFighter(Fighter());
  RunFrames(2);
  // After one frame Fall is only the next state. Half a second later the fade is over and it has
  // become the current one.
  a->SetBool("OnGround", false);
  RunFrames(1);
  EXPECT_EQ(a->NextStateName(0), "Fall");
  RunSeconds(0.5);
  EXPECT_EQ(a->CurrentStateName(0), "Fall");
  a->SetBool("OnGround", true);
  RunSeconds(0.5);
  EXPECT_EQ(a->CurrentStateName(0), "Locomotion");

  // Victory holds even while airborne, and the two never hand the layer back and forth.
  a->SetBool("Victory", true);
  // Both conditions are switched on before any frame runs, so Fall and Victory compete from the
  // start. Finding no transition after a full second shows that the layer has settled.
  a->SetBool("OnGround", false);
  RunSeconds(1);
  EXPECT_EQ(a->CurrentStateName(0), "Victory");
  EXPECT_FALSE(a->IsInTransition(0));
  a->SetBool("Victory", false);
  // Ground contact returns in the same step as Victory ends. Otherwise the layer would have a
  // reason to go to Fall first.
  a->SetBool("OnGround", true);
  RunSeconds(0.5);
  EXPECT_EQ(a->CurrentStateName(0), "Locomotion");

  // A ragdoll lying on its back jumps into the get-up, which hands back to locomotion.
  for (const char* getUp : {"GetUpBack", "GetUpFront"}) {
    // Play switches at once, without a fade, so one frame later the get-up is current and no
    // transition is running.
    a->Play(getUp);
    RunFrames(1);
    EXPECT_EQ(a->CurrentStateName(0), getUp);
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_LT(a->Bones().Get(HumanBone::Hips)->LocalPosition().y, 0.3f);  // still low
    RunSeconds(2.2);
    EXPECT_EQ(a->CurrentStateName(0), "Locomotion");
    // The hips rest at 0.95 m in the bind pose. Above 0.85 the fighter is standing again, while
    // the check before the wait wanted them below 0.3.
    EXPECT_GT(a->Bones().Get(HumanBone::Hips)->LocalPosition().y, 0.85f);
  }
}

// --- parameters --------------------------------------------------------------------------

class ParamTest : public AnimTest {
 protected:
  // One state, a clip without tracks and no transitions. Nothing in the controller can consume the
  // trigger or react to a value, so what the tests read back is what they set. Flag and Go have no
  // default and start as false.
  void SetUp() override {
    AnimTest::SetUp();
    AddClip("Test/Still", R"({"length": 1, "loop": true})");
    animator_ = MakeFighter(Controller(R"({
      "parameters": [{"name": "Speed", "type": "float", "default": 0.5},
                     {"name": "Count", "type": "int", "default": 3},
                     {"name": "Flag", "type": "bool"},
                     {"name": "Go", "type": "trigger"}],
      "layers": [{"states": [{"name": "A", "clip": "Test/Still"}]}]})"));
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the animator
    // without checking it again.
    ASSERT_NE(animator_->Controller(), nullptr);
  }
  // Set in SetUp for each test. It points to a component of the created object and is not owned by
  // the fixture.
  Animator* animator_ = nullptr;
};

TEST_F(ParamTest, ValuesStartAtDefaultsAndReadBack) {
  Animator& a = *animator_;
  EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 0.5f);
  EXPECT_EQ(a.GetInteger("Count"), 3);
  EXPECT_FALSE(a.GetBool("Flag"));
  // Names and hashes are mixed on purpose: a value written through one form must be found through
  // the other.
  a.SetFloat(Animator::StringToHash("Speed"), 2.5f);
  a.SetInteger("Count", -4);
  a.SetBool("Flag", true);
  a.SetTrigger("Go");
  EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 2.5f);
  EXPECT_EQ(a.GetInteger(Animator::StringToHash("Count")), -4);
  EXPECT_TRUE(a.GetBool("Flag"));
  // GetBool also reads a trigger. No frame has run since it was set, so it is still waiting.
  EXPECT_TRUE(a.GetBool("Go"));
  a.ResetTrigger("Go");
  EXPECT_FALSE(a.GetBool("Go"));
  // Checked while compiling, so it also proves that StringToHash can be used in constant
  // expressions.
  static_assert(Animator::StringToHash("OnGround") == AnimatorHash("OnGround"));
  EXPECT_NE(Animator::StringToHash("Punch1"), Animator::StringToHash("Punch2"));
}

TEST_F(ParamTest, UnknownOrMistypedParametersWarnOnceAndChangeNothing) {
  Animator& a = *animator_;
  LogCapture log;
  // Six bad calls, two kinds of mistake: an unknown name and a wrong type. Two warnings are
  // expected in all, one for each, so code that repeats such a call every frame cannot flood the
  // log.
  for (int i = 0; i < 3; ++i) {
    a.SetFloat("Nope", 1);
    a.SetBool("Speed", true);  // a float
  }
  EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 0.5f);
  // An unknown parameter reads as 0. This read comes before the warnings are counted and must not
  // add a third.
  EXPECT_EQ(a.GetFloat("Nope"), 0.0f);
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 2);
  EXPECT_EQ(log.CountContaining("'Nope'"), 1);
  EXPECT_FALSE(a.HasParameter("Nope"));
  EXPECT_TRUE(a.HasParameter("Speed"));
}

TEST_F(ParamTest, DampedFloatFollowsTheExponentialAndConverges) {
  struct Case {
    float start, target, dampTime, deltaTime;
    int steps;
  };
  // The first two cases both cover one time constant, 6 / 60 / 0.1 = 1, and reach about 0.632 by
  // six steps and by one. The third runs 0.5 s at 0.3333, which is 1.5 constants, so it ends near
  // -1 + 3 * 0.223 = -0.33. It also covers a falling value and a negative target.
  const Case cases[] = {
      {0, 1, 0.1f, 1.0f / 60, 6},
      {0, 1, 1.0f / 60, 1.0f / 60, 1},  // one time constant: 1 - 1/e
      {2, -1, 0.3333f, 1.0f / 60, 30},
      {0, 1.5f, 1.0f, 0.02f, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("damp " + std::to_string(c.dampTime) + " steps " + std::to_string(c.steps));
    // The plain overload sets the start value outright. The damped calls that follow each begin
    // from the stored value, so their effect builds up over the loop.
    animator_->SetFloat("Speed", c.start);
    for (int i = 0; i < c.steps; ++i) animator_->SetFloat("Speed", c.target, c.dampTime, c.deltaTime);
    double expected = c.target + (c.start - c.target) * std::exp(-c.steps * c.deltaTime / c.dampTime);
    EXPECT_NEAR(animator_->GetFloat("Speed"), expected, 1e-4);
  }
  // Halving the step and doubling the count lands in the same place.
  animator_->SetFloat("Speed", 0);
  // Both runs cover 0.2 s, as 10 * 0.02 and 20 * 0.01. Only a true exponential step agrees for
  // both: a plain fraction of deltaTime / dampTime would leave 0.9^10 = 0.349 against 0.95^20 =
  // 0.358, and damping would then depend on the frame rate.
  for (int i = 0; i < 10; ++i) animator_->SetFloat("Speed", 1, 0.2f, 0.02f);
  float coarse = animator_->GetFloat("Speed");
  animator_->SetFloat("Speed", 0);
  for (int i = 0; i < 20; ++i) animator_->SetFloat("Speed", 1, 0.2f, 0.01f);
  EXPECT_NEAR(animator_->GetFloat("Speed"), coarse, 1e-5);
  // Converges without overshooting; no damping sets at once.
  for (int i = 0; i < 600; ++i) {
    animator_->SetFloat("Speed", 1, 0.2f, 1.0f / 60);
    // Fatal, so the loop stops at the first overshoot and does not report hundreds of them.
    ASSERT_LE(animator_->GetFloat("Speed"), 1.0f);
  }
  EXPECT_NEAR(animator_->GetFloat("Speed"), 1.0f, 1e-5);
  // A damp time of 0 must not be divided by. The target is taken over directly.
  animator_->SetFloat("Speed", 7, 0, 1.0f / 60);
  EXPECT_FLOAT_EQ(animator_->GetFloat("Speed"), 7.0f);
}

// --- transitions -------------------------------------------------------------------------

class TransitionTest : public AnimTest {
 protected:
  // Loop turns 30 degrees in 1 s and repeats, Once turns 90 degrees in 0.5 s and stops. Exit times
  // are fractions of a clip's length, so 0.9 means 0.9 s in Loop but 0.45 s in Once.
  void SetUp() override {
    AnimTest::SetUp();
    AddClip("Test/Loop", TurnClip("Chest", 1.0f, true, 30));
    AddClip("Test/Once", TurnClip("Chest", 0.5f, false, 90));
  }
};

TEST_F(TransitionTest, TriggerFiresOneTransitionAndIsConsumed) {
  Animator* a = MakeFighter(Controller(R"({
    "parameters": [{"name": "Go", "type": "trigger"}],
    "layers": [{"defaultState": "A",
      "states": [{"name": "A", "clip": "Test/Loop"}, {"name": "B", "clip": "Test/Once"}],
      "transitions": [{"from": "A", "to": "B", "duration": 0.1, "conditions": [{"parameter": "Go"}]},
                      {"from": "B", "to": "A", "duration": 0.1, "exitTime": 0.9}]}]})"));
  ASSERT_NE(a->Controller(), nullptr);
  RunFrames(3);
  EXPECT_EQ(a->CurrentStateName(0), "A");

  a->SetTrigger("Go");
  RunFrames(1);
  EXPECT_TRUE(a->IsInTransition(0));
  // During a fade the old state stays current and the new one is next. The new one becomes current
  // only when the fade has ended.
  EXPECT_EQ(a->CurrentStateName(0), "A");
  EXPECT_EQ(a->NextStateName(0), "B");
  EXPECT_FALSE(a->GetBool("Go"));

  // Count the times the layer heads for B over the next two seconds: once.
  int entries = 0;
  // Starts as "B" because the fade to B is already running, so the loop counts only later entries.
  // With an empty string the first pass would count that same transition.
  std::string last = a->NextStateName(0);
  int64_t leftB = -1;
  const int64_t start = Time::FrameCount();
  for (int i = 0; i < 120; ++i) {
    RunFrames(1);
    const std::string& next = a->NextStateName(0);
    if (next == "B" && last != "B") ++entries;
    if (next == "A" && last != "A") leftB = Time::FrameCount();
    last = next;
  }
  EXPECT_EQ(entries, 0);  // the one transition was already under way
  EXPECT_EQ(a->CurrentStateName(0), "A");
  EXPECT_FALSE(a->IsInTransition(0));
  // B (0.5 s) hands back when it reaches 0.9 of its length: the frame its time passes 0.45 s.
  const float dt = Time::DeltaTime();
  // At 60 frames a second 0.45 s takes 27 frames. B already played one of them in the frame
  // numbered start, so the exit falls on start + 26, hence the -1. The small subtraction keeps a
  // rounding error just above 27 from pushing ceil to 28.
  const int64_t expectedExit = start + static_cast<int64_t>(std::ceil(0.45f / dt - 1e-4f)) - 1;
  EXPECT_EQ(leftB, expectedExit);

  // A trigger that nothing can use yet waits for its transition.
  a->Play("B");
  // B has no transition that uses Go, so the trigger must stay set across frames and not be
  // dropped unused.
  a->SetTrigger("Go");
  RunFrames(2);
  EXPECT_TRUE(a->GetBool("Go"));
  // B hands back at 0.45 s, the fade ends at 0.55 s and the waiting trigger fires at once.
  RunSeconds(0.75);
  EXPECT_FALSE(a->GetBool("Go"));
  EXPECT_EQ(a->CurrentStateName(0), "B");
  EXPECT_FALSE(a->IsInTransition(0));
}

TEST_F(TransitionTest, ExitTimesWaitForTheirMoment) {
  struct Case {
    const char* clip;  // Loop: 1 s looping; Once: 0.5 s
    float exitTime;
    float triggerAt;  // seconds; < 0: no condition
    float leavesAt;   // seconds
  };
  // The first four have no condition and leave at exitTime times the length. 1.5 on a loop means
  // halfway through the second pass, so passes are counted and not wrapped away. In the last case
  // 0.5 s has gone by when the trigger comes at 0.7 s, and the next such moment is 1.5 s.
  const Case cases[] = {
      {"Test/Loop", 0.5f, -1, 0.5f},
      {"Test/Loop", 1.5f, -1, 1.5f},
      {"Test/Loop", 2.0f, -1, 2.0f},
      {"Test/Once", 0.9f, -1, 0.45f},
      {"Test/Once", 0.5f, 1.0f, 1.0f + 1.0f / 60},  // an ended clip stays ready: the next frame goes
      {"Test/Loop", 0.5f, 0.7f, 1.5f},              // a loop waits for the next pass
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clip) + " exit " + std::to_string(c.exitTime) + " trigger " +
                 std::to_string(c.triggerAt));
    std::string conditions = c.triggerAt < 0 ? "[]" : R"([{"parameter": "Go"}])";
    Animator* a = MakeFighter(Controller(std::string(R"({"parameters": [{"name": "Go", "type": "trigger"}],
      "layers": [{"states": [{"name": "A", "clip": ")") +
                                         c.clip + R"("}, {"name": "B", "clip": "Test/Loop"}],
        "transitions": [{"from": "A", "to": "B", "duration": 0.1, "exitTime": )" +
                                         std::to_string(c.exitTime) + R"(, "conditions": )" + conditions + "}]}]}"));
    ASSERT_NE(a->Controller(), nullptr);
    const float dt = 1.0f / 60;
    int frame = 0;
    // The limit of 200 frames is about 3.3 s, past the latest expected exit of 2 s. A transition
    // that never fires ends in a failed check and not in an endless loop.
    while (a->NextStateName(0) != "B" && frame < 200) {
      // Half a step to either side picks the single frame nearest to the wanted time, such as
      // frame 42 for 0.7 s. The trigger is set before the step, so that step can already use it.
      if (c.triggerAt >= 0 && std::fabs(frame * dt - c.triggerAt) < dt / 2) a->SetTrigger("Go");
      RunFrames(1);
      ++frame;
    }
    // It goes in the frame whose step reaches the moment.
    EXPECT_GE(frame * dt, c.leavesAt - 1e-4f);
    // Together the two checks allow one frame only. For 0.45 s that is frame 27: 26 is too early
    // and 28 too late.
    EXPECT_LT(frame * dt, c.leavesAt + dt - 1e-4f);
  }
}

TEST_F(TransitionTest, ConditionModesDecide) {
  struct Case {
    const char* type;
    const char* condition;
    std::function<void(Animator&)> set;
    bool fires;
  };
  // Comparisons are strict: 0.5 is not greater than 0.5, nor 2 greater than 2. The case with
  // threshold -1 catches a lost minus sign, as 0.4 is less than 1 but not less than -1. A bool
  // that was never set counts as false, so mode "false" fires untouched and mode "true" does not.
  const Case cases[] = {
      {"float", R"("mode": "greater", "threshold": 0.5)", [](Animator& a) { a.SetFloat("P", 0.6f); }, true},
      {"float", R"("mode": "greater", "threshold": 0.5)", [](Animator& a) { a.SetFloat("P", 0.5f); }, false},
      {"float", R"("mode": "less", "threshold": 0.5)", [](Animator& a) { a.SetFloat("P", 0.4f); }, true},
      {"float", R"("mode": "less", "threshold": -1)", [](Animator& a) { a.SetFloat("P", 0.4f); }, false},
      {"int", R"("mode": "equals", "threshold": 2)", [](Animator& a) { a.SetInteger("P", 2); }, true},
      {"int", R"("mode": "equals", "threshold": 2)", [](Animator& a) { a.SetInteger("P", 3); }, false},
      {"int", R"("mode": "notEqual", "threshold": 2)", [](Animator& a) { a.SetInteger("P", 3); }, true},
      {"int", R"("mode": "greater", "threshold": 2)", [](Animator& a) { a.SetInteger("P", 2); }, false},
      {"bool", R"("mode": "true")", [](Animator& a) { a.SetBool("P", true); }, true},
      {"bool", R"("mode": "true")", [](Animator&) {}, false},
      {"bool", R"("mode": "false")", [](Animator&) {}, true},
      {"bool", R"("mode": "false")", [](Animator& a) { a.SetBool("P", true); }, false},
      {"trigger", R"("mode": "trigger")", [](Animator& a) { a.SetTrigger("P"); }, true},
      {"trigger", R"("mode": "trigger")",
       [](Animator& a) {
         // A trigger set and reset before any frame has run must leave no trace.
         a.SetTrigger("P");
         a.ResetTrigger("P");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + ": " + c.condition + (c.fires ? " fires" : " holds"));
    Animator* a = MakeFighter(Controller(std::string(R"({"parameters": [{"name": "P", "type": ")") + c.type +
                                         R"("}], "layers": [{"states": [{"name": "A", "clip": "Test/Loop"},
        {"name": "B", "clip": "Test/Loop"}], "transitions": [{"from": "A", "to": "B", "duration": 0,
        "conditions": [{"parameter": "P", )" +
                                         c.condition + "}]}]}]}"));
    ASSERT_NE(a->Controller(), nullptr);
    c.set(*a);
    RunFrames(1);
    // The transition has duration 0, so it completes inside the one frame and the current state
    // alone tells whether it fired.
    EXPECT_EQ(a->CurrentStateName(0), c.fires ? "B" : "A");
  }
}

TEST_F(TransitionTest, BoolTransitionsGoAndComeBack) {
  // The two conditions exclude each other, so the state follows the flag and cannot bounce while
  // the flag stays put. Each half-second wait is longer than the 0.2 s fade.
  Animator* a = MakeFighter(Controller(R"({
    "parameters": [{"name": "Flag", "type": "bool"}],
    "layers": [{"states": [{"name": "A", "clip": "Test/Loop"}, {"name": "B", "clip": "Test/Loop"}],
      "transitions": [
        {"from": "A", "to": "B", "duration": 0.2, "conditions": [{"parameter": "Flag", "mode": "true"}]},
        {"from": "B", "to": "A", "duration": 0.2, "conditions": [{"parameter": "Flag", "mode": "false"}]}]}]})"));
  RunFrames(2);
  a->SetBool("Flag", true);
  RunFrames(1);
  EXPECT_EQ(a->NextStateName(0), "B");
  RunSeconds(0.5);
  EXPECT_EQ(a->CurrentStateName(0), "B");
  EXPECT_FALSE(a->IsInTransition(0));
  EXPECT_TRUE(a->GetBool("Flag"));  // a bool is not consumed
  a->SetBool("Flag", false);
  RunSeconds(0.5);
  EXPECT_EQ(a->CurrentStateName(0), "A");
}

TEST_F(TransitionTest, AnyStateTransitionsRestartOnlyWhenAllowed) {
  for (bool toSelf : {false, true}) {
    SCOPED_TRACE(toSelf ? "may restart" : "may not restart");
    Animator* a =
        MakeFighter(Controller(std::string(R"({
      "parameters": [{"name": "Hit", "type": "trigger"}],
      "layers": [{"states": [{"name": "A", "clip": "Test/Loop"}, {"name": "H", "clip": "Test/Loop"}],
        "anyState": [{"to": "H", "duration": 0, "canTransitionToSelf": )") +
                               (toSelf ? "true" : "false") + R"(, "conditions": [{"parameter": "Hit"}]}]}]})"));
    a->SetTrigger("Hit");
    RunFrames(1);
    ASSERT_EQ(a->CurrentStateName(0), "H");
    // Brings H to about a third of its 1 s clip. A restart, which leaves it only a frame in, can
    // then be clearly told from playing on.
    RunFrames(20);
    float before = a->NormalizedTime(0);
    a->SetTrigger("Hit");
    RunFrames(1);
    EXPECT_EQ(a->CurrentStateName(0), "H");
    if (toSelf) {
      EXPECT_LT(a->NormalizedTime(0), 0.05f);
      EXPECT_FALSE(a->GetBool("Hit"));
    } else {
      EXPECT_GT(a->NormalizedTime(0), before);
      EXPECT_TRUE(a->GetBool("Hit"));  // nothing used it
    }
  }
}

TEST_F(TransitionTest, CrossFadeBlendsTheTwoPoses) {
  // Left stays at 0 degrees and Right holds 90 through a single key. The chest's yaw therefore
  // depends only on how far the fade has come, not on the time in either clip.
  AddClip("Test/Left", TurnClip("Chest", 1.0f, true, 0));
  AddClip("Test/Right", R"({"length": 1, "loop": true, "tracks": [{"bone": "Chest",
      "rotations": [[0, 0, 0.70710678, 0, 0.70710678]]}]})");
  Animator* a = MakeFighter(Controller(R"({"parameters": [{"name": "Go", "type": "trigger"}],
    "layers": [{"states": [{"name": "L", "clip": "Test/Left"}, {"name": "R", "clip": "Test/Right"}],
      "transitions": [{"from": "L", "to": "R", "duration": 1, "conditions": [{"parameter": "Go"}]}]}]})"));
  RunFrames(1);
  a->SetTrigger("Go");
  RunFrames(30);
  EXPECT_TRUE(a->IsInTransition(0));
  float progress = 30 * Time::DeltaTime();
  // Thirty frames are half of the 1 s fade, so about 45 degrees. One frame is worth 90 / 60 = 1.5
  // degrees, and the tolerance is just above that.
  EXPECT_NEAR(YawOf(Local(a, HumanBone::Chest)), 90 * progress, 2.0f);
  RunSeconds(1);
  EXPECT_FALSE(a->IsInTransition(0));
  EXPECT_NEAR(YawOf(Local(a, HumanBone::Chest)), 90, 0.01f);
}

// --- playback ----------------------------------------------------------------------------

TEST_F(TransitionTest, SpeedPlayAndNormalizedTime) {
  struct Case {
    float speed;
    bool unscaled;
    float timeScale;
    float start;
    int frames;
  };
  // Expected time is start + speed * seconds. For example, speed 2 over 21 frames gives 2 * 0.35 =
  // 0.7, and 45 unscaled frames give 0.75 although the time scale is 0.5. Speed 0 and time scale 0
  // must both hold the pose at its start.
  const Case cases[] = {
      {1, false, 1, 0, 30},    {2, false, 1, 0, 21},   {0, false, 1, 0.25f, 30}, {1, false, 1, 0.5f, 60},
      {1, false, 0.5f, 0, 60}, {1, true, 0.5f, 0, 45}, {1, false, 0, 0.5f, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed) + " scale " + std::to_string(c.timeScale) +
                 (c.unscaled ? " unscaled" : ""));
    Animator* a = MakeFighter(Controller(R"({"layers": [{"states": [{"name": "A", "clip": "Test/Once"},
        {"name": "L", "clip": "Test/Loop"}]}]})"));
    a->SetSpeed(c.speed);
    a->SetUnscaledTime(c.unscaled);
    // Layer -1 leaves the layer open, and here the state is found on layer 0. The start is a
    // fraction of the clip, which equals seconds because Loop lasts 1 s.
    a->Play("L", -1, c.start);
    Time::SetTimeScale(c.timeScale);
    RunFrames(c.frames);
    // The time scale is shared by the whole engine, so it goes back to 1 before the next case
    // creates its fighter.
    Time::SetTimeScale(1);
    EXPECT_EQ(a->CurrentStateName(0), "L");
    float seconds = static_cast<float>(c.frames) / 60.0f * (c.unscaled ? 1.0f : c.timeScale);
    // The loop lasts 1 s and keeps counting past its end.
    EXPECT_NEAR(a->NormalizedTime(0), c.start + c.speed * seconds, 1e-3f);
    // The pose wraps although the counter does not: starting at 0.5 and playing 1 s gives a
    // normalized time of 1.5, but a yaw of 30 * 0.5 = 15 degrees.
    EXPECT_NEAR(YawOf(Local(a, HumanBone::Chest)), 30 * std::fmod(c.start + c.speed * seconds, 1.0f), 0.1f);
  }
  Animator* a = MakeFighter(Controller(R"({"layers": [{"states": [{"name": "A", "clip": "Test/Loop"}]}]})"));
  LogCapture log;
  // An unknown state leaves the layer where it is and warns. Asking for a layer that does not
  // exist, as below, gives an empty name.
  a->Play("Nowhere");
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
  EXPECT_EQ(a->CurrentStateName(0), "A");
  EXPECT_EQ(a->CurrentStateName(5), "");
}

TEST_F(TransitionTest, BonesWithoutCurvesKeepTheirBindPose) {
  Animator* a = MakeFighter(Controller(R"({"layers": [{"states": [{"name": "A", "clip": "Test/Loop"}]}]})"));
  Quaternion bent = Quaternion::Euler(0, 0, 40);
  GameObject& root = a->gameObject();
  // Bent before the first frame runs. Test/Loop has no track for this arm, so its 40 degrees must
  // survive ten frames of animation and not be reset to the identity.
  root.transform().Find("Hips/Spine/Chest/LeftUpperArm")->SetLocalRotation(bent);
  RunFrames(10);
  EXPECT_LT(Quaternion::Angle(Local(a, HumanBone::LeftUpperArm), bent), 0.01f);
  EXPECT_GT(std::fabs(YawOf(Local(a, HumanBone::Chest))), 1.0f);  // the animated bone moved
  EXPECT_EQ(a->Bones().FoundCount(), kHumanBoneCount);
}

// --- layers ------------------------------------------------------------------------------

TEST_F(AnimTest, UpperBodyLayerAtWeightZeroLeavesTheBasePose) {
  Animator* punching = MakeFighter(Fighter(), "Punching");
  Animator* down = MakeFighter(Fighter(), "Down");  // lost its balance: layer 1 at 0
  // The reference pose. All three fighters run the same frames with the same base layer, so a
  // difference from this one can only come from layer 1.
  Animator* still = MakeFighter(Fighter(), "Still");
  auto* downEvents = down->gameObject().AddComponent<EventRecorder>();
  RunFrames(2);
  down->SetLayerWeight(1, 0);
  EXPECT_FLOAT_EQ(down->GetLayerWeight(1), 0.0f);
  punching->SetTrigger("Punch1");
  down->SetTrigger("Punch1");
  RunFrames(10);  // the jab is at full reach
  EXPECT_EQ(punching->CurrentStateName(1), "Punch1");
  EXPECT_EQ(down->CurrentStateName(1), "Punch1");  // its state machine still runs

  for (HumanBone b : kUpperBody) {
    SCOPED_TRACE(std::string(HumanBoneName(b)));
    // At weight 0 the jab must not show at all, even though its state is playing.
    EXPECT_LT(Quaternion::Angle(Local(down, b), Local(still, b)), 0.01f);
  }
  EXPECT_GT(Quaternion::Angle(Local(punching, HumanBone::LeftUpperArm), Local(still, HumanBone::LeftUpperArm)), 20.0f);
  // The mask keeps the jab out of the legs although the layer is at full weight.
  for (HumanBone b : kLegs) EXPECT_LT(Quaternion::Angle(Local(punching, b), Local(still, b)), 0.01f);
  EXPECT_EQ(downEvents->Count("left_punch"), 0);  // a fighter on the floor lands nothing

  // The base layer's weight is fixed.
  down->SetLayerWeight(0, 0.25f);
  EXPECT_FLOAT_EQ(down->GetLayerWeight(0), 1.0f);
}

TEST_F(TransitionTest, BlendTreesWeighTheirChildren) {
  // Children that only turn the chest about y; a weighted blend of such turns is the
  // turn 2 atan2(sum w sin(a/2), sum w cos(a/2)).
  for (int yaw : {0, 40, 60, 80, 90}) {
    Quaternion q = Quaternion::AngleAxis(static_cast<float>(yaw), Vector3::Up());
    AddClip("Test/Yaw" + std::to_string(yaw), R"({"length": 1, "loop": true, "tracks": [{"bone": "Chest",
        "rotations": [[0, 0, )" + std::to_string(q.y) +
                                                  ", 0, " + std::to_string(q.w) + "]]}]}");
  }
  // Works out the expected yaw from weights and angles. For 0.75 of 0 degrees and 0.25 of 60 it
  // gives about 14.7, not the plain average of 15, and the tolerance of 0.05 tells the two apart.
  auto blend = [](std::vector<std::pair<float, float>> weightsAndYaws) {
    double s = 0, c = 0;
    for (auto [w, yaw] : weightsAndYaws) s += w * std::sin(yaw * kDeg2Rad / 2), c += w * std::cos(yaw * kDeg2Rad / 2);
    return static_cast<float>(2 * std::atan2(s, c) * kRad2Deg);
  };
  struct Case {
    float x, y;
    float yaw;
  };
  // Outside the thresholds the nearest end child holds, so -1 gives 0 and 5 gives 90. At 1.5 the
  // children at 60 and 90 weigh the same, which is exactly 75. In the plane at (1/3, 1/3) the raw
  // bands are 2/3, 1/3 and 1/3; divided by their sum they become 1/2, 1/4 and 1/4, about 29.8
  // degrees.
  const Case oneD[] = {{-1, 0, 0}, {0.25f, 0, blend({{0.75f, 0}, {0.25f, 60}})}, {1.5f, 0, 75}, {5, 0, 90}};
  // Gradient bands over a triangle: halfway along an edge the third child has nothing;
  // at (1/3, 1/3) the weights are 1/2, 1/4, 1/4.
  const Case twoD[] = {{0, 0, 0},
                       {0.5f, 0, 20},
                       {0, 0.5f, 40},
                       {1.0f / 3, 1.0f / 3, blend({{0.5f, 0}, {0.25f, 40}, {0.25f, 80}})},
                       {2, 0, 40}};
  // The children of Line are listed with thresholds 2, 0, 1, so the result must not depend on the
  // order in which they were written.
  Animator* a =
      MakeFighter(Controller(R"({"parameters": [{"name": "X", "type": "float"}, {"name": "Y", "type": "float"}],
    "layers": [{"states": [
      {"name": "Line", "blendTree": {"type": "1d", "parameter": "X", "children": [
        {"clip": "Test/Yaw90", "threshold": 2}, {"clip": "Test/Yaw0", "threshold": 0},
        {"clip": "Test/Yaw60", "threshold": 1}]}},
      {"name": "Plane", "blendTree": {"type": "2d", "x": "X", "y": "Y", "children": [
        {"clip": "Test/Yaw0", "position": [0, 0]}, {"clip": "Test/Yaw40", "position": [1, 0]},
        {"clip": "Test/Yaw80", "position": [0, 1]}]}}]}]})"));
  ASSERT_NE(a->Controller(), nullptr);
  for (const auto& [state, cases] : {std::pair{"Line", std::vector<Case>(std::begin(oneD), std::end(oneD))},
                                     std::pair{"Plane", std::vector<Case>(std::begin(twoD), std::end(twoD))}}) {
    a->Play(state);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(state) + " at " + std::to_string(c.x) + ", " + std::to_string(c.y));
      a->SetFloat("X", c.x);
      a->SetFloat("Y", c.y);
      // Blend weights follow the parameters in the same frame, without smoothing, so one frame for
      // each case is enough.
      RunFrames(1);
      EXPECT_NEAR(YawOf(Local(a, HumanBone::Chest)), c.yaw, 0.05f);
    }
  }
}

TEST_F(TransitionTest, HigherLayersOverrideOnlyTheirMaskByTheirWeight) {
  // The override clip turns the chest and a foot by 80 degrees; its layer may touch
  // only the chest.
  AddClip("Test/Base", TurnClip("Chest", 1.0f, true, 0));
  AddClip("Test/Over", R"({"length": 1, "loop": true, "tracks": [
      {"bone": "Chest", "rotations": [[0, 0, 0.64278761, 0, 0.76604444]]},
      {"bone": "LeftFoot", "rotations": [[0, 0, 0.64278761, 0, 0.76604444]]}]})");
  Animator* a = MakeFighter(Controller(R"({"layers": [
      {"states": [{"name": "Base", "clip": "Test/Base"}]},
      {"name": "Top", "weight": 0.25, "mask": ["Chest"], "states": [{"name": "Over", "clip": "Test/Over"}]}]})"));
  ASSERT_EQ(a->LayerCount(), 2);
  EXPECT_EQ(a->GetLayerIndex("Top"), 1);
  EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0.25f);
  // Ends with 0 after 1, to show that the layer gives the chest back to the base pose once its
  // weight drops.
  for (float w : {0.25f, 0.5f, 1.0f, 0.0f}) {
    SCOPED_TRACE("weight " + std::to_string(w));
    a->SetLayerWeight(1, w);
    RunFrames(1);
    // Yaw must grow evenly with the weight, so 0.25 gives 20 degrees. A normalized linear blend of
    // the quaternions would give about 19.4 and fail.
    EXPECT_NEAR(YawOf(Local(a, HumanBone::Chest)), 80 * w, 0.05f);
    // The foot has a curve in the override clip but is not in the layer's mask, so it keeps the
    // base pose at any weight.
    EXPECT_LT(Quaternion::Angle(Local(a, HumanBone::LeftFoot), Quaternion::Identity()), 0.05f);
  }
}

// --- events ------------------------------------------------------------------------------

TEST_F(TransitionTest, EventsOfFadingStatesFireOnlyAboveHalfWeight) {
  // A one-second cross-fade from A to B starting at A's time 0: A's weight falls
  // from 1 to 0 and B's rises, linearly, so at 0.25 s A holds 0.75 and at 0.75 s B does.
  AddClip("Test/A", TurnClip("Chest", 2.0f, true, 0, R"([{"time": 0.25, "name": "a-strong"},
                                                          {"time": 0.75, "name": "a-faint"}])"));
  AddClip("Test/B", TurnClip("Chest", 2.0f, true, 0, R"([{"time": 0.25, "name": "b-faint"},
                                                          {"time": 0.75, "name": "b-strong"}])"));
  Animator* a = MakeFighter(Controller(R"({"parameters": [{"name": "Go", "type": "trigger"}],
    "layers": [{"states": [{"name": "A", "clip": "Test/A"}, {"name": "B", "clip": "Test/B"}],
      "transitions": [{"from": "A", "to": "B", "duration": 1, "conditions": [{"parameter": "Go"}]}]}]})"));
  auto* rec = a->gameObject().AddComponent<EventRecorder>();
  // The trigger is set before any frame has run and Play puts A at time 0. The fade therefore
  // starts with the first frame, and both clips' times match the fade's progress.
  a->SetTrigger("Go");
  a->Play("A");
  // Just past the end of the fade and well short of the 2 s clip length, so no event time comes
  // round twice.
  RunSeconds(1.1);
  EXPECT_EQ(rec->Count("a-strong"), 1);
  EXPECT_EQ(rec->Count("b-strong"), 1);
  EXPECT_EQ(rec->Count("a-faint"), 0);
  EXPECT_EQ(rec->Count("b-faint"), 0);
}

TEST_F(AnimTest, LeftPunchFiresOncePerJabAtItsTime) {
  Animator* a = MakeFighter(Fighter());
  auto* rec = a->gameObject().AddComponent<EventRecorder>();
  auto jab = Resources::Load<AnimationClip>("Animations/Punch1");
  ASSERT_EQ(jab->events.size(), 1u);
  const float impact = jab->events[0].time;
  // Lets the fighter settle first, so the jab does not start in the animator's very first frame.
  RunFrames(5);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("jab " + std::to_string(round + 1));
    rec->events.clear();
    a->SetTrigger("Punch1");
    // The trigger is set between frames, so the next frame is the first that can use it.
    const int64_t first = Time::FrameCount() + 1;  // the frame the jab starts in
    RunSeconds(1.5);
    ASSERT_EQ(rec->events.size(), 1u);
    EXPECT_EQ(rec->events[0].name, "left_punch");
    EXPECT_EQ(rec->events[0].layer, 1);
    // The jab plays one frame's time in its first frame: the event comes in the frame
    // whose end passes the impact.
    const float dt = Time::DeltaTime();
    // The +1 counts the event's own frame as played. With an impact at 0.1 s and 60 frames a
    // second the event belongs to frame 6: 6 / 60 reaches 0.1 and 5 / 60 does not, which is what
    // the two checks below ask for.
    const int64_t frames = rec->events[0].frame - first + 1;
    EXPECT_GE(frames * dt, impact - 1e-4f);
    EXPECT_LT((frames - 1) * dt, impact);
    // The layer must be back in Empty before the next round, or the second jab would start from a
    // different state than the first.
    EXPECT_EQ(a->CurrentStateName(1), "Empty");
  }
}

TEST_F(AnimTest, RightCrossFiresRightPunch) {
  Animator* a = MakeFighter(Fighter());
  auto* rec = a->gameObject().AddComponent<EventRecorder>();
  RunFrames(2);
  a->SetTrigger("Punch2");
  RunSeconds(1.5);
  EXPECT_EQ(rec->Count("right_punch"), 1);
  EXPECT_EQ(rec->Count("left_punch"), 0);
}

TEST_F(TransitionTest, LoopingEventsFireEveryCycleFromTheDominantClip) {
  AddClip("Test/StepA",
          TurnClip("Chest", 0.5f, true, 0, R"([{"time": 0, "name": "a0"}, {"time": 0.25, "name": "a"}])"));
  AddClip("Test/StepB", TurnClip("Chest", 0.5f, true, 0, R"([{"time": 0.25, "name": "b"}])"));
  Animator* a = MakeFighter(Controller(R"({"parameters": [{"name": "Mix", "type": "float"}],
    "layers": [{"states": [{"name": "Walk", "blendTree": {"type": "1d", "parameter": "Mix",
      "children": [{"clip": "Test/StepA", "threshold": 0}, {"clip": "Test/StepB", "threshold": 1}]}}]}]})"));
  auto* rec = a->gameObject().AddComponent<EventRecorder>();
  // Weights are 0.7 for StepA and 0.3 for StepB. StepB still shapes the pose, but only the heavier
  // clip may send events. Otherwise a mixed walk would step twice.
  a->SetFloat("Mix", 0.3f);
  // The run ends at about 1.83 s. Event "a" falls at 0.25, 0.75, 1.25 and 1.75, and "a0" at 0,
  // 0.5, 1 and 1.5, so four of each.
  RunFrames(110);  // 3.67 cycles of 0.5 s
  EXPECT_EQ(rec->Count("a"), 4);
  EXPECT_EQ(rec->Count("a0"), 4);  // the very start included
  EXPECT_EQ(rec->Count("b"), 0);
  rec->events.clear();
  a->SetFloat("Mix", 0.8f);
  // The cycle goes on from 1.83 s and is not restarted. One more second covers 2.25 and 2.75, so
  // StepB, now at 0.8, sends two events.
  RunFrames(60);
  EXPECT_EQ(rec->Count("b"), 2);
  EXPECT_EQ(rec->Count("a"), 0);
}

// --- authored in a template ---------------------------------------------------------------

TEST_F(AnimTest, TemplateAuthoredSkeletonAndAnimator) {
  // The bones written out by hand, as a template would have them.
  std::function<std::string(HumanBone)> node = [&](HumanBone b) {
    Vector3 o = HumanBoneRestOffset(b);
    std::string s = "{\"name\": \"" + std::string(HumanBoneName(b)) + "\", \"position\": [" + std::to_string(o.x) +
                    ", " + std::to_string(o.y) + ", " + std::to_string(o.z) + "], \"children\": [";
    bool first = true;
    // The bone table only knows parents, so children are found by scanning all the bones. A bone
    // that is nobody's parent gets an empty list, which ends the recursion.
    for (int c = 0; c < kHumanBoneCount; ++c)
      if (HumanBoneParent(static_cast<HumanBone>(c)) == b) {
        s += (first ? "" : ", ") + node(static_cast<HumanBone>(c));
        first = false;
      }
    return s + "]}";
  };
  // Registers the text under a path that LoadPrefab can find, without a file. As in an authored
  // tree, a "Model" object stands between the Animator and the hips. The controller is given by
  // path and must be resolved while the template is instantiated.
  Resources::AddText("Test/Puppet.prefab",
                     R"({"root": {"name": "Puppet", "components": [{"type": "Animator",
                         "fields": {"controller": "Animations/Fighter", "speed": 1.5}}],
                         "children": [{"name": "Model", "children": [)" +
                         node(HumanBone::Hips) + "]}]}}");
  LogCapture log;
  GameObject* puppet = Instantiate(LoadPrefab("Test/Puppet"));
  ASSERT_NE(puppet, nullptr);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
  auto* a = puppet->GetComponent<Animator>();
  ASSERT_NE(a, nullptr);
  // Same pointer, not just equal content: the template's path and a direct load share one
  // controller.
  EXPECT_EQ(a->Controller(), Fighter().get());
  EXPECT_FLOAT_EQ(a->Speed(), 1.5f);
  RunFrames(3);
  EXPECT_TRUE(a->Bones().Complete());
  EXPECT_EQ(a->CurrentStateName(0), "Locomotion");
  // The bind pose has the hips at 0.95 m, so a lower value proves that the controller is really
  // moving these hand-written bones.
  EXPECT_LT(a->Bones().Get(HumanBone::Hips)->LocalPosition().y, 0.94f);  // the guard's soft knees
}

}  // namespace
