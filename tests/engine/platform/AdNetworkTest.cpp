/*
 * Drives a simulated advert network frame by frame and checks when its loads, shows, rewards and
 * banners answer, and in what order. The fixture resets the network, adds a module that ticks it
 * and registers one house advert; a test then configures and initialises it, loads an advert and
 * attaches a Recorder before showing it. Calls change the visible state at once, while their
 * events are looked for after further frames, so many checks rest on exact frame counts at 60
 * frames a second. The configuration, the adverts and what is on screen are shared by the whole
 * process, which is why Reset runs around each fixture test.
 */
#include "engine/platform/AdNetwork.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/platform/OverlayUi.h"
#include "engine/platform/ServiceSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"
#include "tests/support/TestWorld.h"

namespace engine::ads {
namespace {

// The platform module ticks the network once per frame; these tests run without the
// other services, so a module of their own does it.
class AdTicker final : public Module {
 public:
  void BeginFrame() override { Tick(); }
};

// Every event of one advert, in the order it arrived.
struct Recorder {
  // One list for the different kinds of event, so that a test can compare the whole order at once;
  // the details of payments and errors go to the lists below.
  std::vector<std::string> events;
  std::vector<AdValue> paid;
  std::vector<AdError> errors;

  // A template because interstitial and rewarded adverts offer handlers of the same names. The
  // handlers keep a pointer to this recorder, so it must stay where it is while frames that can
  // deliver events still run.
  template <class Ad>
  void Attach(Ad& ad) {
    ad.OnAdFullScreenContentOpened = [this] { events.push_back("opened"); };
    ad.OnAdFullScreenContentClosed = [this] { events.push_back("closed"); };
    ad.OnAdClicked = [this] { events.push_back("clicked"); };
    ad.OnAdImpressionRecorded = [this] { events.push_back("impression"); };
    ad.OnAdFullScreenContentFailed = [this](const AdError& e) {
      events.push_back("failed");
      errors.push_back(e);
    };
    ad.OnAdPaid = [this](const AdValue& v) {
      events.push_back("paid");
      paid.push_back(v);
    };
  }
  void AttachBanner(BannerView& b) {
    b.OnBannerAdLoaded = [this] { events.push_back("loaded"); };
    b.OnBannerAdLoadFailed = [this](const AdError& e) {
      events.push_back("load failed");
      errors.push_back(e);
    };
    b.OnAdImpressionRecorded = [this] { events.push_back("impression"); };
    b.OnAdClicked = [this] { events.push_back("clicked"); };
    b.OnAdPaid = [this](const AdValue& v) {
      events.push_back("paid");
      paid.push_back(v);
    };
  }
};

template <class Ad>
struct LoadResult {
  // Tells a load that got no answer in time from one that was answered with an error; ad is null
  // in both.
  bool answered = false;
  std::shared_ptr<Ad> ad;
  std::optional<AdError> error;
};

class AdNetworkTest : public test::RuntimeTest {
 protected:
  // The base class comes first because E() needs its engine, and Reset drops whatever an earlier
  // test left in the network. TearDown goes the other way round, so the network is cleared before
  // the base class cleans up.
  void SetUp() override {
    RuntimeTest::SetUp();
    Reset();
    E().AddModule(std::make_unique<AdTicker>());
    SetHouseAds({{"Cube Dash", "https://store.example/cube-dash", "", 1}});
  }
  void TearDown() override {
    Reset();
    RuntimeTest::TearDown();
  }

  // Times chosen to be whole frames at 60 a second: loading 30, initialising 15, the
  // interstitial's close button 180, a rewarded advert 300. A fill rate of 1 makes loads succeed
  // without chance.
  NetworkConfig Config(double fill = 1) {
    NetworkConfig c;
    c.fillRate = fill;
    c.loadLatencySeconds = 0.5;
    c.initLatencySeconds = 0.25;
    c.interstitialCloseDelaySeconds = 3;
    c.rewardedDurationSeconds = 5;
    return c;
  }

