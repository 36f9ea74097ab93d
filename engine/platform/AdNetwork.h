#pragma once
// The ad network: initialisation with adapter states, request configuration, banner,
// interstitial and rewarded adverts with load / show / close / click / paid events.
// Its adverts are house adverts: creatives made from a list the game hands over
// (SetHouseAds), drawn by the engine's UI over everything (the banner in the strip the
// game reserves for it, full-screen ones with a close button that appears after a
// delay). Fill rate, failures and load latency come from NetworkConfig, read from the
// "ads_*" settings. Every event and callback is delivered on the main thread.
// Its randomness has its own generator, so adverts never change a match's draws.
//
// Timing is real time (the engine clock, fixed in headless runs): Tick(), once per
// frame, answers loads whose latency has passed and runs the close-button delay and the
// rewarded countdown; it calls those callbacks itself. What a call causes at once (show,
// tap, a load refused) is posted to the main-thread queue, so no callback ever runs
// inside the call that caused it.
//
// Errors: loads answer AdError{3, "No fill."} when the fill draw fails or no house
// advert can be chosen (none handed over, or every weight <= 0); {0, ...} when
// initialisation has not completed or its adapters are not ready; {1, ...} for an empty
// unit id. A show that cannot happen answers OnAdFullScreenContentFailed with {1, ...}.
//
// Full-screen adverts: events arrive opened, impression, paid on show; clicked on each
// tap of the creative; closed when the close button is tapped. An interstitial's close
// button appears after interstitialCloseDelaySeconds. A rewarded advert has no skip: its
// close button appears only once the reward has been earned, so a player never loses a
// reward by tapping too soon. A banner shows itself when loaded unless hidden, and
// records one impression and one paid event per loaded advert, when first on screen.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::ads {

enum class AdapterState { NotReady, Ready };
struct AdapterStatus {
  std::string name;
  AdapterState state = AdapterState::NotReady;
  std::string description;
};

struct RequestConfiguration {
  std::vector<std::string> testDeviceIds;
  std::string maxAdContentRating;  // "" (unset), "G", "PG", "T", "MA"
  std::optional<bool> tagForChildDirectedTreatment;
};

struct AdRequest {};  // no keywords or extras

struct AdError {
  int code = 0;
  std::string message;
};

enum class PrecisionType { Unknown, Estimated, PublisherProvided, Precise };
const char* ToString(PrecisionType precision);  // "Unknown", "Estimated", ...
struct AdValue {
  int64_t valueMicros = 0;
  std::string currencyCode;
  PrecisionType precision = PrecisionType::Unknown;
};

struct Reward {
  std::string type;
  double amount = 0;
};

struct ResponseInfo {
  std::string responseId;
  std::string adapterName;
  std::string advert;  // the house advert's game name
  std::string ToString() const;
};

// A house advert: what a creative shows and where a click leads.
struct HouseAd {
  std::string gameName;
  std::string clickUrl;     // opened through Application::OpenURL on a click
  std::string imagePath;    // resource path of a picture, or "" for a drawn one
  double weight = 1;        // relative chance of being chosen
};

struct NetworkConfig {
  std::string vendorName = "house";  // the network's name in revenue events
  double fillRate = 1.0;             // share of loads that get an advert
  double loadLatencySeconds = 0.5;   // real seconds (the engine clock) until a load answers
  double initLatencySeconds = 0.25;  // until Initialize reports the adapters
  double interstitialCloseDelaySeconds = 3.0;  // the close button appears after this
  double rewardedDurationSeconds = 5.0;        // watched this long, the reward is earned
  bool failInitialization = false;             // adapters report NotReady
  int64_t paidMicrosPerImpression = 1500;      // value of each paid event
  uint64_t seed = 1;
  std::string rewardType = "Reward";  // what a watched rewarded advert grants
  double rewardAmount = 1;
};
// From the settings "ads_fill_rate", "ads_load_latency", "ads_close_delay",
// "ads_rewarded_seconds", "ads_fail_init", "ads_paid_micros", "ads_seed", "ads_init_latency";
// values out of range are clamped (fill rate to 0..1, times to >= 0).
NetworkConfig ConfigFromSettings();
void Configure(const NetworkConfig& config);
const NetworkConfig& CurrentConfig();

