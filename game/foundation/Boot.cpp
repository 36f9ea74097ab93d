/*
 * Sets up what the game needs from the start: the frame rate, a lasting manager object, the loaded
 * profile and, on first use, the layer constants. The boot flag and the constants are cleared by
 * resets registered with the engine.
 */
#include "game/foundation/Boot.h"

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "game/foundation/Profile.h"

KA_REGISTER_COMPONENT(GameManager)
KA_REGISTER_COMPONENT(GameConfig)
KA_REGISTER_COMPONENT(DontDestroy)
KA_REGISTER_COMPONENT(AssetManager)
KA_REGISTER_COMPONENT(Scene)

namespace {
std::unique_ptr<GameConst>& HeldGameConst() {
  static std::unique_ptr<GameConst> held;
  // A static initialiser runs once, so the reset is registered on the first call and not again on
  // later ones.
  static bool reset = [] {
    engine::Engine::AddStaticReset([] { held.reset(); });
    return true;
  }();
  (void)reset;
  return held;
}

const bool kGameManagerReset = [] {
  engine::Engine::AddStaticReset([] { GameManager::ResetForNewProcess(); });
  return true;
}();
}  // namespace

void GameManager::Awake() {
  engine::Application::SetTargetFrameRate(60);
  engine::DontDestroyOnLoad(&gameObject());
  initialized_ = true;
  // The profile is read at boot, so everything after it sees loaded progress.
  Profile::Instance();
}

const GameConst& GameConst::Data() {
  auto& held = HeldGameConst();
  if (!held) {
    // Stored before the text is looked up, so a missing asset leaves both layers at 0 and is not
    // looked up again until a reset.
    held = std::make_unique<GameConst>();
    if (auto text = engine::Resources::LoadText("GameConst")) engine::Json::FromJson(*text, *held);
  }
  return *held;
}

void DontDestroy::Start() { engine::DontDestroyOnLoad(&gameObject()); }
