/*
 * Runs a small ad network inside the engine, choosing among the adverts given to SetHouseAds and
 * drawing them on overlay canvases. A load is refused until Initialize has finished; otherwise its
 * outcome is drawn at once and its answer waits in a queue. Tick runs the answers that are due,
 * advances the full-screen countdown, and keeps banners and screen insets up to date. The state
 * sits in one Network object, and a reset replaces that object and bumps the call generation, so
 * that a batch of answers still running in Tick stops.
 */
#include "engine/platform/AdNetwork.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Time.h"
#include "engine/platform/CallGeneration.h"
#include "engine/platform/OverlayUi.h"
#include "engine/platform/ServiceSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine::ads {
namespace {

constexpr const char* kAdapterName = "HouseAdapter";
// Fixed-clock frames add up 1/60 at a time; a due time reached to within this counts.
constexpr double kTimeSlack = 1e-6;

enum class Event { Loaded, LoadFailed, Opened, Closed, Clicked, Impression, Paid, ShowFailed };

// splitmix64: tiny, seedable and the same on every platform, unlike the standard
// distributions.
class Generator {
 public:
  Generator() = default;
  explicit Generator(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Dropping 11 bits leaves 53, as many as a double holds exactly. The result stays below 1, so a
  // fill rate of 1 never refuses a load.
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }  // [0, 1)

