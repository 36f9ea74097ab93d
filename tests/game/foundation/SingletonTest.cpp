/*
 * Pins down the lifetime rules of four singleton kinds: one that survives scene loads and refuses
 * to come back after its end, one that lives and dies with its scene, one that moves itself to the
 * persistent scene, and one that is a registered asset and is never created. Small component types
 * stand in for real managers. The fixture restarts the engine, loads scenes and counts objects by
 * name. Since singleton state is held per type and not per test, much of the checking is about
 * what a new engine clears and what it leaves.
 */
#include "game/foundation/Singleton.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "tests/support/TestWorld.h"

namespace {

class Manager : public Singleton<Manager> {
  KA_COMPONENT(Manager)
};

// Reads Instance() again while it is being created.
class SelfReader : public Singleton<SelfReader> {
  KA_COMPONENT(SelfReader)

 public:
  SelfReader* seenInAwake = nullptr;
  // Runs while the outer Instance() call is still creating the object. The nested call has to find
  // this same component; otherwise it could create another one, whose Awake would ask again.
  void Awake() override { seenInAwake = Instance(); }
};

// Only ever placed and destroyed, never asked for, before a new engine starts.
class Unasked : public Singleton<Unasked> {
  KA_COMPONENT(Unasked)
};

// Has no kFullTypeName, so the object created for it is named after the component type, "Plain".
class Plain : public SingletonComponent<Plain> {
  KA_COMPONENT(Plain)
};

class Named : public SingletonComponent<Named> {
  KA_COMPONENT(Named)

 public:
  // Instance() uses this text, when the type has it, as the name of the object it creates.
  static constexpr const char* kFullTypeName = "Test.Named";
};

class Keeper : public SingletonPersistComponent<Keeper> {
  KA_COMPONENT(Keeper)

 public:
  static constexpr const char* kFullTypeName = "Test.Keeper";
  bool setUp = false;
  void Awake() override {
    // The base step must come first, since it settles which component is the instance. Only then
    // does the comparison below tell the kept one from a duplicate, which leaves setUp false.
    SingletonPersistComponent<Keeper>::Awake();
    setUp = Instance() == this;
  }
};

// A bystander without behaviour: whether it is still there shows if a duplicate lost just its
// component or its whole object.
class Marker : public engine::Component {
  KA_COMPONENT(Marker)
};

struct Tuning {
  int value = 0;
};

const std::string kManagerGone = "[Singleton] Instance 'Manager' already destroyed. Returning null.";

class SingletonTest : public engine::test::CoreTest {
 protected:
  // A new engine on the same data folder, as a new process would start.
  void Restart() {
    // The old engine is destroyed before the new one is built; assigning the new one directly
    // would have both alive for a moment. Object pointers taken before this call are dangling
    // afterwards.
    engine_.reset();
    engine::EngineConfig config;
    config.dataDir = dir_->Path();
    engine_ = std::make_unique<engine::Engine>(config);
  }

  // Walks the trees of every scene, the persistent one included, and counts inactive objects too
  // because of the true argument. Returning true from the visitor keeps the walk going, so
  // duplicates deeper in a tree are found as well.
  int CountNamed(const std::string& name) {
    int n = 0;
    for (engine::Scene* s : E().Scenes().AllScenes())
      for (engine::GameObject* root : s->GetRootGameObjects())
        root->VisitTree(true, [&](const engine::GameObject& g) {
          n += g.Name() == name ? 1 : 0;
          return true;
        });
    return n;
  }

  void LoadSingle(const std::string& name) {
    // A scene the test has registered itself under this name is kept; an unknown name gets an
    // empty scene. The load needs the frame below to take effect.
    if (!E().Scenes().HasScene(name)) E().Scenes().RegisterScene(name, [](engine::Scene&) {});
    E().Scenes().LoadScene(name);
    RunFrames(1);
  }

  // A scene holding one object with a T on it, and before it an inactive one.
  template <class T>
  void RegisterSceneWith(const std::string& name, bool alsoActive = true) {
    // The builder runs later, when the scene is loaded, so the flag is captured by value. The
    // inactive object comes first, so a search that ignored the active state would meet it before
    // "Placed".
    E().Scenes().RegisterScene(name, [alsoActive](engine::Scene& s) {
      engine::GameObject* off = engine::GameObject::CreateIn(s, "Off");
      // Switched off before the component is added, so the component is never on an active object.
      off->SetActive(false);
      off->AddComponent<T>();
      if (alsoActive) engine::GameObject::CreateIn(s, "Placed")->AddComponent<T>();
    });
  }