  // Returns void because ASSERT_TRUE requires it. A timeout ends this helper alone, and the
  // calling test goes on.
  void InitNetwork(const NetworkConfig& config) {
    Configure(config);
    bool done = false;
    Initialize([&](const std::vector<AdapterStatus>&) { done = true; });
    ASSERT_TRUE(E().RunUntil([&] { return done; }, 120));
  }

  // Turns the callback into a plain return value by running frames until the answer arrives, so
  // each call moves the clock, normally by the load latency. The limit of 600 frames is far above
  // the 30 that Config asks for; callers check answered where it matters.
  template <class Ad>
  LoadResult<Ad> Load(const std::string& unit = "unit/1") {
    LoadResult<Ad> r;
    Ad::Load(unit, AdRequest{}, [&r](std::shared_ptr<Ad> ad, std::optional<AdError> error) {
      r.answered = true;
      r.ad = std::move(ad);
      r.error = std::move(error);
    });
    E().RunUntil([&] { return r.answered; }, 600);
    return r;
  }

  // Centre of an overlay object, in screen pixels.
  Vector2 CentreOf(const std::string& name) {
    GameObject* g = E().FindGameObject(name);
    // EXPECT and not ASSERT, since this function returns a value. The failure is recorded and the
    // null check then avoids using the missing object.
    EXPECT_NE(g, nullptr) << name;
    if (g == nullptr) return {};
    return UiLayout::ScreenRect(*g->GetComponent<RectTransform>()).Center();
  }
};

TEST_F(AdNetworkTest, InitializeReportsAdapterStatesOnALaterFrame) {
  struct Case {
    bool fail;
    AdapterState state;
  };
  for (const Case& c : {Case{false, AdapterState::Ready}, Case{true, AdapterState::NotReady}}) {
    SCOPED_TRACE(c.fail);
    // Both cases share one test, so the second needs a network that has not been initialised yet,
    // with its adverts registered again.
    Reset();
    SetHouseAds({{"Cube Dash", "", "", 1}});
    NetworkConfig config = Config();
    config.failInitialization = c.fail;
    Configure(config);
    std::vector<AdapterStatus> statuses;
    int calls = 0;
    Initialize([&](const std::vector<AdapterStatus>& s) {
      statuses = s;
      ++calls;
    });
    EXPECT_EQ(calls, 0) << "never inside the call";
    RunFrames(14);  // 0.25 s is 15 frames
    EXPECT_EQ(calls, 0);
    RunFrames(1);
    // A failed initialisation still calls back once; the adapter's state carries the bad news, not
    // silence.
    ASSERT_EQ(calls, 1);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].name, "HouseAdapter");
    EXPECT_EQ(statuses[0].state, c.state);

    // Adapters that never got ready serve nothing.
    auto r = Load<InterstitialAd>();
    ASSERT_TRUE(r.answered);
    EXPECT_EQ(r.ad != nullptr, !c.fail);
    if (c.fail) {
      EXPECT_EQ(r.error->code, 0);
    }
  }
}

TEST_F(AdNetworkTest, LoadsThatCannotStartFailOnTheNextFrame) {
  // Configured but deliberately not initialised, so the load has to be refused. The refusal comes
  // after one frame instead of the 30 of the load latency, yet still not inside the call.
  Configure(Config());
  int calls = 0;
  std::optional<AdError> error;
  InterstitialAd::Load("unit/1", {}, [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> e) {
    EXPECT_EQ(ad, nullptr);
    error = e;
    ++calls;
  });
  EXPECT_EQ(calls, 0);
  RunFrames(1);
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(error->code, 0) << "not initialised yet: " << error->message;

  InitNetwork(Config());
  // The network is ready now, so the empty unit id is the reason left for refusal, and it has a
  // code of its own: 1 instead of 0.
  auto r = Load<RewardedAd>("");
  ASSERT_TRUE(r.answered);
  EXPECT_EQ(r.ad, nullptr);
  EXPECT_EQ(r.error->code, 1) << "empty unit id";
}

