#pragma once
// The service layer's persistent root and the pieces of the start-up scene.
//
// Splash: the bar fills to 0.3 while the remote configuration is fetched (at most
// MAX_STEP_WAIT_TIME seconds of game time), the ad implementation named by it is
// started and the bar fills to 0.6 while it gets ready (again at most that long), then
// the start scene replaces every loaded scene. The bar follows elapsed time, not real
// progress, and jumps to its step's end as soon as that step is done. A time scale of 0
// (the social SDK's screens over the game) stops both the bar and the time-outs.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/ui/Graphic.h"
#include "game/foundation/Singleton.h"
#include "game/services/AdsManager.h"
#include "game/services/StatManager.h"

namespace ZenobySDK {

// Lives for the whole run; a second root (the splash opened again) removes itself.
class ZenobySDK : public SingletonPersistComponent<ZenobySDK> {
  KA_COMPONENT(ZenobySDK)

 public:
  static constexpr const char* kFullTypeName = "ZenobySDK.ZenobySDK";
  static constexpr const char* VERSION = "1.0.0";

  template <class F>
  static void DeclareFields(F& f) {
    f("adsManager", &ZenobySDK::adsManager);
    f("statManager", &ZenobySDK::statManager);
  }
  engine::Ref<AdsManager> adsManager;
  engine::Ref<StatManager> statManager;

  void Start() override;
};

class ZenobySDKSplashScene : public engine::Component {
  KA_COMPONENT(ZenobySDKSplashScene)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("slider", &ZenobySDKSplashScene::slider);
    f("MAX_STEP_WAIT_TIME", &ZenobySDKSplashScene::MAX_STEP_WAIT_TIME);
  }
  // The loading bar: a filled image, its fill amount the bar's length. May be unset.
  engine::Ref<engine::Image> slider;
  // Seconds of game time.
  float MAX_STEP_WAIT_TIME = 10;

  void Start() override { Init(); }
  void Init();
  engine::Routine StartLoading();
  engine::Routine WaitForRemoteConfig(float maxWaitTime, float loadingBarPct);
  engine::Routine WaitForAdsManager(float maxWaitTime, float loadingBarPct);

  // 0 without a bar.
  float Fill() const;

 private:
  void SetFill(float value);
  bool stepRunning_ = false;  // a wait step of StartLoading has not finished yet
};

// Starts the social SDK when its object is created and lets the SDK's own screens
// stop game time while they cover the game.
class SocialSdkManager : public engine::Component {
  KA_COMPONENT(SocialSdkManager)

 public:
  void Awake() override;
  static void InitCallback();
  static void OnHideGame(bool isGameShown);
};

// "Ver " and the application's version, written once at start.
class VersionText : public engine::Component {
  KA_COMPONENT(VersionText)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("versionText", &VersionText::versionText);
  }
  engine::Ref<engine::Text> versionText;

  void Start() override;
};

}  // namespace ZenobySDK
