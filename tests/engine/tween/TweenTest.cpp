/*
 * Steps the tween module frame by frame at 60 frames a second and checks the values, callbacks and
 * handle states that come out. Tweens are made through the static factories and chained setters,
 * the fixture's frame runner moves them on, and their lambdas write into locals of the test, which
 * later expectations read. Table tests tear the fixture down and set it up again for each row when
 * they need a fresh engine with the frame count back at zero. Durations are mostly chosen to fall
 * on whole frames, so 0.5 s ends in frame 30, and the tests look just before and at that frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Runs test code from inside the frame phases.
class Hook : public Component {
 public:
  // Either may be left empty: the overrides look before they call, so a hook can serve one phase
  // alone, and assigning nullptr switches a phase off again in mid-test.
  std::function<void()> update, lateUpdate;
  void Update() override {
    if (update) update();
  }
  void LateUpdate() override {
    if (lateUpdate) lateUpdate();
  }
};

// Puts a tween module on top of the core fixture. Tests that want the engine without one use the
// core fixture directly.
class TweenTest : public test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The module is handed over as a unique_ptr and only its address is kept. A table test that
    // calls SetUp again gets a new module here, so read it through tweens_ and don't hold on to an
    // older pointer.
    tweens_ = &E().AddModule(std::make_unique<Tweens>());
  }
  // Inside a callback this is the frame being run; between RunFrames calls it is the last one that
  // ran. A callback in the 30th frame therefore logs 30.
  int64_t Frame() const { return Time::FrameCount(); }
  Tweens* tweens_ = nullptr;
};

// --- reaching the end ---

TEST_F(TweenTest, ReachesEndExactlyAndCompletesOnce) {
  // Neither 0.1 nor 0.7 has an exact binary form, so start + (end - start) may miss the end by a
  // rounding. That makes the exact comparison below a real test of the last set.
  float x = 0.1f;
  int sets = 0;
  std::vector<std::string> log;
  TweenHandle h = Tweening::To([&] { return x; },
                               [&](float v) {
                                 x = v;
                                 ++sets;
                               },
                               0.7f, 0.5f)
                      .SetEase(Ease::InOutCubic)
                      .OnComplete([&] { log.push_back("complete@" + std::to_string(Frame())); })
                      .OnKill([&] { log.push_back("kill@" + std::to_string(Frame())); });
  EXPECT_TRUE(h.IsActive());
  EXPECT_FLOAT_EQ(h.Duration(), 0.5f);
  // 29 frames are 0.483 s of the 0.5 s, the last moment at which the tween must still be short of
  // its end.
  RunFrames(29);
  EXPECT_LT(x, 0.7f);
  EXPECT_GT(x, 0.1f);
  EXPECT_TRUE(log.empty());
  RunFrames(1);  // 30 frames = 0.5 s
  EXPECT_EQ(x, 0.7f) << "exactly the end value, not a rounding of it";
  // Fixes the order as well as the frame: completion is told first, the kill after it, both within
  // the frame that reaches the end.
  EXPECT_EQ(log, (std::vector<std::string>{"complete@30", "kill@30"}));
  EXPECT_FALSE(h.IsActive());
  EXPECT_FALSE(static_cast<bool>(h));
  // One setter call for each of frames 1 to 30; the final exact value replaces the eased one and
  // doesn't come as an extra call.
  EXPECT_EQ(sets, 30);
  RunFrames(30);
  EXPECT_EQ(sets, 30) << "a finished tween sets nothing more";
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(tweens_->ActiveCount(), 0);
}

TEST_F(TweenTest, VectorAndColorTweensReachTheirEnds) {
  Vector3 v{1, 2, 3};
  Color c = Color::White();
  Tweening::To([&] { return v; }, [&](Vector3 n) { v = n; }, Vector3{-4, 0.5f, 9}, 0.25f).SetEase(Ease::OutBack);
  Tweening::To([&] { return c; }, [&](Color n) { c = n; }, Color{0.2f, 0.4f, 0.6f, 0}, 0.25f);
  // 0.25 s is 15 frames, split 8 and 7. OutBack runs past its end on the way, so for the vector
  // the middle check asks only for a difference and not for a value between start and end.
  RunFrames(8);
  EXPECT_NE(v, (Vector3{-4, 0.5f, 9}));
  EXPECT_GT(c.a, 0);
  EXPECT_LT(c.a, 1);
  RunFrames(7);
  EXPECT_EQ(v, (Vector3{-4, 0.5f, 9}));
  EXPECT_EQ(c, (Color{0.2f, 0.4f, 0.6f, 0}));
}

TEST_F(TweenTest, ZeroDurationCompletesOnFirstAdvance) {
  float x = 0;
  int completes = 0;
  Time::SetTimeScale(0);  // no game time passes, yet the tween still ends on its first pass
  Tweening::To([&] { return x; }, [&](float v) { x = v; }, 5, 0).OnComplete([&] { ++completes; });
  // A delayed call of zero length follows the same rule, which is why two completions are expected
  // from a single frame.
  Tweening::DelayedCall(0, [&] { ++completes; });
  RunFrames(1);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(completes, 2);
  EXPECT_EQ(tweens_->ActiveCount(), 0);
}

// --- delay and timing ---

// The unlock bar: t from 0 to 1 over 0.95 s after 0.65 s, with an update callback.
TEST_F(TweenTest, DelayThenDurationTiming) {
  std::vector<std::pair<int64_t, float>> values;
  // Frame counts never go below zero, so -1 can stand for "has not happened".
  int64_t startFrame = -1, completeFrame = -1;
  int updates = 0;
  TweenHandle bar = Tweening::Float(0, 1, 0.95f, [&](float t) { values.emplace_back(Frame(), t); })
                        .SetDelay(0.65f)
                        .SetEase(Ease::Linear)
                        .OnStart([&] { startFrame = Frame(); })
                        .OnUpdate([&] { ++updates; })
                        .OnComplete([&] { completeFrame = Frame(); });
  // 38 frames are 0.633 s, still inside the 0.65 s delay; frame 39 is the first to reach it.
  RunFrames(38);
  EXPECT_TRUE(values.empty()) << "nothing is set during the delay";
  EXPECT_EQ(updates, 0);
  EXPECT_TRUE(bar.IsPlaying()) << "waiting out its delay counts as playing";
  // Elapsed leaves the delay out: it stays at zero while waiting and counts from the start of the
  // motion.
  EXPECT_EQ(bar.Elapsed(), 0);
  RunFrames(1);  // 0.65 s
  EXPECT_EQ(startFrame, 39);
  ASSERT_EQ(values.size(), 1u);
  // The frame that ends the delay already sets a value, the one for time zero. The tolerance
  // covers what 39 added frame times may have run past 0.65 s.
  EXPECT_NEAR(values[0].second, 0, 1e-4);
  RunFrames(19);  // 0.65 + 19/60 s
  // Frame 58 is 19 frames into the motion: 0.3167 s of 0.95 s, so a third of the way.
  EXPECT_NEAR(values.back().second, 19 / 60.0f / 0.95f, 1e-4);
  EXPECT_NEAR(bar.Elapsed(), 19 / 60.0f, 1e-4);
  // Frame 95 is 0.933 s into the motion, about 0.98 of the way, so neither the end value nor the
  // completion may have come yet.
  RunFrames(37);  // frame 95
  EXPECT_LT(values.back().second, 1);
  EXPECT_EQ(completeFrame, -1);
  RunFrames(1);  // frame 96 = 1.6 s
  EXPECT_EQ(values.back(), (std::pair<int64_t, float>{96, 1.0f}));
  EXPECT_EQ(completeFrame, 96);
  // Both ends count: 96 - 39 + 1 = 58. The start frame and the completing frame each bring an
  // update.
  EXPECT_EQ(updates, 58) << "one update per frame from frame 39 to 96";
}

// At half time OutQuad gives 1 - 0.5 * 0.5 = 0.75, where a linear default would give 0.5.
TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  float x = -1;
  Tweening::Float(0, 1, 1, [&](float v) { x = v; });
  RunFrames(30);
  EXPECT_NEAR(x, 0.75f, 1e-4);
}

// Wherever in a frame a tween is made, its time starts at that frame: a one-second
// call made in frame 5 fires in frame 65, as a one-second routine wait would.
TEST_F(TweenTest, TimeStartsAtTheFrameOfCreation) {
  enum class Where { BetweenFrames, InUpdate, InLateUpdate, InTweenCallback };
  const std::pair<Where, const char*> cases[] = {
      {Where::BetweenFrames, "between frames"},
      {Where::InUpdate, "in Update"},
      {Where::InLateUpdate, "in LateUpdate"},
      {Where::InTweenCallback, "in another tween's callback"},
  };
  for (auto [where, name] : cases) {
    SCOPED_TRACE(name);
    // gtest has already run SetUp once and will run TearDown once more at the end, so the pair has
    // to be called in this order to stay balanced. The new engine also puts the frame count back
    // to zero, on which the 5 and 65 below depend.
    TearDown();
    SetUp();
    int64_t fired = -1;
    auto make = [&] {
      // A failed ASSERT leaves only this lambda, not the test. `fired` then stays -1 and the check
      // for frame 65 fails too.
      ASSERT_EQ(Frame(), 5);
      Tweening::DelayedCall(1, [&] { fired = Frame(); });
    };
    auto* hook = GameObject::Create("hook")->AddComponent<Hook>();
    if (where == Where::InUpdate)
      hook->update = [&] { if (Frame() == 5) make(); };
    if (where == Where::InLateUpdate)
      hook->lateUpdate = [&] { if (Frame() == 5) make(); };
    // 5/60 s ends in frame 5, so the outer call makes the inner one while the module is in the
    // middle of its own pass.
    if (where == Where::InTweenCallback) Tweening::DelayedCall(5 / 60.0f, make);
    RunFrames(5);
    // After five frames the count still reads 5 until the next one begins, so this case shares its
    // creation frame with the others.
    if (where == Where::BetweenFrames) make();
    // Up to frame 64, one short of 5 + 60. Time counted from the frame before the creation would
    // already fire here.
    RunFrames(59);
    EXPECT_EQ(fired, -1);
    RunFrames(1);
    EXPECT_EQ(fired, 65);
  }
}

// --- eases ---

TEST_F(TweenTest, EasesHitTheirEndPointsAndMidpoints) {
  struct Case {
    Ease ease;
    const char* name;
    // In and Out of the same curve mirror each other, so their midpoints add up to 1: 0.25 + 0.75
    // for Quad, -0.0876975 + 1.0876975 for Back. InOut curves cross 0.5. A new row can be checked
    // the same way.
    float mid;  // value at half time
  };
  const Case cases[] = {
      {Ease::Linear, "Linear", 0.5f},
      {Ease::InSine, "InSine", 1 - std::sqrt(0.5f)},
      {Ease::OutSine, "OutSine", std::sqrt(0.5f)},
      {Ease::InOutSine, "InOutSine", 0.5f},
      {Ease::InQuad, "InQuad", 0.25f},
      {Ease::OutQuad, "OutQuad", 0.75f},
      {Ease::InOutQuad, "InOutQuad", 0.5f},
      {Ease::InCubic, "InCubic", 0.125f},
      {Ease::OutCubic, "OutCubic", 0.875f},
      {Ease::InOutCubic, "InOutCubic", 0.5f},
      {Ease::InQuart, "InQuart", 0.0625f},
      {Ease::OutQuart, "OutQuart", 0.9375f},
      {Ease::InExpo, "InExpo", 0.03125f},
      {Ease::OutExpo, "OutExpo", 0.96875f},
      {Ease::InBack, "InBack", -0.0876975f},   // dips below the start
      {Ease::OutBack, "OutBack", 1.0876975f},  // overshoots the end
      {Ease::InOutBack, "InOutBack", 0.5f},
      {Ease::OutBounce, "OutBounce", 0.765625f},
      {Ease::InBounce, "InBounce", 0.234375f},
      {Ease::OutElastic, "OutElastic", 1.015625f},
      {Ease::InElastic, "InElastic", -0.015625f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The ends are compared exactly on purpose. A bare power of two such as 2^(10(t - 1)) gives
    // about 0.001 at t = 0, which would show as a jump when the tween starts.
    EXPECT_EQ(EaseValue(c.ease, 0), 0);
    EXPECT_EQ(EaseValue(c.ease, 1), 1);
    EXPECT_NEAR(EaseValue(c.ease, 0.5f), c.mid, 1e-5);
    // Through a tween from 10 to 20 over 1 s: half way at frame 30, exactly 20 at 60.
    float x = 10;
    // No fresh engine is needed per row: the tween ends within the 60 frames run below, before the
    // `x` its lambdas refer to goes out of scope.
    Tweening::To([&] { return x; }, [&](float v) { x = v; }, 20, 1).SetEase(c.ease);
    RunFrames(30);
    EXPECT_NEAR(x, 10 + 10 * c.mid, 1e-3);
    RunFrames(30);
    EXPECT_EQ(x, 20);
  }
}

// --- loops ---

TEST_F(TweenTest, LoopsRestartYoyoIncremental) {
  // One row per loop setting. All of them run 0 to 1 linearly, so a sample can be worked out from
  // the frame alone.
  struct Case {
    const char* name;
    LoopType type;
    int loops;
    std::vector<std::pair<int, float>> samples;  // (frame, value), each cycle 30 frames
    int completeFrame;                           // -1: never within the run
    int steps;                                   // OnStepComplete calls by the last frame
    int frames;
  };
  // At a cycle's border a value already belongs to the next cycle: restart reads 0 at frame 30 but
  // 1 at frame 60, where no cycle follows. Yoyo at frame 40 is 10 frames into its way back, 1 -
  // 10/30 = 2/3. Incremental at frame 45 has one whole cycle behind it, 1 + 0.5. The endless rows
  // count 300 / 30 = 10 steps.
  const Case cases[] = {
      {"restart x2", LoopType::Restart, 2, {{15, 0.5f}, {30, 0}, {45, 0.5f}, {60, 1}}, 60, 2, 90},
      {"yoyo x2", LoopType::Yoyo, 2, {{15, 0.5f}, {30, 1}, {40, 2 / 3.0f}, {60, 0}}, 60, 2, 90},
      {"yoyo x3", LoopType::Yoyo, 3, {{45, 0.5f}, {60, 0}, {75, 0.5f}, {90, 1}}, 90, 3, 120},
      {"incremental x3", LoopType::Incremental, 3, {{15, 0.5f}, {45, 1.5f}, {75, 2.5f}, {90, 3}}, 90, 3, 120},
      {"loops 0 counts as 1", LoopType::Restart, 0, {{15, 0.5f}, {30, 1}}, 30, 1, 60},
      {"restart forever", LoopType::Restart, -1, {{15, 0.5f}, {285, 0.5f}, {300, 0}}, -1, 10, 300},
      {"yoyo forever", LoopType::Yoyo, -1, {{30, 1}, {45, 0.5f}, {60, 0}, {75, 0.5f}}, -1, 10, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    float x = 0;
    int steps = 0, completes = 0;
    int64_t completedAt = -1;
    TweenHandle h = Tweening::Float(0, 1, 0.5f, [&](float v) { x = v; })
                        .SetEase(Ease::Linear)
                        .SetLoops(c.loops, c.type)
                        .OnStepComplete([&] { ++steps; })
                        .OnComplete([&] {
                          ++completes;
                          completedAt = Frame();
                        });
    if (c.loops < 0) {
      // Duration() takes the loops in, so an endless tween has no finite length; passing false
      // asks for a single cycle, whatever the loops.
      EXPECT_EQ(h.Duration(), std::numeric_limits<float>::infinity());
    }
    EXPECT_FLOAT_EQ(h.Duration(false), 0.5f);
    // Samples have to be listed by rising frame, because the loop compares only the next one. One
    // out of order would be passed over, and the count check after the loop reports that.
    size_t next = 0;
    for (int f = 1; f <= c.frames; ++f) {
      RunFrames(1);
      if (next < c.samples.size() && c.samples[next].first == f) {
        EXPECT_NEAR(x, c.samples[next].second, 1e-4) << "at frame " << f;
        ++next;
      }
    }
    EXPECT_EQ(next, c.samples.size());
    EXPECT_EQ(completedAt, c.completeFrame);
    EXPECT_EQ(completes, c.completeFrame < 0 ? 0 : 1);
    // The last cycle counts as a step too, next to the completion: two loops give two steps and
    // one completion.
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(h.IsActive(), c.completeFrame < 0);
  }
}

// --- scaled and unscaled time ---

TEST_F(TweenTest, ScaledAndUnscaledTime) {
  struct Case {
    float timeScale;
    bool unscaled;
    // 3 s are 180 frames. Scaled time divides that by the time scale: 360 frames at 0.5, 90 at 2,
    // none at all at 0. Unscaled rows stay at 180 whatever the scale is.
    int fireFrame;  // -1: not within 400 frames
  };
  const Case cases[] = {
      {0, true, 180},  // the match end: 3 real seconds while the game stands still
      {0.5f, true, 180}, {1, true, 180}, {1, false, 180}, {0.5f, false, 360}, {2, false, 90}, {0, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.timeScale << (c.unscaled ? " unscaled" : " scaled"));
    TearDown();
    SetUp();
    Time::SetTimeScale(c.timeScale);
    int64_t fired = -1;
    int calls = 0;
    Tweening::DelayedCall(3, [&] {
      fired = Frame();
      ++calls;
    }).SetUpdate(c.unscaled);
    // Runs past the slowest row that fires, frame 360, so the count also shows that no call comes
    // twice.
    RunFrames(400);
    EXPECT_EQ(fired, c.fireFrame);
    EXPECT_EQ(calls, c.fireFrame < 0 ? 0 : 1);
  }
}

TEST_F(TweenTest, ScaledTweenWaitsOutTimeScaleZeroThenResumes) {
  Time::SetTimeScale(0);
  float scaled = 0, unscaled = 0;
  Tweening::Float(0, 1, 1, [&](float v) { scaled = v; }).SetEase(Ease::Linear);
  Tweening::Float(0, 1, 1, [&](float v) { unscaled = v; }).SetEase(Ease::Linear).SetUpdate(true);
  // The third argument does for a delayed call what SetUpdate(true) does for the tween above; the
  // drop from 3 to 1 in the active count below depends on it.
  Tweening::DelayedCall(1, [] {}, /*unscaledTime=*/true);
  RunFrames(30);
  EXPECT_EQ(scaled, 0);
  EXPECT_NEAR(unscaled, 0.5f, 1e-4);
  EXPECT_EQ(tweens_->ActiveCount(), 3);
  RunFrames(30);
  EXPECT_EQ(unscaled, 1);
  EXPECT_EQ(tweens_->ActiveCount(), 1) << "the unscaled delayed call ended with the unscaled tween";
  Time::SetTimeScale(1);
  // The scaled tween has stored up nothing from the 60 frames at scale 0, so these 30 frames bring
  // it just half way.
  RunFrames(30);
  EXPECT_NEAR(scaled, 0.5f, 1e-4);
}