 private:
  uint64_t state_ = 1;
};

// What full-screen formats share; the two State types add the owner of their handlers.
struct FullScreenAd {
  virtual ~FullScreenAd() = default;
  virtual void Emit(Event event, const AdError& error, const AdValue& value) = 0;
  FullScreenKind kind = FullScreenKind::None;
  std::string unitId;
  HouseAd ad;
  ResponseInfo response;
  // Set once and never cleared: an advert can be shown a single time.
  bool shown = false;
  // Checked when an event is delivered, so events already on their way are dropped too.
  bool destroyed = false;
  std::function<void(const Reward&)> earned;
};

void Call(const std::function<void()>& handler) {
  // A copy: the handler may reassign itself while it runs.
  if (auto f = handler) f();
}

// The handlers of either full-screen class; the owner may be gone (the game let go of
// its advert), and then nobody is told.
template <class Owner>
void EmitTo(const std::weak_ptr<Owner>& weak, Event event, const AdError& error, const AdValue& value) {
  // Holding the owner here keeps it alive while its handler runs, even if the handler lets go of
  // the last reference.
  std::shared_ptr<Owner> owner = weak.lock();
  if (!owner) return;
  switch (event) {
    case Event::Opened: Call(owner->OnAdFullScreenContentOpened); break;
    case Event::Closed: Call(owner->OnAdFullScreenContentClosed); break;
    case Event::Clicked: Call(owner->OnAdClicked); break;
    case Event::Impression: Call(owner->OnAdImpressionRecorded); break;
    case Event::Paid:
      if (auto f = owner->OnAdPaid) f(value);
      break;
    case Event::ShowFailed:
      if (auto f = owner->OnAdFullScreenContentFailed) f(error);
      break;
    // Full-screen loads answer through their LoadCallback, so there is no handler to call here.
    case Event::Loaded:
    case Event::LoadFailed: break;
  }
}

struct Pending {
  double due = 0;
  // Breaks ties between calls due at the same time, in the order they were queued.
  uint64_t order = 0;
  std::function<void()> run;
};

// The full-screen advert on screen, if any (`ad` null: none).
struct Showing {
  std::shared_ptr<FullScreenAd> ad;
  double shownAt = 0;
  bool closeShown = false;
  // Set when the reward is given, so that one showing pays only once.
  bool earned = false;
  int countdownShown = -1;  // the whole seconds the label shows, to rewrite it only on change
  Ref<GameObject> root;
  Ref<GameObject> close;
  Ref<Text> countdown;
};

enum class InitState { NotStarted, Pending, Done };

// Assigning a fresh Network resets everything at once. The object itself is static, so references
// from Net() stay valid across a reset, though they then see the new values.
struct Network {
  NetworkConfig config;
  RequestConfiguration request;
  std::vector<HouseAd> houseAds;
  bool pauseOnBackground = false;
  InitState init = InitState::NotStarted;
  // Can be false although init is Done, when the configuration asks for a failed start; loads are
  // then refused.
  bool adaptersReady = false;
  Generator rng;
  std::vector<Pending> pending;
  std::vector<Pending> due;  // Tick's scratch list, kept to spare an allocation per frame
  uint64_t nextOrder = 0;
  int nextResponse = 1;
  // Weak, so this list does not keep a banner's state alive. Tick drops the expired entries.
  std::vector<std::weak_ptr<BannerView::State>> banners;
  Showing showing;
  // Limits the empty-list warning to one until SetHouseAds is called again.
  bool warnedEmpty = false;
};

Network& Net() {
  static Network network;
  return network;
}

double Now() { return Time::RealtimeSinceStartup(); }

// Kept outside Network, so that assigning Network{} does not also put the generation back.
platform_detail::CallGeneration& Calls() {
  static platform_detail::CallGeneration calls;
  return calls;
}

void PostIfCurrent(std::function<void()> call) { Calls().Post(std::move(call)); }

// The call runs from Tick even for a delay of 0, and a negative delay counts as 0. One queued by
// an answer that Tick is running waits for a later Tick.
void After(double seconds, std::function<void()> run) {
  Network& n = Net();
  n.pending.push_back({Now() + std::max(0.0, seconds), n.nextOrder++, std::move(run)});
}

void PostEvent(const std::shared_ptr<FullScreenAd>& ad, Event event, AdError error = {}, AdValue value = {}) {
  PostIfCurrent([ad, event, error = std::move(error), value = std::move(value)] {
    if (!ad->destroyed) ad->Emit(event, error, value);
  });
}

AdValue PaidValue() { return {Net().config.paidMicrosPerImpression, "USD", PrecisionType::Precise}; }

std::vector<AdapterStatus> Statuses() {
  if (Net().adaptersReady) return {{kAdapterName, AdapterState::Ready, "House adverts ready."}};
  return {{kAdapterName, AdapterState::NotReady, "Initialization failed."}};
}

// Why a load cannot even start, if it cannot.
std::optional<AdError> Refusal(const std::string& unitId) {
  // The first reason that holds is the one reported, so an empty unit id goes unmentioned until
  // the network is ready.
  const Network& n = Net();
  if (n.init != InitState::Done) return AdError{0, "Internal error: the ad network has not finished initializing."};
  if (!n.adaptersReady) return AdError{0, "Internal error: no ad adapter is ready."};
  if (unitId.empty()) return AdError{1, "Invalid request: the ad unit id is empty."};
  return std::nullopt;
}

// The fill draw and the advert, decided when the load is asked for, so that the order of
// requests alone fixes the outcome.
std::optional<HouseAd> Draw() {
  Network& n = Net();
  // Both numbers are drawn before the first return, so a request uses two whether it fills or not.
  // Otherwise a different fill rate would shift the picks of later requests.
  const double fill = n.rng.Uniform();
  const double pick = n.rng.Uniform();
  if (fill >= n.config.fillRate) return std::nullopt;
  double total = 0;
  for (const HouseAd& ad : n.houseAds)
    if (std::isfinite(ad.weight) && ad.weight > 0) total += ad.weight;
  if (total <= 0) {
    if (!n.warnedEmpty) {
      n.warnedEmpty = true;
      Log::Warning("ads: no house advert to show (none handed over, or none with a weight above 0): no fill");
    }
    return std::nullopt;
  }
  // Walks the list, taking off each usable weight until the rest falls inside one. With weights 1
  // and 3 and a pick of 0.5, at starts at 2, is not below 1, drops to 1, and lands in the second
  // advert.
  double at = pick * total;
  const HouseAd* chosen = nullptr;
  for (const HouseAd& ad : n.houseAds) {
    if (!std::isfinite(ad.weight) || ad.weight <= 0) continue;
    // Noted before the test, so if rounding carries at past the last weight, the last usable
    // advert is still returned. A total above 0 means there is at least one.
    chosen = &ad;
    if (at < ad.weight) break;
    at -= ad.weight;
  }
  return *chosen;
}

// Only filled loads take a number, when their answer runs: house-1, house-2 and so on, starting
// over after a reset.
ResponseInfo NextResponse(const HouseAd& ad) {
  return {"house-" + std::to_string(Net().nextResponse++), kAdapterName, ad.gameName};
}

const AdError kNoFill{3, "No fill."};

// --- full-screen adverts ---

void BuildFullScreen(Showing& s) {
  GameObject* root = overlay::CreateCanvas("AdFullScreen", overlay::kFullScreenOrder);
  // Without a canvas the showing carries on with empty references. The countdown, closeShown and
  // TapClose do not depend on the objects.
  if (root == nullptr) return;
  s.root = root;
  const HouseAd& ad = s.ad->ad;
  // Covers the whole screen and takes every tap, so nothing of the game below is touched.
  overlay::AddPanel(*root, "Backdrop", overlay::Box::Fill(), {0.04f, 0.04f, 0.06f, 0.96f});
  overlay::Box creativeBox{{0.08f, 0.14f}, {0.92f, 0.84f}};
  Button* creative = overlay::AddButton(*root, "Creative", creativeBox, "", 0, overlay::PaletteColor(ad.gameName),
                                        Color::White(), [] { TapCreative(); });
  GameObject& c = creative->gameObject();
  const bool picture = !ad.imagePath.empty();
  if (picture) overlay::AddPanel(c, "Picture", {{0.08f, 0.42f}, {0.92f, 0.94f}}, Color::White(), ad.imagePath);
  // With a picture above it the name moves into a lower band; without one it takes the middle.
  overlay::AddLabel(c, "GameName", picture ? overlay::Box{{0.05f, 0.24f}, {0.95f, 0.40f}} : overlay::Box{{0.05f, 0.35f}, {0.95f, 0.65f}},
                    ad.gameName, 120, Color::White());
  overlay::AddButton(c, "Install", {{0.22f, 0.06f}, {0.78f, 0.18f}}, "PLAY NOW", 64, {1, 1, 1, 0.95f},
                     {0.1f, 0.1f, 0.1f, 1}, [] { TapCreative(); });
  overlay::AddLabel(c, "AdTag", overlay::Box::At({0, 1}, {110, 60}, {16, -16}), "Ad", 40, {1, 1, 1, 0.85f});
  s.countdown = overlay::AddLabel(*root, "Countdown", overlay::Box::At({0.5f, 1}, {720, 110}, {0, -50}), "", 52,
                                  Color::White());
  Button* close = overlay::AddButton(*root, "AdClose", overlay::Box::At({1, 1}, {140, 140}, {-30, -30}), "\u2715", 76,
                                     {0.16f, 0.16f, 0.18f, 0.92f}, Color::White(), [] { TapClose(); });
  s.close = &close->gameObject();
  // Stays hidden until ShowCloseButton.
  s.close->SetActive(false);
}

// closeShown is what TapClose goes by; the button object only makes it visible.
void ShowCloseButton(Showing& s) {
  s.closeShown = true;
  if (GameObject* close = s.close.Get()) close->SetActive(true);
}

// Clears the showing along with its reference to the advert, so a caller that still needs the
// advert must hold its own copy.
void CloseOverlay() {
  Showing& s = Net().showing;
  overlay::Dismiss(s.root);
  s = Showing{};
}

void ShowFullScreen(const std::shared_ptr<FullScreenAd>& ad, std::function<void(const Reward&)> earned) {
  if (ad->destroyed) return;
  if (ad->shown) {
    PostEvent(ad, Event::ShowFailed, {1, "The ad has already been shown."});
    return;
  }
  Network& n = Net();
  // Refused before shown is set, so this advert can be tried again once the other one is closed.
  if (n.showing.ad) {
    PostEvent(ad, Event::ShowFailed, {1, "Another full-screen ad is already showing."});
    return;
  }
  ad->shown = true;
  ad->earned = std::move(earned);
  n.showing = Showing{};
  n.showing.ad = ad;
  n.showing.shownAt = Now();
  BuildFullScreen(n.showing);
  // With no delay the button is there from the start instead of after the next Tick. A rewarded
  // advert has to wait out its time in TickFullScreen.
  if (ad->kind == FullScreenKind::Interstitial && n.config.interstitialCloseDelaySeconds <= 0) ShowCloseButton(n.showing);
  PostEvent(ad, Event::Opened);
  PostEvent(ad, Event::Impression);
  PostEvent(ad, Event::Paid, {}, PaidValue());
}

// The flag is set before the overlay closes, and no Closed event is sent: a destroyed advert
// reports nothing more.
void DestroyFullScreen(const std::shared_ptr<FullScreenAd>& ad) {
  if (ad->destroyed) return;
  ad->destroyed = true;
  if (Net().showing.ad == ad) CloseOverlay();
}

void TickFullScreen() {
  Showing& s = Net().showing;
  if (!s.ad) return;
  const NetworkConfig& config = Net().config;
  const bool rewarded = s.ad->kind == FullScreenKind::Rewarded;
  // Time left before the advert may be closed. Five seconds with 1.2 gone leaves 3.8, which the
  // label rounds up to 4.
  const double left = (rewarded ? config.rewardedDurationSeconds : config.interstitialCloseDelaySeconds) - (Now() - s.shownAt);
  // The slack is taken off before rounding up, so 3.0000005 shows as 3 and not as 4.
  const int seconds = std::max(0, static_cast<int>(std::ceil(left - kTimeSlack)));
  const bool done = left <= kTimeSlack;
  // countdownShown starts at -1, which no count equals, so the first tick writes the label.
  if (Text* label = s.countdown.Get(); label != nullptr && seconds != s.countdownShown) {
    s.countdownShown = seconds;
    if (rewarded) {
      label->SetText(done ? "Reward earned" : "Reward in " + std::to_string(seconds));
    } else {
      label->SetText(done ? "" : "Close in " + std::to_string(seconds));
    }
  }
  if (!done) return;
  if (!rewarded) {
    if (!s.closeShown) ShowCloseButton(s);
    return;
  }
  if (s.earned) return;
  // Set before the callback runs, so a Tick reached from inside it cannot pay again.
  s.earned = true;
  ShowCloseButton(s);
  // Last: the reward may well show or close something.
  std::shared_ptr<FullScreenAd> ad = s.ad;
  // The advert and its callback are both held as copies, because closing from inside the callback
  // empties s.
  if (auto earned = ad->earned; earned && !ad->destroyed) earned(Reward{config.rewardType, config.rewardAmount});
}

template <class Ad>
void LoadFullScreen(FullScreenKind kind, const std::string& unitId, typename Ad::LoadCallback done) {
  // Without a callback nobody could receive the advert, so the load is ignored and uses up no
  // random numbers.
  if (!done) return;
  if (std::optional<AdError> refused = Refusal(unitId)) {
    PostIfCurrent([done, error = *refused] { done(nullptr, error); });
    return;
  }
  // Drawn after the refusal check, so a refused load leaves the sequence untouched. The pick is a
  // copy of the advert, and a later SetHouseAds does not change it.
  std::optional<HouseAd> pick = Draw();
  After(Net().config.loadLatencySeconds, [kind, unitId, done, pick] {
    if (!pick) {
      done(nullptr, kNoFill);
      return;
    }
    auto state = std::make_shared<typename Ad::State>();
    state->kind = kind;
    state->unitId = unitId;
    state->ad = *pick;
    state->response = NextResponse(*pick);
    auto ad = std::make_shared<Ad>(state);
    // The advert owns its state, so the link back must be weak; a strong one would form a cycle
    // and neither would be freed.
    state->owner = ad;
    done(ad, std::nullopt);
  });
}

}  // namespace

