/*
 * Exercises the small start-up parts one at a time, without the splash scene around them. The JSON
 * tests call the helper directly and need no runtime. The others launch a headless runtime, attach
 * a component to a fresh object or call its static handler, run a few frames so that deferred
 * starts and callbacks arrive, then read the result back from engine state or captured log lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Social.h"
#include "engine/ui/Graphic.h"
#include "game/services/JsonHelper.h"
#include "game/services/StatManagerConstants.h"
#include "game/services/ZenobySDK.h"
#include "tests/game/services/ServicesTestSupport.h"

namespace {

using services_test::ServicesTest;
using ZenobySDK::CrossPromotionGame;
using ZenobySDK::JsonHelper;

// The member list sets both the JSON keys and their order in the text, so the exact string
// compared below depends on it.
struct Point {
  int x = 0;
  std::string name;
  KA_JSON_MEMBERS(x, name)
};

TEST(JsonHelperTest, ArraysTravelAsTheItemsOfAWrapper) {
  // The quote inside the second name has to be escaped on the way out and restored on the way
  // back.
  const std::vector<Point> points{{1, "a"}, {-2, "b\"c"}};
  const std::string json = JsonHelper::ToJson(points);
  EXPECT_EQ(json, R"({"Items":[{"x":1,"name":"a"},{"x":-2,"name":"b\"c"}]})");
  auto back = JsonHelper::FromJson<Point>(json);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].x, -2);
  EXPECT_EQ(back[1].name, "b\"c");
  EXPECT_NE(JsonHelper::ToJson(points, true).find("\n    \"Items\""), std::string::npos) << "pretty-printed";

  EXPECT_EQ(JsonHelper::ToJson(std::vector<Point>{}), R"({"Items":[]})");
  EXPECT_TRUE(JsonHelper::FromJson<Point>(R"({"Items":[]})").empty());
  EXPECT_TRUE(JsonHelper::FromJson<Point>("{}").empty());
}

TEST(JsonHelperTest, UnreadableTextGivesNoItemsAndOneWarning) {
  // One member of the wrong type, as in the last text, discards the whole array and not just that
  // item. The capture is made anew in each pass, so the count of one warning holds per text.
  for (const char* bad : {"", "not json", "[1,2]", R"({"Items":{"x":1}})", R"({"Items":[{"x":"one"}]})"}) {
    engine::LogCapture log;
    EXPECT_TRUE(JsonHelper::FromJson<Point>(bad).empty()) << bad;
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 1) << bad;
  }
  // A cross-promotion entry with members missing keeps the rest.
  auto games = JsonHelper::FromJson<CrossPromotionGame>(R"({"Items":[{"gameName":"Solo","weight":"3"}]})");
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].gameName, "Solo");
  EXPECT_EQ(games[0].clickUrl, "");
}

class BootstrapTest : public ServicesTest {};

TEST_F(BootstrapTest, TheSocialSdkIsStartedOnceAndActivatesTheApp) {
  Launch();
  // The manager begins the SDK start itself, but activation waits for the answer, hence zero here
  // and one after two frames.
  engine::GameObject::Create("Social")->AddComponent<ZenobySDK::SocialSdkManager>();
  EXPECT_EQ(engine::Social::ActivationCount(), 0) << "initialisation answers later";
  RunFrames(2);
  EXPECT_TRUE(engine::Social::IsInitialized());
  EXPECT_EQ(engine::Social::ActivationCount(), 1);
  // An SDK already up is only told that the app is active again.
  engine::GameObject::Create("Social2")->AddComponent<ZenobySDK::SocialSdkManager>();
  EXPECT_EQ(engine::Social::ActivationCount(), 2);
}

TEST_F(BootstrapTest, AFailedSocialStartIsLoggedAndTheGameGoesOn) {
  // The failure has to be passed to Launch, because settings are read when the services start.
  Launch({{"social_fail_init", "true"}});
  engine::LogCapture log;
  engine::GameObject::Create("Social")->AddComponent<ZenobySDK::SocialSdkManager>();
  RunFrames(2);
  EXPECT_FALSE(engine::Social::IsInitialized());
  EXPECT_EQ(engine::Social::ActivationCount(), 0);
  EXPECT_EQ(log.CountContaining("SocialSdkManager: "), 1);
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 1);
}

TEST_F(BootstrapTest, SocialScreensStopGameTimeWhileTheyCoverTheGame) {
  Launch();
  // The argument tells whether the game is visible: false stops time and true sets the scale back
  // to 1.
  ZenobySDK::SocialSdkManager::OnHideGame(false);
  EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
  ZenobySDK::SocialSdkManager::OnHideGame(true);
  EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(BootstrapTest, TheVersionLabelShowsTheApplicationVersion) {
  Launch();
  engine::Application::SetVersion("1.4.2");
  engine::GameObject* label = engine::GameObject::Create("Version");
  engine::Text* text = label->AddComponent<engine::Text>();
  auto* version = label->AddComponent<ZenobySDK::VersionText>();
  RunFrames(1);
  EXPECT_EQ(text->GetText(), "Ver 1.4.2");
  // Nothing here assigns the field; the component finds the Text on its own object.
  EXPECT_EQ(version->versionText.Get(), text);
  engine::Application::SetVersion("2.0.0");
  RunFrames(1);
  EXPECT_EQ(text->GetText(), "Ver 1.4.2") << "written once";
}

TEST_F(BootstrapTest, ARootWithoutAStatManagerSaysSoAndStartsNothing) {
  Launch();
  engine::LogCapture log;
  // The root stands alone here, so its start ends in one error before data collection is enabled,
  // even after three frames.
  engine::GameObject::Create("Root")->AddComponent<ZenobySDK::ZenobySDK>();
  RunFrames(3);
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 1);
  EXPECT_EQ(log.Count("Enabling data collection."), 0);
}

}  // namespace
