#pragma once
// The service layer as the match sees it. Until the analytics, advertising and review
// services are wired in, these facades have no implementation behind them and every
// call does nothing, which is what each facade does while its implementation is absent.
#include <string>

#include "game/foundation/Singleton.h"

namespace ZenobySDK {

class AdsManager : public SingletonComponent<AdsManager> {
  KA_COMPONENT(AdsManager)

 public:
  static constexpr const char* kFullTypeName = "ZenobySDK.AdsManager";
  void ShowInterstitial() { ++interstitialRequests_; }
  int InterstitialRequests() const { return interstitialRequests_; }

 private:
  int interstitialRequests_ = 0;
};

class StatManager : public SingletonComponent<StatManager> {
  KA_COMPONENT(StatManager)

 public:
  static constexpr const char* kFullTypeName = "ZenobySDK.StatManager";
  void LogSelectLevel(const std::string& /*game_id*/, int level) { lastSelected_ = level; }
  void LogFinishLevel(const std::string& /*game_id*/, int level, bool isWin) {
    lastFinished_ = level;
    lastWin_ = isWin;
  }
  int LastSelectedLevel() const { return lastSelected_; }
  int LastFinishedLevel() const { return lastFinished_; }
  bool LastWin() const { return lastWin_; }

 private:
  int lastSelected_ = -1;
  int lastFinished_ = -1;
  bool lastWin_ = false;
};

class InAppReviewManager : public SingletonComponent<InAppReviewManager> {
  KA_COMPONENT(InAppReviewManager)

 public:
  static constexpr const char* kFullTypeName = "ZenobySDK.InAppReviewManager";
  void RequestReview() { ++requests_; }
  int Requests() const { return requests_; }

 private:
  int requests_ = 0;
};

}  // namespace ZenobySDK