  bool InPersistentScene(const engine::Component* c) {
    return c->gameObject().GetScene() == &E().Scenes().PersistentScene();
  }
};

// --- Singleton<T> ---

TEST_F(SingletonTest, FirstAccessCreatesOneNamedObjectThatSurvivesSceneLoads) {
  engine::LogCapture log;
  Manager* first = Manager::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gameObject().Name(), "Manager (Singleton)");
  EXPECT_TRUE(InPersistentScene(first));
  EXPECT_EQ(Manager::Instance(), first);
  EXPECT_EQ(CountNamed("Manager (Singleton)"), 1);
  EXPECT_EQ(E().FindObjectsOfType<Manager>(true).size(), 1u);

  // A Ref turns false once its object is destroyed, which a raw pointer cannot show; that makes it
  // the proof that the scene loads below spared the object.
  engine::Ref<Manager> ref(first);
  LoadSingle("Other");
  LoadSingle("Another");
  EXPECT_TRUE(ref);
  EXPECT_EQ(Manager::Instance(), first);
  EXPECT_EQ(CountNamed("Manager (Singleton)"), 1);
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SingletonTest, ActiveInstanceInASceneIsUsedWhereItIs) {
  RegisterSceneWith<Manager>("Level");
  LoadSingle("Level");
  Manager* found = Manager::Instance();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->gameObject().Name(), "Placed");
  // An instance found in a scene is not moved to the persistent scene, so it ends when that scene
  // is unloaded, as one of the end-of-life cases below relies on.
  EXPECT_EQ(found->gameObject().GetScene(), E().Scenes().GetSceneByName("Level"));
  EXPECT_EQ(CountNamed("Manager (Singleton)"), 0);
}

TEST_F(SingletonTest, InactiveInstanceInASceneIsPassedOver) {
  RegisterSceneWith<Manager>("Level", /*alsoActive=*/false);
  LoadSingle("Level");
  Manager* made = Manager::Instance();
  ASSERT_NE(made, nullptr);
  // Passing over the inactive one means a second component of the type now exists beside it; the
  // created one is the instance.
  EXPECT_EQ(made->gameObject().Name(), "Manager (Singleton)");
}

TEST_F(SingletonTest, CreationStepMayReadInstanceAgain) {
  SelfReader* reader = SelfReader::Instance();
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->seenInAwake, reader);
  EXPECT_EQ(E().FindObjectsOfType<SelfReader>(true).size(), 1u);
  EXPECT_EQ(CountNamed("SelfReader (Singleton)"), 1);
}

TEST_F(SingletonTest, AfterEndOfLifeInstanceIsNullWithAWarningOnEveryAccess) {
  struct Case {
    const char* what;
    std::function<void()> end;
  };
  const Case cases[] = {
      {"instance component destroyed",
       [&] {
         engine::Object::Destroy(Manager::Instance());
         RunFrames(1);
       }},
      {"instance object destroyed",
       [&] {
         engine::Object::Destroy(&Manager::Instance()->gameObject());
         RunFrames(1);
       }},
      {"another component of the type destroyed",
       [&] {
         // The real instance is made first, so this case shows that the end of any other Manager
         // component also ends the singleton.
         ASSERT_NE(Manager::Instance(), nullptr);
         engine::Object::Destroy(engine::GameObject::Create("other")->AddComponent<Manager>());
         RunFrames(1);
       }},
      {"application quit",
       [&] {
         ASSERT_NE(Manager::Instance(), nullptr);
         // No frame follows: the quit itself must put the type into its shut-down state.
         E().Quit();
       }},
      {"scene holding the found instance unloaded",
       [&] {
         RegisterSceneWith<Manager>("Level");
         LoadSingle("Level");
         // Asking here makes the placed component the known instance before the next load unloads
         // its scene.
         ASSERT_EQ(Manager::Instance()->gameObject().Name(), "Placed");
         LoadSingle("Other");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();  // also shows that a new engine clears the previous case's shutdown
    c.end();
    // Capturing starts after the case has ended the instance, so just the accesses below are
    // counted.
    engine::LogCapture log;
    EXPECT_EQ(Manager::Instance(), nullptr);
    EXPECT_EQ(Manager::Instance(), nullptr);
    // The quiet query: the same answer, and nothing in the log.
    EXPECT_EQ(Manager::InstanceIfAlive(), nullptr);
    EXPECT_TRUE(Manager::IsShuttingDown());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, kManagerGone), 2);
    // Two entries in total, both the warnings from the two Instance() calls, so neither
    // InstanceIfAlive() nor IsShuttingDown() added a line.
    EXPECT_EQ(static_cast<int>(log.Entries().size()), 2);
  }
}

