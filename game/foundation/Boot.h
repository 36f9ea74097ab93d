#pragma once
// The boot pieces: the frame-rate and boot flag holder of the Main scene, the layer
// constants asset, two feature switches and two small scene helpers.
#include <memory>

#include "engine/core/Component.h"
#include "engine/data/Json.h"
#include "game/foundation/Singleton.h"

class GameManager : public engine::Component {
  KA_COMPONENT(GameManager)

 public:
  // Whether a GameManager (the Main scene) has been created in this process.
  static bool Initialized() { return initialized_; }
  void Awake() override;
  static void ResetForNewProcess() { initialized_ = false; }

 private:
  static inline bool initialized_ = false;
};

// Layer numbers of the fighters and of 3D previews inside screens.
struct GameConst {
  int characterLayer = 0;
  int UILayer = 0;
  KA_JSON_MEMBERS(characterLayer, UILayer)

  // Loaded once from the data asset "GameConst"; an empty instance when it is missing.
  static const GameConst& Data();
};

class GameConfig : public Singleton<GameConfig> {
  KA_COMPONENT(GameConfig)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("IngameAd", &GameConfig::IngameAd);
    f("FreeReviveInFirst", &GameConfig::FreeReviveInFirst);
  }
  bool IngameAd = false;
  bool FreeReviveInFirst = true;
};

class DontDestroy : public Singleton<DontDestroy> {
  KA_COMPONENT(DontDestroy)

 public:
  void Start() override;
};

class AssetManager : public Singleton<AssetManager> {
  KA_COMPONENT(AssetManager)
};

// A marker component of scene roots; it does nothing.
class Scene : public engine::Component {
  KA_COMPONENT(Scene)
};
