#pragma once
// The only door from game code to adverts. It forwards to one implementation, chosen
// once per launch from the remote setting "ns_ad_admanager_impl": "network_basic"
// (exactly) serves real adverts, anything else the do-nothing one. Until the splash has
// chosen, every request is ignored.
//
// The ad-free flag ("isRemovedAds", int 1 in the preferences store) stops banners and
// interstitials; rewarded adverts are the player's own choice and still run.
//
// For reward buttons (more keys, free coins):
//   if (ads->IsRewardedAdReady()) {
//     ads->setVideoRewardedListener([] { /* pay out */ });
//     ads->ShowRewardedAd("chest_more_keys");
//   }
// Register the listener right before each show: only one is kept, and a listener set
// before the network's first rewarded load is dropped.
#include <functional>
#include <memory>
#include <string>

#include "game/foundation/Singleton.h"
#include "game/services/IAdsManagerImpl.h"

namespace ZenobySDK {

class AdsManager : public SingletonComponent<AdsManager> {
  KA_COMPONENT(AdsManager)

 public:
  static constexpr const char* kFullTypeName = "ZenobySDK.AdsManager";
  static constexpr const char* REMOVED_ADS_KEY = "isRemovedAds";

  // Owned; empty until InitAfterATTrack runs.
  std::unique_ptr<IAdsManagerImpl> adManagerImpl;

  // Read from and written to the preferences store; the write is saved at once, since
  // it is usually something the player paid for.
  static bool isRemovedAds();
  static void SetIsRemovedAds(bool value);

  // False while there is no AdsManager or it has no implementation yet. Never creates one.
  static bool isInitialized();

  void Init();
  // Chooses the implementation from the remote configuration and starts it; a second
  // call replaces (and so releases) the first implementation and its adverts.
  void InitAfterATTrack();

  void RemoveAds();
  void ShowBannerAd();
  void HideBannerAd();
  void RemoveBanner();
  void ShowInterstitial();
  void ShowInterstitial(const std::string& location);
  void ShowRewardedAd(const std::string& location);
  bool IsRewardedAdReady();
  void setVideoRewardedListener(std::function<void()> call);

  // For reward buttons: when a rewarded advert is ready, registers `reward` and shows
  // it (the reward runs once the advert has played to its end) and returns true; with
  // none ready (or no ad layer yet) shows nothing and returns false, and the button
  // says kNoVideo. Never creates a manager.
  static bool ShowRewardedFor(const std::string& location, std::function<void()> reward);
  static constexpr const char* kNoVideo = "No video right now, try again soon";
};

}  // namespace ZenobySDK
