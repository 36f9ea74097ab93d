// The foundation's hot paths: the event bus, the bare frame loop, the profile's
// coalesced write and the preferences store's save.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/AllocationCounter.h"
#include "engine/data/Prefs.h"
#include "engine/runtime/Runtime.h"
#include "game/foundation/EventManager.h"
#include "game/foundation/Profile.h"
#include "tests/support/TestWorld.h"

namespace {

// dir is declared before runtime and so destroyed after it: the data folder outlives the runtime
// that was given its path.
struct World {
  engine::test::TempDir dir;
  std::unique_ptr<engine::Runtime> runtime;
  World() {
    engine::RuntimeConfig config;
    config.engine.dataDir = dir.Path();
    runtime = std::make_unique<engine::Runtime>(config);
  }
  engine::Engine& E() { return runtime->GetEngine(); }
};

class Listener : public engine::Component {
 public:
  int64_t calls = 0;
  void OnEvent(GameEvent, engine::Component*, const std::any&) { ++calls; }
};

void BM_PostToTenListeners(benchmark::State& state) {
  World w;
  EventManager* bus = EventManager::Instance();
  std::vector<Listener*> listeners;
  for (int i = 0; i < 10; ++i) {
    auto* l = engine::GameObject::Create("l")->AddComponent<Listener>();
    bus->AddListener(GameEvent::OnCoinChange, EventManager::OnEvent::Bind(l, &Listener::OnEvent));
    listeners.push_back(l);
  }
  // One iteration is one post to all ten listeners, so divide the reported time by ten for the
  // cost per listener.
  for (auto _ : state) bus->PostNotification(GameEvent::OnCoinChange, nullptr);
  benchmark::DoNotOptimize(listeners[9]->calls);
}
BENCHMARK(BM_PostToTenListeners);

class Idle : public engine::Component {
 public:
  void Update() override {}
};

// 3000 components with an empty Update, so the time measured is what the engine spends around
// them.
void BM_FrameWith1000ObjectsOf3IdleComponents(benchmark::State& state) {
  World w;
  for (int i = 0; i < 1000; ++i) {
    engine::GameObject* g = engine::GameObject::Create("o");
    for (int c = 0; c < 3; ++c) g->AddComponent<Idle>();
  }
  w.E().RunFrames(2);  // past Start
  // Taken after the setup and the first two frames, so their allocations stay out of the figure;
  // 50 allocations over 100 iterations would show as 0.5.
  uint64_t before = bench::Allocations();
  for (auto _ : state) w.E().RunFrame();
  // The steady-state frame should allocate nothing.
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FrameWith1000ObjectsOf3IdleComponents);

void BM_ProfileChangeAndFrameWrite(benchmark::State& state) {
  World w;
  Profile* p = Profile::Instance();
  w.E().RunFrames(2);
  for (auto _ : state) {
    // Adding one makes the value differ in each iteration, so no round sets the coins to what they
    // already were.
    p->SetCoins(p->Coins() + 1);
    w.E().RunFrame();
  }
}
BENCHMARK(BM_ProfileChangeAndFrameWrite);

void BM_PrefsSave100ChangedKeys(benchmark::State& state) {
  World w;
  int round = 0;
  for (auto _ : state) {
    // Building the key names and setting the values stays off the clock; only Save is timed. The
    // same 100 keys return each time, and round gives them a new value, so each save has changes
    // to write.
    state.PauseTiming();
    ++round;
    for (int i = 0; i < 100; ++i) engine::Prefs::SetInt("key-" + std::to_string(i), round);
    state.ResumeTiming();
    engine::Prefs::Save();
  }
}
BENCHMARK(BM_PrefsSave100ChangedKeys)->Unit(benchmark::kMicrosecond);

}  // namespace
