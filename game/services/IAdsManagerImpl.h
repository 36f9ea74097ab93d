#pragma once
// What an advertising back end does for the facade. Implementations are plain objects
// owned by AdsManager; they get no engine calls of their own.
#include <functional>
#include <string>

namespace ZenobySDK {

class IAdsManagerImpl {
 public:
  virtual ~IAdsManagerImpl() = default;
  virtual void Init() = 0;
  virtual bool isInitialized() = 0;
  // The ad-free flag has just been set.
  virtual void RemoveAds() = 0;
  virtual void ShowBannerAd() = 0;
  virtual void HideBannerAd() = 0;
  virtual void RemoveBanner() = 0;
  // `location` names the place in the game that asks (analytics only).
  virtual void ShowInterstitial(const std::string& location) = 0;
  virtual bool IsInterstitialReady() = 0;
  virtual bool IsRewardedAdReady() = 0;
  virtual void ShowRewardedAd(const std::string& location) = 0;
  // The one callback to run when the player has earned a reward.
  virtual void setVideoRewardedListener(std::function<void()> call) = 0;
};

// Shows nothing and is ready at once: for builds and players without adverts. A reward
// callback is never run.
class AdsManagerImpl_Dummy final : public IAdsManagerImpl {
 public:
  static constexpr const char* TAG = "AdsManagerImpl_Dummy";

  void Init() override {}
  bool isInitialized() override { return true; }
  void RemoveAds() override {}
  void ShowBannerAd() override {}
  void HideBannerAd() override {}
  void RemoveBanner() override {}
  void ShowInterstitial(const std::string&) override {}
  bool IsInterstitialReady() override { return true; }
  bool IsRewardedAdReady() override { return false; }
  void ShowRewardedAd(const std::string&) override {}
  void setVideoRewardedListener(std::function<void()>) override {}

  bool GetAdFree() { return true; }
  void SetAdFree(bool) {}
  void RequestRewarded() {}
  void setVideoRewardLoadedListener(std::function<void()>) {}
  void setVideoRewardFailedToLoadListener(std::function<void()>) {}
};

}  // namespace ZenobySDK
