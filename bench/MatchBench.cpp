// A match as the game runs it: the real match scene, its fighters as live ragdolls.
// Whole matches through the real screens as `--matches` plays them; one game second of
// a started match beside the physics layer alone and beside Bullet alone on the same
// bodies; frames at rest, walking and with more fighters.
//
// Ratios compare equal spans of game time (a second: 60 frames, 50 fixed steps), not a
// frame with a step. Each figure is CPU time of this thread, and instructions where the
// machine has a counter; bench/callgrind-ratios.sh counts them where it has none.
#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/InstructionCounter.h"
#include "engine/core/Time.h"
#include "engine/data/Json.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsDetail.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/Runtime.h"
#include "game/devtools/Autopilot.h"
#include "game/devtools/MatchRunner.h"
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

// CPU time and instructions over a stretch of work.
struct Span {
  double cpu = 0;
  uint64_t instructions = 0;
};
template <class F>
Span Measure(const bench::InstructionCounter& counter, F&& work) {
  const double cpu0 = bench::ThreadCpuSeconds();
  const uint64_t in0 = counter.Read();
  work();
  return {bench::ThreadCpuSeconds() - cpu0, counter.Read() - in0};
}

// Matches started and played to their end by the autopilot through the real screens
// (home, match, result, rewards), exactly as `--matches` runs them: the figure that
// says how fast a long headless run goes. Screens between matches count too.
void BM_StartedMatches(benchmark::State& state) {
  const int matches = static_cast<int>(state.range(0));
  double cpu = 0, gameSeconds = 0, matchSeconds = 0;
  int played = 0, failed = 0;
  uint64_t seed = 1;
  for (auto _ : state) {
    engine::test::TempDir dir;
    engine::RuntimeConfig config;
    config.engine.dataDir = dir.Path();
    config.engine.seed = seed++;
    const double cpu0 = bench::ThreadCpuSeconds();
    {
      engine::Runtime runtime(config);
      engine::Engine& e = runtime.GetEngine();
      e.Scenes().LoadScene("Splash");
      engine::GameObject* driver = engine::GameObject::Create("Autopilot");
      engine::DontDestroyOnLoad(driver);
      driver->AddComponent<Autopilot>();
      MatchRunner* runner = driver->AddComponent<MatchRunner>();
      runner->matches = matches;
      runner->onTimeout = [&failed] { ++failed; };
      runner->print = [&](const std::string& line) {
        if (const char* s = std::strstr(line.c_str(), "seconds=")) matchSeconds += std::atof(s + 8);
        ++played;
      };
      while (!e.HasQuit()) e.RunFrame();
      gameSeconds += engine::Time::UnscaledTime();
    }
    cpu += bench::ThreadCpuSeconds() - cpu0;
  }
  state.counters["game s / CPU s"] = gameSeconds / cpu;
  state.counters["match s / CPU s"] = matchSeconds / cpu;
  state.counters["matches"] = played;
  state.counters["failed"] = failed;
}
BENCHMARK(BM_StartedMatches)->Arg(3)->Iterations(2)->Unit(benchmark::kMillisecond);

// Bullet alone on the match's own world: the same bodies, shapes, joints and contacts,
// stepped with nothing of the engine around it (no drives or pose following before the
// solver, no notices or write-back after it, no layer or pair callbacks). So that it
// meets the very contacts the match meets, each bare step starts from the state the
// physics layer's step started from, and what it did is then undone: the match goes on
// from the layer's step. Pairs are decided as a plain Bullet program would: layer bits
// and the layers they meet (two numbers on each object), nothing within one fighter (a third number), no pairs
// between static or kinematic objects.
class BareStepper {
 public:
  explicit BareStepper(btDiscreteDynamicsWorld& world) : world_(world) {
    using engine::physics_detail::InfoOf;
    btCollisionObjectArray& objects = world.getCollisionObjectArray();
    std::unordered_map<const engine::GameObject*, int> fighterOf;
    for (int i = 0; i < objects.size(); ++i) {
      btCollisionObject* o = objects[i];
      const auto* info = InfoOf(o);
      const engine::Component* owner = info == nullptr ? nullptr
                                       : info->body != nullptr ? static_cast<const engine::Component*>(info->body)
                                                               : info->single;
      int fighter = 0;
      if (owner != nullptr)
        if (auto* c = owner->gameObject().GetComponentInParent<CharacterBase>())
          fighter = fighterOf.emplace(&c->gameObject(), static_cast<int>(fighterOf.size()) + 1).first->second;
      o->setUserIndex3(fighter);
      o->setUserIndex(info != nullptr ? static_cast<int>(info->layerBits) : 0);
      o->setUserIndex2(info != nullptr ? static_cast<int>(info->collideMask) : 0);
      if (auto* rb = btRigidBody::upcast(o)) bodies_.push_back(rb);
    }
    before_.resize(bodies_.size());
    after_.resize(bodies_.size());
  }

