/*
 * Pins down how the event bus stores, calls and drops listeners, including what happens when a
 * listener changes the list that is being walked. Small components bind their member functions as
 * listeners, and the probes among them append their tags to one call log owned by the fixture.
 * Tests post an id and then take the log, which empties it, so each posting is compared on its
 * own. Some also look straight into the bus's table to tell a missing list from an empty one.
 * Destroying objects and loading scenes are followed by a frame before their effects are checked.
 */
#include "game/foundation/EventManager.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "tests/support/TestWorld.h"

namespace {

using OnEvent = EventManager::OnEvent;

// A listener owner that writes its tag into a shared call log and can run an action
// from inside its call (to add or remove listeners mid-posting).
class Probe : public engine::Component {
  KA_COMPONENT(Probe)

 public:
  std::string tag;
  // Points at the fixture's log and is not owned; while it is null, calls are not logged.
  std::vector<std::string>* calls = nullptr;
  std::function<void(Probe&)> during;

  GameEvent lastId = GameEvent::OnLevelChange;
  engine::Component* lastSender = nullptr;
  // A copy of the parameter, so a test can still inspect it after the posting has ended.
  std::any lastParam;

  // Arguments and tag are stored before the action runs, so the log keeps the order in which
  // listeners were entered even if the action posts again.
  void Handle(GameEvent id, engine::Component* sender, const std::any& param) {
    lastId = id;
    lastSender = sender;
    lastParam = param;
    if (calls != nullptr) calls->push_back(tag);
    // A copy, so that the action may replace itself.
    if (auto action = during) action(*this);
  }
  // Has the same signature as Handle, so two listeners can share an owner and differ only in the
  // member. The suffix would show in the log if the wrong one were called.
  void Other(GameEvent, engine::Component*, const std::any&) {
    if (calls != nullptr) calls->push_back(tag + ".other");
  }
  // Exists to bind a const member function; it is compared but never posted to.
  void Inspect(GameEvent, engine::Component*, const std::any&) const {}

  // Builds a new listener on each call. It still serves for removal, because listeners are equal
  // by owner and member and not by identity.
  OnEvent Listener() { return OnEvent::Bind(this, &Probe::Handle); }
};

// Probe is not the first base, so a Probe* and a MultiProbe* to it differ in address.
struct OtherBase {
  // The virtual destructor and the field give this base a size of its own, which pushes the Probe
  // part of MultiProbe away from the start of the object.
  virtual ~OtherBase() = default;
  int padding = 0;
};
class MultiProbe : public OtherBase, public Probe {
  KA_COMPONENT(MultiProbe)
};

// Registers while active and removes itself when switched off, the way game
// components use the bus; during shutdown the bus is gone and it skips the removal.
class CoinWatcher : public engine::Component {
  KA_COMPONENT(CoinWatcher)

 public:
  int seen = 0;
  void OnEnable() override {
    if (EventManager* bus = EventManager::Instance())
      bus->AddListener(GameEvent::OnCoinChange, OnEvent::Bind(this, &CoinWatcher::OnCoinChanged));
  }
  // Binds again instead of keeping the listener from OnEnable; equality by owner and member finds
  // the registration.
  void OnDisable() override {
    if (EventManager* bus = EventManager::Instance())
      bus->RemoveEvent(GameEvent::OnCoinChange, OnEvent::Bind(this, &CoinWatcher::OnCoinChanged));
  }
  void OnCoinChanged(GameEvent, engine::Component*, const std::any&) { ++seen; }
};

// An owner that never removes its listener. Its member touches nothing of the object,
// so that a call through a dangling owner shows as a count rather than as a crash.
class Forgetful : public engine::Component {
  KA_COMPONENT(Forgetful)

 public:
  // Static, so the count can still be read after the object is destroyed.
  static inline int calls = 0;
  void Handle(GameEvent, engine::Component*, const std::any&) { ++calls; }
};

class EventManagerTest : public engine::test::CoreTest {
 protected:
  // Dereferences without a null check, so a test that destroys the bus has to ask Instance()
  // itself afterwards.
  EventManager& Bus() { return *EventManager::Instance(); }