TEST_F(AdNetworkTest, FillRateDecidesFillAndNoFillIsCodeThree) {
  // The two ends of the range leave nothing to chance: at 0 none of the 20 loads may fill and at 1
  // all of them must, whatever the seed.
  for (double fill : {0.0, 1.0}) {
    SCOPED_TRACE(fill);
    Reset();
    SetHouseAds({{"Cube Dash", "", "", 1}});
    InitNetwork(Config(fill));
    int filled = 0;
    for (int i = 0; i < 20; ++i) {
      auto r = Load<InterstitialAd>();
      ASSERT_TRUE(r.answered);
      if (r.ad) {
        ++filled;
        EXPECT_TRUE(r.ad->CanShowAd());
        EXPECT_EQ(r.ad->GetResponseInfo().adapterName, "HouseAdapter");
      } else {
        EXPECT_EQ(r.error->code, 3);
        EXPECT_EQ(r.error->message, "No fill.");
      }
    }
    EXPECT_EQ(filled, fill == 1 ? 20 : 0);
  }
}

TEST_F(AdNetworkTest, NoHouseAdvertMeansNoFill) {
  InitNetwork(Config());
  // An empty list and a list without a positive weight must both count as nothing to serve. The
  // fill rate is 1, so code 3 comes from the adverts here. They are replaced after initialisation,
  // which the next load has to notice.
  for (auto ads : {std::vector<HouseAd>{}, std::vector<HouseAd>{{"Zero", "", "", 0}, {"Negative", "", "", -2}}}) {
    SetHouseAds(ads);
    auto r = Load<InterstitialAd>();
    ASSERT_TRUE(r.answered);
    EXPECT_EQ(r.ad, nullptr);
    EXPECT_EQ(r.error->code, 3);
  }
}

TEST_F(AdNetworkTest, FillIsSeededAndLeavesTheGameGeneratorAlone) {
  // One character for each load, 1 for filled and 0 for not, so a whole run can be compared as a
  // string. Reset and a new configuration put the seeded sequence back to its start.
  auto outcomes = [&](uint64_t seed) {
    Reset();
    SetHouseAds({{"A", "", "", 1}});
    NetworkConfig config = Config(0.5);
    config.seed = seed;
    InitNetwork(config);
    std::string out;
    for (int i = 0; i < 24; ++i) out += Load<InterstitialAd>().ad ? '1' : '0';
    return out;
  };
  Random::InitState(7);
  // The first value after seeding with 7 is noted, the seed is set again and 24 loads run in
  // between. If one of them drew from the same generator, the next value would be a different one.
  const float expected = Random::Value();
  Random::InitState(7);
  const std::string first = outcomes(42);
  EXPECT_EQ(Random::Value(), expected) << "adverts drew from the game's generator";
  EXPECT_EQ(outcomes(42), first);
  // Both outcomes must occur, or a generator stuck on one answer would pass the comparison above.
  // At a fill rate of one half, 24 equal results would be a matter of one in millions.
  EXPECT_NE(first.find('0'), std::string::npos);
  EXPECT_NE(first.find('1'), std::string::npos);
}

TEST_F(AdNetworkTest, AdvertsAreChosenByWeight) {
  SetHouseAds({{"Heavy", "", "", 3}, {"Light", "", "", 1}, {"Never", "", "", 0}});
  InitNetwork(Config());
  std::map<std::string, int> picks;
  // Weights 3, 1 and 0 add up to 4, so 400 loads should give about 300, 100 and none. The standard
  // deviation is near 8.7, which puts the tolerance of 40 beyond four of them.
  for (int i = 0; i < 400; ++i) ++picks[Load<InterstitialAd>().ad->GetResponseInfo().advert];
  EXPECT_EQ(picks.count("Never"), 0u);
  EXPECT_NEAR(picks["Heavy"], 300, 40);
  EXPECT_NEAR(picks["Light"], 100, 40);
}