  // Runs `layerStep` (the engine's step), then one bare step from the same start.
  // Returns the bare step's span.
  template <class F>
  Span Step(const bench::InstructionCounter& counter, F&& layerStep) {
    Save(before_);
    layerStep();
    Save(after_);
    Restore(before_);
    btOverlappingPairCache* cache = world_.getPairCache();
    btOverlapFilterCallback* filter = cache->getOverlapFilterCallback();
    const auto pre = world_.*PreTickOf(), post = world_.*PostTickOf();
    auto* childPair = gCompoundChildShapePairCallback;
    auto* compoundPair = gCompoundCompoundChildShapePairCallback;
    cache->setOverlapFilterCallback(&bareFilter_);
    world_.setInternalTickCallback(nullptr, world_.getWorldUserInfo(), true);
    world_.setInternalTickCallback(nullptr, world_.getWorldUserInfo(), false);
    gCompoundChildShapePairCallback = nullptr;
    gCompoundCompoundChildShapePairCallback = nullptr;
    Span bare = Measure(counter, [&] { BareBulletStep(world_); });
    gCompoundChildShapePairCallback = childPair;
    gCompoundCompoundChildShapePairCallback = compoundPair;
    world_.setInternalTickCallback(pre, world_.getWorldUserInfo(), true);
    world_.setInternalTickCallback(post, world_.getWorldUserInfo(), false);
    cache->setOverlapFilterCallback(filter);
    Restore(after_);
    return bare;
  }

  [[gnu::noinline]] static void BareBulletStep(btDiscreteDynamicsWorld& world) {
    world.stepSimulation(engine::Engine::kFixedDeltaTime, 0);
  }

 private:
  struct BodyState {
    btTransform transform, interpolation;
    btVector3 velocity, angularVelocity, interpolationVelocity, interpolationAngularVelocity;
    int activation = 0;
    btScalar sleepTime = 0;
  };
  // The world keeps its tick callbacks to itself; a member pointer taken from a class
  // of its own reads them.
  struct Peek : btDiscreteDynamicsWorld {
    static btInternalTickCallback btDynamicsWorld::*Pre() { return &Peek::m_internalPreTickCallback; }
    static btInternalTickCallback btDynamicsWorld::*Post() { return &Peek::m_internalTickCallback; }
  };
  static btInternalTickCallback btDynamicsWorld::*PreTickOf() { return Peek::Pre(); }
  static btInternalTickCallback btDynamicsWorld::*PostTickOf() { return Peek::Post(); }

  struct Filter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
      auto* oa = static_cast<btCollisionObject*>(a->m_clientObject);
      auto* ob = static_cast<btCollisionObject*>(b->m_clientObject);
      if ((oa->getUserIndex() & ob->getUserIndex2()) == 0 || (ob->getUserIndex() & oa->getUserIndex2()) == 0)
        return false;
      if (oa->isStaticOrKinematicObject() && ob->isStaticOrKinematicObject()) return false;
      return oa->getUserIndex3() == 0 || oa->getUserIndex3() != ob->getUserIndex3();
    }
  };

  void Save(std::vector<BodyState>& to) const {
    for (size_t i = 0; i < bodies_.size(); ++i) {
      const btRigidBody* b = bodies_[i];
      to[i] = {b->getWorldTransform(), b->getInterpolationWorldTransform(), b->getLinearVelocity(),
               b->getAngularVelocity(), b->getInterpolationLinearVelocity(), b->getInterpolationAngularVelocity(),
               b->getActivationState(), b->getDeactivationTime()};
    }
  }
  void Restore(const std::vector<BodyState>& from) {
    for (size_t i = 0; i < bodies_.size(); ++i) {
      btRigidBody* b = bodies_[i];
      const BodyState& s = from[i];
      b->setWorldTransform(s.transform);
      b->setInterpolationWorldTransform(s.interpolation);
      b->setLinearVelocity(s.velocity);
      b->setAngularVelocity(s.angularVelocity);
      b->setInterpolationLinearVelocity(s.interpolationVelocity);
      b->setInterpolationAngularVelocity(s.interpolationAngularVelocity);
      b->forceActivationState(s.activation);
      b->setDeactivationTime(s.sleepTime);
      b->clearForces();
    }
  }

  btDiscreteDynamicsWorld& world_;
  Filter bareFilter_;
  std::vector<btRigidBody*> bodies_;
  std::vector<BodyState> before_, after_;
};

