// The developer's panel answers F3 however short the tap: a key that goes down and up
// within one event pump still toggles it.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "game/devtools/DebugPanel.h"
#include "tests/support/TestWorld.h"

namespace {

class DebugPanelTest : public engine::test::RuntimeTest {};

SDL_Event F3(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = SDL_SCANCODE_F3;
  return e;
}

TEST_F(DebugPanelTest, EveryQuickF3TapTogglesThePanel) {
  DebugPanel* panel = engine::GameObject::Create("Debug")->AddComponent<DebugPanel>();
  RunFrames(1);
  int toggles = 0;
  bool shown = panel->Shown();
  for (int i = 0; i < 6; ++i) {
    engine::Input::Current()->HandleSdlEvent(F3(SDL_KEYDOWN));
    engine::Input::Current()->HandleSdlEvent(F3(SDL_KEYUP));
    RunFrames(10);
    if (panel->Shown() != shown) ++toggles;
    shown = panel->Shown();
  }
  EXPECT_EQ(toggles, 6);
  // Held down, it toggles once, not on every frame.
  engine::Input::Current()->HandleSdlEvent(F3(SDL_KEYDOWN));
  RunFrames(10);
  EXPECT_NE(panel->Shown(), shown);
  engine::Input::Current()->HandleSdlEvent(F3(SDL_KEYUP));
  RunFrames(10);
  EXPECT_NE(panel->Shown(), shown);
}

}  // namespace
