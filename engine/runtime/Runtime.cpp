#include "engine/runtime/Runtime.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/data/Prefs.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "engine/runtime/EngineComponents.h"
#include "engine/tween/Tween.h"

namespace engine {
namespace {

// The project's layer table: { "layers": { "8": "Character", ... } } in
// assets/ProjectSettings/Layers.json. Unnamed layers keep the built-in names.
void LoadLayerTable() {
  auto text = Resources::LoadText("ProjectSettings/Layers");
  if (!text) return;
  auto doc = Json::Parse(*text);
  if (!doc || !doc->is_object() || !(*doc)["layers"].is_object()) {
    Log::Error("ProjectSettings/Layers.json: not a layer table");
    return;
  }
  for (auto it = (*doc)["layers"].begin(); it != (*doc)["layers"].end(); ++it) {
    char* end = nullptr;
    long layer = std::strtol(it.key().c_str(), &end, 10);
    if (*end != '\0' || layer < 0 || layer >= Layers::kCount || !it.value().is_string()) {
      Log::Error("ProjectSettings/Layers.json: bad entry '" + it.key() + "'");
      continue;
    }
    Layers::SetName(static_cast<int>(layer), it.value().get<std::string>());
  }
}

}  // namespace

Runtime::Runtime(RuntimeConfig config) {
  static const bool registered = [] {
    RegisterEngineComponents();
    RegisterAudioLoaders();
    return true;
  }();
  (void)registered;

  engine_ = std::make_unique<Engine>(config.engine);
  Resources::SetRoot(config.assetsDir.empty() ? std::filesystem::path(KA_ASSETS_DIR) : config.assetsDir);
  LoadLayerTable();
  InstallSceneFileLoader(engine_->Scenes());
  // Modules in frame order: the store first so that it outlives nothing it serves.
  prefs_ = &engine_->AddModule(std::make_unique<PrefsStore>(config.engine.dataDir));
  PrefsStore::SetCurrent(prefs_);
  engine_->AddModule(std::make_unique<Tweens>());
  engine_->AddModule(std::make_unique<Audio>(config.engine.headless));
}

Runtime::~Runtime() {
  engine_.reset();
  PrefsStore::SetCurrent(nullptr);
}

}  // namespace engine