// --- kill ---

TEST_F(TweenTest, KillWithAndWithoutComplete) {
  struct Case {
    const char* name;
    bool complete;
    // 5 also marks the rows with a delay, see `delayed` below. A row without a delay must use
    // another number.
    int killAfterFrames;
    LoopType type;
    int loops;
    // -1 is the start value of `x`, outside the tween's range, and means that the setter was never
    // called.
    float expected;  // value right after the kill
    int completes;
    bool started;
  };
  // A completing kill goes to the value the whole tween would end on, not the end of the current
  // cycle: 0 for a yoyo pair, 3 for three incremental cycles. An endless loop has no last cycle
  // and takes the end of one, 1. Completing during the delay still fires OnStart; a plain kill
  // there doesn't.
  const Case cases[] = {
      {"kill mid-way", false, 15, LoopType::Restart, 1, 0.5f, 0, true},
      {"complete mid-way", true, 15, LoopType::Restart, 1, 1, 1, true},
      {"complete a yoyo pair", true, 15, LoopType::Yoyo, 2, 0, 1, true},
      {"complete an incremental x3", true, 15, LoopType::Incremental, 3, 3, 1, true},
      {"complete during the delay", true, 5, LoopType::Restart, 1, 1, 1, true},
      {"kill during the delay", false, 5, LoopType::Restart, 1, -1, 0, false},
      {"complete an endless loop", true, 45, LoopType::Restart, -1, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const bool delayed = c.killAfterFrames == 5;
    float x = -1;
    int sets = 0, completes = 0, kills = 0;
    bool started = false;
    TweenHandle h = Tweening::Float(0, 1, 0.5f,
                                    [&](float v) {
                                      x = v;
                                      ++sets;
                                    })
                        .SetEase(Ease::Linear)
                        .SetLoops(c.loops, c.type)
                        .SetDelay(delayed ? 0.5f : 0)
                        .OnStart([&] { started = true; })
                        .OnComplete([&] { ++completes; })
                        .OnKill([&] { ++kills; });
    RunFrames(c.killAfterFrames);
    h.Kill(c.complete);
    EXPECT_NEAR(x, c.expected, 1e-4);
    EXPECT_EQ(completes, c.completes);
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(started, c.started);
    EXPECT_FALSE(h.IsActive());
    // Taken after the kill, because a completing kill calls the setter itself to reach the end
    // value.
    const int setsAtKill = sets;
    h.Kill(true);  // a dead handle does nothing
    RunFrames(60);
    EXPECT_EQ(sets, setsAtKill);
    EXPECT_EQ(completes, c.completes);
    EXPECT_EQ(kills, 1);
  }
}

TEST_F(TweenTest, KillByTargetAndKillAll) {
  auto* a = GameObject::Create("a");
  auto* b = GameObject::Create("b");
  float xa1 = 0, xa2 = 0, xb = 0;
  int completes = 0;
  Tweening::Float(0, 1, 1, [&](float v) { xa1 = v; }).SetTarget(a).OnComplete([&] { ++completes; });
  Tweening::Float(0, 1, 1, [&](float v) { xa2 = v; }).SetTarget(a).OnComplete([&] { ++completes; });
  Tweening::Float(0, 1, 1, [&](float v) { xb = v; }).SetTarget(b).OnComplete([&] { ++completes; });
  TweenHandle loose = Tweening::DelayedCall(1, [&] { ++completes; });
  TweenHandle next;
  // Starts a new tween on the same target from inside the kill, as completing this call runs its
  // callback while Kill(a, true) is still at work.
  Tweening::DelayedCall(5, [] {}).SetTarget(a).OnComplete([&] {
    next = Tweening::Float(0, 1, 1, [](float) {}).SetTarget(a);  // the next pop on `a`
  });
  RunFrames(10);
  // Two floats and the delayed call. The tween made in the callback is neither counted nor killed,
  // otherwise a chain that restarts itself could keep Kill from ending.
  EXPECT_EQ(Tweening::Kill(a, true), 3);
  EXPECT_TRUE(next.IsActive()) << "made while killing: not among the killed";
  // Cleared by hand, so that the Kill(a) below can expect nothing left on `a`.
  next.Kill();
  EXPECT_EQ(xa1, 1);
  EXPECT_EQ(xa2, 1);
  EXPECT_LT(xb, 1);
  // The delayed call's callback sets `next` and leaves the counter alone, so three kills give two
  // completions.
  EXPECT_EQ(completes, 2);
  EXPECT_EQ(Tweening::Kill(a), 0) << "nothing left on a";
  // `loose` has no target and is still running, yet it isn't taken: null matches no tween, not
  // those without a target.
  EXPECT_EQ(Tweening::Kill(nullptr), 0);
  EXPECT_EQ(tweens_->ActiveCount(), 2);
  EXPECT_EQ(Tweening::KillAll(), 2);
  // KillAll is called without completing, so the tween on `b` and the loose call go without adding
  // to the count.
  EXPECT_EQ(completes, 2);
  EXPECT_FALSE(loose.IsActive());
  RunFrames(60);
  EXPECT_LT(xb, 1);
  EXPECT_EQ(completes, 2);
}

// --- destroyed targets ---

TEST_F(TweenTest, DestroyedTargetStopsTheTweenSilently) {
  auto* go = GameObject::Create("fill");
  Ref<GameObject> ref(go);
  int sets = 0, completes = 0, kills = 0, updates = 0;
  float x = 0;
  Tweening::To([&] { return x; },
               [&](float v) {
                 x = v;
                 ++sets;
               },
               1, 1)
      .SetTarget(go)
      .OnUpdate([&] { ++updates; })
      .OnComplete([&] { ++completes; })
      .OnKill([&] { ++kills; });
  // A transform tween on the same object, and one still in its delay.
  Tweening::Scale(&go->transform(), 3, 1).SetLoops(-1, LoopType::Yoyo);
  // These two set no target by hand. They are tied to the transform, which goes away with its
  // object, and must vanish although one loops forever and the other has not started.
  Tweening::Move(&go->transform(), {1, 1, 1}, 1).SetDelay(0.5f);
  TweenHandle paused = Tweening::Float(0, 1, 1, [&](float) { ++sets; }).SetTarget(go).OnKill([&] { ++kills; });
  paused.Pause();
  RunFrames(10);
  // The paused tween shares this counter but never gets to set anything, so the ten calls all come
  // from the first tween.
  EXPECT_EQ(sets, 10);
  Object::Destroy(go);
  // Destroy takes effect at the end of the frame, so frame 11 still sets a value. That is why the
  // count is taken after this frame and not before it.
  RunFrames(1);  // still alive during this frame; gone at its end
  ASSERT_FALSE(ref);
  EXPECT_FALSE(paused.IsActive()) << "reads as gone with its target";
  // Calls on a handle whose target is gone change nothing: the tween isn't revived, and the Kill
  // brings no OnKill.
  paused.Play();
  paused.Kill();
  const int setsAfter = sets;
  RunFrames(120);
  EXPECT_EQ(sets, setsAfter) << "no setter call on a dead target";
  EXPECT_EQ(updates, setsAfter);
  EXPECT_EQ(completes, 0);
  // Losing the target is not a kill as far as callbacks go: OnKill stays silent, so clean-up
  // placed there doesn't run in this case.
  EXPECT_EQ(kills, 0);
  EXPECT_EQ(tweens_->ActiveCount(), 0);
}

// Retargeted elsewhere, a transform tween still reaches its transform only through a
// weak reference: it runs on with its new target and never writes to the dead one.
TEST_F(TweenTest, RetargetedTransformTweenNeverTouchesItsDeadTransform) {
  auto* go = GameObject::Create("pop");
  auto* other = GameObject::Create("other");
  int completes = 0;
  // SetTarget replaces the transform as the object whose life decides over the tween. From then on
  // the tween can outlive the transform it writes to.
  TweenHandle h = Tweening::LocalMove(&go->transform(), {5, 0, 0}, 1).SetTarget(other).OnComplete([&] { ++completes; });
  RunFrames(5);
  Object::Destroy(go);
  RunFrames(30);
  EXPECT_TRUE(h.IsActive()) << "its target is alive";
  // 5 + 30 + 25 = 60 frames: it completes on time although its transform has been gone for most of
  // the run.
  RunFrames(25);
  EXPECT_EQ(completes, 1);
}

// --- killing and creating from inside callbacks ---

TEST_F(TweenTest, KillFromInsideOwnCallbacks) {
  enum class From { Start, Update, StepComplete, Complete };
  struct Case {
    const char* name;
    From from;
    bool complete;
    int completes;
    float value;  // where it was left
  };
  // Values follow from where the kill falls. OnStart comes before the first set, so `x` keeps -1.
  // The ninth update is frame 9 of 30, hence 0.3. At the first step's end the second cycle has
  // already set its start value, 0. A kill from inside OnComplete, completing or not, brings no
  // second completion.
  const Case cases[] = {
      {"OnStart, plain", From::Start, false, 0, -1},
      {"OnStart, completing", From::Start, true, 1, 1},
      {"OnUpdate, plain", From::Update, false, 0, 0.3f},
      {"OnUpdate, completing", From::Update, true, 1, 1},
      {"OnStepComplete, plain", From::StepComplete, false, 0, 0},
      {"OnComplete, plain", From::Complete, false, 1, 1},
      {"OnComplete, completing", From::Complete, true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    float x = -1;
    int updates = 0, completes = 0, kills = 0;
    // Declared ahead of the tween because the callbacks refer to it. It is assigned before a frame
    // runs, so they find the live handle.
    TweenHandle h;
    // Reads its own by-value capture after the kill: the callback must outlive it.
    auto killSelf = [&, note = std::string(64, 'k')] {
      h.Kill(c.complete);
      // 64 characters are too long for the small-string storage of the common standard libraries,
      // so the text sits on the heap and a callback destroyed too early is more likely to show.
      EXPECT_EQ(note.size(), 64u);
    };
    h = Tweening::Float(0, 1, 0.5f, [&](float v) { x = v; })
            .SetEase(Ease::Linear)
            .SetLoops(2)
            .OnKill([&] { ++kills; })
            .OnComplete([&] {
              ++completes;
              if (c.from == From::Complete) killSelf();
            })
            .OnUpdate([&] {
              ++updates;
              if (c.from == From::Update && updates == 9) killSelf();
            });
    // Here and in the next line the tween stores its own copy of killSelf, with its own `note`.
    // These are the cases in which the kill could destroy the very callback that is running.
    if (c.from == From::Start) h.OnStart(killSelf);
    if (c.from == From::StepComplete) h.OnStepComplete(killSelf);
    RunFrames(120);
    EXPECT_NEAR(x, c.value, 1e-4);
    EXPECT_EQ(completes, c.completes);
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(tweens_->ActiveCount(), 0);
  }
}

TEST_F(TweenTest, CallbacksMayKillOthersAndCreateNewTweens) {
  float a = 0, b = 0;
  int64_t bFirstSet = -1, zeroDone = -1;
  TweenHandle other = Tweening::Float(0, 1, 2, [&](float v) { b = v; });
  TweenHandle third = Tweening::DelayedCall(5, [] {});
  TweenHandle second;
  Tweening::Float(0, 1, 0.5f, [&](float v) { a = v; }).OnComplete([&] {
    other.Kill();
    Tweening::KillAll();  // takes `third`; this tween is already on its way out
    // Made during the pass: starts on the next one, even when it has nothing to wait for.
    Tweening::To([] { return 0.0f; }, [&](float) { zeroDone = Frame(); }, 1, 0);
    // Made in frame 30 after the KillAll, so that call can't take it. It first sets in frame 31
    // and ends in frame 90, within the 91 frames run in all.
    second = Tweening::Float(5, 6, 1, [&](float v) {
      if (bFirstSet < 0) bFirstSet = Frame();
      b = v;
    });
  });
  RunFrames(30);
  EXPECT_EQ(a, 1);
  EXPECT_FALSE(other.IsActive());
  EXPECT_FALSE(third.IsActive());
  EXPECT_TRUE(second.IsActive());
  // The zero-length tween was made during frame 30's pass and has to wait for frame 31, so a
  // callback that keeps making such tweens can't hold up a single pass.
  EXPECT_EQ(zeroDone, -1);
  RunFrames(1);
  EXPECT_EQ(zeroDone, 31);
  EXPECT_EQ(bFirstSet, 31);
  RunFrames(60);
  EXPECT_EQ(b, 6);
}

// --- transforms ---

TEST_F(TweenTest, TransformTweensReachTheirEnds) {
  auto* parent = GameObject::Create("parent");
  // An offset parent makes world and local positions differ: world (0, 5, 0) is local (-10, 5, 0)
  // for the child, so a Move that wrote local values would end in the wrong place.
  parent->transform().SetPosition({10, 0, 0});
  auto* go = GameObject::Create("child", &parent->transform());
  Transform& t = go->transform();
  t.SetLocalPosition({1, 0, 0});

  Tweening::Move(&t, {0, 5, 0}, 0.5f).SetEase(Ease::OutBounce);
  Tweening::Scale(&t, 2, 0.5f).SetEase(Ease::OutBack);
  Tweening::Rotate(&t, {0, 90, 0}, 0.5f).SetEase(Ease::Linear);
  RunFrames(15);
  // Linear at half time is half of the 90 degree turn.
  EXPECT_NEAR(Quaternion::Angle(t.Rotation(), Quaternion::Identity()), 45, 0.05f);
  RunFrames(15);
  // Compared with a tolerance, as the world position is computed through the parent. The local
  // position further down is stored as set and can be compared exactly.
  EXPECT_NEAR(Vector3::Distance(t.Position(), {0, 5, 0}), 0, 1e-4) << "world position";
  EXPECT_EQ(t.LocalScale(), (Vector3{2, 2, 2}));
  EXPECT_NEAR(Quaternion::Angle(t.Rotation(), Quaternion::Euler(0, 90, 0)), 0, 0.05f);

  Tweening::LocalMove(&t, {0, 0, 3}, 0.5f);
  Tweening::LocalRotate(&t, {0, 0, -30}, 0.5f);
  Tweening::Scale(&t, Vector3{1, 2, 3}, 0.5f);
  RunFrames(30);
  EXPECT_EQ(t.LocalPosition(), (Vector3{0, 0, 3}));
  EXPECT_NEAR(Quaternion::Angle(t.LocalRotation(), Quaternion::Euler(0, 0, -30)), 0, 0.05f);
  EXPECT_EQ(t.LocalScale(), (Vector3{1, 2, 3}));
  Tweening::Scale(&t, 5, 1);
  EXPECT_EQ(Tweening::Kill(go), 0) << "the target is the transform, not its object";
  // To stop a transform's tweens from game code, pass the transform; the object's own address
  // finds none of them.
  EXPECT_EQ(Tweening::Kill(&t), 1);
}

// A pop: grow to 1 over 0.3 s, then from 3 s on shrink back over 0.3 s. The second
// tween reads its start when its delay is over, so it shrinks from 1, not from 0.
TEST_F(TweenTest, DelayedTweenStartsFromTheValueAtItsStart) {
  auto* go = GameObject::Create("surprise");
  Transform& t = go->transform();
  t.SetLocalScale(Vector3::Zero());
  Tweening::Scale(&t, 1, 0.3f);
  Tweening::Scale(&t, 0, 0.3f).SetDelay(3).SetEase(Ease::Linear);
  // Both tweens sit on the same scale from the beginning. The second one writes nothing while it
  // waits, so the first grows undisturbed and ends in frame 18.
  RunFrames(18);
  EXPECT_EQ(t.LocalScale(), Vector3::One());
  RunFrames(171);  // frame 189: half way down
  EXPECT_NEAR(t.LocalScale().x, 0.5f, 1e-3);
  RunFrames(9);  // frame 198 = 3.3 s
  EXPECT_EQ(t.LocalScale(), Vector3::Zero());
  EXPECT_EQ(tweens_->ActiveCount(), 0);
}

TEST_F(TweenTest, IncrementalRotationKeepsTurning) {
  auto* go = GameObject::Create("spinner");
  Transform& t = go->transform();
  // 90 degrees per cycle, three cycles: ends a quarter turn the other way round.
  Tweening::LocalRotate(&t, {0, 90, 0}, 0.25f).SetEase(Ease::Linear).SetLoops(3, LoopType::Incremental);
  RunFrames(45);
  // Had each cycle started over, the end would be 90 degrees, which is 180 away from 270 and far
  // outside the tolerance.
  EXPECT_NEAR(Quaternion::Angle(t.LocalRotation(), Quaternion::Euler(0, 270, 0)), 0, 0.05f);
}

// --- pause, handles, absence of the module ---

TEST_F(TweenTest, PauseAndPlay) {
  float x = 0;
  TweenHandle h = Tweening::Float(0, 1, 1, [&](float v) { x = v; }).SetEase(Ease::Linear);
  RunFrames(15);
  // After 15 frames, a quarter of the way. A paused tween still counts as active and keeps its
  // slot, but neither its value nor its elapsed time moves.
  h.Pause();
  EXPECT_TRUE(h.IsActive());
  EXPECT_FALSE(h.IsPlaying());
  const float at = x;
  RunFrames(100);
  EXPECT_EQ(x, at);
  EXPECT_NEAR(h.Elapsed(), 0.25f, 1e-4);
  h.Play();
  EXPECT_TRUE(h.IsPlaying());
  // 15 + 45 = 60 frames of playing; the 100 paused frames in between don't count.
  RunFrames(45);
  EXPECT_EQ(x, 1);
}

TEST_F(TweenTest, StaleHandleNeverReachesTheTweenInItsSlot) {
  int firstDone = 0;
  TweenHandle first = Tweening::DelayedCall(0, [&] { ++firstDone; });
  RunFrames(1);
  ASSERT_EQ(firstDone, 1);
  float x = 0;
  TweenHandle second = Tweening::Float(0, 1, 1, [&](float v) { x = v; });  // likely the same slot
  EXPECT_FALSE(first.IsActive());
  first.Kill(true);
  // Setters on a dead handle can still be chained and do nothing. If one reached `second`, its
  // delay, loops or pause would keep it from ending within the 60 frames below.
  first.SetDelay(5).SetLoops(3).Pause();
  EXPECT_TRUE(second.IsActive());
  EXPECT_TRUE(second.IsPlaying());
  EXPECT_FALSE(first == second);
  RunFrames(60);
  EXPECT_EQ(x, 1);
  EXPECT_FALSE(TweenHandle{}.IsActive());
}

TEST_F(TweenTest, ManyShortTweensReuseSlots) {
  // A burst of pops every frame: slots are reused, so the live count stays bounded and
  // every one of them still completes.
  int completes = 0;
  auto* hook = GameObject::Create("hook")->AddComponent<Hook>();
  hook->update = [&] {
    for (int i = 0; i < 4; ++i) Tweening::DelayedCall(0.1f, [&] { ++completes; });
  };
  RunFrames(120);
  hook->update = nullptr;
  // A 0.1 s call lives 6 frames, so about 4 * 6 = 24 are waiting at any time. The bound allows one
  // frame more for rounding.
  EXPECT_LE(tweens_->ActiveCount(), 4 * 7);
  // Longer than the 6 frames a call waits, so the last ones made in frame 120 are done as well.
  // The hook has to be emptied first, or new ones would keep coming.
  RunFrames(10);
  EXPECT_EQ(completes, 4 * 120);
  EXPECT_EQ(tweens_->ActiveCount(), 0);
}

using TweenWithoutModuleTest = test::CoreTest;

TEST_F(TweenWithoutModuleTest, FactoriesReturnInactiveHandles) {
  // Made before the factories are called, since their warnings are what it has to count.
  LogCapture capture;
  auto* go = GameObject::Create("g");
  bool called = false;
  TweenHandle h = Tweening::DelayedCall(0, [&] { called = true; });
  TweenHandle s = Tweening::Scale(&go->transform(), 2, 1).SetEase(Ease::Linear).OnComplete([&] { called = true; });
  EXPECT_FALSE(h.IsActive());
  EXPECT_FALSE(s.IsActive());
  EXPECT_EQ(Tweening::KillAll(), 0);
  RunFrames(60);
  EXPECT_FALSE(called);
  EXPECT_EQ(go->transform().LocalScale(), Vector3::One());
  // One warning for each of the two factory calls. The setters chained on the inactive handle and
  // KillAll add none.
  EXPECT_EQ(capture.Count(LogLevel::Warning, "Tweening: no tween module is running"), 2);
  EXPECT_EQ(Tweens::Current(), nullptr);
}

TEST_F(TweenTest, NullTransformGivesInactiveHandle) {
  LogCapture capture;
  EXPECT_FALSE(Tweening::Move(nullptr, {1, 1, 1}, 1).IsActive());
  EXPECT_EQ(capture.Count(LogLevel::Warning, "Tweening: no transform to tween"), 1);
  // The refused tween must not leave an entry behind in the module either.
  EXPECT_EQ(tweens_->ActiveCount(), 0);
}

}  // namespace
