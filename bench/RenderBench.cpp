// Rendered frames: the four-fighter match of MatchBench, but in a window, so that every
// frame also draws the arena, the fighters and the HUD. Needs a display (`make
// bench-render` brings a virtual one); without one each benchmark is skipped.
//
// The window runs on the fixed clock, which also switches off the frame-rate wait: a
// frame costs what it costs. CPU time is the whole process's, so a software GL driver's
// own threads count too; compare with BM_MatchFrameWithFighters/4 for the frame
// without drawing.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/AllocationCounter.h"

#include "engine/data/Json.h"
#include "engine/data/Resources.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/Window.h"
#include "game/match/CharacterBase.h"
#include "game/match/Gameplay.h"
#include "tests/support/TestWorld.h"

namespace {

struct RenderedMatch {
  engine::test::TempDir dir;
  std::unique_ptr<engine::Runtime> runtime;

  RenderedMatch(int width, int height) {
    engine::RuntimeConfig config;
    config.engine.headless = false;
    config.engine.fixedClock = true;
    config.engine.dataDir = dir.Path();
    config.engine.seed = 1;
    config.windowWidth = width;
    config.windowHeight = height;
    runtime = std::make_unique<engine::Runtime>(config);
    if (!Ready()) return;
    // The real match scene with the four-fighter arena already in place.
    auto text = engine::Resources::LoadText("Scenes/Gameplay.scene");
    auto doc = engine::Json::Parse(*text);
    for (auto& o : (*doc)["objects"])
      if (o["name"] == "Gameplay") o["children"].push_back({{"template", "Arenas/level-4"}});
    engine::Resources::AddText("Scenes/BenchRenderedMatch.scene", doc->dump());
    E().Scenes().LoadScene("BenchRenderedMatch");
    E().RunFrames(2);
  }
  // A window with a working renderer.
  bool Ready() const {
    return runtime->GetWindow() != nullptr && engine::Renderer::Current() != nullptr && engine::Renderer::Current()->Ready();
  }
  engine::Engine& E() { return runtime->GetEngine(); }
};

void BM_RenderedMatchFrame(benchmark::State& state) {
  RenderedMatch m(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!m.Ready()) {
    state.SkipWithError("no display");
    return;
  }
  Gameplay& g = *Gameplay::Instance();
  g.Play();
  for (auto& ref : g.characters)
    if (CharacterBase* c = ref.Get()) c->OnStartGame();
  m.E().RunFrames(60);  // into the fight, past the first frames' uploads
  engine::Renderer& r = *engine::Renderer::Current();
  double drawCalls = 0, uiDrawCalls = 0, primitives = 0, shadows = 0;
  const int walksBefore = r.SceneWalks();
  const uint64_t allocationsBefore = bench::Allocations();
  for (auto _ : state) {
    m.E().RunFrame();
    drawCalls += r.DrawCalls();
    uiDrawCalls += r.UiDrawCalls();
    primitives += r.DrawnPrimitives();
    shadows += r.DrawnShadows();
  }
  const auto allocations = static_cast<double>(bench::Allocations() - allocationsBefore);
  const auto frames = static_cast<double>(state.iterations());
  state.counters["draw calls"] = drawCalls / frames;
  state.counters["all draw calls"] = (drawCalls + uiDrawCalls + r.OverlayDrawCalls()) / frames;
  state.counters["allocations"] = allocations / frames;
  state.counters["shadows"] = shadows / frames;
  state.counters["scene walks"] = (r.SceneWalks() - walksBefore) / frames;
  state.counters["UI draw calls"] = uiDrawCalls / frames;
  state.counters["primitives"] = primitives / frames;
  state.counters["fighters"] = static_cast<double>(g.characters.size());
  state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
// The renderer's own part of a frame: the same fight held still (no frames run in
// between), drawn and presented over and over, so that its draw calls and allocations
// are the renderer's alone. The match frame above adds the simulation's.
void BM_RenderedFrameDrawOnly(benchmark::State& state) {
  RenderedMatch m(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!m.Ready()) {
    state.SkipWithError("no display");
    return;
  }
  Gameplay& g = *Gameplay::Instance();
  g.Play();
  for (auto& ref : g.characters)
    if (CharacterBase* c = ref.Get()) c->OnStartGame();
  m.E().RunFrames(60);
  engine::Renderer& r = *engine::Renderer::Current();
  engine::Module& window = *m.runtime->GetWindow();
  auto drawOnce = [&] {
    r.Render();
    r.AfterGui();
    window.EndFrame();
  };
  drawOnce();  // the first draw after a change builds what later ones keep
  double drawCalls = 0;
  const uint64_t allocationsBefore = bench::Allocations();
  for (auto _ : state) {
    drawOnce();
    drawCalls += r.DrawCalls() + r.UiDrawCalls() + r.OverlayDrawCalls();
  }
  const auto frames = static_cast<double>(state.iterations());
  state.counters["all draw calls"] = drawCalls / frames;
  state.counters["allocations"] = static_cast<double>(bench::Allocations() - allocationsBefore) / frames;
  state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}

// The window's size, and the phone-sized reference.
BENCHMARK(BM_RenderedFrameDrawOnly)
    ->Args({540, 960})
    ->ArgNames({"w", "h"})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderedMatchFrame)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->ArgNames({"w", "h"})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

}  // namespace
