// A match as the game runs it: the real match scene, its fighters as live ragdolls.
// Frames at rest and walking, the same world stepped by Bullet alone, a whole match
// played by the autopilot, and frames with more fighters.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <memory>

#include "bench/AllocationCounter.h"
#include "engine/core/Time.h"
#include "engine/data/Json.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/runtime/Runtime.h"
#include "game/devtools/Autopilot.h"
#include "game/items/OutfitItem.h"
#include "game/match/CharacterBase.h"
#include "game/match/Gameplay.h"
#include "tests/support/TestWorld.h"

namespace {

struct Match {
  engine::test::TempDir dir;
  std::unique_ptr<engine::Runtime> runtime;
  explicit Match(uint64_t seed = 1) {
    engine::RuntimeConfig config;
    config.engine.dataDir = dir.Path();
    config.engine.seed = seed;
    runtime = std::make_unique<engine::Runtime>(config);
    // The real match scene with a four-fighter arena already in place.
    auto text = engine::Resources::LoadText("Scenes/Gameplay.scene");
    auto doc = engine::Json::Parse(*text);
    for (auto& o : (*doc)["objects"])
      if (o["name"] == "Gameplay") o["children"].push_back({{"template", "Arenas/level-4"}});
    engine::Resources::AddText("Scenes/BenchMatch.scene", doc->dump());
    E().Scenes().LoadScene("BenchMatch");
    E().RunFrames(2);
  }
  engine::Engine& E() { return runtime->GetEngine(); }
  Gameplay& G() { return *Gameplay::Instance(); }

  // Extra fighters on a grid, started as the match starts its own.
  void AddFighters(int count) {
    auto prefab = OutfitItem::Instance()->GetPrefab("outfit-default");
    int side = 1;
    while (side * side < count) ++side;
    for (int i = 0; i < count; ++i) {
      engine::Vector3 at{-5.0f + 10.0f * static_cast<float>(i % side) / static_cast<float>(side),
                         0, -5.0f + 10.0f * static_cast<float>(i / side) / static_cast<float>(side)};
      engine::GameObject* g = engine::Instantiate(prefab.get(), at, engine::Quaternion::Identity(), &G().level->transform());
      auto* c = g->GetComponent<CharacterBase>();
      c->Init();
      G().characters.emplace_back(c);
    }
  }
};

void BM_MatchFrameAtRest(benchmark::State& state) {
  Match m;
  m.G().Play();
  for (auto& ref : m.G().characters) ref->isDummy = true;  // nobody walks
  m.E().RunFrames(120);
  uint64_t before = bench::Allocations();
  for (auto _ : state) m.E().RunFrame();
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations()));
  state.counters["bodies"] = engine::Physics::Current()->BodyCount();
}
BENCHMARK(BM_MatchFrameAtRest)->Unit(benchmark::kMicrosecond);

void BM_MatchFrameWalking(benchmark::State& state) {
  Match m;
  m.G().Play();
  m.E().RunFrames(30);
  int frame = 0;
  for (auto _ : state) {
    // The player walks in a slow circle; the computer fighters steer by themselves.
    float a = static_cast<float>(frame++) * 0.01f;
    engine::Input::Current()->SetControlValue("<Gamepad>/leftStick", engine::Vector2{std::cos(a), std::sin(a)});
    m.E().RunFrame();
  }
}
BENCHMARK(BM_MatchFrameWalking)->Unit(benchmark::kMicrosecond);

// The same bodies and joints, stepped by Bullet with nothing of the engine around it:
// no drives, no notices, no animation, no game code.
void BM_BareBulletStepOfTheMatchWorld(benchmark::State& state) {
  Match m;
  m.G().Play();
  m.E().RunFrames(120);
  btDiscreteDynamicsWorld& world = engine::Physics::Current()->NativeWorld();
  for (auto _ : state) world.stepSimulation(engine::Time::FixedDeltaTime(), 0);
  state.counters["bodies"] = world.getNumCollisionObjects();
  state.counters["joints"] = world.getNumConstraints();
}
BENCHMARK(BM_BareBulletStepOfTheMatchWorld)->Unit(benchmark::kMicrosecond);

// A whole match, start to end, as the headless run plays it.
void BM_WholeMatchHeadless(benchmark::State& state) {
  double simulated = 0;
  uint64_t seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<Match>(seed++);
    engine::GameObject* driver = engine::GameObject::Create("Autopilot");
    driver->AddComponent<Autopilot>();
    state.ResumeTiming();
    double start = engine::Time::TimeSinceStart();
    m->E().RunUntil([&] { return m->G().CurrentState() == Gameplay::State::End; }, 60 * 300);
    simulated += engine::Time::TimeSinceStart() - start;
    state.PauseTiming();
    m.reset();
    state.ResumeTiming();
  }
  state.counters["game s / wall s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeMatchHeadless)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MatchFrameWithFighters(benchmark::State& state) {
  Match m;
  int extra = static_cast<int>(state.range(0)) - static_cast<int>(m.G().characters.size());
  if (extra > 0) m.AddFighters(extra);
  m.G().Play();
  for (auto& ref : m.G().characters)
    if (CharacterBase* c = ref.Get()) c->OnStartGame();
  m.E().RunFrames(60);
  for (auto _ : state) m.E().RunFrame();
  state.counters["fighters"] = static_cast<double>(m.G().characters.size());
}
BENCHMARK(BM_MatchFrameWithFighters)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
