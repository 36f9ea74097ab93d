#pragma once
// Real adverts through the ad network: one banner, one interstitial and one rewarded
// advert at a time, every switch read from the remote configuration. Interstitials are
// paced: none in the first "ns_ad_interstitial_first_show_sec" seconds after Init, and
// none within "ns_ad_interstitial_next_show_sec" of the last interstitial or rewarded
// advert. Clicks, rewarded shows, rewards and (when the server asks) revenue go to
// analytics.
//
// The network answers on the main thread, possibly after this object is gone (the
// facade replaced it, or the game is shutting down): every callback holds a weak token
// and does nothing once the object has died.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/AdNetwork.h"
#include "game/services/IAdsManagerImpl.h"

namespace ZenobySDK {

class AdsManagerImpl_Network_Basic : public IAdsManagerImpl {
 public:
  static constexpr const char* TAG = "AdsManagerImpl_Network_Basic";

  AdsManagerImpl_Network_Basic();
  ~AdsManagerImpl_Network_Basic() override;
  AdsManagerImpl_Network_Basic(const AdsManagerImpl_Network_Basic&) = delete;
  AdsManagerImpl_Network_Basic& operator=(const AdsManagerImpl_Network_Basic&) = delete;

  std::string bannerUnitId, interstitialAdUnitId, rewardedAdUnitId;
  std::unique_ptr<engine::ads::BannerView> bannerView;
  std::shared_ptr<engine::ads::InterstitialAd> interstitialAd;
  std::shared_ptr<engine::ads::RewardedAd> rewardedAd;
  std::string currentInterstitialLocation, currentRewardedLocation;

  // Unix seconds (see Timestamp.h), shared by every instance: a replaced implementation
  // keeps the pacing of the one before.
  static inline int32_t session_start_time = 0;
  static inline int32_t last_inter_show_time = 0;

  // Made by the first rewarded request; until then there is nowhere to keep a listener.
  std::optional<std::vector<std::function<void()>>> videoRewarded, videoRewardLoaded, videoRewardFailToLoad;
  bool initFinised = false;

  static int32_t GetCurrentTimestamp();

  // --- IAdsManagerImpl ---
  void Init() override;
  bool isInitialized() override;
  void RemoveAds() override;
  void ShowBannerAd() override;
  void HideBannerAd() override;
  void RemoveBanner() override;
  void ShowInterstitial(const std::string& location) override;
  bool IsInterstitialReady() override;
  bool IsRewardedAdReady() override;
  void ShowRewardedAd(const std::string& location) override;
  void setVideoRewardedListener(std::function<void()> call) override;

  virtual void setAdUnitId();
  void setTestDeviceId();
  engine::ads::AdRequest CreateAdRequest();
  bool IsInterstitialLoaded();
  void OnAdRevenuePaidEvent(const std::string& adUnitId, const std::string& format, const engine::ads::AdValue& value);

  virtual void RequestBanner();
  virtual void HandleBannerAdLoaded();
  virtual void HandleBannerAdImpressionRecorded();
  virtual void HandleBannerAdFailedToLoad(const engine::ads::AdError& error);
  virtual void HandleBannerAdOpened();
  virtual void HandleBannerAdClosed();
  virtual void HandleBannerAdClicked();
  virtual void OnHandleBannerAdPaidEvent(const engine::ads::AdValue& value);
  virtual void RequestInterstitial();
  virtual void HandleOnInterstitialAdLoaded();
  virtual void HandleOnInterstitialAdFailedToLoad(const engine::ads::AdError& error);
  virtual void HandleOnInterstitialAdOpened();
  virtual void HandleOnInterstitialAdClosed();
  virtual void HandleOnInterstitialAdClicked();
  virtual void OnHandleInterstitialAdPaidEvent(const engine::ads::AdValue& value);
  virtual void RequestRewarded();
  virtual void HandleRewardedAdLoaded();
  virtual void HandleRewardedAdOpening();
  virtual void HandleRewardedAdClosed();
  virtual void HandleRewardedAdFailedToShow(const engine::ads::AdError& error);
  virtual void HandleUserEarnedReward();
  virtual void HandleRewardedAdClicked();
  virtual void HandleRewardedAdPaidEvent(const engine::ads::AdValue& value);

 private:
  // Wraps a handler so that it runs only while this object lives.
  template <class... Args, class F>
  std::function<void(Args...)> Guarded(F handler);
  void DestroyBanner();
  std::shared_ptr<int> alive_;
};

}  // namespace ZenobySDK