  // Puts each probe on its own object and connects it to the shared log. Registering it is left to
  // the test, as the order of registration is often what matters.
  Probe* MakeProbe(const std::string& tag) {
    Probe* p = engine::GameObject::Create(tag)->AddComponent<Probe>();
    p->tag = tag;
    p->calls = &calls;
    return p;
  }
  void Post(GameEvent id) { Bus().PostNotification(id); }
  // Returns 0 both for an id without a list and for a list that is empty; tests that need the
  // difference use count() on the table.
  size_t ListSize(GameEvent id) {
    auto it = Bus().Listeners.find(id);
    return it == Bus().Listeners.end() ? 0 : it->second->size();
  }
  // Swapping hands over the log and leaves it empty, so the next comparison starts afresh.
  std::vector<std::string> TakeCalls() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }

  std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST_F(EventManagerTest, BusIsOnePersistentObjectStartingEmpty) {
  EventManager* bus = EventManager::Instance();
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(bus->gameObject().Name(), "EventManager (Singleton)");
  EXPECT_EQ(bus->gameObject().GetScene(), &E().Scenes().PersistentScene());
  EXPECT_TRUE(bus->Listeners.empty());
  EXPECT_EQ(EventManager::Instance(), bus);
}

TEST_F(EventManagerTest, PostCallsListenersOfTheIdInOrderWithValuesUnchanged) {
  Probe* a = MakeProbe("a");
  Probe* b = MakeProbe("b");
  Probe* c = MakeProbe("c");
  Probe* gem = MakeProbe("gem");
  // Registered as b, a, c, so that the order of registration cannot be mistaken for the order of
  // creation or of the tags.
  Bus().AddListener(GameEvent::OnCoinChange, b->Listener());
  Bus().AddListener(GameEvent::OnCoinChange, a->Listener());
  Bus().AddListener(GameEvent::OnCoinChange, c->Listener());
  Bus().AddListener(GameEvent::OnGemChange, gem->Listener());

  // The sender is itself a listener, but for another id, so it must not show up in the log.
  Bus().PostNotification(GameEvent::OnCoinChange, gem, std::string("payload"));
  EXPECT_EQ(TakeCalls(), (Calls{"b", "a", "c"}));
  for (Probe* p : {a, b, c}) {
    EXPECT_EQ(p->lastId, GameEvent::OnCoinChange);
    EXPECT_EQ(p->lastSender, gem);
    // Stops here on a wrong type, because any_cast would throw in the next check.
    ASSERT_EQ(p->lastParam.type(), typeid(std::string));
    EXPECT_EQ(std::any_cast<std::string>(p->lastParam), "payload");
  }

  // Posting with the id alone reaches the listener with a null sender and an empty parameter.
  Post(GameEvent::OnGemChange);
  EXPECT_EQ(TakeCalls(), (Calls{"gem"}));
  EXPECT_EQ(gem->lastSender, nullptr);
  EXPECT_FALSE(gem->lastParam.has_value());
}

// The list is a, b, a. Removal takes the entry at index 0 and leaves b, a; taking the last match
// would leave a, b, and taking both would leave only b.
TEST_F(EventManagerTest, ListenerAddedTwiceIsCalledTwiceAndOneRemovalTakesTheFirst) {
  Probe* a = MakeProbe("a");
  Probe* b = MakeProbe("b");
  Bus().AddListener(GameEvent::OnLevelStart, a->Listener());
  Bus().AddListener(GameEvent::OnLevelStart, b->Listener());
  Bus().AddListener(GameEvent::OnLevelStart, a->Listener());
  Post(GameEvent::OnLevelStart);
  EXPECT_EQ(TakeCalls(), (Calls{"a", "b", "a"}));

  // A freshly bound listener is enough to find the registration.
  Bus().RemoveEvent(GameEvent::OnLevelStart, OnEvent::Bind(a, &Probe::Handle));
  Post(GameEvent::OnLevelStart);
  EXPECT_EQ(TakeCalls(), (Calls{"b", "a"}));
}

TEST_F(EventManagerTest, ListenersAreEqualOnlyForTheSameOwnerAndMember) {
  Probe* a = MakeProbe("a");
  Probe* b = MakeProbe("b");
  MultiProbe* d = engine::GameObject::Create("d")->AddComponent<MultiProbe>();
  Probe* dAsBase = d;
  // The casts to void* are needed: comparing the two pointers directly would first convert the
  // derived one to Probe* and find them equal.
  ASSERT_NE(static_cast<void*>(d), static_cast<void*>(dAsBase));
  struct Case {
    const char* what;
    OnEvent left, right;
    bool equal;
  };
  // Covers two points besides plain equality: binding a null owner gives the same value as a
  // default listener, and the pointer type used for binding does not matter as long as it leads to
  // the same Probe.
  const Case cases[] = {
      {"same owner and member", OnEvent::Bind(a, &Probe::Handle), OnEvent::Bind(a, &Probe::Handle), true},
      {"same owner, other member", OnEvent::Bind(a, &Probe::Handle), OnEvent::Bind(a, &Probe::Other), false},
      {"other owner, same member", OnEvent::Bind(a, &Probe::Handle), OnEvent::Bind(b, &Probe::Handle), false},
      {"const member", OnEvent::Bind(a, &Probe::Inspect), OnEvent::Bind(a, &Probe::Inspect), true},
      {"owner through base pointer", OnEvent::Bind(d, &Probe::Handle), OnEvent::Bind(dAsBase, &Probe::Handle), true},
      {"empty and empty", OnEvent{}, OnEvent{}, true},
      {"empty and bound", OnEvent{}, OnEvent::Bind(a, &Probe::Handle), false},
      {"null owner is empty", OnEvent::Bind(static_cast<Probe*>(nullptr), &Probe::Handle), OnEvent{}, true},
  };
  // Compared both ways round, since equality has to be symmetric.
  for (const Case& c : cases) {
    EXPECT_EQ(c.left == c.right, c.equal) << c.what;
    EXPECT_EQ(c.right == c.left, c.equal) << c.what;
  }
  EXPECT_FALSE(OnEvent{});
  EXPECT_TRUE(OnEvent::Bind(a, &Probe::Handle));
  EXPECT_EQ(OnEvent::Bind(a, &Probe::Handle).Owner(), a);

  // Bound through the derived pointer, registered, then removed through the base one.
  d->tag = "d";
  d->calls = &calls;
  // Repeats the base pointer case through the bus: if the raw derived address were stored, the
  // removal below would miss the entry and the list would keep one.
  Bus().AddListener(GameEvent::OnCoinChange, OnEvent::Bind(d, &Probe::Handle));
  Post(GameEvent::OnCoinChange);
  EXPECT_EQ(TakeCalls(), (Calls{"d"}));
  Bus().RemoveEvent(GameEvent::OnCoinChange, OnEvent::Bind(dAsBase, &Probe::Handle));
  EXPECT_EQ(ListSize(GameEvent::OnCoinChange), 0u);
}

// Three near misses, each differing in one thing: the member, the owner and the id. The last id
// has no list at all.
TEST_F(EventManagerTest, RemovingTheWrongMemberOrOwnerKeepsTheRegistration) {
  Probe* a = MakeProbe("a");
  Probe* b = MakeProbe("b");
  Bus().AddListener(GameEvent::OnInteractiveSkin, a->Listener());
  Bus().RemoveEvent(GameEvent::OnInteractiveSkin, OnEvent::Bind(a, &Probe::Other));
  Bus().RemoveEvent(GameEvent::OnInteractiveSkin, b->Listener());
  Bus().RemoveEvent(GameEvent::OnGemChange, a->Listener());
  Post(GameEvent::OnInteractiveSkin);
  EXPECT_EQ(TakeCalls(), (Calls{"a"}));
}

TEST_F(EventManagerTest, EmptyListenersAreSkipped) {
  Probe* a = MakeProbe("a");
  // Empty listeners stand on both sides of the real one, so the walk must pass over the first and
  // go on rather than stop there.
  Bus().AddListener(GameEvent::OnPreviewCoin, OnEvent{});
  Bus().AddListener(GameEvent::OnPreviewCoin, a->Listener());
  Bus().AddListener(GameEvent::OnPreviewCoin, OnEvent{});
  Post(GameEvent::OnPreviewCoin);
  EXPECT_EQ(TakeCalls(), (Calls{"a"}));
}

TEST_F(EventManagerTest, NoOpOperationsDoNothingAndReportNothing) {
  Probe* a = MakeProbe("a");
  EventManager& bus = Bus();
  engine::LogCapture log;
  bus.PostNotification(GameEvent::OnLevelEnd, a, 5);
  bus.RemoveEvent(GameEvent::OnLevelEnd, a->Listener());
  bus.RemoveEvent(GameEvent::OnLevelEnd);
  // Neither posting to an unknown id nor removing from it may leave an entry behind in the table.
  EXPECT_TRUE(bus.Listeners.empty());
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(log.Entries().empty());
}

// Changes that a listener makes to the list while it is being walked.
TEST_F(EventManagerTest, ListenerRemovingItselfSkipsTheNextEntryOnce) {
  Probe* a = MakeProbe("a");
  Probe* b = MakeProbe("b");
  Probe* c = MakeProbe("c");
  a->during = [this](Probe& self) { Bus().RemoveEvent(GameEvent::OnCoinChange, self.Listener()); };
  for (Probe* p : {a, b, c}) Bus().AddListener(GameEvent::OnCoinChange, p->Listener());

  Post(GameEvent::OnCoinChange);
  EXPECT_EQ(TakeCalls(), (Calls{"a", "c"}));
  Post(GameEvent::OnCoinChange);
  EXPECT_EQ(TakeCalls(), (Calls{"b", "c"}));
}

// The walk has to read the list's size again at each step. With a, b and 20 empty listeners ahead
// of it, the late one sits at index 22 and is reached only if the end is not fixed when the
// posting starts.
TEST_F(EventManagerTest, ListenerAddedDuringPostingIsCalledInTheSameWalk) {
  Probe* a = MakeProbe("a");
  Probe* b = MakeProbe("b");
  Probe* late = MakeProbe("late");
  // Enough additions to move the list's storage while `a` is being called.
  a->during = [this, late](Probe& self) {
    // Destroys the stored function while its code is running. That works because Handle calls a
    // copy, which keeps the captured pointers alive until the action returns.
    self.during = nullptr;
    for (int i = 0; i < 20; ++i) Bus().AddListener(GameEvent::OnCoinChange, OnEvent{});
    Bus().AddListener(GameEvent::OnCoinChange, late->Listener());
  };
  Bus().AddListener(GameEvent::OnCoinChange, a->Listener());
  Bus().AddListener(GameEvent::OnCoinChange, b->Listener());
  Post(GameEvent::OnCoinChange);
  EXPECT_EQ(TakeCalls(), (Calls{"a", "b", "late"}));
}

// After a's action the list has size 0 while the walk's next index is 1. The end test must
// therefore be "less than size"; a test for "not equal" would run past the end.
TEST_F(EventManagerTest, ListenerRemovingEverythingAfterItEndsTheWalk) {
  Probe* a = MakeProbe("a");
  Probe* b = MakeProbe("b");
  Probe* c = MakeProbe("c");
  a->during = [this, b, c](Probe& self) {
    Bus().RemoveEvent(GameEvent::OnCoinChange, self.Listener());
    Bus().RemoveEvent(GameEvent::OnCoinChange, b->Listener());
    Bus().RemoveEvent(GameEvent::OnCoinChange, c->Listener());
  };
  for (Probe* p : {a, b, c}) Bus().AddListener(GameEvent::OnCoinChange, p->Listener());
  Post(GameEvent::OnCoinChange);
  EXPECT_EQ(TakeCalls(), (Calls{"a"}));
  EXPECT_EQ(ListSize(GameEvent::OnCoinChange), 0u);
}

// Dropping an id takes its list out of the table but must not end a walk already on it. The first
// posting finishes a, b, c on the old list without seeing the new listener; the second finds the
// new list, which holds only that one.
TEST_F(EventManagerTest, WalkStaysOnItsListWhenTheIdIsDroppedAndRefilled) {
  Probe* a = MakeProbe("a");
  Probe* b = MakeProbe("b");
  Probe* c = MakeProbe("c");
  Probe* fresh = MakeProbe("fresh");
  a->during = [this, fresh](Probe& self) {
    self.during = nullptr;
    Bus().RemoveEvent(GameEvent::OnMissionNotice);
    Bus().AddListener(GameEvent::OnMissionNotice, fresh->Listener());
  };
  for (Probe* p : {a, b, c}) Bus().AddListener(GameEvent::OnMissionNotice, p->Listener());
  Post(GameEvent::OnMissionNotice);
  EXPECT_EQ(TakeCalls(), (Calls{"a", "b", "c"}));
  Post(GameEvent::OnMissionNotice);
  EXPECT_EQ(TakeCalls(), (Calls{"fresh"}));
}

TEST_F(EventManagerTest, RemoveEventByIdDropsEveryListenerAndALaterAddStartsANewList) {
  Probe* a = MakeProbe("a");
  Probe* b = MakeProbe("b");
  Probe* c = MakeProbe("c");
  Bus().AddListener(GameEvent::OnInteractiveSkin, a->Listener());
  Bus().AddListener(GameEvent::OnInteractiveSkin, b->Listener());
  Bus().AddListener(GameEvent::OnCoinChange, c->Listener());
  // Keeps hold of the old list to show later that adding again creates another list instead of
  // refilling this one.
  auto old = Bus().Listeners.at(GameEvent::OnInteractiveSkin);

  Bus().RemoveEvent(GameEvent::OnInteractiveSkin);
  EXPECT_EQ(Bus().Listeners.count(GameEvent::OnInteractiveSkin), 0u);
  Post(GameEvent::OnInteractiveSkin);
  EXPECT_TRUE(TakeCalls().empty());

  Bus().AddListener(GameEvent::OnInteractiveSkin, c->Listener());
  EXPECT_NE(Bus().Listeners.at(GameEvent::OnInteractiveSkin), old);
  Post(GameEvent::OnInteractiveSkin);
  Post(GameEvent::OnCoinChange);
  // One call comes from each id: c was added to the new list and had stayed registered for the
  // coin event throughout.
  EXPECT_EQ(TakeCalls(), (Calls{"c", "c"}));
}

TEST_F(EventManagerTest, SceneLoadCompactsTheTable) {
  Probe* a = MakeProbe("a");
  Probe* b = MakeProbe("b");
  // Emptied by removal, only empty listeners, and a list with a real one among empties.
  Bus().AddListener(GameEvent::OnCoinChange, a->Listener());
  Bus().RemoveEvent(GameEvent::OnCoinChange, a->Listener());
  Bus().AddListener(GameEvent::OnGemChange, OnEvent{});
  Bus().AddListener(GameEvent::OnLevelStart, OnEvent{});
  Bus().AddListener(GameEvent::OnLevelStart, b->Listener());
  Bus().AddListener(GameEvent::OnLevelStart, OnEvent{});
  Bus().AddListener(GameEvent::OnLevelStart, a->Listener());
  // All three ids still have an entry, so removing the last listener does not drop the list; that
  // is left to the scene load.
  ASSERT_EQ(Bus().Listeners.size(), 3u);

  E().Scenes().RegisterScene("Next", [](engine::Scene&) {});
  // Additive, so the current scene is not replaced and the probes live on to be called afterwards.
  E().Scenes().LoadScene("Next", engine::LoadSceneMode::Additive);
  RunFrames(1);

  EXPECT_EQ(Bus().Listeners.count(GameEvent::OnCoinChange), 0u);
  EXPECT_EQ(Bus().Listeners.count(GameEvent::OnGemChange), 0u);
  const auto& kept = *Bus().Listeners.at(GameEvent::OnLevelStart);
  // Of four entries the two empty ones go, and b stays ahead of a as registered.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], b->Listener());
  EXPECT_EQ(kept[1], a->Listener());
  Post(GameEvent::OnCoinChange);
  Post(GameEvent::OnLevelStart);
  EXPECT_EQ(TakeCalls(), (Calls{"b", "a"}));
}

// An owner destroyed without removing its listener: the entry stays (a scene load's
// compaction keeps it too) but is never called again, and the rest still are.
TEST_F(EventManagerTest, AListenerWhoseOwnerIsGoneStaysButIsNeverCalled) {
  Forgetful::calls = 0;
  Probe* before = MakeProbe("before");
  Probe* after = MakeProbe("after");
  engine::GameObject* doomed = engine::GameObject::Create("doomed");
  Forgetful* owner = doomed->AddComponent<Forgetful>();
  // A copy is kept so that the listener's own state can be examined after its owner has died.
  const OnEvent registered = OnEvent::Bind(owner, &Forgetful::Handle);
  Bus().AddListener(GameEvent::OnCoinChange, before->Listener());
  Bus().AddListener(GameEvent::OnCoinChange, registered);
  Bus().AddListener(GameEvent::OnCoinChange, after->Listener());
  Post(GameEvent::OnCoinChange);
  EXPECT_EQ(Forgetful::calls, 1);
  EXPECT_EQ(TakeCalls(), (Calls{"before", "after"}));

  engine::Object::Destroy(doomed);
  // Destruction takes effect by the end of a frame, so the owner may not be assumed gone before
  // this.
  RunFrames(1);
  // A dead listener differs from an empty one: it still converts to true, but has no owner and is
  // not alive. Code that checks only the conversion would take it for callable.
  ASSERT_EQ(registered.Owner(), nullptr);
  EXPECT_TRUE(registered) << "still bound";
  EXPECT_FALSE(registered.Alive());
  Post(GameEvent::OnCoinChange);
  // Called directly, without the bus, to show that the listener itself refuses to call a dead
  // owner.
  registered(GameEvent::OnCoinChange, nullptr, {});
  EXPECT_EQ(Forgetful::calls, 1);
  EXPECT_EQ(TakeCalls(), (Calls{"before", "after"}));

  E().Scenes().RegisterScene("Next", [](engine::Scene&) {});
  E().Scenes().LoadScene("Next", engine::LoadSceneMode::Additive);
  RunFrames(1);
  // Compaction goes by emptiness and not by whether the owner lives, so all three entries remain.
  EXPECT_EQ(ListSize(GameEvent::OnCoinChange), 3u);
  Post(GameEvent::OnCoinChange);
  EXPECT_EQ(Forgetful::calls, 1);
  EXPECT_EQ(TakeCalls(), (Calls{"before", "after"}));

  // A new owner is never taken for the dead one, wherever it was put.
  Forgetful* fresh = engine::GameObject::Create("fresh")->AddComponent<Forgetful>();
  EXPECT_FALSE(OnEvent::Bind(fresh, &Forgetful::Handle) == registered);
  // The new component may have been given the dead one's address. Comparing addresses alone would
  // then remove the stale entry and leave two.
  Bus().RemoveEvent(GameEvent::OnCoinChange, OnEvent::Bind(fresh, &Forgetful::Handle));
  EXPECT_EQ(ListSize(GameEvent::OnCoinChange), 3u);
  // The stale entry still goes with its list.
  Bus().RemoveEvent(GameEvent::OnCoinChange);
  EXPECT_EQ(ListSize(GameEvent::OnCoinChange), 0u);
}

TEST_F(EventManagerTest, SceneLoadAfterTheBusIsGoneIsHarmless) {
  EventManager* bus = EventManager::Instance();
  // Leaves the table with an entry that compaction would drop, so the later load would have work
  // to do if it still reached the bus.
  bus->AddListener(GameEvent::OnCoinChange, OnEvent{});
  engine::Object::Destroy(&bus->gameObject());
  RunFrames(1);
  E().Scenes().RegisterScene("Next", [](engine::Scene&) {});
  E().Scenes().LoadScene("Next");
  RunFrames(1);

  // Capturing starts after the load, so the single warning counted comes from the Instance() call
  // below. That call returns null and does not create a second bus.
  engine::LogCapture log;
  EXPECT_EQ(EventManager::Instance(), nullptr);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning,
                      "[Singleton] Instance 'EventManager' already destroyed. Returning null."),
            1);
}