TEST_F(AdNetworkTest, LoadAnswersAfterItsLatencyInFrames) {
  InitNetwork(Config());
  bool answered = false;
  InterstitialAd::Load("unit/1", {}, [&](std::shared_ptr<InterstitialAd>, std::optional<AdError>) { answered = true; });
  RunFrames(29);  // 0.5 s at 60 frames a second is 30 frames
  EXPECT_FALSE(answered);
  RunFrames(1);
  EXPECT_TRUE(answered);
}

TEST_F(AdNetworkTest, InterstitialEventsAndCloseDelay) {
  InitNetwork(Config());
  auto ad = Load<InterstitialAd>().ad;
  ASSERT_TRUE(ad);
  Recorder rec;
  rec.Attach(*ad);

  ad->Show();
  // The screen is taken inside Show, although the opened event comes a frame later. The advert
  // also stops being showable at once, so a second call in the same frame could not show it twice.
  EXPECT_EQ(FullScreenShowing(), FullScreenKind::Interstitial);
  EXPECT_TRUE(rec.events.empty()) << "never inside Show";
  EXPECT_FALSE(ad->CanShowAd());
  RunFrames(1);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"opened", "impression", "paid"}));
  ASSERT_EQ(rec.paid.size(), 1u);
  // Micros are millionths of the currency unit: 1500 stands for 0.0015 dollars. Config does not
  // set the amount, so this is the default.
  EXPECT_EQ(rec.paid[0].valueMicros, 1500);
  EXPECT_EQ(rec.paid[0].currencyCode, "USD");
  EXPECT_EQ(rec.paid[0].precision, PrecisionType::Precise);

  EXPECT_TRUE(TapCreative());
  RunFrames(1);
  EXPECT_EQ(rec.events.back(), "clicked");
  EXPECT_EQ(Application::OpenedURLs().back(), "https://store.example/cube-dash");

  // 3 s after the show (the show was two frames ago).
  RunFrames(177);
  EXPECT_FALSE(CloseButtonShown());
  EXPECT_FALSE(TapClose());
  RunFrames(1);
  EXPECT_TRUE(CloseButtonShown());
  EXPECT_TRUE(TapClose());
  EXPECT_EQ(FullScreenShowing(), FullScreenKind::None);
  RunFrames(1);
  EXPECT_EQ(rec.events.back(), "closed");
  // Opened, impression, paid, clicked and closed: nothing came twice, and the refused TapClose
  // left no trace.
  EXPECT_EQ(rec.events.size(), 5u);

  // A shown advert is spent.
  ad->Show();
  RunFrames(1);
  EXPECT_EQ(FullScreenShowing(), FullScreenKind::None);
  EXPECT_EQ(rec.events.back(), "failed");
}

TEST_F(AdNetworkTest, SecondFullScreenAdFailsWhileOneShows) {
  InitNetwork(Config());
  auto first = Load<InterstitialAd>().ad;
  auto second = Load<RewardedAd>().ad;
  ASSERT_TRUE(first && second);
  Recorder rec;
  rec.Attach(*second);
  first->Show();
  bool rewarded = false;
  second->Show([&](const Reward&) { rewarded = true; });
  // 400 frames are more than the 300 a rewarded advert lasts, so a second advert running unseen
  // would have paid its reward by now. The interstitial is still up because nobody closed it.
  RunFrames(400);
  EXPECT_EQ(FullScreenShowing(), FullScreenKind::Interstitial);
  EXPECT_EQ(rec.events, std::vector<std::string>{"failed"});
  EXPECT_FALSE(rewarded);
  // A refused show does not use the advert up, in contrast to one that has really been on screen.
  EXPECT_TRUE(second->CanShowAd()) << "it never showed";
}