// One game second of whole frames; a separate function so that a profile names it
// (bench/callgrind-ratios.sh reads the inclusive costs of it, of the layer's step and
// of the bare step).
[[gnu::noinline]] void EngineGameSecond(engine::Engine& e) { e.RunFrames(60); }
[[gnu::noinline]] void PhysicsLayerStep(engine::Physics& physics) { physics.FixedStep(engine::Engine::kFixedDeltaTime); }

// A started four-fighter match, the autopilot at the player's controls. Each round: a
// game second of whole frames (every system: game code, animation, drives, physics,
// notices), then a game second of the physics layer's steps alone (drives included:
// they run inside the step), each step shadowed by Bullet alone from the same state.
void BM_MatchSecondBesideBareBullet(benchmark::State& state) {
  const int seconds = static_cast<int>(state.range(0));
  bench::InstructionCounter counter;
  Span frames, layer, bare;
  int objects = 0, joints = 0, manifolds = 0;
  for (auto _ : state) {
    Match m;
    engine::GameObject* driver = engine::GameObject::Create("Autopilot");
    driver->AddComponent<Autopilot>();
    m.G().Play();
    m.E().RunFrames(120);
    engine::Physics& physics = *engine::Physics::Current();
    btDiscreteDynamicsWorld& native = physics.NativeWorld();
    for (int s = 0; s < seconds; ++s) {
      Span f = Measure(counter, [&] { EngineGameSecond(m.E()); });
      frames.cpu += f.cpu, frames.instructions += f.instructions;
      // Built again each round: bodies come and go (weapons, thrown things).
      BareStepper stepper(native);
      for (int i = 0; i < 50; ++i) {
        Span l;
        Span b = stepper.Step(counter, [&] { l = Measure(counter, [&] { PhysicsLayerStep(physics); }); });
        layer.cpu += l.cpu, layer.instructions += l.instructions;
        bare.cpu += b.cpu, bare.instructions += b.instructions;
      }
      manifolds += native.getDispatcher()->getNumManifolds();
    }
    objects = native.getNumCollisionObjects();
    joints = native.getNumConstraints();
  }
  const double n = static_cast<double>(seconds) * static_cast<double>(state.iterations());
  state.counters["frames ms/game s"] = frames.cpu * 1e3 / n;
  state.counters["layer ms/game s"] = layer.cpu * 1e3 / n;
  state.counters["bare ms/game s"] = bare.cpu * 1e3 / n;
  state.counters["frames/bare (time)"] = frames.cpu / bare.cpu;
  state.counters["layer/bare (time)"] = layer.cpu / bare.cpu;
  if (counter.Available() && bare.instructions > 0) {
    state.counters["frames/bare (instr)"] = static_cast<double>(frames.instructions) / static_cast<double>(bare.instructions);
    state.counters["layer/bare (instr)"] = static_cast<double>(layer.instructions) / static_cast<double>(bare.instructions);
  }
  state.counters["game s/CPU s"] = n / frames.cpu;
  state.counters["objects"] = objects;
  state.counters["joints"] = joints;
  state.counters["manifolds"] = manifolds / n;
}
BENCHMARK(BM_MatchSecondBesideBareBullet)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);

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

// Every system of a frame with more fighters on the floor, all of them fighting.
void BM_MatchFrameWithFighters(benchmark::State& state) {
  Match m;
  int extra = static_cast<int>(state.range(0)) - static_cast<int>(m.G().characters.size());
  if (extra > 0) m.AddFighters(extra);
  m.G().Play();
  for (auto& ref : m.G().characters)
    if (CharacterBase* c = ref.Get()) c->OnStartGame();
  m.E().RunFrames(60);
  uint64_t before = bench::Allocations();
  for (auto _ : state) m.E().RunFrame();
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations()));
  state.counters["fighters"] = static_cast<double>(m.G().characters.size());
}
BENCHMARK(BM_MatchFrameWithFighters)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
