/*
 * Assembles a running engine: it registers component types and loaders, opens a window unless
 * headless, creates the engine, points Resources at the assets and adds the modules. The order
 * matters throughout, since later steps use what earlier ones set up. The two settings loaders
 * read optional JSON files: a missing file is passed over silently, a malformed one is logged, and
 * a bad entry is skipped while the rest still apply.
 */
#include "engine/runtime/Runtime.h"

#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/data/Prefs.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "engine/runtime/EngineComponents.h"
#include "engine/input/Input.h"
#include "engine/input/PointerDispatch.h"
#include "engine/physics/Physics.h"
#include "engine/platform/PlatformServices.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Window.h"
#include "engine/tween/Tween.h"

namespace engine {
namespace {

// The project's layer table: { "layers": { "8": "Character", ... } } in
// assets/ProjectSettings/Layers.json. Unnamed layers keep the built-in names.
void LoadLayerTable() {
  auto text = Resources::LoadText("ProjectSettings/Layers");
  if (!text) return;
  auto doc = Json::Parse(*text);
  // The object check comes first, so the key lookup is not tried on an array or a plain value.
  if (!doc || !doc->is_object() || !(*doc)["layers"].is_object()) {
    Log::Error("ProjectSettings/Layers.json: not a layer table");
    return;
  }
  for (auto it = (*doc)["layers"].begin(); it != (*doc)["layers"].end(); ++it) {
    char* end = nullptr;
    long layer = std::strtol(it.key().c_str(), &end, 10);
    // The whole key must be a number within range: "8" names layer 8, while "8a" stops at the a
    // and is rejected.
    if (*end != '\0' || layer < 0 || layer >= Layers::kCount || !it.value().is_string()) {
      Log::Error("ProjectSettings/Layers.json: bad entry '" + it.key() + "'");
      continue;
    }
    Layers::SetName(static_cast<int>(layer), it.value().get<std::string>());
  }
}

// Pairs of layers that never collide: { "ignoreLayerCollisions": [["A", "B"], ...] }
// in assets/ProjectSettings/Physics.json.
void LoadPhysicsSettings(Physics& physics) {
  auto text = Resources::LoadText("ProjectSettings/Physics");
  if (!text) return;
  auto doc = Json::Parse(*text);
  if (!doc || !doc->is_object() || !(*doc)["ignoreLayerCollisions"].is_array()) {
    Log::Error("ProjectSettings/Physics.json: not a physics settings object");
    return;
  }
  for (const auto& pair : (*doc)["ignoreLayerCollisions"]) {
    // A pair of the wrong shape also becomes -1, so one check below covers both malformed pairs
    // and unknown names.
    int a = pair.is_array() && pair.size() == 2 && pair[0].is_string() ? Layers::NameToLayer(pair[0].get<std::string>()) : -1;
    int b = pair.is_array() && pair.size() == 2 && pair[1].is_string() ? Layers::NameToLayer(pair[1].get<std::string>()) : -1;
    if (a < 0 || b < 0) {
      Log::Error("ProjectSettings/Physics.json: bad layer pair " + pair.dump());
      continue;
    }
    physics.IgnoreLayerCollision(a, b);
  }
}

}  // namespace

Runtime::Runtime(RuntimeConfig config) {
  // A static initialiser runs once per process, so building several runtimes, as tests do,
  // registers everything only once.
  static const bool registered = [] {
    RegisterEngineComponents();
    RegisterAudioLoaders();
    RegisterAnimLoaders();
    return true;
  }();
  (void)registered;

  std::unique_ptr<Window> window;
  if (!config.engine.headless) {
    window = Window::Open(config.windowTitle, config.windowWidth, config.windowHeight);
    if (!window) {
      Log::Warning("no display: running headless");
      // Set before the engine is built, because the engine, Audio and the choice of Renderer all
      // depend on the final answer.
      config.engine.headless = true;
    } else {
      config.engine.screenWidth = config.windowWidth;
      config.engine.screenHeight = config.windowHeight;
    }
  }
  engine_ = std::make_unique<Engine>(config.engine);
  Resources::SetRoot(config.assetsDir.empty() ? std::filesystem::path(KA_ASSETS_DIR) : config.assetsDir);
  // Needs the resource root set above, and must run before LoadPhysicsSettings, which finds layers
  // by these names.
  LoadLayerTable();
  InstallSceneFileLoader(engine_->Scenes());
  // Modules in frame order: the window pumps events into the input module, which
  // latches them before anything else reads them this frame.
  if (window) window_ = &engine_->AddModule(std::move(window));
  engine_->AddModule(std::make_unique<Input>());
  engine_->AddModule(std::make_unique<PointerDispatch>());
  prefs_ = &engine_->AddModule(std::make_unique<PrefsStore>(config.engine.dataDir));
  PrefsStore::SetCurrent(prefs_);
  engine_->AddModule(std::make_unique<PlatformServices>(
      PlatformServices::Options{config.engine.dataDir, config.crashHandler}));
  LoadPhysicsSettings(engine_->AddModule(std::make_unique<Physics>()));
  engine_->AddModule(std::make_unique<Tweens>());
  engine_->AddModule(std::make_unique<Animators>());
  engine_->AddModule(std::make_unique<Audio>(config.engine.headless));
  // Drawing needs the GL context that the window created, so headless runs get no renderer.
  if (window_) engine_->AddModule(std::make_unique<Renderer>());
}

Runtime::~Runtime() {
  // The store belongs to the engine and dies with it, so the current pointer is cleared afterwards
  // rather than left dangling.
  engine_.reset();
  PrefsStore::SetCurrent(nullptr);
}

}  // namespace engine
