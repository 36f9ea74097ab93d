#pragma once
// Every change of screen goes through one queue: one action per frame, in call order,
// so that a screen can ask to open the next screen and close itself in one go.
#include <deque>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/foundation/Singleton.h"

enum class SceneID : int { Main = 0, Gameplay = 1, Home = 2, Result = 3, RewardSkin = 4, RewardArena = 5, ChestRoom = 6, Settings = 7, Shop = 8 };

// The scene name for the id, which is the enumerator's own name.
const char* SceneName(SceneID id);

// The full-screen cover with a spinner or a blank shield, and the banner's reserved strip.
class LoadingPanel : public engine::Component {
  KA_COMPONENT(LoadingPanel)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("CanvasGroup", &LoadingPanel::CanvasGroup);
    f("loadingObject", &LoadingPanel::loadingObject);
    f("shieldObject", &LoadingPanel::shieldObject);
    f("bannerShield", &LoadingPanel::bannerShield);
  }

  engine::Ref<engine::CanvasGroup> CanvasGroup;
  engine::Ref<engine::GameObject> loadingObject;
  engine::Ref<engine::GameObject> shieldObject;
  engine::Ref<engine::RectTransform> bannerShield;

  // The live panel; null when there is none.
  static LoadingPanel* Instance() { return instance_.Get(); }

  void ShowBannerShield();
  // The banner's height in pixels for a screen of this width and density.
  static float BannerShieldHeight(int screenWidthPixels, float dpi);

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline engine::Ref<LoadingPanel> instance_;
};

class SceneMaster : public Singleton<SceneMaster> {
  KA_COMPONENT(SceneMaster)

 public:
  enum class SceneActionType { Open = 0, Close = 1, Reload = 2 };
  struct SceneAction {
    SceneActionType type = SceneActionType::Open;
    SceneID sceneID = SceneID::Main;
    int64_t frame = 0;  // the frame it was asked in
  };

  engine::Ref<LoadingPanel> loadingPanel;
  float showLoadingTime = 0;
  std::deque<SceneAction> sceneActions;
  SceneAction cachedAction;

  void OpenScene(SceneID scene) { Enqueue(SceneActionType::Open, scene); }
  void CloseScene(SceneID scene) { Enqueue(SceneActionType::Close, scene); }
  void ReloadScene(SceneID scene) { Enqueue(SceneActionType::Reload, scene); }

  void ShowLoading(float time, bool useShield);
  void HideLoading();
  void ShowBannerShield();

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;

 private:
  void Enqueue(SceneActionType type, SceneID scene);
  void Perform(const SceneAction& action);
};
