/*
 * Loads, shows and replaces banner, interstitial and rewarded adverts through engine::ads, with
 * unit ids, switches and pacing read from StatManager. Init has to run first: its completion
 * callback requests all three formats, and from then on closing an interstitial or a rewarded
 * advert asks for the next one. Showing works only with what an earlier request has loaded.
 * Interstitials and rewarded adverts share last_inter_show_time, so either one delays the next
 * interstitial. Paid events of the three formats meet in OnAdRevenuePaidEvent.
 */
#include "game/services/AdsManagerImpl_Network_Basic.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/platform/Analytics.h"
#include "game/services/AdsManager.h"
#include "game/services/JsonHelper.h"
#include "game/services/StatManager.h"
#include "game/services/Timestamp.h"
#include "game/services/ZenobyAppInfo.h"

namespace ZenobySDK {

namespace {

using C = StatManagerConstants;

void Info(const std::string& text) { engine::Log::Info(std::string(AdsManagerImpl_Network_Basic::TAG) + text); }

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF, and a plain char can be negative for bytes above 127.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// 10 as "10", 2.5 as "2.5": how the reward amount reads in the log.
std::string AmountText(double amount) {
  std::ostringstream out;
  // The stream's default of six digits would turn 1234567 into 1.23457e+06; fifteen digits keep it
  // whole and still print 0.1 without binary rounding noise.
  out.precision(15);
  out << amount;
  return out.str();
}

// The cross-promotion list as house adverts. An unreadable or empty remote list falls
// back to the built-in one, so the network always has something to show.
std::vector<engine::ads::HouseAd> HouseAdsFromRemote() {
  std::string json = StatManager::GetValueStr(C::RCKEY_NS_GAME_CROSS_PROMOTION_JSON_MULTI);
  std::vector<CrossPromotionGame> games;
  if (!json.empty()) games = JsonHelper::FromJson<CrossPromotionGame>(json);
  if (games.empty()) games = JsonHelper::FromJson<CrossPromotionGame>(C::RCVAL_NS_GAME_CROSS_PROMOTION_JSON_MULTI);
  std::vector<engine::ads::HouseAd> ads;
  for (const CrossPromotionGame& game : games) {
    engine::ads::HouseAd ad;
    ad.gameName = game.gameName;
    ad.clickUrl = game.clickUrl;
    char* end = nullptr;
    // The whole text has to be a number, which is why end must have moved and must stand on the
    // terminator. "2.5" gives 2.5, while "3x", "0" and "-1" all give 1.0.
    const double weight = std::strtod(game.weight.c_str(), &end);
    // A weight that is no positive number still leaves the game in the draw.
    ad.weight = (end != game.weight.c_str() && *end == '\0' && weight > 0) ? weight : 1.0;
    ads.push_back(std::move(ad));
  }
  return ads;
}

}  // namespace

// Wraps a handler so that it runs only while this object exists. The returned function holds a
// weak reference to alive_, and once the destructor has reset that token it returns before the
// captured this is used. Callbacks given to engine::ads go through here, because an advert may
// report back after its manager has been replaced. Callers name the argument types and F is
// deduced, so Guarded<>(f) gives a std::function<void()>.
template <class... Args, class F>
std::function<void(Args...)> AdsManagerImpl_Network_Basic::Guarded(F handler) {
  std::weak_ptr<int> token = alive_;
  return [token, handler = std::move(handler)](Args... args) {
    if (token.expired()) return;
    handler(args...);
  };
}

AdsManagerImpl_Network_Basic::AdsManagerImpl_Network_Basic() : alive_(std::make_shared<int>(0)) {
  // The pacing marks are per process; every engine is a new one.
  static const bool registered = [] {
    // The static initialiser runs once per process, so building a second manager does not register
    // the reset again.
    engine::Engine::AddStaticReset([] {
      session_start_time = 0;
      last_inter_show_time = 0;
    });
    return true;
  }();
  (void)registered;
}

AdsManagerImpl_Network_Basic::~AdsManagerImpl_Network_Basic() {
  // The token goes first, so a callback fired while the adverts below are being destroyed finds it
  // expired and does not enter a half-destroyed object.
  alive_.reset();
  DestroyBanner();
  if (interstitialAd) interstitialAd->Destroy();
  if (rewardedAd) rewardedAd->Destroy();
}

// The leading :: selects the namespace's free function. An unqualified call would find this member
// itself and recurse without end.
int32_t AdsManagerImpl_Network_Basic::GetCurrentTimestamp() { return ::ZenobySDK::GetCurrentTimestamp(); }

void AdsManagerImpl_Network_Basic::Init() {
  // Taken before the network has answered, so the delay before the first interstitial counts from
  // Init and not from the first loaded advert.
  session_start_time = GetCurrentTimestamp();
  setAdUnitId();
  engine::ads::SetiOSAppPauseOnBackground(true);
  if (StatManager::GetValueBoolean(C::RCKEY_NS_AD_TAG_FOR_CHILDREN)) {
    engine::ads::RequestConfiguration configuration;
    configuration.maxAdContentRating = "G";
    configuration.tagForChildDirectedTreatment = true;
    engine::ads::SetRequestConfiguration(configuration);
  }
  // Set before Initialize, because its completion callback already requests adverts and those may
  // draw on this list.
  engine::ads::SetHouseAds(HouseAdsFromRemote());
  engine::ads::Initialize(Guarded<const std::vector<engine::ads::AdapterStatus>&>(
      [this](const std::vector<engine::ads::AdapterStatus>& adapters) {
        // An adapter that is not ready is only logged; the requests below go out regardless.
        for (const engine::ads::AdapterStatus& adapter : adapters) {
          if (adapter.state == engine::ads::AdapterState::NotReady)
            Info(".Init adapter " + adapter.name + " not ready.");
          else
            Info(".Init adapter " + adapter.name + " is initialized.");
        }
        setTestDeviceId();
        RequestBanner();
        RequestInterstitial();
        RequestRewarded();
        // This does not wait for the loads requested above. isInitialized can be true with nothing
        // to show, so callers still have to test readiness.
        initFinised = true;
      }));
}

bool AdsManagerImpl_Network_Basic::isInitialized() { return initFinised; }

void AdsManagerImpl_Network_Basic::setAdUnitId() {
  Info(".setAdUnitId");
  bannerUnitId = StatManager::GetValueStr(C::RCKEY_NS_AD_BANNER_ID);
  interstitialAdUnitId = StatManager::GetValueStr(C::RCKEY_NS_AD_INTERSTITIAL_ID);
  rewardedAdUnitId = StatManager::GetValueStr(C::RCKEY_NS_AD_REWARDED_ID);
}

void AdsManagerImpl_Network_Basic::setTestDeviceId() {
  // Replaces the child-directed configuration of Init: the test devices are all the
  // network is told from here on.
  engine::ads::RequestConfiguration configuration;
  configuration.testDeviceIds = {ZenobyAppInfo::ANDROID_AD_TEST_DEVICE_ID, ZenobyAppInfo::IOS_AD_TEST_DEVICE_ID};
  engine::ads::SetRequestConfiguration(configuration);
}

// All three formats take their request from here, so an option added here reaches every load.
engine::ads::AdRequest AdsManagerImpl_Network_Basic::CreateAdRequest() { return engine::ads::AdRequest{}; }

// Without a banner this does nothing. Afterwards the null pointer turns showing and hiding into
// no-ops until RequestBanner makes a new view.
void AdsManagerImpl_Network_Basic::DestroyBanner() {
  if (!bannerView) return;
  bannerView->Destroy();
  bannerView.reset();
}

// Only the banner has to be taken down, since it is already on screen. A loaded interstitial may
// stay, because ShowInterstitial reads the ad-free flag before each show.
void AdsManagerImpl_Network_Basic::RemoveAds() { DestroyBanner(); }
void AdsManagerImpl_Network_Basic::RemoveBanner() { DestroyBanner(); }

// Brings back an existing banner but does not request one.
void AdsManagerImpl_Network_Basic::ShowBannerAd() {
  if (bannerView) bannerView->Show();
}

void AdsManagerImpl_Network_Basic::HideBannerAd() {
  if (bannerView) bannerView->Hide();
}

// --- banner ---

void AdsManagerImpl_Network_Basic::RequestBanner() {
  Info(".RequestBanner banner_id=" + bannerUnitId);
  // Both tests come before DestroyBanner, so a refused request leaves an existing banner as it
  // was.
  if (AdsManager::isRemovedAds() || !StatManager::GetValueBoolean(C::RCKEY_NS_AD_BANNER_ENABLED)) return;
  DestroyBanner();

  // An unknown size name keeps the standard banner, and a position other than "top" means the
  // bottom. Both names are compared in lower case, so "Smart_Banner" matches too.
  const std::string sizeName = Lower(StatManager::GetValueStr(C::RCKEY_NS_AD_BANNER_SIZE));
  engine::ads::AdSize size = engine::ads::AdSize::Banner;
  if (sizeName == "smart_banner") size = engine::ads::AdSize::SmartBanner;
  if (sizeName == "adaptive_banner") size = engine::ads::AdSize::AnchoredAdaptive;
  const engine::ads::AdPosition position = Lower(StatManager::GetValueStr(C::RCKEY_NS_AD_BANNER_POSITION)) == "top"
                                               ? engine::ads::AdPosition::Top
                                               : engine::ads::AdPosition::Bottom;

  bannerView = std::make_unique<engine::ads::BannerView>(bannerUnitId, size, position);
  engine::ads::BannerView& banner = *bannerView;
  // The handlers are attached before LoadAd, so even an immediate result finds them in place.
  banner.OnBannerAdLoaded = Guarded<>([this] { HandleBannerAdLoaded(); });
  banner.OnAdImpressionRecorded = Guarded<>([this] { HandleBannerAdImpressionRecorded(); });
  banner.OnAdClicked = Guarded<>([this] { HandleBannerAdClicked(); });
  banner.OnBannerAdLoadFailed = Guarded<const engine::ads::AdError&>([this](const engine::ads::AdError& e) { HandleBannerAdFailedToLoad(e); });
  banner.OnAdFullScreenContentOpened = Guarded<>([this] { HandleBannerAdOpened(); });
  banner.OnAdFullScreenContentClosed = Guarded<>([this] { HandleBannerAdClosed(); });
  banner.OnAdPaid = Guarded<const engine::ads::AdValue&>([this](const engine::ads::AdValue& v) { OnHandleBannerAdPaidEvent(v); });
  banner.LoadAd(CreateAdRequest());
}

void AdsManagerImpl_Network_Basic::HandleBannerAdLoaded() {
  Info(".HandleBannerAdLoaded event received response:" + (bannerView ? bannerView->GetResponseInfo().ToString() : std::string()));
  // Puts a freshly loaded banner on screen without a call to ShowBannerAd.
  if (bannerView) bannerView->Show();
}

void AdsManagerImpl_Network_Basic::HandleBannerAdImpressionRecorded() { Info(".HandleBannerAdImpressionRecorded event received"); }

void AdsManagerImpl_Network_Basic::HandleBannerAdFailedToLoad(const engine::ads::AdError& error) {
  Info(".HandleBannerAdFailedToLoad event received with message: " + error.message);
}

void AdsManagerImpl_Network_Basic::HandleBannerAdOpened() { Info(".HandleBannerAdOpened event received"); }
void AdsManagerImpl_Network_Basic::HandleBannerAdClosed() { Info(".HandleBannerAdClosed event received"); }

void AdsManagerImpl_Network_Basic::HandleBannerAdClicked() {
  Info(".HandleBannerAdClicked event received");
  // Banner, interstitial and rewarded clicks share this event name, so the count does not tell the
  // formats apart.
  StatManager::LogSimpleEvent(C::EVENT_NS_AD_CLICK);
}

void AdsManagerImpl_Network_Basic::OnHandleBannerAdPaidEvent(const engine::ads::AdValue& value) {
  Info(".OnHandleBannerAdPaidEvent event received");
  OnAdRevenuePaidEvent(bannerUnitId, "banner", value);
}

// --- interstitial ---

void AdsManagerImpl_Network_Basic::RequestInterstitial() {
  Info(".RequestInterstitial interstitialAdUnitId=" + interstitialAdUnitId);
  if (AdsManager::isRemovedAds()) return;
  if (!StatManager::GetValueBoolean(C::RCKEY_NS_AD_INTERSTITIAL_ENABLED)) {
    Info(".RequestInterstitial RCKEY_NS_AD_INTERSTITIAL_ENABLED = false");
    return;
  }
  // An advert that can still be shown is kept, so asking again does not throw it away for a new
  // load.
  if (interstitialAd && interstitialAd->CanShowAd()) return;
  engine::ads::InterstitialAd::Load(
      interstitialAdUnitId, CreateAdRequest(),
      Guarded<std::shared_ptr<engine::ads::InterstitialAd>, std::optional<engine::ads::AdError>>(
          [this](std::shared_ptr<engine::ads::InterstitialAd> ad, std::optional<engine::ads::AdError> error) {
            if (error || !ad) {
              // The loader may give neither an advert nor an error; value_or then supplies "no
              // ad", so the handler always has a message to log.
              const engine::ads::AdError failure = error.value_or(engine::ads::AdError{0, "no ad"});
              engine::Log::Error("interstitial ad failed to load an ad with error : " + failure.message);
              // No retry starts here. The next ShowInterstitial that passes its time checks finds
              // nothing to show and requests again.
              HandleOnInterstitialAdFailedToLoad(failure);
              return;
            }
            HandleOnInterstitialAdLoaded();
            // The member keeps the advert alive after this callback returns; without it nothing
            // here would hold the advert until it is shown.
            interstitialAd = ad;
            // These handlers capture this and not ad. A callback stored in the advert that held
            // the advert's own shared_ptr would form a cycle and keep it from being freed.
            ad->OnAdFullScreenContentOpened = Guarded<>([this] { HandleOnInterstitialAdOpened(); });
            ad->OnAdFullScreenContentClosed = Guarded<>([this] { HandleOnInterstitialAdClosed(); });
            ad->OnAdClicked = Guarded<>([this] { HandleOnInterstitialAdClicked(); });
            ad->OnAdPaid = Guarded<const engine::ads::AdValue&>([this](const engine::ads::AdValue& v) { OnHandleInterstitialAdPaidEvent(v); });
          }));
}

// Shows a loaded interstitial once two deadlines have passed, one counted from the session start
// and one from the last full-screen advert. With a session start of 1000, a first interval of 60
// and a next interval of 30, a call at 1059 returns and one at 1060 may show; after a show at 1060
// the next is possible from 1090.
void AdsManagerImpl_Network_Basic::ShowInterstitial(const std::string& location) {
  Info(".ShowInterstitial location= " + location);
  if (AdsManager::isRemovedAds()) return;
  const int32_t now = GetCurrentTimestamp();
  engine::Log::Info("curtime=" + std::to_string(now) + " ,session_start_time=" + std::to_string(session_start_time));
  // Sums in 64 bits: a large remote interval must not wrap the deadline round.
  if (int64_t{now} < int64_t{session_start_time} + StatManager::GetValueInt(C::RCKEY_NS_AD_INTERSTITIAL_FIRST_SHOW_SEC)) return;
  engine::Log::Info("curtime=" + std::to_string(now) + " ,last_inter_show_time=" + std::to_string(last_inter_show_time));
  if (int64_t{now} < int64_t{last_inter_show_time} + StatManager::GetValueInt(C::RCKEY_NS_AD_INTERSTITIAL_NEXT_SHOW_SEC)) return;
  if (interstitialAd && interstitialAd->CanShowAd()) {
    // The mark moves only when an advert is really shown. A call that merely starts a load leaves
    // the pacing alone, so a later call can show as soon as the advert has arrived.
    last_inter_show_time = now;
    currentInterstitialLocation = location;
    interstitialAd->Show();
  } else {
    RequestInterstitial();
  }
}

// Adds the ad-free test to IsInterstitialLoaded. Neither looks at the pacing, so a true answer
// does not promise that ShowInterstitial will show anything.
bool AdsManagerImpl_Network_Basic::IsInterstitialReady() { return !AdsManager::isRemovedAds() && IsInterstitialLoaded(); }

bool AdsManagerImpl_Network_Basic::IsInterstitialLoaded() { return interstitialAd && interstitialAd->CanShowAd(); }

void AdsManagerImpl_Network_Basic::HandleOnInterstitialAdLoaded() { Info(".HandleOnInterstitialAdLoaded event received"); }

void AdsManagerImpl_Network_Basic::HandleOnInterstitialAdFailedToLoad(const engine::ads::AdError& error) {
  Info(".HandleOnInterstitialAdFailedToLoad event received with message: " + error.message);
}

void AdsManagerImpl_Network_Basic::HandleOnInterstitialAdOpened() { Info(".HandleOnInterstitialAdOpened event received"); }

void AdsManagerImpl_Network_Basic::HandleOnInterstitialAdClosed() {
  Info(".HandleOnInterstitialAdClosed event received");
  Info(".HandleOnInterstitialAdClosed event received from this.interstitialAd");
  // Loads the next advert early, so it can be ready before it is wanted. The request goes ahead
  // only if the closed advert reports that it can no longer be shown.
  RequestInterstitial();
}

void AdsManagerImpl_Network_Basic::HandleOnInterstitialAdClicked() {
  Info(".HandleOnInterstitialAdClicked event received");
  StatManager::LogSimpleEvent(C::EVENT_NS_AD_CLICK);
}

void AdsManagerImpl_Network_Basic::OnHandleInterstitialAdPaidEvent(const engine::ads::AdValue& value) {
  Info(".OnHandleInterstitialAdPaidEvent event received");
  OnAdRevenuePaidEvent(interstitialAdUnitId, "interstitial", value);
}

// --- rewarded ---

void AdsManagerImpl_Network_Basic::RequestRewarded() {
  Info(".RequestRewarded rewardedAdUnitId=" + rewardedAdUnitId);
  if (!StatManager::GetValueBoolean(C::RCKEY_NS_AD_REWARDED_ENABLED)) return;
  // Unlike RequestInterstitial, this drops the held advert even if it could still be shown, so
  // IsRewardedAdReady stays false until the new load succeeds.
  if (rewardedAd) {
    rewardedAd->Destroy();
    rewardedAd.reset();
  }
  // The lists are created once and then kept, so a listener registered earlier survives a reload.
  if (!videoRewarded) videoRewarded.emplace();
  if (!videoRewardLoaded) videoRewardLoaded.emplace();
  if (!videoRewardFailToLoad) videoRewardFailToLoad.emplace();
  engine::ads::RewardedAd::Load(
      rewardedAdUnitId, CreateAdRequest(),
      Guarded<std::shared_ptr<engine::ads::RewardedAd>, std::optional<engine::ads::AdError>>(
          [this](std::shared_ptr<engine::ads::RewardedAd> ad, std::optional<engine::ads::AdError> error) {
            if (error || !ad) {
              engine::Log::Error("Rewarded ad failed to load an ad with error : " + (error ? error->message : std::string("no ad")));
              return;
            }
            engine::Log::Info("Rewarded ad loaded with response : " + ad->GetResponseInfo().ToString());
            // Stored before HandleRewardedAdLoaded runs, so a load callback that asks
            // IsRewardedAdReady already sees this advert.
            rewardedAd = ad;
            HandleRewardedAdLoaded();
            ad->OnAdFullScreenContentOpened = Guarded<>([this] { HandleRewardedAdOpening(); });
            ad->OnAdFullScreenContentClosed = Guarded<>([this] { HandleRewardedAdClosed(); });
            ad->OnAdFullScreenContentFailed = Guarded<const engine::ads::AdError&>([this](const engine::ads::AdError& e) { HandleRewardedAdFailedToShow(e); });
            ad->OnAdClicked = Guarded<>([this] { HandleRewardedAdClicked(); });
            ad->OnAdPaid = Guarded<const engine::ads::AdValue&>([this](const engine::ads::AdValue& v) { HandleRewardedAdPaidEvent(v); });
          }));
}

bool AdsManagerImpl_Network_Basic::IsRewardedAdReady() { return rewardedAd && rewardedAd->CanShowAd(); }

void AdsManagerImpl_Network_Basic::ShowRewardedAd(const std::string& location) {
  Info(".ShowRewardedAd");
  // Returns before the location and the pacing mark change, so a failed attempt does not delay the
  // next interstitial.
  if (!IsRewardedAdReady()) return;
  // Kept for HandleUserEarnedReward, which runs later from the advert's callback and is not given
  // the location.
  currentRewardedLocation = location;
  // A rewarded advert counts as an interstitial for pacing.
  last_inter_show_time = GetCurrentTimestamp();
  // The payout hangs on this reward callback and not on the closed event, so an advert closed
  // before the reward is earned pays nothing.
  rewardedAd->Show(Guarded<const engine::ads::Reward&>([this](const engine::ads::Reward& reward) {
    engine::Log::Info("Rewarded ad rewarded the user. Type: " + reward.type + ", amount: " + AmountText(reward.amount) + ".");
    HandleUserEarnedReward();
  }));
  StatManager::LogNormalEvent(C::EVENT_NS_AD_SHOW_REWARDED, "location", location);
}

void AdsManagerImpl_Network_Basic::setVideoRewardedListener(std::function<void()> call) {
  // The list first exists once a rewarded request has passed its remote switch.
  if (!videoRewarded) return;
  // With an older listener left in the list, one watched advert would pay out twice.
  videoRewarded->clear();
  videoRewarded->push_back(std::move(call));
}

void AdsManagerImpl_Network_Basic::HandleRewardedAdLoaded() {
  Info(".HandleRewardedAdLoaded event received");
  if (!videoRewardLoaded) return;
  const auto calls = *videoRewardLoaded;  // a callback may register another
  for (const auto& call : calls)
    if (call) call();
}

void AdsManagerImpl_Network_Basic::HandleRewardedAdOpening() { Info(".HandleRewardedAdOpening event received"); }

void AdsManagerImpl_Network_Basic::HandleRewardedAdClosed() {
  Info(".HandleRewardBasedVideoClosed event received");
  // Closing and failing to show both lead to a new load, so a used or failed advert is replaced
  // without the game asking.
  RequestRewarded();
}

void AdsManagerImpl_Network_Basic::HandleRewardedAdFailedToShow(const engine::ads::AdError& error) {
  Info(".HandleRewardedAdFailedToShow event received with message: " + error.message);
  RequestRewarded();
}

void AdsManagerImpl_Network_Basic::HandleUserEarnedReward() {
  Info(".HandleUserEarnedReward");
  StatManager::LogNormalEvent(C::EVENT_NS_AD_EARN_REWARDED, "location", currentRewardedLocation);
  // Moves the mark from the opening to the moment the reward is earned, so the advert's own length
  // does not eat into the pause. Opened at 1000 and earned at 1030 with an interval of 60, the
  // next interstitial may come from 1090 rather than 1060.
  last_inter_show_time = GetCurrentTimestamp();
  if (!videoRewarded) return;
  // setVideoRewardedListener clears the list, which would destroy the running callback and
  // invalidate the loop's iterators if the original were walked; the copy keeps both valid.
  const auto calls = *videoRewarded;  // a payout may register the next listener
  for (const auto& call : calls)
    if (call) call();
}

void AdsManagerImpl_Network_Basic::HandleRewardedAdClicked() {
  Info(".HandleRewardedAdClicked event received");
  StatManager::LogSimpleEvent(C::EVENT_NS_AD_CLICK);
}

void AdsManagerImpl_Network_Basic::HandleRewardedAdPaidEvent(const engine::ads::AdValue& value) {
  Info(".HandleRewardedAdPaidEvent event received");
  OnAdRevenuePaidEvent(rewardedAdUnitId, "rewarded", value);
}

// --- revenue ---

void AdsManagerImpl_Network_Basic::OnAdRevenuePaidEvent(const std::string& adUnitId, const std::string& format,
                                                         const engine::ads::AdValue& value) {
  // The remote switch stops only this analytics event; the callers have already logged the paid
  // event.
  if (!StatManager::GetValueBoolean(C::RCKEY_NS_AD_SEND_CUSTOM_IMPRESSION_EVENT)) return;
  // One network serves all formats here, so its configured name fills both the platform and the
  // source field.
  const std::string vendor = engine::ads::CurrentConfig().vendorName;
  // valueMicros counts millionths of the currency unit, so 2500 becomes 0.0025.
  const float amount = static_cast<float>(value.valueMicros) / 1000000.0f;
  engine::Analytics::LogEvent(C::EVENT_NS_AD_IMPRESSION, {
                                                             {"ad_platform", vendor},
                                                             {"ad_source", vendor},
                                                             {"ad_unit_name", adUnitId},
                                                             {"ad_format", format},
                                                             {"precision", std::string(engine::ads::ToString(value.precision))},
                                                             {"value", engine::Json::detail::ShortestDouble(amount)},
                                                             {"currency", value.currencyCode},
                                                         });
}

}  // namespace ZenobySDK
