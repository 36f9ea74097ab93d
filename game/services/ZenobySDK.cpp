#include "game/services/ZenobySDK.h"

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/SceneFile.h"
#include "engine/platform/Social.h"
#include "game/foundation/TimeScale.h"
#include "game/services/ZenobyAppInfo.h"

KA_REGISTER_COMPONENT(ZenobySDK::ZenobySDK)
KA_REGISTER_COMPONENT(ZenobySDK::ZenobySDKSplashScene)
KA_REGISTER_COMPONENT(ZenobySDK::SocialSdkManager)
KA_REGISTER_COMPONENT(ZenobySDK::VersionText)

namespace ZenobySDK {

void ZenobySDK::Start() {
  // A losing duplicate is still alive until the end of its first frame.
  if (Instance() != this) return;
  StatManager* stats = statManager.Get();
  if (stats == nullptr) stats = gameObject().GetComponentInChildren<StatManager>();
  if (stats == nullptr) {
    engine::Log::Error("ZenobySDK: no StatManager under the service root; remote configuration is not fetched");
    return;
  }
  stats->MyStart();
}

// --- splash ---

float ZenobySDKSplashScene::Fill() const {
  const engine::Image* bar = slider.Get();
  return bar != nullptr ? bar->FillAmount() : 0.0f;
}

void ZenobySDKSplashScene::SetFill(float value) {
  if (engine::Image* bar = slider.Get()) bar->SetFillAmount(value);
}

void ZenobySDKSplashScene::Init() {
  SetFill(0);
  StartRoutine(StartLoading());
}

// Each step runs as a routine of its own and the sequence waits for its flag, rather
// than awaiting the step as a child routine: the engine cannot yet stop a routine that
// waits on a child (quitting during the splash would crash). A step that is done at
// once lets the sequence go on in the same frame; otherwise it goes on in the next.
engine::Routine ZenobySDKSplashScene::StartLoading() {
  stepRunning_ = true;
  StartRoutine(WaitForRemoteConfig(MAX_STEP_WAIT_TIME, 0.3f));
  if (stepRunning_) co_await engine::WaitWhile{[this] { return stepRunning_; }};
  if (AdsManager* ads = AdsManager::Instance()) ads->InitAfterATTrack();
  stepRunning_ = true;
  StartRoutine(WaitForAdsManager(MAX_STEP_WAIT_TIME, 0.3f));
  if (stepRunning_) co_await engine::WaitWhile{[this] { return stepRunning_; }};
  engine::Scenes().LoadScene(ZenobyAppInfo::StartSceneName, engine::LoadSceneMode::Single);
}

engine::Routine ZenobySDKSplashScene::WaitForRemoteConfig(float maxWaitTime, float loadingBarPct) {
  auto fetched = [] {
    StatManager* stats = StatManager::Instance();
    return stats != nullptr && stats->remoteFetched;
  };
  float waitTime = 0;
  const float baseLoadingBarPct = Fill();
  while (!fetched() && waitTime < maxWaitTime) {
    waitTime += engine::Time::DeltaTime();
    SetFill(baseLoadingBarPct + loadingBarPct * (waitTime / maxWaitTime));
    co_await engine::NextFrame{};
  }
  if (fetched()) {
    engine::Log::Info("SplashScene: Remote Config Success");
    StatManager::LogSimpleEvent(StatManagerConstants::EVENT_NS_CONFIG_SUCCESS);
  } else {
    engine::Log::Info("SplashScene: Remote Config Timeout");
    StatManager::LogSimpleEvent(StatManagerConstants::EVENT_NS_CONFIG_FAILED);
  }
  SetFill(baseLoadingBarPct + loadingBarPct);
  stepRunning_ = false;
}

engine::Routine ZenobySDKSplashScene::WaitForAdsManager(float maxWaitTime, float loadingBarPct) {
  float waitTime = 0;
  const float baseLoadingBarPct = Fill();
  while (!AdsManager::isInitialized() && waitTime < maxWaitTime) {
    waitTime += engine::Time::DeltaTime();
    SetFill(baseLoadingBarPct + loadingBarPct * (waitTime / maxWaitTime));
    co_await engine::NextFrame{};
  }
  if (AdsManager::isInitialized())
    engine::Log::Info("SplashScene: Ads Manager Success");
  else
    engine::Log::Info("SplashScene: Ads Manager Timeout");
  SetFill(baseLoadingBarPct + loadingBarPct);
  stepRunning_ = false;
}

// --- social SDK ---

void SocialSdkManager::Awake() {
  if (engine::Social::IsInitialized()) {
    engine::Social::ActivateApp();
    return;
  }
  engine::Social::Init(&SocialSdkManager::InitCallback, &SocialSdkManager::OnHideGame);
}

void SocialSdkManager::InitCallback() {
  if (engine::Social::IsInitialized())
    engine::Social::ActivateApp();
  else
    engine::Log::Warning("SocialSdkManager: Failed to Initialize the Social SDK");
}

// Through the shared rule, so that a hit-stop ending while the game is hidden does not
// set it running again.
void SocialSdkManager::OnHideGame(bool isGameShown) {
  static const char hidden = 0;
  if (isGameShown)
    TimeScale::Release(&hidden);
  else
    TimeScale::Request(&hidden, 0.0f);
}

// --- version label ---

void VersionText::Start() {
  versionText = gameObject().GetComponent<engine::Text>();
  if (engine::Text* text = versionText.Get()) text->SetText("Ver " + engine::Application::Version());
}

}  // namespace ZenobySDK
