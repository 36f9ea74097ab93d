/*
 * Checks at which frame a waiting routine resumes and what stops it, then the queue that carries
 * calls to the main thread and the random number ranges. StartRoutine runs a routine to its first
 * wait at once; later parts run as the tests advance frames, and Host logs each mark with its
 * frame number. The count of running routines shows whether a stop left anything behind.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

class Host : public Component {
 public:
  std::vector<std::string> log;
  int64_t Frame() const { return Time::FrameCount(); }
  // Joins the text and the current frame, so a mark made in frame 2 reads "next@2".
  void Mark(const std::string& what) { log.push_back(what + "@" + std::to_string(Frame())); }
};

// The second wait ends in the same frame as the first, since the end of frame 2 is still ahead.
// Half a second from there is 30 frames, which gives frame 32.
Routine Waits(Host* h) {
  h->Mark("begin");
  co_await NextFrame{};
  h->Mark("next");
  co_await EndOfFrame{};
  h->Mark("end");
  co_await WaitForSeconds{0.5f};
  h->Mark("half");
}

Routine Child(Host* h) {
  co_await NextFrame{};
  h->Mark("child");
}

Routine Parent(Host* h) {
  // Resumes in the frame in which the child finishes, without waiting for another one.
  co_await Child(h);
  h->Mark("parent");
}

using RoutineTest = test::CoreTest;

TEST_F(RoutineTest, WaitsResumeWhenDue) {
  auto* h = GameObject::Create("h")->AddComponent<Host>();
  RunFrames(1);  // frame 1
  h->StartRoutine(Waits(h));
  EXPECT_EQ(h->log, (std::vector<std::string>{"begin@1"})) << "runs to its first wait at once";
  RunFrames(1);
  EXPECT_EQ(h->log, (std::vector<std::string>{"begin@1", "next@2", "end@2"}));
  RunFrames(29);  // 0.5 s later is frame 32
  EXPECT_EQ(h->log.size(), 3u);
  RunFrames(1);
  EXPECT_EQ(h->log.back(), "half@32");
  EXPECT_EQ(E().RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, ScaledAndRealTimeWaits) {
  auto* h = GameObject::Create("h")->AddComponent<Host>();
  // Scaled time stands still, so the scaled wait does not fall due in 120 frames, while one real
  // second is over at frame 60.
  Time::SetTimeScale(0);
  // The host is a parameter and not a capture: parameters are copied into the coroutine's frame,
  // while captures live in the lambda object, which is gone after this statement.
  h->StartRoutine([](Host* host) -> Routine {
    co_await WaitForSecondsRealtime{1.0f};
    host->Mark("real");
  }(h));
  h->StartRoutine([](Host* host) -> Routine {
    co_await WaitForSeconds{1.0f};
    host->Mark("scaled");
  }(h));
  RunFrames(120);
  EXPECT_EQ(h->log, (std::vector<std::string>{"real@60"}));
}

TEST_F(RoutineTest, UntilAndChildRoutines) {
  auto* h = GameObject::Create("h")->AddComponent<Host>();
  bool ready = false;
  h->StartRoutine([](Host* host, bool* flag) -> Routine {
    co_await WaitUntil{[flag] { return *flag; }};
    host->Mark("ready");
  }(h, &ready));
  h->StartRoutine(Parent(h));
  RunFrames(3);
  // Set between frames 3 and 4, so the condition is first found true in frame 4.
  ready = true;
  RunFrames(1);
  EXPECT_EQ(h->log, (std::vector<std::string>{"child@1", "parent@1", "ready@4"}));
}

TEST_F(RoutineTest, StoppedWhenObjectDisabledOrDestroyed) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  auto* ha = a->AddComponent<Host>();
  auto* hb = b->AddComponent<Host>();
  auto forever = [](Host* host) -> Routine {
    for (;;) {
      host->Mark("tick");
      co_await NextFrame{};
    }
  };
  ha->StartRoutine(forever(ha));
  hb->StartRoutine(forever(hb));
  // Three ticks so far: one at the start and one in each of two frames. The count after
  // re-activation must still be three.
  RunFrames(2);
  a->SetActive(false);
  Object::Destroy(b);
  RunFrames(1);
  EXPECT_EQ(E().RunningRoutineCount(), 0u);
  a->SetActive(true);
  RunFrames(2);
  EXPECT_EQ(ha->log.size(), 3u) << "re-activating does not restart a stopped routine";
  // Disabling the component alone keeps its routines, as the object is still active.
  ha->StartRoutine(forever(ha));
  ha->SetEnabled(false);
  RunFrames(1);
  EXPECT_EQ(E().RunningRoutineCount(), 1u);
}

// A routine waiting on a chain of children goes down with its owner, whole: the stop
// walks the chain while nothing is freed under it (ASan saw the old walk read freed
// entries).
TEST_F(RoutineTest, DestroyingAnOwnerMidWaitStopsItsWholeChain) {
  struct Deep {
    static Routine Leaf(Host* h) {
      // Has no end, so the marks above it could be reached only if stopping a child resumed its
      // parent as if the child had finished.
      for (;;) co_await NextFrame{};
      h->Mark("never");
    }
    static Routine Middle(Host* h) {
      co_await Leaf(h);
      h->Mark("never");
    }
    static Routine Top(Host* h) {
      co_await Middle(h);
      h->Mark("never");
    }
  };
  // Destroying and deactivating the owner must both end the chains.
  for (bool destroy : {true, false}) {
    SCOPED_TRACE(destroy);
    GameObject* g = GameObject::Create("g");
    auto* h = g->AddComponent<Host>();
    h->StartRoutine(Deep::Top(h));
    h->StartRoutine(Deep::Top(h));
    RunFrames(3);
    // Two chains of three routines; a parent waiting on its child counts as running.
    EXPECT_EQ(E().RunningRoutineCount(), 6u);
    if (destroy) Object::Destroy(g);
    else g->SetActive(false);
    RunFrames(2);
    EXPECT_EQ(E().RunningRoutineCount(), 0u);
    // Testing destroy before the log keeps this from reading a component that has been freed.
    EXPECT_TRUE(h == nullptr || destroy || h->log.empty());
  }
}

TEST_F(RoutineTest, InactiveObjectCannotStartARoutine) {
  GameObject* a = GameObject::Create("a");
  auto* h = a->AddComponent<Host>();
  a->SetActive(false);
  LogCapture log;
  // The refusal is reported through a false result and one logged error.
  EXPECT_FALSE(h->StartRoutine(Child(h)));
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
}

TEST_F(RoutineTest, MainThreadQueueRunsPostedCallsNextFrameInOrder) {
  std::vector<int> seen;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) MainThread::Post([&seen, i] { seen.push_back(i); });
  });
  // After the join the three posts are complete, so the empty list shows that they wait for a
  // frame.
  worker.join();
  EXPECT_TRUE(seen.empty());
  RunFrames(1);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST(RandomTest, RangesAndSeeds) {
  Random::InitState(7);
  std::vector<int> a;
  for (int i = 0; i < 50; ++i) a.push_back(Random::Range(0, 3));
  Random::InitState(7);
  // The same seed must give the same 50 numbers again.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::Range(0, 3), a[i]);
  bool sawTop = false;
  for (int i = 0; i < 1000; ++i) {
    // For integers the upper bound is left out, so 1 to 3 gives 1 or 2. The float form below may
    // return its upper bound.
    int v = Random::Range(1, 3);
    EXPECT_TRUE(v == 1 || v == 2);
    float f = Random::Range(2.0f, 4.0f);
    EXPECT_GE(f, 2.0f);
    EXPECT_LE(f, 4.0f);
    sawTop |= v == 2;
  }
  EXPECT_TRUE(sawTop);
  // An empty range returns its bound.
  EXPECT_EQ(Random::Range(5, 5), 5);
}

}  // namespace
