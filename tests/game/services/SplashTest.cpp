/*
 * Runs the splash through its two waits, first for the remote configuration and then for the ads
 * manager, until the Home scene opens. One test loads the shipped scene against a local
 * configuration server; others build a small splash whose fetch state is fixed in advance, so that
 * success, time-out and pausing can be stepped frame by frame. Progress is read from the bar,
 * where each step is worth 0.3 and lasts at most ten seconds of game time, and from log lines and
 * analytics events.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Social.h"
#include "engine/ui/Graphic.h"
#include "game/services/AdsManager.h"
#include "game/services/AdsManagerImpl_Network_Basic.h"
#include "game/services/InAppReviewManager.h"
#include "game/services/StatManager.h"
#include "game/services/ZenobySDK.h"
#include "tests/game/services/ServicesTestSupport.h"
#include "tools/configserver/ConfigServer.h"

namespace {

using services_test::ServicesTest;
using ZenobySDK::AdsManager;
using ZenobySDK::StatManager;
using ZenobySDK::ZenobySDKSplashScene;

// Length of one frame at 60 per second. A step's bar share grows by 0.3 * kFrame / 10 = 0.0005 in
// each.
constexpr float kFrame = 1.0f / 60.0f;

// Adds a stub Home scene, a hand-built splash and a bar that outlives it to the services fixture.
// A test calls LaunchSplash first, then sets remote values and registers the splash, and only then
// loads the scene.
class SplashTest : public ServicesTest {
 protected:
  // Home is registered after Launch because registrations belong to the runtime, and Launch
  // replaces that.
  void LaunchSplash(std::map<std::string, std::string> settings = {}) {
    Launch(settings);
    // The start scene's own contents are not this test's business.
    E().Scenes().RegisterScene("Home", [](engine::Scene& s) { engine::GameObject::CreateIn(s, "HomeStub"); });
  }

  bool HomeOpen() { return E().Scenes().GetSceneByName("Home") != nullptr; }

  // A splash of its own: a StatManager whose fetch has (or has not) completed and that
  // is never started, so nothing but the test decides what the remote side says; the
  // bar is kept across loads so that its last value can still be read after the splash.
  void RegisterSplash(bool fetched) {
    engine::GameObject* barObject = engine::GameObject::Create("Bar");
    engine::DontDestroyOnLoad(barObject);
    bar_ = barObject->AddComponent<engine::Image>();
    bar_->SetType(engine::ImageType::Filled);
    bar_->SetFillAmount(0.75f);  // the splash starts it from 0 itself
    // The scene callback runs later, at load time, so it captures its own copy of the reference
    // instead of the fixture.
    engine::Ref<engine::Image> bar = bar_;
    E().Scenes().RegisterScene("TestSplash", [bar, fetched](engine::Scene& s) {
      engine::GameObject::CreateIn(s, "StatManager")->AddComponent<StatManager>()->remoteFetched = fetched;
      // Needed for the overlay test: this manager is what turns a covering social screen into a
      // stopped time scale.
      engine::GameObject::CreateIn(s, "SocialSdkManager")->AddComponent<ZenobySDK::SocialSdkManager>();
      engine::GameObject::CreateIn(s, "Splash")->AddComponent<ZenobySDKSplashScene>()->slider = bar;
    });
  }

  // Gives -1, below any real fill, when the bar is gone, so a lost bar fails the comparisons
  // instead of being dereferenced.
  float Bar() { return bar_.Get() != nullptr ? bar_->FillAmount() : -1.0f; }

  engine::Ref<engine::Image> bar_;
};

TEST_F(SplashTest, TheShippedSplashStartsTheServicesAndOpensHomeKeepingTheRoot) {
  tools::ConfigServer server(R"({"ns_ad_admanager_impl":"none"})");
  ASSERT_TRUE(server.Start(0));
  // The address must be known when the services start, so the server is already running and its
  // URL goes in through Launch.
  LaunchSplash({{"remote_config_url", server.Url()}});
  engine::Application::SetVersion("1.4.2");
  engine::LogCapture log;
  E().Scenes().LoadScene("Splash");
  RunFrames(2);  // loaded at the end of the first frame, started in the second
  engine::GameObject* label = E().FindGameObject("VersionText");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetComponent<engine::Text>()->GetText(), "Ver 1.4.2");
  auto* splash = engine::Engine::Current()->FindObjectOfType<ZenobySDKSplashScene>();
  ASSERT_NE(splash, nullptr);
  ASSERT_NE(splash->slider.Get(), nullptr) << "the bar is wired in the scene";
  // The first step ends at 0.3, so a lower value means the splash is still waiting for the
  // configuration.
  EXPECT_LT(splash->slider->FillAmount(), 0.3f);

  int frames = 0;
  // Two full time-outs take about 1200 frames, so a limit of 1300 would let even a silent start
  // reach Home. The frame count below is what proves the quick path.
  ASSERT_TRUE(E().RunUntil(
      [&] {
        ++frames;
        engine::RemoteConfig::WaitIdle();  // the fetch is real network work; let it answer
        return HomeOpen();
      },
      1300));
  EXPECT_LT(frames, 30) << "an answering server and a quick ad network need no time-out";
  EXPECT_EQ(log.Count("SplashScene: Remote Config Success"), 1);
  EXPECT_EQ(log.Count("SplashScene: Ads Manager Success"), 1);
  EXPECT_EQ(CountEvents("ns_config_success"), 1);
  EXPECT_EQ(CountEvents("ns_config_failed"), 0);
  EXPECT_EQ(E().Scenes().GetSceneByName("Splash"), nullptr) << "Home replaced every scene";
  RunFrames(1);

  // The root and its managers live on.
  auto* root = engine::Engine::Current()->FindObjectOfType<ZenobySDK::ZenobySDK>();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->gameObject().GetScene(), &E().Scenes().PersistentScene());
  ASSERT_NE(root->adsManager.Get(), nullptr);
  ASSERT_NE(root->statManager.Get(), nullptr);
  EXPECT_EQ(AdsManager::Instance(), root->adsManager.Get());
  EXPECT_EQ(StatManager::Instance(), root->statManager.Get());
  EXPECT_TRUE(StatManager::Instance()->remoteFetched);
  EXPECT_EQ(StatManager::Instance()->sessionCount(), 1);
  EXPECT_TRUE(AdsManager::isInitialized());
  EXPECT_EQ(ZenobySDK::InAppReviewManager::appStartedNumber(), 1);
  EXPECT_EQ(engine::Social::ActivationCount(), 1);
  EXPECT_EQ(server.Requests(), 1);

  // Opening the splash again does not start anything twice.
  E().Scenes().LoadScene("Splash");
  RunFrames(3);
  // The reloaded scene brings its own root, yet only one remains after three frames.
  EXPECT_EQ(engine::Engine::Current()->FindObjectsOfType<ZenobySDK::ZenobySDK>().size(), 1u);
  EXPECT_EQ(log.Count("Enabling data collection."), 1);

  // The next launch starts from the fetched values: the server's "none" picks the dummy.
  Launch({{"remote_config_url", server.Url()}});
  // The relaunch made a new runtime, so the Home stub has to be registered again.
  E().Scenes().RegisterScene("Home", [](engine::Scene& s) { engine::GameObject::CreateIn(s, "HomeStub"); });
  E().Scenes().LoadScene("Splash");
  ASSERT_TRUE(E().RunUntil(
      [&] {
        engine::RemoteConfig::WaitIdle();
        return HomeOpen();
      },
      1300));
  EXPECT_NE(dynamic_cast<ZenobySDK::AdsManagerImpl_Dummy*>(AdsManager::Instance()->adManagerImpl.get()), nullptr);
  // Both counters reach 2 because the data folder survives the relaunch. The second opening of the
  // splash in the first run did not add to them.
  EXPECT_EQ(StatManager::Instance()->sessionCount(), 2);
  EXPECT_EQ(ZenobySDK::InAppReviewManager::appStartedNumber(), 2);
  server.Stop();
}

TEST_F(SplashTest, QuittingDuringTheSplashStopsItsWaitsCleanly) {
  // This latency outlasts the ten-second limit of the ad step, so the ads manager does not answer
  // during the test.
  LaunchSplash({{"ads_init_latency", "100"}});
  E().Scenes().LoadScene("Splash");
  // Half a second in, far short of any time-out, so the splash is still waiting when Quit is
  // called.
  RunFrames(30);
  EXPECT_FALSE(HomeOpen());
  // Reaching the line after this is the check: teardown must neither crash nor hang. Quit leaves
  // no runtime behind.
  Quit();  // tears the splash down mid-wait
  SUCCEED();
}

TEST_F(SplashTest, AnAlreadyFetchedConfigurationEndsTheFirstStepInItsFirstFrame) {
  LaunchSplash({{"ads_init_latency", "100"}});
  // Set before the scene is loaded, since the ads manager picks its implementation from this value
  // when it starts.
  SetRemoteValues({{"ns_ad_admanager_impl", "network_basic"}});
  RegisterSplash(true);
  engine::LogCapture log;
  E().Scenes().LoadScene("TestSplash");
  RunFrames(2);  // loaded at the end of the first, started in the second
  EXPECT_EQ(log.Count("SplashScene: Remote Config Success"), 1);
  EXPECT_EQ(CountEvents("ns_config_success"), 1);
  // At the step's end, plus the ad step's first frame.
  EXPECT_NEAR(Bar(), 0.3f, 0.3f * kFrame / 10 + 1e-6f);
  // The lower bound shows that the first step closed at its full 0.3; the previous check allows at
  // most one frame of the ad step, 0.0005, on top.
  EXPECT_GE(Bar(), 0.3f);
  EXPECT_NE(dynamic_cast<ZenobySDK::AdsManagerImpl_Network_Basic*>(AdsManager::Instance()->adManagerImpl.get()), nullptr);
}

TEST_F(SplashTest, WhenNothingAnswersEachStepTimesOutAfterTenSecondsOfGameTime) {
  LaunchSplash({{"ads_init_latency", "100"}});
  SetRemoteValues({{"ns_ad_admanager_impl", "network_basic"}});
  RegisterSplash(false);
  engine::LogCapture log;
  E().Scenes().LoadScene("TestSplash");
  RunFrames(2);
  EXPECT_NEAR(Bar(), 0.3f * kFrame / 10, 1e-6f) << "started from 0, one frame in";

  // Two frames have run, but the first only loaded the scene, so the splash itself is one frame
  // old. Counted this way, frame 300 is five seconds in and the bar stands at 300 * 0.0005 = 0.15.
  int frames = 1;
  float last = Bar(), maxStepOne = 0;
  bool monotonic = true;
  // The limit lies above the expected 1200 frames, so a splash that never ends fails the test
  // instead of hanging it.
  while (!HomeOpen() && frames < 1400) {
    RunFrames(1);
    ++frames;
    // Only the overshoot of a step's last frame may be taken back, and it is tiny.
    if (Bar() < last - 0.3f * kFrame / 10 - 1e-6f) monotonic = false;
    last = Bar();
    // Sampled only until the time-out is logged, so growth during the ad step does not count
    // towards the first step's maximum.
    if (log.Count("SplashScene: Remote Config Timeout") == 0) maxStepOne = std::max(maxStepOne, Bar());
    if (frames == 300) {
      EXPECT_NEAR(Bar(), 0.15f, 0.002f) << "half the first step's share after five seconds";
    }
    if (frames == 900) {
      // Fifteen seconds in: 0.3 from the finished first step plus half of the second one's 0.3.
      EXPECT_NEAR(Bar(), 0.45f, 0.002f);
    }
  }
  ASSERT_TRUE(HomeOpen());
  // The small tolerance covers the frames spent on rounding, on passing from one step to the next
  // and on loading Home.
  EXPECT_NEAR(frames, 1200, 4) << "about twenty seconds";
  EXPECT_TRUE(monotonic);
  EXPECT_LE(maxStepOne, 0.3f + 0.3f * kFrame / 10 + 1e-6f) << "overshoot below one frame's share";
  EXPECT_FLOAT_EQ(Bar(), 0.6f);
  EXPECT_EQ(log.Count("SplashScene: Remote Config Timeout"), 1);
  EXPECT_EQ(log.Count("SplashScene: Ads Manager Timeout"), 1);
  EXPECT_EQ(CountEvents("ns_config_failed"), 1);
  EXPECT_EQ(CountEvents("ns_config_success"), 0);
}

TEST_F(SplashTest, TheSocialScreensStopTheWaitAndTheBar) {
  LaunchSplash({{"ads_init_latency", "100"}});
  SetRemoteValues({{"ns_ad_admanager_impl", "network_basic"}});
  RegisterSplash(false);
  engine::LogCapture log;
  E().Scenes().LoadScene("TestSplash");
  RunFrames(60);
  const float before = Bar();
  EXPECT_GT(before, 0.0f);
  engine::Social::SetOverlayShown(true);
  // The frozen value is read only after these frames, because the bar may still move before the
  // overlay's effect arrives.
  RunFrames(2);
  EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
  const float frozen = Bar();
  // Five times the step's ten-second limit, so a wait measured in real time would have timed out
  // here.
  RunFrames(3000);  // fifty real seconds
  EXPECT_EQ(Bar(), frozen);
  EXPECT_FALSE(HomeOpen());
  EXPECT_EQ(log.Count("SplashScene: Remote Config Timeout"), 0);

  engine::Social::SetOverlayShown(false);
  RunFrames(2);
  EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
  // About one second was used before the pause, leaving some 19 seconds or 1140 frames, which fits
  // in the limit.
  EXPECT_TRUE(E().RunUntil([&] { return HomeOpen(); }, 1300));
  EXPECT_EQ(log.Count("SplashScene: Remote Config Timeout"), 1);
}

TEST_F(SplashTest, WithTheDummyTheAdStepEndsInItsFirstFrame) {
  LaunchSplash();
  // The capitals matter: this value leaves the dummy in place, while the lower-case
  // "network_basic" selects the network implementation.
  SetRemoteValues({{"ns_ad_admanager_impl", "Network_Basic"}});
  RegisterSplash(true);
  engine::LogCapture log;
  E().Scenes().LoadScene("TestSplash");
  RunFrames(2);
  EXPECT_EQ(log.Count("SplashScene: Ads Manager Success"), 1);
  // Both steps finish within the splash's first frame, taking the bar from 0 through 0.3 to 0.6.
  // Home is open one frame later.
  EXPECT_FLOAT_EQ(Bar(), 0.6f);
  RunFrames(1);
  EXPECT_TRUE(HomeOpen());
  // The dummy counts as initialised for the splash but has no rewarded ad to offer.
  EXPECT_FALSE(AdsManager::Instance()->IsRewardedAdReady());
}

}  // namespace