// The adverts to choose from, by weight; loads made while it is empty get no fill.
void SetHouseAds(std::vector<HouseAd> ads);
const std::vector<HouseAd>& HouseAds();

void Initialize(std::function<void(const std::vector<AdapterStatus>&)> done);
void SetRequestConfiguration(const RequestConfiguration& configuration);
const RequestConfiguration& GetRequestConfiguration();
void SetiOSAppPauseOnBackground(bool pause);

enum class AdSize { Banner, SmartBanner, AnchoredAdaptive };
enum class AdPosition { Top, Bottom };

class BannerView {
 public:
  BannerView(std::string unitId, AdSize size, AdPosition position);
  ~BannerView();
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  std::function<void()> OnBannerAdLoaded, OnAdImpressionRecorded, OnAdClicked, OnAdFullScreenContentOpened,
      OnAdFullScreenContentClosed;
  std::function<void(const AdError&)> OnBannerAdLoadFailed;
  std::function<void(const AdValue&)> OnAdPaid;

  void LoadAd(const AdRequest& request);
  void Show();
  void Hide();
  void Destroy();
  bool Visible() const;
  AdPosition Position() const;
  AdSize Size() const;
  ResponseInfo GetResponseInfo() const;
  struct State;

 private:
  std::shared_ptr<State> state_;
};

class InterstitialAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<InterstitialAd>, std::optional<AdError>)>;
  static void Load(const std::string& unitId, const AdRequest& request, LoadCallback done);

  std::function<void()> OnAdFullScreenContentOpened, OnAdFullScreenContentClosed, OnAdClicked, OnAdImpressionRecorded;
  std::function<void(const AdError&)> OnAdFullScreenContentFailed;
  std::function<void(const AdValue&)> OnAdPaid;

  bool CanShowAd() const;  // loaded, not shown yet, not destroyed
  void Show();
  void Destroy();
  ResponseInfo GetResponseInfo() const;
  struct State;
  explicit InterstitialAd(std::shared_ptr<State> state);

 private:
  std::shared_ptr<State> state_;
};

class RewardedAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<RewardedAd>, std::optional<AdError>)>;
  static void Load(const std::string& unitId, const AdRequest& request, LoadCallback done);

  std::function<void()> OnAdFullScreenContentOpened, OnAdFullScreenContentClosed, OnAdClicked, OnAdImpressionRecorded;
  std::function<void(const AdError&)> OnAdFullScreenContentFailed;
  std::function<void(const AdValue&)> OnAdPaid;

  bool CanShowAd() const;
  // `earned` runs when the advert has been watched to the end, before it closes.
  void Show(std::function<void(const Reward&)> earned);
  void Destroy();
  ResponseInfo GetResponseInfo() const;
  struct State;
  explicit RewardedAd(std::shared_ptr<State> state);

 private:
  std::shared_ptr<State> state_;
};

// What the screen shows now, for the autopilot, tests and the debug panel.
enum class FullScreenKind { None, Interstitial, Rewarded };
FullScreenKind FullScreenShowing();
bool CloseButtonShown();
// The close button's tap (same as tapping it on screen); false when it is not shown.
bool TapClose();
// A tap on the creative itself: a click event and the house advert's store page.
bool TapCreative();
bool BannerShowing();
// A tap on the first banner on screen: a click event and its house advert's store page.
bool TapBanner();

// Once per frame, by the platform module: load latencies, close-button delays, the
// rewarded countdown and the overlay's widgets.
void Tick();
// Forget every advert and the configuration (tests).
void Reset();

}  // namespace engine::ads
