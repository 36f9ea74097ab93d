/*
 * Drives an engine frame by frame and checks what happens to objects, components, scenes and time,
 * and in what order. Recorder passes its lifecycle calls through a global pointer to the fixture's
 * event list, so a test can compare a whole sequence at once and clears the list between steps.
 * Destroying, loading and unloading take effect at the end of a frame, so those tests make the
 * request, run a frame and then look. The clock test at the end builds its own engine instead of
 * using the fixture's.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Null outside a fixture test; Note checks for that, so a Recorder without a listener records
// nothing.
std::vector<std::string>* g_events = nullptr;

// Records every lifecycle call as "<name>.<call>".
class Recorder : public Component {
  KA_COMPONENT(Recorder)

 public:
  std::string tag = "r";
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); ++updates; }
  // Counted but not noted: with 0.02 s steps and 60 Hz frames some frames have no fixed step,
  // which would complicate the exact event lists.
  void FixedUpdate() override { ++fixedUpdates; }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationQuit() override { Note("Quit"); }
  // One hook serves both directions, so the flag picks the name that is recorded.
  void OnApplicationPause(bool p) override { Note(p ? "Pause" : "Resume"); }
  int updates = 0;
  int fixedUpdates = 0;

 private:
  void Note(const char* what) {
    if (g_events != nullptr) g_events->push_back(tag + "." + what);
  }
};

class ObjectModelTest : public test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    g_events = &events;
  }
  void TearDown() override {
    // The base teardown runs while the pointer is still set, so calls made during it land in a
    // list that still exists. The pointer is cleared before the fixture and its list go away.
    CoreTest::TearDown();
    g_events = nullptr;
  }
  std::vector<std::string> events;
};

TEST_F(ObjectModelTest, StaleRefReadsNullAfterSlotReuse) {
  GameObject* a = GameObject::Create("a");
  Ref<GameObject> ref(a);
  // Saved now because the object cannot be asked once it is gone.
  uint32_t slot = a->Slot();
  Object::Destroy(a);
  EXPECT_TRUE(ref) << "destroy is deferred to the end of the frame";
  RunFrames(1);
  EXPECT_FALSE(ref);
  // Create until the old slot is taken again: the handle must still read null.
  std::vector<Ref<GameObject>> made;
  bool reused = false;
  // The limit of 64 ends the loop even if the slot does not come back; the check after it then
  // fails.
  for (int i = 0; i < 64 && !reused; ++i) {
    GameObject* g = GameObject::Create("b");
    made.emplace_back(g);
    // Components take slots too, so the old slot may go to a component of the new object instead
    // of the object itself.
    for (auto& c : g->Components()) reused |= c->Slot() == slot;
    reused |= g->Slot() == slot;
  }
  EXPECT_TRUE(reused);
  // The slot is occupied again, so a handle that compared the slot alone would now find a
  // stranger.
  EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(ObjectModelTest, LifecycleOrderOfANewComponent) {
  GameObject* g = GameObject::Create("g");
  auto* r = g->AddComponent<Recorder>();
  // Both calls happen inside AddComponent. Start is left for the next frame.
  EXPECT_EQ(events, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  events.clear();
  RunFrames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"r.Start", "r.Update", "r.LateUpdate"}));
  events.clear();
  Object::Destroy(g);
  // Reading r is still valid here because the destruction has only been requested.
  EXPECT_EQ(r->updates, 1);
  RunFrames(1);
  // Updated once more in the frame it was destroyed, then torn down at its end.
  EXPECT_EQ(events, (std::vector<std::string>{"r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"}));
}

TEST_F(ObjectModelTest, InactiveObjectWakesOnFirstActivation) {
  GameObject* parent = GameObject::Create("p");
  GameObject* child = GameObject::Create("c", &parent->transform());
  parent->SetActive(false);
  // The child itself was not switched off; its inactive parent is enough to hold back Awake and
  // OnEnable.
  auto* r = child->AddComponent<Recorder>();
  EXPECT_TRUE(events.empty());
  RunFrames(2);
  EXPECT_EQ(r->updates, 0);
  EXPECT_FALSE(child->ActiveInHierarchy());
  parent->SetActive(true);
  EXPECT_EQ(events, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  events.clear();
  // Awake belongs to the first activation, so a second round gives just the disable and enable
  // pair.
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_EQ(events, (std::vector<std::string>{"r.OnDisable", "r.OnEnable"}));
}

TEST_F(ObjectModelTest, DisabledComponentGetsNoFrameCalls) {
  GameObject* g = GameObject::Create("g");
  auto* r = g->AddComponent<Recorder>();
  r->SetEnabled(false);
  RunFrames(3);
  EXPECT_EQ(r->updates, 0);
  r->SetEnabled(true);
  RunFrames(1);
  EXPECT_EQ(r->updates, 1);
}

TEST_F(ObjectModelTest, FixedStepsFollowTheScaledClock) {
  GameObject* g = GameObject::Create("g");
  auto* r = g->AddComponent<Recorder>();
  RunFrames(60);  // one second of 60 Hz frames, 0.02 s steps
  // One second divided by 0.02 s gives 50 steps.
  EXPECT_EQ(r->fixedUpdates, 50);
  // A scale of zero stops scaled time and with it the fixed steps, while frames, real time and
  // unscaled time go on. After 120 frames that is 2 s real and 1 s scaled.
  Time::SetTimeScale(0);
  RunFrames(60);
  EXPECT_EQ(r->fixedUpdates, 50);
  EXPECT_NEAR(Time::RealtimeSinceStartup(), 2.0, 1e-9);
  EXPECT_NEAR(Time::TimeSinceStart(), 1.0, 1e-4);
  EXPECT_NEAR(Time::UnscaledTime(), 2.0, 1e-4);
  EXPECT_EQ(Time::FrameCount(), 120);
}

TEST_F(ObjectModelTest, DontDestroyOnLoadSurvivesSingleLoad) {
  E().Scenes().RegisterScene("A", [](Scene& s) { GameObject::CreateIn(s, "inA")->AddComponent<Recorder>(); });
  E().Scenes().RegisterScene("B", [](Scene&) {});
  E().Scenes().LoadScene("A");
  RunFrames(1);
  ASSERT_NE(E().FindGameObject("inA"), nullptr);
  GameObject* keep = GameObject::Create("keep");
  // The object was made while A was the loaded scene; this call is what lets it outlast the single
  // load of B.
  DontDestroyOnLoad(keep);
  Ref<GameObject> inA(E().FindGameObject("inA"));
  E().Scenes().LoadScene("B");
  RunFrames(1);
  EXPECT_FALSE(inA);
  EXPECT_EQ(E().FindGameObject("keep"), keep);
  // The kept object does not add a scene to the count.
  EXPECT_EQ(E().Scenes().SceneCount(), 1);
  EXPECT_EQ(E().Scenes().GetSceneAt(0)->Name(), "B");
}

TEST_F(ObjectModelTest, AdditiveLoadAndAsyncUnloadHappenAtEndOfFrame) {
  auto& sm = E().Scenes();
  sm.RegisterScene("Home", [](Scene& s) { GameObject::CreateIn(s, "home"); });
  sm.RegisterScene("Gameplay", [](Scene& s) { GameObject::CreateIn(s, "arena"); });
  sm.LoadScene("Gameplay");
  RunFrames(1);
  sm.LoadScene("Home", LoadSceneMode::Additive);
  // The load has only been requested, so the scene cannot be found before the frame ends.
  EXPECT_EQ(sm.GetSceneByName("Home"), nullptr);
  RunFrames(1);
  EXPECT_NE(sm.GetSceneByName("Home"), nullptr);
  EXPECT_NE(sm.GetSceneByName("Gameplay"), nullptr);
  EXPECT_EQ(sm.ActiveScene()->Name(), "Gameplay") << "an additive load does not change the active scene";
  sm.UnloadSceneAsync("Gameplay");
  // A name that is not loaded must not disturb the valid request beside it.
  sm.UnloadSceneAsync("Nowhere");
  RunFrames(1);
  EXPECT_EQ(sm.GetSceneByName("Gameplay"), nullptr);
  EXPECT_EQ(E().FindGameObject("arena"), nullptr);
  EXPECT_NE(E().FindGameObject("home"), nullptr);
}

TEST_F(ObjectModelTest, UnknownSceneIsAnErrorAndChangesNothing) {
  E().Scenes().RegisterScene("A", [](Scene& s) { GameObject::CreateIn(s, "inA"); });
  E().Scenes().LoadScene("A");
  RunFrames(1);
  // Begins after the good load, so the one error counted belongs to the missing scene.
  LogCapture log;
  E().Scenes().LoadScene("Missing");
  RunFrames(1);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
  EXPECT_NE(E().FindGameObject("inA"), nullptr);
}

TEST_F(ObjectModelTest, BatchWakesAfterEveryObjectExists) {
  // Notes in Awake whether the other object was already set. Outside a batch Awake would run
  // within AddComponent, before b exists, and the flag would stay false.
  struct Peer : Component {
    Ref<GameObject> other;
    bool sawOther = false;
    void Awake() override { sawOther = static_cast<bool>(other); }
  };
  E().BeginBatch();
  GameObject* a = GameObject::Create("a");
  auto* p = a->AddComponent<Peer>();
  GameObject* b = GameObject::Create("b");
  p->other = b;
  EXPECT_FALSE(p->sawOther);
  E().EndBatch();
  EXPECT_TRUE(p->sawOther);
}

TEST_F(ObjectModelTest, QuitNotifiesThenTearsDown) {
  GameObject::Create("g")->AddComponent<Recorder>();
  RunFrames(1);
  events.clear();
  E().SetApplicationPaused(true);
  // The frame in progress is finished first: Update and LateUpdate still run, even though the
  // application is paused, then the quit notice comes before the teardown.
  E().RequestQuit();
  RunFrames(1);
  EXPECT_TRUE(E().HasQuit());
  std::vector<std::string> expect{"r.Pause", "r.Update", "r.LateUpdate", "r.Quit", "r.OnDisable", "r.OnDestroy"};
  EXPECT_EQ(events, expect);
  RunFrames(5);  // no frames run after the quit
  EXPECT_EQ(events.size(), expect.size());
}

TEST_F(ObjectModelTest, TransformHierarchyComposesPoses) {
  GameObject* p = GameObject::Create("p");
  GameObject* c = GameObject::Create("c", &p->transform());
  p->transform().SetPosition({1, 0, 0});
  p->transform().SetRotation(Quaternion::Euler(0, 90, 0));
  // A quarter turn about y takes the child's {0, 0, 1} to {1, 0, 0}; adding the parent's {1, 0, 0}
  // gives x = 2 and z = 0.
  c->transform().SetLocalPosition({0, 0, 1});
  Vector3 w = c->transform().Position();
  EXPECT_NEAR(w.x, 2, 1e-5);
  EXPECT_NEAR(w.z, 0, 1e-5);
  c->transform().SetParent(nullptr);
  w = c->transform().Position();
  EXPECT_NEAR(w.x, 2, 1e-5) << "keeps the world pose when unparented";
  EXPECT_EQ(p->transform().Find("c"), nullptr);
  GameObject* d = GameObject::Create("d", &c->transform());
  EXPECT_EQ(c->transform().Find("d"), &d->transform());
}

TEST_F(ObjectModelTest, FindObjectOfTypeSkipsInactiveUnlessAsked) {
  GameObject* g = GameObject::Create("g");
  auto* r = g->AddComponent<Recorder>();
  g->SetActive(false);
  // The default search passes over the inactive object; the true argument in the next check
  // includes it.
  EXPECT_EQ(E().FindObjectOfType<Recorder>(), nullptr);
  EXPECT_EQ(E().FindObjectOfType<Recorder>(true), r);
}

}  // namespace

namespace engine::test {
namespace {

// A windowed engine may run on the fixed clock (scripted screenshot runs), so its
// frame N is the same moment every time.
TEST(EngineClockTest, AWindowedEngineOnTheFixedClockAdvancesExactlyOneSixtiethPerFrame) {
  // Declared before the engine, so the directory is removed after the engine has been destroyed.
  TempDir dir;
  EngineConfig config;
  config.headless = false;
  config.fixedClock = true;
  config.dataDir = dir.Path();
  Engine engine(config);
  EXPECT_TRUE(engine.FixedClock());
  engine.RunFrames(90);
  // 90 frames of 1/60 s make 1.5 s, whatever the real time spent.
  EXPECT_DOUBLE_EQ(Time::RealtimeSinceStartup(), 1.5);
  EXPECT_EQ(Time::FrameCount(), 90);
}

}  // namespace
}  // namespace engine::test