// Asked quietly, the singleton is never made: paths that undo a registration have
// nothing to undo when it does not exist yet.
TEST_F(SingletonTest, TheQuietQueryNeverCreatesAndNeverLogs) {
  engine::LogCapture log;
  EXPECT_EQ(Manager::InstanceIfAlive(), nullptr);
  // "Does not exist yet" and "already gone" both give null from the quiet query; this call is what
  // tells them apart.
  EXPECT_FALSE(Manager::IsShuttingDown());
  EXPECT_EQ(CountNamed("Manager (Singleton)"), 0);
  Manager* m = Manager::Instance();
  EXPECT_EQ(Manager::InstanceIfAlive(), m);
  E().Quit();
  EXPECT_EQ(Manager::InstanceIfAlive(), nullptr);
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SingletonTest, NewEngineStartsFreshEvenIfTheTypeWasNeverAskedFor) {
  // Destroying the component marks the type as ended although Instance() was never called. The
  // type is used in no other test, so no earlier access can have prepared it for the restart.
  engine::Object::Destroy(engine::GameObject::Create("placed")->AddComponent<Unasked>());
  RunFrames(1);
  Restart();
  engine::LogCapture log;
  Unasked* fresh = Unasked::Instance();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->gameObject().Name(), "Unasked (Singleton)");
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SingletonTest, NewEngineForgetsTheOldInstance) {
  Manager* old = Manager::Instance();
  ASSERT_NE(old, nullptr);
  Restart();
  Manager* fresh = Manager::Instance();
  ASSERT_NE(fresh, nullptr);
  // The two addresses are not compared, because the new object may reuse the old one's memory; the
  // counts show that a single live instance belongs to the new engine.
  EXPECT_EQ(CountNamed("Manager (Singleton)"), 1);
  EXPECT_EQ(E().FindObjectsOfType<Manager>(true).size(), 1u);
}

// --- SingletonComponent<T> ---

TEST_F(SingletonTest, ComponentSingletonIsCreatedUnderItsFullNameAndNotKept) {
  Plain* plain = Plain::Instance();
  Named* named = Named::Instance();
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(plain->gameObject().Name(), "Plain");
  EXPECT_EQ(named->gameObject().Name(), "Test.Named");
  EXPECT_FALSE(InPersistentScene(plain));
  EXPECT_FALSE(InPersistentScene(named));
  EXPECT_EQ(Plain::Instance(), plain);
  EXPECT_EQ(Named::Instance(), named);

  engine::Ref<Plain> old(plain);
  LoadSingle("Other");
  EXPECT_FALSE(old);
  // Unlike Singleton, this kind has no final end: after its scene took the instance away, the next
  // access makes a new one.
  Plain* again = Plain::Instance();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(CountNamed("Plain"), 1);
}

TEST_F(SingletonTest, ComponentSingletonFindsOneInAScene) {
  RegisterSceneWith<Plain>("Level");
  LoadSingle("Level");
  Plain* found = Plain::Instance();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->gameObject().Name(), "Placed");
  EXPECT_EQ(CountNamed("Plain"), 0);
}

TEST_F(SingletonTest, CheckInstanceDestroysOnlyTheExtraComponent) {
  Plain* first = Plain::Instance();
  engine::GameObject* extraObject = engine::GameObject::Create("Extra");
  extraObject->AddComponent<Marker>();
  Plain* extra = extraObject->AddComponent<Plain>();

  engine::Ref<engine::GameObject> extraRef(extraObject);

  EXPECT_TRUE(first->CheckInstance());
  // The call on the extra component both answers false and has that component destroyed, while the
  // call on the instance changes nothing. The frame that follows lets the destruction finish.
  EXPECT_FALSE(extra->CheckInstance());
  RunFrames(1);

  ASSERT_TRUE(extraRef);
  EXPECT_EQ(extraObject->GetComponent<Plain>(), nullptr);
  EXPECT_NE(extraObject->GetComponent<Marker>(), nullptr);
  EXPECT_EQ(Plain::Instance(), first);
  EXPECT_TRUE(first->CheckInstance());
}

