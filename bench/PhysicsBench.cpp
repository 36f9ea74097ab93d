// The physics step and queries: a ragdoll-sized scene of jointed capsules, a pile of
// boxes, and the overlap and ray queries the fighters make. Each step benchmark also
// reports heap allocations per step, which should be zero once the scene has settled
// into its contacts.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/TestWorld.h"

namespace {

using namespace engine;

struct PhysicsWorld {
  test::TempDir dir;
  std::unique_ptr<Engine> engine;
  Physics* physics = nullptr;
  PhysicsWorld() {
    EngineConfig config;
    config.dataDir = dir.Path();
    engine = std::make_unique<Engine>(config);
    physics = &engine->AddModule(std::make_unique<Physics>());
    GameObject* floor = GameObject::Create("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->SetSize({60, 1, 60});
  }
};

// A chain of `links` capsules standing up from `base`, joined by driven
// configurable joints, as a ragdoll's limbs are.
void AddPuppet(Vector3 base, int links, int layer) {
  Rigidbody* previous = nullptr;
  for (int i = 0; i < links; ++i) {
    GameObject* g = GameObject::Create("Limb");
    g->SetLayer(layer);
    g->transform().SetPosition(base + Vector3{0, 0.3f + 0.45f * static_cast<float>(i), 0});
    auto* c = g->AddComponent<CapsuleCollider>();
    c->SetRadius(0.1f);
    c->SetHeight(0.4f);
    auto* rb = g->AddComponent<Rigidbody>();
    rb->SetMass(5);
    if (previous != nullptr) {
      auto* j = g->AddComponent<ConfigurableJoint>();
      j->SetConnectedBody(previous);
      j->SetAnchor({0, -0.225f, 0});
      j->SetAxis({1, 0, 0});
      j->SetXMotion(ConfigurableJointMotion::Locked);
      j->SetYMotion(ConfigurableJointMotion::Locked);
      j->SetZMotion(ConfigurableJointMotion::Locked);
      j->SetAngularXMotion(ConfigurableJointMotion::Limited);
      j->SetLowAngularXLimit({-40, 0, 0});
      j->SetHighAngularXLimit({40, 0, 0});
      j->SetAngularYMotion(ConfigurableJointMotion::Limited);
      j->SetAngularYLimit({30, 0, 0});
      j->SetAngularZMotion(ConfigurableJointMotion::Limited);
      j->SetAngularZLimit({30, 0, 0});
      j->SetAngularDrive({200, 10, kInfinity});
    }
    previous = rb;
  }
}

void ReportAllocations(benchmark::State& state, uint64_t before) {
  state.counters["allocs/step"] =
      benchmark::Counter(static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations()));
}

// Four fighters of eleven driven limbs each, with a pre-step drive callback.
void BM_StepFourPuppets(benchmark::State& state) {
  PhysicsWorld w;
  for (int i = 0; i < 4; ++i) AddPuppet({static_cast<float>(i) * 1.5f, 0, 0}, 11, 8 + i);
  int ticks = 0;
  w.physics->AddPreStepCallback([&](float) { ++ticks; });
  for (int i = 0; i < 100; ++i) w.physics->FixedStep(Engine::kFixedDeltaTime);  // settle
  uint64_t before = bench::Allocations();
  for (auto _ : state) w.physics->FixedStep(Engine::kFixedDeltaTime);
  ReportAllocations(state, before);
  benchmark::DoNotOptimize(ticks);
}
BENCHMARK(BM_StepFourPuppets)->Unit(benchmark::kMicrosecond);

// A pile of boxes tumbling onto the floor and into each other.
void BM_StepBoxPile(benchmark::State& state) {
  PhysicsWorld w;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    GameObject* g = GameObject::Create("Box");
    g->transform().SetPosition({static_cast<float>(i % 5) * 1.05f, 0.5f + 1.05f * static_cast<float>(i / 25),
                                static_cast<float>((i / 5) % 5) * 1.05f});
    g->AddComponent<BoxCollider>();
    g->AddComponent<Rigidbody>();
  }
  for (int i = 0; i < 100; ++i) w.physics->FixedStep(Engine::kFixedDeltaTime);
  uint64_t before = bench::Allocations();
  for (auto _ : state) w.physics->FixedStep(Engine::kFixedDeltaTime);
  ReportAllocations(state, before);
}
BENCHMARK(BM_StepBoxPile)->Arg(25)->Arg(100)->Unit(benchmark::kMicrosecond);

// The fighters' attack sensing: a ball query on one layer among four puppets.
void BM_OverlapSphereAmongPuppets(benchmark::State& state) {
  PhysicsWorld w;
  for (int i = 0; i < 4; ++i) AddPuppet({static_cast<float>(i) * 1.5f, 0, 0}, 11, 8);
  w.physics->FixedStep(Engine::kFixedDeltaTime);
  size_t found = 0;
  for (auto _ : state) found += w.physics->OverlapSphere({0.75f, 1, 0}, 1.0f, 1u << 8).size();
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_OverlapSphereAmongPuppets);

void BM_RaycastAcrossPuppets(benchmark::State& state) {
  PhysicsWorld w;
  for (int i = 0; i < 4; ++i) AddPuppet({static_cast<float>(i) * 1.5f, 0, 0}, 11, 8);
  w.physics->FixedStep(Engine::kFixedDeltaTime);
  int hits = 0;
  for (auto _ : state) hits += w.physics->Raycast({-5, 1, 0}, {1, 0, 0}, 20) ? 1 : 0;
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_RaycastAcrossPuppets);

}  // namespace