// --- the two State types, outside the anonymous namespace because the classes name them ---

struct InterstitialAd::State final : FullScreenAd {
  std::weak_ptr<InterstitialAd> owner;
  void Emit(Event event, const AdError& error, const AdValue& value) override { EmitTo(owner, event, error, value); }
};

struct RewardedAd::State final : FullScreenAd {
  std::weak_ptr<RewardedAd> owner;
  void Emit(Event event, const AdError& error, const AdValue& value) override { EmitTo(owner, event, error, value); }
};

struct BannerView::State {
  std::string unitId;
  AdSize size = AdSize::Banner;
  AdPosition position = AdPosition::Bottom;
  // A plain pointer, since the state can outlive its view: queued loads and posted events hold the
  // state as well.
  BannerView* owner = nullptr;  // cleared when the view goes
  bool loaded = false;
  bool hidden = false;
  bool destroyed = false;
  // One impression per loaded advert; LoadAd clears it when a new one arrives.
  bool impressionSent = false;
  HouseAd ad;
  ResponseInfo response;
  Ref<GameObject> root;
  Ref<RectTransform> strip;
  Ref<Image> panel;
  Ref<Text> label;
  Ref<Text> tag;

  bool Visible() const { return loaded && !hidden && !destroyed; }
};

namespace {

void EmitBanner(const std::shared_ptr<BannerView::State>& st, Event event, const AdError& error = {},
                const AdValue& value = {}) {
  // Tested on delivery, so an event posted before the view was destroyed or deleted reaches
  // nobody.
  if (st->destroyed || st->owner == nullptr) return;
  BannerView& b = *st->owner;
  switch (event) {
    case Event::Loaded: Call(b.OnBannerAdLoaded); break;
    case Event::Impression: Call(b.OnAdImpressionRecorded); break;
    case Event::Clicked: Call(b.OnAdClicked); break;
    case Event::Opened: Call(b.OnAdFullScreenContentOpened); break;
    case Event::Closed: Call(b.OnAdFullScreenContentClosed); break;
    case Event::LoadFailed:
      if (auto f = b.OnBannerAdLoadFailed) f(error);
      break;
    case Event::Paid:
      if (auto f = b.OnAdPaid) f(value);
      break;
    case Event::ShowFailed: break;
  }
}

void PostBanner(const std::shared_ptr<BannerView::State>& st, Event event, AdError error = {}, AdValue value = {}) {
  PostIfCurrent([st, event, error = std::move(error), value = std::move(value)] { EmitBanner(st, event, error, value); });
}

void ClickBanner(const std::shared_ptr<BannerView::State>& st) {
  PostBanner(st, Event::Clicked);
  if (!st->ad.clickUrl.empty()) Application::OpenURL(st->ad.clickUrl);
}

// The strip's size in screen pixels: as wide as the screen (320 dp for the standard
// size), 90 dp high on screens wider than 720 dp, else 50 dp.
Vector2 BannerPixels(AdSize size) {
  // A dp is 1/160 inch, so 480 dpi gives a density of 3. A screen that reports no dpi counts as
  // density 1.
  const float density = Screen::Dpi() > 0 ? Screen::Dpi() / 160.0f : 1.0f;
  const float width = static_cast<float>(Screen::Width());
  // A screen 1080 pixels wide at density 3 is 360 dp across, so the strip is 50 × 3 = 150 pixels
  // high and, in the standard size, 960 wide.
  const float height = (width / density > 720 ? 90.0f : 50.0f) * density;
  return {size == AdSize::Banner ? std::min(width, 320.0f * density) : width, height};
}

void BuildBanner(const std::shared_ptr<BannerView::State>& st) {
  GameObject* root = overlay::CreateCanvas("AdBanner", overlay::kBannerOrder);
  // root stays empty then, and RefreshBanner tries again the next time it runs for a visible
  // banner.
  if (root == nullptr) return;
  st->root = root;
  // The button's handler holds the state weakly, so that the overlay does not keep a banner alive
  // whose view has gone.
  std::weak_ptr<BannerView::State> weak = st;
  Button* strip = overlay::AddButton(*root, "BannerCreative", overlay::Box::At({0.5f, 0}, {100, 100}), "", 0,
                                     Color::White(), Color::White(), [weak] {
                                       if (auto s = weak.lock(); s && s->Visible()) ClickBanner(s);
                                     });
  st->strip = strip->gameObject().GetComponent<RectTransform>();
  st->panel = strip->gameObject().GetComponent<Image>();
  st->label = overlay::AddLabel(strip->gameObject(), "GameName", {{0.12f, 0}, {0.88f, 1}}, "", 20, Color::White());
  st->tag = overlay::AddLabel(strip->gameObject(), "AdTag", {{0, 0}, {0.12f, 1}}, "Ad", 20, {1, 1, 1, 0.85f});
}

// Brings the banner's objects in line with its state and the screen; records the
// impression the first time a loaded advert is on screen.
void RefreshBanner(const std::shared_ptr<BannerView::State>& st) {
  // Nothing is rebuilt after Destroy, even if Show is called.
  if (st->destroyed) return;
  if (st->Visible() && !st->root) BuildBanner(st);
  if (GameObject* root = st->root.Get()) {
    // Compared first, because this runs on every Tick and the active flag seldom changes.
    if (root->ActiveSelf() != st->Visible()) root->SetActive(st->Visible());
    RectTransform* strip = st->strip.Get();
    const Canvas* canvas = root->GetComponent<Canvas>();
    if (strip != nullptr && canvas != nullptr) {
      const float scale = canvas->ScaleFactor();
      const Vector2 px = BannerPixels(st->size);
      // The same value serves as anchor and pivot, so with a zero offset the strip lies flush with
      // the top (1) or bottom (0) edge.
      const float y = st->position == AdPosition::Top ? 1.0f : 0.0f;
      strip->SetAnchorMin({0.5f, y});
      strip->SetAnchorMax({0.5f, y});
      strip->SetPivot({0.5f, y});
      strip->SetAnchoredPosition({});
      // Sizes are given in canvas units, so pixels are divided by the canvas scale: 150 pixels at
      // scale 1.5 is 100 units.
      strip->SetSizeDelta({px.x / scale, px.y / scale});
      // One line of the game's name, whatever the strip's width.
      const int font = std::max(1, static_cast<int>(std::min(px.y * 0.4f, px.x * 0.055f) / scale));
      // For a strip of 960 by 150 pixels the smaller of 60 and 52.8 is used; at scale 1.5 that
      // makes a font of 35 and a tag of 23.
      if (Text* label = st->label.Get(); label != nullptr && label->FontSize() != font) label->SetFontSize(font);
      if (Text* tag = st->tag.Get(); tag != nullptr && tag->FontSize() != font * 2 / 3) tag->SetFontSize(font * 2 / 3);
    }
  }
  if (st->Visible() && !st->impressionSent) {
    // Set before posting, and hiding and showing the banner does not clear it, so the same load is
    // not counted or paid twice.
    st->impressionSent = true;
    PostBanner(st, Event::Impression);
    PostBanner(st, Event::Paid, {}, PaidValue());
  }
}

// May run more than once, since Destroy and the destructor both come here. The flag also stops a
// queued load that still holds this state.
void DestroyBanner(BannerView::State& st) {
  st.destroyed = true;
  overlay::Dismiss(st.root);
}

}  // namespace

