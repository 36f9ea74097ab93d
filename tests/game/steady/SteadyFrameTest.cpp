// A match in full swing allocates nothing frame to frame: every list the frame needs
// is kept between frames, every sound and asset is loaded when its scene loads. This
// binary counts the heap allocations of the whole process with its own operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/core/Engine.h"
#include "engine/data/Json.h"
#include "engine/data/Resources.h"
#include "engine/input/Input.h"
#include "game/match/CharacterBase.h"
#include "game/match/Gameplay.h"
#include "tests/support/TestWorld.h"

// Under the address sanitizer its own operator new must stay in place (it is what
// finds the faults), so there is nothing to count with.
#ifndef KA_SANITIZED
namespace {
std::atomic<uint64_t> g_steadyAllocations{0};
}
void* operator new(std::size_t size) {
  g_steadyAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

class SteadyFrameTest : public engine::test::RuntimeTest {
 protected:
  // The real match scene on a four-fighter arena, started. The computer fighters find
  // each other by themselves; the player walks in a slow circle among them. Fists
  // only: picking up a weapon or a key makes and re-wires objects, a once-off event
  // rather than a steady frame, so the arena's weapon and key spawners are left out.
  void StartFourFighterMatch() {
    auto arena = engine::Json::Parse(*engine::Resources::LoadText("Arenas/level-4.prefab"));
    ASSERT_TRUE(arena.has_value());
    auto& children = (*arena)["root"]["children"];
    for (auto it = children.begin(); it != children.end();) {
      bool spawner = false;
      for (const auto& c : (*it)["components"])
        spawner = spawner || c["type"] == "WeaponSpawn" || c["type"] == "KeySpawn";
      it = spawner ? children.erase(it) : it + 1;
    }
    engine::Resources::AddText("Arenas/level-steady.prefab", arena->dump());
    auto text = engine::Resources::LoadText("Scenes/Gameplay.scene");
    ASSERT_TRUE(text.has_value());
    auto doc = engine::Json::Parse(*text);
    ASSERT_TRUE(doc.has_value());
    for (auto& o : (*doc)["objects"])
      if (o["name"] == "Gameplay") o["children"].push_back({{"template", "Arenas/level-steady"}});
    engine::Resources::AddText("Scenes/SteadyMatch.scene", doc->dump());
    E().Scenes().LoadScene("SteadyMatch");
    RunFrames(2);
    ASSERT_NE(Gameplay::Instance(), nullptr);
    Gameplay::Instance()->Play();
  }
  void Walk(int frames) {
    for (int i = 0; i < frames; ++i) {
      const float a = static_cast<float>(frame_++) * 0.01f;
      engine::Input::Current()->SetControlValue("<Gamepad>/leftStick", engine::Vector2{std::cos(a), std::sin(a)});
      RunFrames(1);
    }
  }
  int frame_ = 0;
};

uint64_t AllocationsSoFar() {
#ifndef KA_SANITIZED
  return g_steadyAllocations.load(std::memory_order_relaxed);
#else
  return 0;
#endif
}

TEST_F(SteadyFrameTest, AFourFighterMatchInFullSwingAllocatesNothing) {
#ifdef KA_SANITIZED
  GTEST_SKIP() << "the address sanitizer owns operator new in this build; nothing to count with";
#endif
  // Each seed is another fight: other blows, falls and sounds at other moments. Two
  // once-off events still allocate and the fights here have none inside their measured
  // frames: a knock-out that counts toward a mission posts its progress on the game's
  // event bus, and a fighter's pool of hit effects grows the first time more of its
  // blows overlap than ever before.
  for (uint64_t seed : {1, 5, 7}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Stop();
    Start(seed);
    frame_ = 0;
    StartFourFighterMatch();
    // Long enough for every fighter to have met the others: first blows, first falls.
    Walk(600);
    ASSERT_EQ(Gameplay::Instance()->CurrentState(), Gameplay::State::Play) << "the match ended before it was steady";
    const uint64_t before = AllocationsSoFar();
    Walk(300);
    EXPECT_EQ(AllocationsSoFar() - before, 0u) << "heap allocations in 300 steady match frames";
  }
}

}  // namespace