TEST_F(EventManagerTest, ComponentsRegisterWhileActiveAndSkipRemovalAtShutdown) {
  engine::GameObject* object = engine::GameObject::Create("watcher");
  CoinWatcher* watcher = object->AddComponent<CoinWatcher>();
  Post(GameEvent::OnCoinChange);
  EXPECT_EQ(watcher->seen, 1);

  // Deactivating runs OnDisable, which takes the listener off; the count stays at 1 and the list
  // is empty.
  object->SetActive(false);
  Post(GameEvent::OnCoinChange);
  EXPECT_EQ(watcher->seen, 1);
  EXPECT_EQ(ListSize(GameEvent::OnCoinChange), 0u);

  object->SetActive(true);
  Post(GameEvent::OnCoinChange);
  EXPECT_EQ(watcher->seen, 2);
  // Exactly one entry after switching on again, so going off and on does not pile up
  // registrations.
  EXPECT_EQ(ListSize(GameEvent::OnCoinChange), 1u);

  engine::LogCapture log;
  // The watcher is still active here. Its OnDisable asks for the bus when that is already
  // destroyed, which accounts for the one warning expected; the null it gets back makes it skip
  // the removal.
  E().Quit();
  EXPECT_EQ(log.Count(engine::LogLevel::Warning,
                      "[Singleton] Instance 'EventManager' already destroyed. Returning null."),
            1);
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
}

}  // namespace