// --- configuration ---

const char* ToString(PrecisionType precision) {
  switch (precision) {
    case PrecisionType::Unknown: return "Unknown";
    case PrecisionType::Estimated: return "Estimated";
    case PrecisionType::PublisherProvided: return "PublisherProvided";
    case PrecisionType::Precise: return "Precise";
  }
  // Reached only by a value cast from a number outside the enum.
  return "Unknown";
}

std::string ResponseInfo::ToString() const { return "{ResponseId: " + responseId + ", Adapter: " + adapterName + ", Advert: " + advert + "}"; }

// Each setting falls back to the default already in NetworkConfig. The values are taken as they
// come; Configure brings them into range.
NetworkConfig ConfigFromSettings() {
  NetworkConfig c;
  c.fillRate = ServiceSettings::Number("ads_fill_rate", c.fillRate);
  c.loadLatencySeconds = ServiceSettings::Number("ads_load_latency", c.loadLatencySeconds);
  c.initLatencySeconds = ServiceSettings::Number("ads_init_latency", c.initLatencySeconds);
  c.interstitialCloseDelaySeconds = ServiceSettings::Number("ads_close_delay", c.interstitialCloseDelaySeconds);
  c.rewardedDurationSeconds = ServiceSettings::Number("ads_rewarded_seconds", c.rewardedDurationSeconds);
  c.failInitialization = ServiceSettings::Bool("ads_fail_init", c.failInitialization);
  // The setting arrives as a double and is rounded to the nearest whole number, not cut off.
  c.paidMicrosPerImpression =
      static_cast<int64_t>(std::llround(ServiceSettings::Number("ads_paid_micros", static_cast<double>(c.paidMicrosPerImpression))));
  // As text: a seed may not survive the trip through a double.
  const std::string seed = ServiceSettings::String("ads_seed");
  if (!seed.empty()) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(seed.c_str(), &end, 10);
    // The whole text has to be a number: parsing "12ab" stops at the a and is rejected, and text
    // with no digits leaves end at the start. The default seed is kept in either case.
    if (end != seed.c_str() && *end == '\0') {
      c.seed = value;
    } else {
      Log::Warning("settings.json: ads_seed \"" + seed + "\" is no whole number; using " + std::to_string(c.seed));
    }
  }
  return c;
}