TEST_F(AdNetworkTest, RewardIsEarnedOnlyByWatchingToTheEnd) {
  InitNetwork(Config());
  auto ad = Load<RewardedAd>().ad;
  ASSERT_TRUE(ad);
  Recorder rec;
  rec.Attach(*ad);
  std::vector<Reward> rewards;
  // The reward goes into the same list as the events, so the last check can prove that it falls
  // between paid and closed.
  ad->Show([&](const Reward& r) {
    rewards.push_back(r);
    rec.events.push_back("earned");
  });
  EXPECT_EQ(FullScreenShowing(), FullScreenKind::Rewarded);

  // No skip: there is no close button to tap before the end.
  RunFrames(299);
  EXPECT_FALSE(CloseButtonShown());
  EXPECT_FALSE(TapClose());
  EXPECT_TRUE(rewards.empty());
  RunFrames(1);  // 5 s
  ASSERT_EQ(rewards.size(), 1u);
  EXPECT_EQ(rewards[0].type, "Reward");
  EXPECT_EQ(rewards[0].amount, 1);
  EXPECT_TRUE(CloseButtonShown());
  RunFrames(60);
  EXPECT_EQ(rewards.size(), 1u) << "earned once";
  EXPECT_TRUE(TapClose());
  RunFrames(1);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"opened", "impression", "paid", "earned", "closed"}));
}

TEST_F(AdNetworkTest, DestroyedAdvertLeavesTheScreenSilently) {
  InitNetwork(Config());
  auto ad = Load<RewardedAd>().ad;
  ASSERT_TRUE(ad);
  Recorder rec;
  rec.Attach(*ad);
  bool rewarded = false;
  ad->Show([&](const Reward&) { rewarded = true; });
  // Destroyed in the same frame as Show, before its events could be delivered, so the pending
  // opened must be dropped too and no closed may follow.
  ad->Destroy();
  EXPECT_EQ(FullScreenShowing(), FullScreenKind::None);
  // Runs past frame 300, where the reward would have been due.
  RunFrames(400);
  EXPECT_TRUE(rec.events.empty());
  EXPECT_FALSE(rewarded);
  EXPECT_EQ(E().FindGameObject("AdFullScreen"), nullptr);
}

TEST_F(AdNetworkTest, OverlayTakesThePointerFromTheGameBelow) {
  // A game button covering the whole screen.
  GameObject* canvas = overlay::CreateCanvas("GameCanvas", 0);
  int gameClicks = 0;
  // The button fills the screen, so a tap that gets through the advert anywhere is counted. It
  // sits on a canvas of order 0, below the advert.
  overlay::AddButton(*canvas, "GameButton", overlay::Box::Fill(), "", 10, Color::White(), Color::White(),
                     [&] { ++gameClicks; });
  InitNetwork(Config());
  auto ad = Load<InterstitialAd>().ad;
  ASSERT_TRUE(ad);
  Recorder rec;
  rec.Attach(*ad);
  ad->Show();
  RunFrames(1);

  Input::Current()->Tap({20, 20});  // on the backdrop, outside the creative
  RunFrames(2);
  EXPECT_EQ(gameClicks, 0);
  Input::Current()->Tap(CentreOf("Creative"));
  RunFrames(2);
  EXPECT_EQ(rec.events.back(), "clicked");

  RunSeconds(3);
  ASSERT_TRUE(CloseButtonShown());
  Input::Current()->Tap(CentreOf("AdClose"));
  RunFrames(2);
  EXPECT_EQ(FullScreenShowing(), FullScreenKind::None);
  EXPECT_EQ(rec.events.back(), "closed");

  // The same point as the first tap. That it counts now shows that the earlier one was held back
  // by the overlay and did not merely miss the button.
  Input::Current()->Tap({20, 20});
  RunFrames(2);
  EXPECT_EQ(gameClicks, 1) << "the game has the screen back";
}

