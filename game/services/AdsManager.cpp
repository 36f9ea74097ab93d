/*
 * Passes advert requests from game code on to the one implementation that InitAfterATTrack builds,
 * applying the stored ad-free flag on the way. The forwarding methods test the pointer first, so a
 * request made before that point does nothing. Banner and interstitial shows read the flag on each
 * call, so a change takes effect at once. ShowRewardedFor joins the readiness test, the listener
 * and the show in the order they need.
 */
#include "game/services/AdsManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "engine/data/SceneFile.h"
#include "game/services/AdsManagerImpl_Network_Basic.h"
#include "game/services/StatManager.h"

KA_REGISTER_COMPONENT(ZenobySDK::AdsManager)

namespace ZenobySDK {

// A missing key reads as 0, so adverts stay on until the flag has been stored.
bool AdsManager::isRemovedAds() { return engine::Prefs::GetInt(REMOVED_ADS_KEY, 0) == 1; }

void AdsManager::SetIsRemovedAds(bool value) {
  engine::Prefs::SetInt(REMOVED_ADS_KEY, value ? 1 : 0);
  engine::Prefs::Save();
}

bool AdsManager::isInitialized() {
  // Searches the engine when the cached reference is empty, without going through Instance().
  AdsManager* ads = instance.Get();
  if (ads == nullptr) {
    engine::Engine* engine = engine::Engine::Current();
    ads = engine != nullptr ? engine->FindObjectOfType<AdsManager>() : nullptr;
  }
  if (ads == nullptr || !ads->adManagerImpl) return false;
  return ads->adManagerImpl->isInitialized();
}

void AdsManager::Init() { InitAfterATTrack(); }

void AdsManager::InitAfterATTrack() {
  const std::string impl = StatManager::GetValueStr(StatManagerConstants::RCKEY_NS_AD_ADMANAGER_IMPL);
  engine::Log::Info("AdsManager.Init() StatManagerConstants.RCKEY_NS_AD_ADMANAGER_IMPL=" + impl);
  if (impl == "network_basic")
    adManagerImpl = std::make_unique<AdsManagerImpl_Network_Basic>();
  else
    adManagerImpl = std::make_unique<AdsManagerImpl_Dummy>();
  adManagerImpl->Init();
}

void AdsManager::RemoveAds() {
  // Stored even when no implementation exists yet, so later requests still see it.
  SetIsRemovedAds(true);
  if (adManagerImpl) adManagerImpl->RemoveAds();
}

void AdsManager::ShowBannerAd() {
  if (adManagerImpl && !isRemovedAds()) adManagerImpl->ShowBannerAd();
}

void AdsManager::HideBannerAd() {
  if (adManagerImpl) adManagerImpl->HideBannerAd();
}

void AdsManager::RemoveBanner() {
  if (adManagerImpl) adManagerImpl->RemoveBanner();
}

void AdsManager::ShowInterstitial() {
  if (adManagerImpl && !isRemovedAds()) adManagerImpl->ShowInterstitial("");
}

void AdsManager::ShowInterstitial(const std::string& location) {
  engine::Log::Info("ShowInterstitial " + location);
  if (adManagerImpl && !isRemovedAds()) adManagerImpl->ShowInterstitial(location);
}

void AdsManager::ShowRewardedAd(const std::string& location) {
  if (adManagerImpl) adManagerImpl->ShowRewardedAd(location);
}

bool AdsManager::IsRewardedAdReady() { return adManagerImpl && adManagerImpl->IsRewardedAdReady(); }

bool AdsManager::ShowRewardedFor(const std::string& location, std::function<void()> reward) {
  if (!isInitialized()) return false;
  AdsManager* ads = Instance();
  // Readiness is tested before the listener is registered, so a refused request leaves the earlier
  // listener in place.
  if (ads == nullptr || !ads->IsRewardedAdReady()) return false;
  ads->setVideoRewardedListener(std::move(reward));
  ads->ShowRewardedAd(location);
  return true;
}

void AdsManager::setVideoRewardedListener(std::function<void()> call) {
  if (adManagerImpl) adManagerImpl->setVideoRewardedListener(std::move(call));
}

}  // namespace ZenobySDK