void Configure(const NetworkConfig& config) {
  Network& n = Net();
  n.config = config;
  // Infinity and NaN become 0, as do negative times. An infinite delay would never fall due,
  // leaving its callback unanswered.
  auto time = [](double v) { return std::isfinite(v) ? std::max(0.0, v) : 0.0; };
  n.config.fillRate = std::isfinite(config.fillRate) ? std::clamp(config.fillRate, 0.0, 1.0) : 0.0;
  n.config.loadLatencySeconds = time(config.loadLatencySeconds);
  n.config.initLatencySeconds = time(config.initLatencySeconds);
  n.config.interstitialCloseDelaySeconds = time(config.interstitialCloseDelaySeconds);
  n.config.rewardedDurationSeconds = time(config.rewardedDurationSeconds);
  n.config.paidMicrosPerImpression = std::max<int64_t>(0, config.paidMicrosPerImpression);
  // Reseeding restarts the sequence, so configuring again with the same seed repeats the same
  // draws.
  n.rng = Generator(config.seed);
}

const NetworkConfig& CurrentConfig() { return Net().config; }

void SetHouseAds(std::vector<HouseAd> ads) {
  Net().houseAds = std::move(ads);
  // A new list earns a new warning if it turns out empty as well.
  Net().warnedEmpty = false;
}