TEST_F(AdNetworkTest, BannerStripFollowsScreenSize) {
  struct Case {
    int width, height;
    float dpi;
    AdSize size;
    AdPosition position;
    Rect expected;  // screen pixels, origin bottom left
  };
  // Pixels are dp · dpi / 160. At 480 dpi a 50 dp strip is 150 pixels high; the fixed Banner is
  // 320 dp, or 960 pixels, wide and centred at (1080 − 960) / 2 = 60. The width picks the flexible
  // height: 2048 pixels at 320 dpi are 1024 dp and give 90 dp, or 180 pixels, while 720 dp still
  // gives 50.
  const Case cases[] = {
      {1080, 1920, 480, AdSize::SmartBanner, AdPosition::Bottom, {0, 0, 1080, 150}},
      {2048, 1536, 320, AdSize::AnchoredAdaptive, AdPosition::Top, {0, 1536 - 180, 2048, 180}},
      {1080, 1920, 480, AdSize::Banner, AdPosition::Bottom, {60, 0, 960, 150}},
      {720, 1280, 320, AdSize::SmartBanner, AdPosition::Top, {0, 1280 - 100, 720, 100}},  // 360 dp wide
      {1440, 2560, 320, AdSize::SmartBanner, AdPosition::Bottom, {0, 0, 1440, 100}},      // exactly 720 dp: 50 dp
  };
  InitNetwork(Config());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "@" + std::to_string(c.dpi));
    // Size and density are set before the banner is built, so its strip is laid out for this case.
    Screen::SetSize(c.width, c.height);
    Screen::SetDpi(c.dpi);
    BannerView banner("unit/banner", c.size, c.position);
    banner.LoadAd({});
    ASSERT_TRUE(E().RunUntil([&] { return banner.Visible(); }, 120));
    RunFrames(1);
    GameObject* strip = E().FindGameObject("BannerCreative");
    ASSERT_NE(strip, nullptr);
    const Rect r = UiLayout::ScreenRect(*strip->GetComponent<RectTransform>());
    EXPECT_NEAR(r.x, c.expected.x, 0.5);
    EXPECT_NEAR(r.y, c.expected.y, 0.5);
    EXPECT_NEAR(r.width, c.expected.width, 0.5);
    EXPECT_NEAR(r.height, c.expected.height, 0.5);
    // The strip is found by name, so the old one has to be gone before the next case looks for its
    // own; the extra frame gives it time to go.
    banner.Destroy();
    RunFrames(1);
  }
}

TEST_F(AdNetworkTest, BannerShowsWhenLoadedAndCountsOneImpression) {
  InitNetwork(Config());
  BannerView banner("unit/banner", AdSize::SmartBanner, AdPosition::Bottom);
  Recorder rec;
  rec.AttachBanner(banner);
  banner.LoadAd({});
  RunFrames(29);
  EXPECT_TRUE(rec.events.empty());
  EXPECT_FALSE(BannerShowing());
  // The load is answered on frame 30. The second frame leaves time for the impression and payment
  // that follow loaded.
  RunFrames(2);
  EXPECT_TRUE(BannerShowing());
  EXPECT_EQ(rec.events, (std::vector<std::string>{"loaded", "impression", "paid"}));
  EXPECT_EQ(rec.paid[0].valueMicros, 1500);

  // Hiding takes effect at once and also stops taps. Showing the banner again brings back the same
  // advert, so no second impression or payment may come.
  banner.Hide();
  EXPECT_FALSE(BannerShowing());
  EXPECT_FALSE(TapBanner());
  banner.Show();
  RunFrames(1);
  EXPECT_EQ(rec.events.size(), 3u) << "the same advert is not counted again";

  EXPECT_TRUE(TapBanner());
  RunFrames(1);
  EXPECT_EQ(rec.events.back(), "clicked");
  EXPECT_EQ(Application::OpenedURLs().back(), "https://store.example/cube-dash");

  banner.Destroy();
  EXPECT_FALSE(banner.Visible());
  // Loading after Destroy must be harmless. Sixty frames are twice the latency, so an answer would
  // have come by now; the four events are loaded, impression, paid and clicked.
  banner.LoadAd({});
  RunFrames(60);
  EXPECT_EQ(rec.events.size(), 4u) << "a destroyed banner hears nothing";
}

TEST_F(AdNetworkTest, BannerLoadFailsWithoutFill) {
  InitNetwork(Config(0));
  BannerView banner("unit/banner", AdSize::Banner, AdPosition::Top);
  Recorder rec;
  rec.AttachBanner(banner);
  banner.LoadAd({});
  RunFrames(31);
  EXPECT_EQ(rec.events, std::vector<std::string>{"load failed"});
  EXPECT_EQ(rec.errors[0].code, 3);
  EXPECT_FALSE(BannerShowing());
}