// --- SingletonPersistComponent<T> ---

TEST_F(SingletonTest, PersistSingletonIsCreatedUnderItsFullNameAndKept) {
  Keeper* keeper = Keeper::Instance();
  ASSERT_NE(keeper, nullptr);
  EXPECT_EQ(keeper->gameObject().Name(), "Test.Keeper");
  EXPECT_TRUE(InPersistentScene(keeper));
  EXPECT_TRUE(keeper->setUp);
  LoadSingle("Other");
  EXPECT_EQ(Keeper::Instance(), keeper);
  EXPECT_EQ(CountNamed("Test.Keeper"), 1);
}

TEST_F(SingletonTest, SecondPersistComponentTakesItsWholeObjectDown) {
  Keeper* first = Keeper::Instance();
  engine::GameObject* dup = engine::GameObject::Create("Dup");
  // Placed under the duplicate to show that removal reaches its children too.
  engine::GameObject* child = engine::GameObject::Create("DupChild", &dup->transform());
  dup->AddComponent<Marker>();
  Keeper* second = dup->AddComponent<Keeper>();
  // Awake has already run inside AddComponent, and there Instance() was the first Keeper, so the
  // duplicate skipped its own set-up before being removed.
  EXPECT_FALSE(second->setUp);
  engine::Ref<engine::GameObject> dupRef(dup), childRef(child);
  RunFrames(1);

  EXPECT_FALSE(dupRef);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(Keeper::Instance(), first);
  EXPECT_EQ(E().FindObjectsOfType<Keeper>(true).size(), 1u);
}

TEST_F(SingletonTest, PersistSingletonPlacedInAScenePersistsAndLaterCopiesGo) {
  E().Scenes().RegisterScene("Boot", [](engine::Scene& s) {
    engine::GameObject::CreateIn(s, "Services")->AddComponent<Keeper>();
  });
  LoadSingle("Boot");
  Keeper* keeper = Keeper::Instance();
  ASSERT_NE(keeper, nullptr);
  EXPECT_EQ(keeper->gameObject().Name(), "Services");
  // The move out of the scene is the component's own doing; without it the second load of "Boot"
  // would destroy the instance together with the scene.
  EXPECT_TRUE(InPersistentScene(keeper));

  // Coming back to the scene brings a copy, which goes again.
  LoadSingle("Boot");
  // The load brings the copy in, and this extra frame lets its removal finish before the count.
  RunFrames(1);
  EXPECT_EQ(Keeper::Instance(), keeper);
  EXPECT_EQ(CountNamed("Services"), 1);
}

// --- SingletonAsset<T> ---

TEST_F(SingletonTest, AssetSingletonIsTheFirstRegisteredAndNeverMade) {
  // The registry is static and outlives an engine, so it is emptied at the start and again at the
  // end to keep tests independent.
  SingletonAsset<Tuning>::ClearRegistered();
  EXPECT_EQ(SingletonAsset<Tuning>::Instance(), nullptr);

  auto a = std::make_shared<const Tuning>(Tuning{1});
  auto b = std::make_shared<const Tuning>(Tuning{2});
  // Null is ignored, b becomes the instance as the first real entry, and neither a nor the
  // repeated b replaces it. The asset with value 2 is therefore expected although value 1 was made
  // first.
  SingletonAsset<Tuning>::Register(nullptr);
  SingletonAsset<Tuning>::Register(b);
  SingletonAsset<Tuning>::Register(a);
  SingletonAsset<Tuning>::Register(b);
  EXPECT_EQ(SingletonAsset<Tuning>::Instance(), b);

  Restart();
  EXPECT_EQ(SingletonAsset<Tuning>::Instance(), b) << "loaded assets outlive an engine, as the resource cache does";

  SingletonAsset<Tuning>::ClearRegistered();
  EXPECT_EQ(SingletonAsset<Tuning>::Instance(), nullptr);
}

}  // namespace