const std::vector<HouseAd>& HouseAds() { return Net().houseAds; }

void Initialize(std::function<void(const std::vector<AdapterStatus>&)> done) {
  Network& n = Net();
  // A second call after the first has finished does not start over; it reports the present
  // statuses.
  if (n.init == InitState::Done) {
    PostIfCurrent([done] {
      if (done) done(Statuses());
    });
    return;
  }
  // A call made while another is waiting queues a timer of its own, so both callers get an answer.
  n.init = InitState::Pending;
  After(n.config.initLatencySeconds, [done] {
    Network& net = Net();
    net.init = InitState::Done;
    net.adaptersReady = !net.config.failInitialization;
    if (done) done(Statuses());
  });
}

void SetRequestConfiguration(const RequestConfiguration& configuration) { Net().request = configuration; }
const RequestConfiguration& GetRequestConfiguration() { return Net().request; }
// Nothing here pauses on its own: the flag is kept for the platforms whose SDK does.
void SetiOSAppPauseOnBackground(bool pause) { Net().pauseOnBackground = pause; }

// --- banner ---

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position) : state_(std::make_shared<State>()) {
  state_->unitId = std::move(unitId);
  state_->size = size;
  state_->position = position;
  state_->owner = this;
  // Puts the banner on the list that Tick lays out and TapBanner searches.
  Net().banners.push_back(state_);
}