TEST_F(AdNetworkTest, ResetForgetsLoadsInFlightAndIsSafeWithoutEngine) {
  InitNetwork(Config());
  auto ad = Load<InterstitialAd>().ad;
  ASSERT_TRUE(ad);
  // Leaves two things open at the moment of the reset, an advert on screen and a load in flight.
  // The 120 frames afterwards are four times the load latency.
  ad->Show();
  bool answered = false;
  InterstitialAd::Load("unit/1", {}, [&](std::shared_ptr<InterstitialAd>, std::optional<AdError>) { answered = true; });
  Reset();
  EXPECT_EQ(FullScreenShowing(), FullScreenKind::None);
  RunFrames(120);
  EXPECT_FALSE(answered);
  EXPECT_EQ(E().FindGameObject("AdFullScreen"), nullptr);
  // Loads after a reset need a new initialisation.
  auto r = Load<InterstitialAd>();
  EXPECT_EQ(r.error->code, 0);

  BannerView banner("unit/banner", AdSize::Banner, AdPosition::Top);
  // From here on the engine is gone while the banner object is still alive. Reset, Tick and
  // Visible have to cope with that, as does the banner's destructor at the end of the test.
  Stop();
  Reset();
  Tick();
  EXPECT_FALSE(banner.Visible());
}

TEST(AdNetworkConfigTest, ConfigureClampsNonsense) {
  NetworkConfig c;
  c.fillRate = 3;
  c.loadLatencySeconds = -1;
  // NaN compares false with any number, so a clamp built from plain comparisons can let it
  // through. It has to end up as 0, like a negative time.
  c.interstitialCloseDelaySeconds = std::numeric_limits<double>::quiet_NaN();
  Configure(c);
  EXPECT_EQ(CurrentConfig().fillRate, 1);
  EXPECT_EQ(CurrentConfig().loadLatencySeconds, 0);
  EXPECT_EQ(CurrentConfig().interstitialCloseDelaySeconds, 0);
  // Checks that the defaults come back, and also keeps these odd values from reaching later tests.
  Reset();
  EXPECT_EQ(CurrentConfig().fillRate, NetworkConfig{}.fillRate);
  EXPECT_STREQ(ToString(PrecisionType::PublisherProvided), "PublisherProvided");
}

TEST(AdNetworkConfigTest, SettingsFeedTheConfiguration) {
  // Drops overrides left by other tests, so that the keys are really absent for the first check.
  ServiceSettings::Reset();
  EXPECT_EQ(ConfigFromSettings().fillRate, NetworkConfig{}.fillRate) << "absent keys keep the defaults";
  ServiceSettings::Override("ads_fill_rate", "0.25");
  ServiceSettings::Override("ads_load_latency", "2");
  ServiceSettings::Override("ads_close_delay", "4");
  ServiceSettings::Override("ads_rewarded_seconds", "7.5");
  ServiceSettings::Override("ads_fail_init", "true");
  ServiceSettings::Override("ads_paid_micros", "2500");
  // This is 2^64 − 59. Doubles near that size are 2048 apart, so parsing through a double would
  // round it to 2^64, which no longer fits in 64 bits.
  ServiceSettings::Override("ads_seed", "18446744073709551557");
  const NetworkConfig c = ConfigFromSettings();
  EXPECT_EQ(c.fillRate, 0.25);
  EXPECT_EQ(c.loadLatencySeconds, 2);
  EXPECT_EQ(c.interstitialCloseDelaySeconds, 4);
  EXPECT_EQ(c.rewardedDurationSeconds, 7.5);
  EXPECT_TRUE(c.failInitialization);
  EXPECT_EQ(c.paidMicrosPerImpression, 2500);
  EXPECT_EQ(c.seed, 18446744073709551557ull) << "seeds too big for a double survive";
  // Overrides are shared by the whole process and would otherwise reach the tests that run
  // afterwards.
  ServiceSettings::Reset();
}

}  // namespace
}  // namespace engine::ads
