/*
 * Checks the adverts facade and its network implementation, from the choice of implementation
 * through loading and pacing to rewards and analytics. LaunchAds starts the engine with settings
 * for the advert network, such as latency and fill rate; the remote values come next, and
 * InitAfterATTrack then picks the implementation from them. Most tests take these steps through
 * StartNetwork, while those about forwarding put a RecordingImpl into the facade. The network
 * answers as frames run, so RunFrames and RunSeconds decide what has loaded, been paid or closed
 * by the time of a check.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "engine/platform/AdNetwork.h"
#include "game/services/AdsManager.h"
#include "game/services/AdsManagerImpl_Network_Basic.h"
#include "game/services/StatManager.h"
#include "game/services/ZenobyAppInfo.h"
#include "tests/game/services/ServicesTestSupport.h"

namespace {

using services_test::ServicesTest;
using ZenobySDK::AdsManager;
using ZenobySDK::AdsManagerImpl_Dummy;
using ZenobySDK::AdsManagerImpl_Network_Basic;
using ZenobySDK::IAdsManagerImpl;
namespace ads = engine::ads;

// Records what the facade forwards.
class RecordingImpl final : public IAdsManagerImpl {
 public:
  // Borrows the list and does not own it, so the test's vector has to be alive whenever a method
  // is called. The facade owns this object.
  explicit RecordingImpl(std::vector<std::string>* calls) : calls_(calls) {}
  void Init() override { calls_->push_back("Init"); }
  // Readiness is reported as true here and below, so a call missing from the list was held back by
  // the facade and not by an implementation that was not ready.
  bool isInitialized() override { return true; }
  void RemoveAds() override { calls_->push_back("RemoveAds"); }
  void ShowBannerAd() override { calls_->push_back("ShowBannerAd"); }
  void HideBannerAd() override { calls_->push_back("HideBannerAd"); }
  void RemoveBanner() override { calls_->push_back("RemoveBanner"); }
  // The location is kept after the colon, so a call without one is recorded as "ShowInterstitial:"
  // and can be told from a call that was not forwarded.
  void ShowInterstitial(const std::string& location) override { calls_->push_back("ShowInterstitial:" + location); }
  bool IsInterstitialReady() override { return true; }
  bool IsRewardedAdReady() override { return true; }
  void ShowRewardedAd(const std::string& location) override { calls_->push_back("ShowRewardedAd:" + location); }
  void setVideoRewardedListener(std::function<void()>) override { calls_->push_back("setVideoRewardedListener"); }

 private:
  std::vector<std::string>* calls_;
};

// Overrides are written after the defaults and so win. Starting from the defaults keeps the
// network implementation selected, which a bare map holding one unrelated key would not do.
std::map<std::string, std::string> RemoteWith(const std::map<std::string, std::string>& overrides) {
  std::map<std::string, std::string> values;
  ZenobySDK::StatManagerConstants::AddDefaults(values);
  for (const auto& [k, v] : overrides) values[k] = v;
  return values;
}

class AdsTest : public ServicesTest {
 protected:
  // Adverts that answer at the next frame and close at once, unless a test says otherwise.
  void LaunchAds(std::map<std::string, std::string> settings = {}) {
    std::map<std::string, std::string> all{{"ads_load_latency", "0"},
                                           {"ads_init_latency", "0"},
                                           {"ads_close_delay", "0"},
                                           {"ads_rewarded_seconds", "1"}};
    // A test's own settings replace the quick ones key by key. Passing ads_init_latency as "100"
    // changes that one and leaves the load latency at 0.
    for (const auto& [k, v] : settings) all[k] = v;
    Launch(all);
  }

  // The facade with the network implementation, initialised and with its first loads answered.
  AdsManagerImpl_Network_Basic* StartNetwork(const std::map<std::string, std::string>& remote = {}, int frames = 3) {
    // The remote values must be set first, because InitAfterATTrack reads them to choose the
    // implementation and its options.
    SetRemoteValues(RemoteWith(remote));
    AdsManager* facade = AdsManager::Instance();
    facade->InitAfterATTrack();
    RunFrames(frames);
    // Gives null if another implementation was chosen, which is why callers assert on it. The
    // facade owns the object, and the next InitAfterATTrack replaces it, so the pointer must not
    // be kept past that.
    return dynamic_cast<AdsManagerImpl_Network_Basic*>(facade->adManagerImpl.get());
  }
};

TEST_F(AdsTest, OnlyTheExactNameNetworkBasicSelectsTheNetwork) {
  LaunchAds();
  struct Case {
    const char* value;  // nullptr: the service has no value at all
    bool network;
  };
  for (Case c : {Case{"network_basic", true}, Case{"Network_Basic", false}, Case{"", false}, Case{"none", false},
                 Case{" network_basic", false}, Case{nullptr, false}}) {
    // A null case hands over an empty map, which differs from the case whose value is an empty
    // text. Both end with the dummy.
    SetRemoteValues(c.value ? std::map<std::string, std::string>{{"ns_ad_admanager_impl", c.value}}
                            : std::map<std::string, std::string>{});
    // Made anew in each pass, so the count of 1 below covers this start alone.
    engine::LogCapture log;
    AdsManager* facade = AdsManager::Instance();
    facade->InitAfterATTrack();
    const std::string shown = c.value ? c.value : "";
    EXPECT_EQ(log.Count("AdsManager.Init() StatManagerConstants.RCKEY_NS_AD_ADMANAGER_IMPL=" + shown), 1);
    EXPECT_EQ(dynamic_cast<AdsManagerImpl_Network_Basic*>(facade->adManagerImpl.get()) != nullptr, c.network) << shown;
    EXPECT_EQ(dynamic_cast<AdsManagerImpl_Dummy*>(facade->adManagerImpl.get()) != nullptr, !c.network) << shown;
  }
}

TEST_F(AdsTest, ReadyOnlyOnceAnImplementationIsChosenAndReady) {
  LaunchAds({{"ads_init_latency", "0.5"}});
  // These two checks must come before the first Instance() call, which creates the facade.
  EXPECT_FALSE(AdsManager::isInitialized()) << "no facade at all";
  EXPECT_EQ(engine::Engine::Current()->FindObjectOfType<AdsManager>(), nullptr) << "asking must not create one";
  AdsManager* facade = AdsManager::Instance();
  EXPECT_FALSE(AdsManager::isInitialized()) << "a facade without an implementation";
  EXPECT_EQ(facade->gameObject().Name(), "ZenobySDK.AdsManager");

  SetRemoteValues({{"ns_ad_admanager_impl", "none"}});
  facade->InitAfterATTrack();
  EXPECT_TRUE(AdsManager::isInitialized()) << "the dummy is ready at once";

  SetRemoteValues(RemoteWith({}));
  facade->InitAfterATTrack();
  EXPECT_FALSE(AdsManager::isInitialized()) << "the network waits for the SDK";
  // Just past the half second that the SDK was told to take.
  RunSeconds(0.6);
  EXPECT_TRUE(AdsManager::isInitialized());
}

TEST_F(AdsTest, TheAdFreeFlagStopsBannersAndInterstitialsButNotRewardedAdverts) {
  LaunchAds();
  for (bool removed : {false, true}) {
    AdsManager::SetIsRemovedAds(removed);
    std::vector<std::string> calls;
    AdsManager* facade = AdsManager::Instance();
    // Put in place directly, without InitAfterATTrack, so the list holds the facade's forwarded
    // calls and no Init.
    facade->adManagerImpl = std::make_unique<RecordingImpl>(&calls);
    engine::LogCapture log;
    facade->ShowBannerAd();
    facade->ShowInterstitial();
    facade->ShowInterstitial("result");
    facade->ShowRewardedAd("shop");
    facade->HideBannerAd();
    facade->RemoveBanner();
    // Logged once in both passes, so the line is written even when the flag then stops the advert.
    EXPECT_EQ(log.Count("ShowInterstitial result"), 1);
    // With the flag set, the banner and both interstitials drop out, while hiding and removing a
    // banner still go through. The order of the remaining calls is compared too.
    const std::vector<std::string> expected =
        removed ? std::vector<std::string>{"ShowRewardedAd:shop", "HideBannerAd", "RemoveBanner"}
                : std::vector<std::string>{"ShowBannerAd", "ShowInterstitial:", "ShowInterstitial:result",
                                           "ShowRewardedAd:shop", "HideBannerAd", "RemoveBanner"};
    EXPECT_EQ(calls, expected) << "removed=" << removed;
  }
}

TEST_F(AdsTest, RemovingAdsIsSavedAtOnceAndOutlivesTheRun) {
  LaunchAds();
  std::vector<std::string> calls;
  AdsManager* facade = AdsManager::Instance();
  // Before any implementation exists, requests are ignored, the flag still counts.
  facade->ShowInterstitial("home");
  facade->RemoveAds();
  EXPECT_TRUE(AdsManager::isRemovedAds());
  // A flag still waiting to be written would be lost if the process were killed, so nothing may be
  // pending once RemoveAds returns.
  EXPECT_EQ(R().Prefs().PendingChanges(), 0u) << "written to disk at once";
  facade->adManagerImpl = std::make_unique<RecordingImpl>(&calls);
  facade->RemoveAds();
  // Only the call made after the implementation arrived is there. The earlier interstitial request
  // and the first RemoveAds were not kept for later.
  EXPECT_EQ(calls, std::vector<std::string>{"RemoveAds"});

  Stop();  // even a killed process keeps it
  LaunchAds();
  EXPECT_TRUE(AdsManager::isRemovedAds());
  // Read from the prefs as well, so the flag is shown to come from storage and not merely from a
  // value that stayed in memory.
  EXPECT_EQ(engine::Prefs::GetInt("isRemovedAds"), 1);
}

TEST_F(AdsTest, TheDummyIsReadyButNeverPaysAReward) {
  LaunchAds();
  // With no remote values the facade falls back to the dummy.
  SetRemoteValues({});
  AdsManager* facade = AdsManager::Instance();
  facade->InitAfterATTrack();
  int paid = 0;
  facade->setVideoRewardedListener([&paid] { ++paid; });
  EXPECT_TRUE(AdsManager::isInitialized());
  EXPECT_FALSE(facade->IsRewardedAdReady());
  facade->ShowRewardedAd("chest");
  // Long enough for a one-second rewarded advert to have run and paid, had one been started.
  RunSeconds(2);
  EXPECT_EQ(paid, 0);
  EXPECT_EQ(ads::FullScreenShowing(), ads::FullScreenKind::None);
}

TEST_F(AdsTest, NetworkStartLogsEachAdapterAndEndsWithTheTestDevicesConfiguration) {
  for (bool fail : {false, true}) {
    LaunchAds({{"ads_fail_init", fail ? "true" : "false"}, {"ads_init_latency", "0.2"}});
    engine::LogCapture log;
    // One frame is far less than the 0.2 seconds the SDK takes, so the checks that follow see the
    // state before its answer.
    AdsManagerImpl_Network_Basic* net = StartNetwork({{"ns_ad_tag_for_children", "1"}}, 1);
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(ads::GetRequestConfiguration().maxAdContentRating, "G") << "child-directed until the SDK answers";
    EXPECT_EQ(ads::GetRequestConfiguration().tagForChildDirectedTreatment, std::optional<bool>(true));
    EXPECT_FALSE(net->isInitialized());
    RunSeconds(0.5);
    EXPECT_TRUE(net->isInitialized()) << "ready even when the adapters are not";
    // The text looked for depends on the pass: a failed adapter is logged as not ready, a working
    // one as initialised, and either way exactly once.
    EXPECT_EQ(log.CountContaining(fail ? " not ready." : " is initialized."), 1);
    const ads::RequestConfiguration& after = ads::GetRequestConfiguration();
    EXPECT_EQ(after.testDeviceIds, (std::vector<std::string>{ZenobySDK::ZenobyAppInfo::ANDROID_AD_TEST_DEVICE_ID,
                                                             ZenobySDK::ZenobyAppInfo::IOS_AD_TEST_DEVICE_ID}));
    EXPECT_EQ(after.maxAdContentRating, "");
    EXPECT_EQ(log.Count("AdsManagerImpl_Network_Basic.setAdUnitId"), 1);
    EXPECT_EQ(net->bannerUnitId, ZenobySDK::ZenobyAppInfo::banner);
    EXPECT_EQ(net->interstitialAdUnitId, ZenobySDK::ZenobyAppInfo::interstitial);
    EXPECT_EQ(net->rewardedAdUnitId, ZenobySDK::ZenobyAppInfo::rewarded);
    // The two sides are opposites by design: after a failed start no rewarded advert is ready, and
    // after a good one it is.
    EXPECT_EQ(fail, !net->IsRewardedAdReady());
    // The cross-promotion list became the network's house adverts.
    ASSERT_EQ(ads::HouseAds().size(), 2u);
    EXPECT_EQ(ads::HouseAds()[0].weight, 10.0);
    // rfind with position 0 can match only at the start of the text, so this is a test for the
    // prefix.
    EXPECT_EQ(ads::HouseAds()[0].clickUrl.rfind("https://play.google.com/", 0), 0u);
  }
}

TEST_F(AdsTest, BannerSizeAndPositionFollowTheRemoteTextsInAnyCase) {
  LaunchAds();
  struct Case {
    const char* size;
    const char* position;
    ads::AdSize expectedSize;
    ads::AdPosition expectedPosition;
  };
  // The last two fallbacks are in here as well: the unknown position "left" becomes Bottom, and
  // the unknown size "huge" becomes Banner.
  const Case cases[] = {
      {"banner", "TOP", ads::AdSize::Banner, ads::AdPosition::Top},
      {"SMART_BANNER", "left", ads::AdSize::SmartBanner, ads::AdPosition::Bottom},
      {"adaptive_banner", "bottom", ads::AdSize::AnchoredAdaptive, ads::AdPosition::Bottom},
      {"huge", "Top", ads::AdSize::Banner, ads::AdPosition::Top},
  };
  for (const Case& c : cases) {
    // Starts the network again in each pass, since size and position are taken from the remote
    // texts when the banner is requested.
    AdsManagerImpl_Network_Basic* net = StartNetwork({{"ns_ad_banner_size", c.size}, {"ns_ad_banner_position", c.position}});
    ASSERT_NE(net, nullptr);
    ASSERT_NE(net->bannerView, nullptr) << c.size;
    EXPECT_EQ(net->bannerView->Size(), c.expectedSize) << c.size;
    EXPECT_EQ(net->bannerView->Position(), c.expectedPosition) << c.position;
    EXPECT_TRUE(ads::BannerShowing()) << "a loaded banner shows itself";
  }
  // Hide, show and remove through the facade.
  AdsManager* facade = AdsManager::Instance();
  facade->HideBannerAd();
  EXPECT_FALSE(ads::BannerShowing());
  facade->ShowBannerAd();
  EXPECT_TRUE(ads::BannerShowing());
  facade->RemoveBanner();
  EXPECT_FALSE(ads::BannerShowing());
}

TEST_F(AdsTest, WithAdsRemovedNothingButRewardedAdvertsIsRequested) {
  LaunchAds();
  // Set before the network starts, because the first banner and interstitial would be requested
  // during the start.
  AdsManager::SetIsRemovedAds(true);
  engine::LogCapture log;
  AdsManagerImpl_Network_Basic* net = StartNetwork();
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->bannerView, nullptr);
  EXPECT_EQ(net->interstitialAd, nullptr);
  EXPECT_FALSE(net->IsInterstitialReady());
  EXPECT_FALSE(ads::BannerShowing());
  AdsManager::Instance()->ShowInterstitial("result");
  EXPECT_EQ(ads::FullScreenShowing(), ads::FullScreenKind::None);
  // Rewarded adverts are loaded in spite of the flag, so this can be true in a run where the other
  // two formats were not requested.
  ASSERT_TRUE(AdsManager::Instance()->IsRewardedAdReady());
  AdsManager::Instance()->ShowRewardedAd("shop");
  EXPECT_EQ(ads::FullScreenShowing(), ads::FullScreenKind::Rewarded);
}

TEST_F(AdsTest, DisabledFormatsAreNotRequested) {
  LaunchAds();
  engine::LogCapture log;
  // A format is on only when its text is exactly "1". Both "0" and "true" leave it off.
  AdsManagerImpl_Network_Basic* net = StartNetwork(
      {{"ns_ad_banner_enabled", "0"}, {"ns_ad_interstitial_enabled", "true"}, {"ns_ad_rewarded_enabled", "0"}});
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->bannerView, nullptr);
  EXPECT_EQ(net->interstitialAd, nullptr) << "\"true\" is not \"1\"";
  EXPECT_EQ(log.Count("AdsManagerImpl_Network_Basic.RequestInterstitial RCKEY_NS_AD_INTERSTITIAL_ENABLED = false"), 1);
  EXPECT_FALSE(net->IsRewardedAdReady());
  // An empty optional tells "not requested" apart from a request that was made but has paid
  // nothing.
  EXPECT_FALSE(net->videoRewarded.has_value()) << "no rewarded request was made";
}

TEST_F(AdsTest, InterstitialsArePacedFromTheStartAndFromTheLastFullScreenAdvert) {
  LaunchAds();
  const int64_t t0 = 1800000000;
  // Pinning the clock before the start makes t0 the session start, from which the first
  // interstitial is counted.
  engine::Clock::Pin(t0);
  AdsManagerImpl_Network_Basic* net = StartNetwork({{"ns_ad_interstitial_first_show_sec", "60"}});
  ASSERT_NE(net, nullptr);
  ASSERT_TRUE(net->IsInterstitialReady());
  EXPECT_EQ(AdsManagerImpl_Network_Basic::session_start_time, t0);

  // Asks at time t; true when an interstitial came up (it is then closed again).
  auto askAt = [&](int64_t t) {
    engine::Clock::Pin(t);
    AdsManager::Instance()->ShowInterstitial("result");
    // Read before any frame runs, as the advert comes up within the call. A refused request leaves
    // nothing showing.
    const bool shown = ads::FullScreenShowing() == ads::FullScreenKind::Interstitial;
    RunFrames(1);
    if (shown) {
      EXPECT_TRUE(ads::TapClose());
    }
    RunFrames(3);  // the close reloads the next one
    return shown;
  };
  // The first-show limit is 60 seconds from the start, so 10 and 59 are refused and 60 is the
  // first moment allowed.
  EXPECT_FALSE(askAt(t0 + 10));
  EXPECT_FALSE(askAt(t0 + 59)) << "however many matches end in the first minute";
  EXPECT_TRUE(askAt(t0 + 60));
  EXPECT_EQ(AdsManagerImpl_Network_Basic::last_inter_show_time, t0 + 60);
  EXPECT_EQ(net->currentInterstitialLocation, "result");
  // The gap between adverts is 15 seconds here. The last one showed at t0 + 60, so 74 is one
  // second short and 75 is just enough.
  EXPECT_FALSE(askAt(t0 + 74));
  EXPECT_TRUE(askAt(t0 + 75));

  // A rewarded advert pushes the next interstitial back, from its show and from its reward.
  engine::Clock::Pin(t0 + 100);
  int paid = 0;
  AdsManager::Instance()->setVideoRewardedListener([&paid] { ++paid; });
  ASSERT_TRUE(AdsManager::Instance()->IsRewardedAdReady());
  AdsManager::Instance()->ShowRewardedAd("chest");
  EXPECT_EQ(AdsManagerImpl_Network_Basic::last_inter_show_time, t0 + 100);
  RunSeconds(1.5);  // watched to the end: rewarded at t0 + 101
  EXPECT_EQ(paid, 1);
  // The pinned clock moves on with the frames that run. The advert lasts one second, so the reward
  // arrives at t0 + 101 and replaces the time noted when it was shown.
  EXPECT_EQ(AdsManagerImpl_Network_Basic::last_inter_show_time, t0 + 101);
  EXPECT_TRUE(ads::TapClose());
  RunFrames(3);
  // Counted from the reward, 101 + 15 = 116, so 115 is still too early. Counting from the show at
  // 100 would have let it through.
  EXPECT_FALSE(askAt(t0 + 115));
  EXPECT_TRUE(askAt(t0 + 116));
}

TEST_F(AdsTest, AShowWithNothingLoadedAsksForAnInterstitialInstead) {
  LaunchAds({{"ads_fill_rate", "0"}});
  engine::LogCapture log;
  AdsManagerImpl_Network_Basic* net = StartNetwork();
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "interstitial ad failed to load an ad with error : No fill."), 1);
  EXPECT_EQ(log.Count("AdsManagerImpl_Network_Basic.HandleOnInterstitialAdFailedToLoad event received with message: No fill."), 1);
  // Clears the messages of the failed first load, so the count below covers the request made by
  // this show alone.
  log.Clear();
  AdsManager::Instance()->ShowInterstitial("result");
  EXPECT_EQ(log.CountContaining("RequestInterstitial interstitialAdUnitId="), 1);
  EXPECT_EQ(ads::FullScreenShowing(), ads::FullScreenKind::None);
}

TEST_F(AdsTest, ARewardedShowBeforeAnyAdvertLoadedNeverPays) {
  struct Case {
    const char* why;
    std::map<std::string, std::string> settings;
  };
  // The first case has an answer due after 100 seconds, far beyond the three the test runs. In the
  // second the network answers, but with no advert.
  const Case cases[] = {
      {"the SDK has not answered yet", {{"ads_init_latency", "100"}}},
      {"no fill", {{"ads_fill_rate", "0"}}},
  };
  for (const Case& c : cases) {
    LaunchAds(c.settings);
    AdsManagerImpl_Network_Basic* net = StartNetwork();
    ASSERT_NE(net, nullptr);
    int paid = 0;
    AdsManager::Instance()->setVideoRewardedListener([&paid] { ++paid; });
    EXPECT_FALSE(AdsManager::Instance()->IsRewardedAdReady()) << c.why;
    AdsManager::Instance()->ShowRewardedAd("chest");
    // Time for an advert to load and play through, so a request that was kept and served late
    // would be caught.
    RunSeconds(3);
    EXPECT_EQ(paid, 0) << c.why;
    EXPECT_EQ(ads::FullScreenShowing(), ads::FullScreenKind::None) << c.why;
    // Refused shows must not reach analytics either, so both the show and the earn counts stay at
    // 0.
    EXPECT_EQ(CountEvents("ns_ad_show_rewarded"), 0) << c.why;
    EXPECT_EQ(CountEvents("ns_ad_earn_rewarded"), 0) << c.why;
  }
}

TEST_F(AdsTest, ARewardedAdvertReportsItsLocationPaysOnceAndReloads) {
  LaunchAds();
  StartNetwork();
  int first = 0, second = 0;
  AdsManager* facade = AdsManager::Instance();
  facade->setVideoRewardedListener([&first] { ++first; });
  // There is a single listener slot: setting a new one drops the old, so the first counter stays
  // at 0.
  facade->setVideoRewardedListener([&second] { ++second; });  // replaces the first
  ASSERT_TRUE(facade->IsRewardedAdReady());
  facade->ShowRewardedAd("chest_more_keys");
  EXPECT_FALSE(facade->IsRewardedAdReady()) << "being shown";
  RunFrames(2);
  // A tap on the advert itself, which is what the single ns_ad_click event at the end accounts
  // for.
  EXPECT_TRUE(ads::TapCreative());
  RunSeconds(1.5);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  ASSERT_TRUE(ads::TapClose());
  // The next advert is requested on closing, and these frames let its load answer.
  RunFrames(3);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(facade->IsRewardedAdReady()) << "the next one is loaded after the close";

  auto shows = Events("ns_ad_show_rewarded");
  auto earned = Events("ns_ad_earn_rewarded");
  ASSERT_EQ(shows.size(), 1u);
  ASSERT_EQ(earned.size(), 1u);
  EXPECT_EQ(Param(shows[0], "location"), "chest_more_keys");
  // The earn event carries the location given to ShowRewardedAd, so it has to be remembered from
  // the show until the reward.
  EXPECT_EQ(Param(earned[0], "location"), "chest_more_keys");
  EXPECT_EQ(CountEvents("ns_ad_click"), 1);
}

TEST_F(AdsTest, RevenueEventsOnlyWhenTheServerAsksWithOne) {
  LaunchAds();
  struct Case {
    const char* value;  // nullptr: not set
    bool sent;
  };
  for (Case c : {Case{"1", true}, Case{"0", false}, Case{"true", false}, Case{nullptr, false}}) {
    auto values = RemoteWith({});
    // A null value leaves what RemoteWith put there, so that case checks the defaults alone.
    if (c.value) values["ns_ad_send_custom_impression_event"] = c.value;
    SetRemoteValues(values);
    // Built on its own and not initialised, because the test calls the revenue handler directly
    // and needs no loaded advert.
    AdsManagerImpl_Network_Basic net;
    // Events pile up across the passes, so each pass compares the growth and not the total.
    const int before = CountEvents("ns_ad_imp");
    net.OnAdRevenuePaidEvent("ca-app-pub-1/2", "rewarded", ads::AdValue{1500, "USD", ads::PrecisionType::Precise});
    EXPECT_EQ(CountEvents("ns_ad_imp") - before, c.sent ? 1 : 0) << (c.value ? c.value : "(unset)");
  }
  auto events = Events("ns_ad_imp");
  ASSERT_EQ(events.size(), 1u);
  const auto& params = events[0].params;
  std::vector<std::string> names;
  for (const auto& p : params) names.push_back(p.first);
  // The order is checked as well as the names, and the value is read by its index, 5, further
  // down.
  EXPECT_EQ(names, (std::vector<std::string>{"ad_platform", "ad_source", "ad_unit_name", "ad_format", "precision", "value",
                                             "currency"}));
  EXPECT_EQ(Param(events[0], "ad_platform"), ads::CurrentConfig().vendorName);
  EXPECT_EQ(Param(events[0], "ad_unit_name"), "ca-app-pub-1/2");
  EXPECT_EQ(Param(events[0], "ad_format"), "rewarded");
  EXPECT_EQ(Param(events[0], "precision"), "Precise");
  EXPECT_EQ(Param(events[0], "currency"), "USD");
  // An ASSERT, since std::get throws if the variant holds another type.
  ASSERT_TRUE(std::holds_alternative<double>(params[5].second)) << "the value is a number";
  // The advert value is given in millionths of the currency unit: 1500 / 1,000,000 = 0.0015.
  EXPECT_DOUBLE_EQ(std::get<double>(params[5].second), 0.0015);
}

TEST_F(AdsTest, PaidImpressionsOfShownAdvertsReachAnalyticsWhenEnabled) {
  LaunchAds({{"ads_paid_micros", "2500"}});
  StartNetwork({{"ns_ad_send_custom_impression_event", "1"}});
  RunFrames(2);  // the banner's impression
  // An hour on, the limits on the first interstitial and on the gap between adverts are both well
  // past, so the show is not refused for pacing.
  engine::Clock::Pin(engine::Clock::UnixSeconds() + 3600);
  AdsManager::Instance()->ShowInterstitial("result");
  RunFrames(2);
  auto events = Events("ns_ad_imp");
  // The banner paid while the earlier frames ran and the interstitial only after its show, which
  // fixes the order of the two events.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(Param(events[0], "ad_format"), "banner");
  EXPECT_EQ(Param(events[0], "ad_unit_name"), ZenobySDK::ZenobyAppInfo::banner);
  EXPECT_EQ(Param(events[1], "ad_format"), "interstitial");
  EXPECT_EQ(Param(events[1], "ad_unit_name"), ZenobySDK::ZenobyAppInfo::interstitial);
}

TEST_F(AdsTest, AReplacedNetworkIgnoresItsLateAnswers) {
  LaunchAds({{"ads_load_latency", "0.5"}});
  StartNetwork({}, 2);  // initialised, loads pending
  // Starts after the network did, so its opening messages are not counted and any line found must
  // come from a late answer.
  engine::LogCapture log;
  SetRemoteValues({{"ns_ad_admanager_impl", "none"}});
  AdsManager::Instance()->InitAfterATTrack();  // the old implementation goes
  // Runs well past the half second the loads take, so their answers would fall due after the
  // implementation that asked for them is gone.
  RunSeconds(1);
  EXPECT_EQ(log.CountContaining("AdsManagerImpl_Network_Basic."), 0);
  EXPECT_EQ(log.CountContaining("Rewarded ad loaded"), 0);
}

}  // namespace