BannerView::~BannerView() {
  // Queued answers may keep the state alive after this. The destroyed flag ends them early, and
  // the cleared owner keeps them from a view that no longer exists.
  DestroyBanner(*state_);
  state_->owner = nullptr;
}

void BannerView::LoadAd(const AdRequest&) {
  std::shared_ptr<State> st = state_;
  if (st->destroyed) return;
  if (std::optional<AdError> refused = Refusal(st->unitId)) {
    PostBanner(st, Event::LoadFailed, *refused);
    return;
  }
  std::optional<HouseAd> pick = Draw();
  After(Net().config.loadLatencySeconds, [st, pick] {
    // Asked again, as the banner may have been destroyed during the wait.
    if (st->destroyed) return;
    if (!pick) {
      // A banner already on screen keeps its advert.
      EmitBanner(st, Event::LoadFailed, kNoFill);
      return;
    }
    st->loaded = true;
    st->ad = *pick;
    st->response = NextResponse(*pick);
    st->impressionSent = false;
    // Built even while hidden, so that the colour and name below have objects to go to;
    // RefreshBanner then switches them off.
    if (!st->root) BuildBanner(st);
    if (Image* panel = st->panel.Get()) panel->SetColor(overlay::PaletteColor(st->ad.gameName));
    if (Text* label = st->label.Get()) label->SetText(st->ad.gameName);
    // Comes before RefreshBanner so that Loaded precedes the impression. A handler that hides the
    // banner here also prevents that impression.
    EmitBanner(st, Event::Loaded);
    RefreshBanner(st);
  });
}

// Before an advert has loaded this only clears the flag; the banner appears with its first
// successful load.
void BannerView::Show() {
  state_->hidden = false;
  RefreshBanner(state_);
}

// The flag outlasts later loads, so a new advert stays hidden until Show.
void BannerView::Hide() {
  state_->hidden = true;
  RefreshBanner(state_);
}

void BannerView::Destroy() { DestroyBanner(*state_); }
bool BannerView::Visible() const { return state_->Visible(); }
AdPosition BannerView::Position() const { return state_->position; }
AdSize BannerView::Size() const { return state_->size; }
ResponseInfo BannerView::GetResponseInfo() const { return state_->response; }

// --- interstitial ---

InterstitialAd::InterstitialAd(std::shared_ptr<State> state) : state_(std::move(state)) {}

void InterstitialAd::Load(const std::string& unitId, const AdRequest&, LoadCallback done) {
  LoadFullScreen<InterstitialAd>(FullScreenKind::Interstitial, unitId, std::move(done));
}

// Looks at this advert alone: Show can still fail while another full-screen advert is up.
bool InterstitialAd::CanShowAd() const { return !state_->shown && !state_->destroyed; }
void InterstitialAd::Show() { ShowFullScreen(state_, {}); }
void InterstitialAd::Destroy() { DestroyFullScreen(state_); }
ResponseInfo InterstitialAd::GetResponseInfo() const { return state_->response; }

// --- rewarded ---

RewardedAd::RewardedAd(std::shared_ptr<State> state) : state_(std::move(state)) {}

void RewardedAd::Load(const std::string& unitId, const AdRequest&, LoadCallback done) {
  LoadFullScreen<RewardedAd>(FullScreenKind::Rewarded, unitId, std::move(done));
}

bool RewardedAd::CanShowAd() const { return !state_->shown && !state_->destroyed; }
void RewardedAd::Show(std::function<void(const Reward&)> earned) { ShowFullScreen(state_, std::move(earned)); }
void RewardedAd::Destroy() { DestroyFullScreen(state_); }
ResponseInfo RewardedAd::GetResponseInfo() const { return state_->response; }

// --- the screen ---

FullScreenKind FullScreenShowing() {
  const Showing& s = Net().showing;
  return s.ad ? s.ad->kind : FullScreenKind::None;
}

bool CloseButtonShown() { return Net().showing.ad && Net().showing.closeShown; }

bool TapClose() {
  Showing& s = Net().showing;
  if (!s.ad || !s.closeShown) return false;
  // Copied because CloseOverlay drops the showing's reference, and the Closed event still needs
  // the advert.
  std::shared_ptr<FullScreenAd> ad = s.ad;
  CloseOverlay();
  PostEvent(ad, Event::Closed);
  return true;
}

// The advert stays on screen after a tap; closing it is up to TapClose or Destroy.
bool TapCreative() {
  const Showing& s = Net().showing;
  if (!s.ad) return false;
  PostEvent(s.ad, Event::Clicked);
  if (!s.ad->ad.clickUrl.empty()) Application::OpenURL(s.ad->ad.clickUrl);
  return true;
}

bool BannerShowing() {
  for (const auto& weak : Net().banners)
    if (auto st = weak.lock(); st && st->Visible()) return true;
  return false;
}

// With several visible banners the tap goes to the one created first.
bool TapBanner() {
  for (const auto& weak : Net().banners)
    if (auto st = weak.lock(); st && st->Visible()) {
      ClickBanner(st);
      return true;
    }
  return false;
}

void Tick() {
  Network& n = Net();
  const double now = Now();
  // Most of the work is skipped on a frame where nothing is due.
  if (std::any_of(n.pending.begin(), n.pending.end(), [&](const Pending& p) { return p.due <= now + kTimeSlack; })) {
    n.due.clear();
    // Calls not yet due move to the front and stay; the rest are taken out and sorted. With due
    // times 1, 3 and 2 at time 2, the 3 stays and 1 runs before 2.
    auto keep = std::stable_partition(n.pending.begin(), n.pending.end(),
                                      [&](const Pending& p) { return p.due > now + kTimeSlack; });
    std::move(keep, n.pending.end(), std::back_inserter(n.due));
    n.pending.erase(keep, n.pending.end());
    std::stable_sort(n.due.begin(), n.due.end(), [](const Pending& a, const Pending& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    // Answers may load again (appending to `pending`) or reset the network.
    std::vector<Pending> due = std::move(n.due);
    const uint64_t generation = Calls().Current();
    for (Pending& p : due) {
      // An answer has reset the network, so the rest of the batch belongs to the one before and is
      // dropped.
      if (Calls().Current() != generation) break;
      p.run();
    }
    // Hands the emptied list back for its memory, but not to a network that was reset meanwhile.
    if (Calls().Current() == generation) {
      due.clear();
      Net().due = std::move(due);
    }
  }
  TickFullScreen();
  std::erase_if(n.banners, [](const std::weak_ptr<BannerView::State>& w) { return w.expired(); });
  // The game's screens keep clear of a banner on screen: its strip is taken from them.
  float top = 0, bottom = 0;
  for (size_t i = 0; i < n.banners.size(); ++i)
    if (auto st = n.banners[i].lock(); st && !st->destroyed) {
      RefreshBanner(st);
      if (!st->Visible()) continue;
      float& strip = st->position == AdPosition::Top ? top : bottom;
      // Banners at the same edge lie over one another, so the tallest sets the inset: 150 and 100
      // pixels take 150, not 250.
      strip = std::max(strip, BannerPixels(st->size).y);
    }
  // Set only on a change, as this is reached on every Tick.
  if (top != Canvas::TopInset() || bottom != Canvas::BottomInset()) Canvas::SetScreenInsets(top, bottom);
}

void Reset() {
  Canvas::SetScreenInsets(0, 0);
  Network& n = Net();
  overlay::Dismiss(n.showing.root);
  // A BannerView the game still holds survives the reset, but its state is destroyed for good: it
  // shows nothing and reports nothing.
  for (const auto& weak : n.banners)
    if (auto st = weak.lock()) DestroyBanner(*st);
  // Lets a Tick that is running this very call see that its remaining answers are out of date.
  Calls().Bump();
  n = Network{};
}

namespace {
// Every engine starts with a network that has never been set up; its objects went with
// the engine before, so they are only forgotten, not destroyed.
[[maybe_unused]] const bool kResetRegistered = [] {
  // Registered by the initializer of a static variable, so the hook is in place without anyone
  // calling into this code.
  Engine::AddStaticReset([] {
    Network& n = Net();
    for (const auto& weak : n.banners)
      if (auto st = weak.lock()) {
        st->destroyed = true;
        st->root.Reset();
      }
    Calls().Bump();
    n = Network{};
  });
  return true;
}();
}  // namespace

}  // namespace engine::ads
