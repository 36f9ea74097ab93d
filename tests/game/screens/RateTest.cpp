// The rate prompt: when it shows, what the stars and the submit button do, where the
// store page points, and the prompt as it sits on the real home screen.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/ToastOverlay.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SceneMaster.h"
#include "game/screens/Rate.h"
#include "tests/game/foundation/OnDisk.h"
#include "tests/support/TestWorld.h"

namespace {

// The page expected when settings.json gives neither an address nor an application id. Several
// cases below replace just one part of it.
constexpr const char* kDefaultPage = "https://play.google.com/store/apps/details?id=com.knockabout.game";

class RateTest : public engine::test::RuntimeTest {
 protected:
  // A prompt as a screen holds it: the component's object, its content panel and a row
  // of five stars, each with its filled image as first child.
  Rate& MakePrompt(int level, std::optional<int> answered) {
    // Level and stored answer have to be in place before the frame that runs Start, where the
    // prompt decides whether to show. An empty `answered` leaves the key as it is and does not
    // clear it, so looping tests delete it first.
    Profile::Instance()->SetLevel(level);
    if (answered) engine::Prefs::SetInt(Rate::RATE_SHOWED_KEY, *answered);
    engine::GameObject* root = engine::GameObject::Create("RatePanel");
    engine::GameObject* content = engine::GameObject::Create("Content");
    content->transform().SetParent(&root->transform());
    engine::GameObject* stars = engine::GameObject::Create("Stars");
    stars->transform().SetParent(&content->transform());
    for (int i = 0; i < 5; ++i) {
      engine::GameObject* star = engine::GameObject::Create("Star" + std::to_string(i));
      star->transform().SetParent(&stars->transform());
      engine::GameObject* filled = engine::GameObject::Create("Filled");
      filled->transform().SetParent(&star->transform());
      // Starts unfilled, so a filled star later on is the work of OnStarClick.
      filled->SetActive(false);
      // A second child that must never be touched.
      engine::GameObject::Create("Glow")->transform().SetParent(&star->transform());
    }
    Rate* rate = root->AddComponent<Rate>();
    rate->content = content;
    rate->starGroup = &stars->transform();
    RunFrames(1);  // Start
    return *rate;
  }
  // Reads child 0 of each star in row order, so entry i belongs to the star that OnStarClick(i)
  // stands for.
  std::vector<bool> Filled(Rate& rate) {
    std::vector<bool> out;
    engine::Transform* group = rate.starGroup.Get();
    for (int i = 0; i < group->ChildCount(); ++i)
      out.push_back(group->GetChild(i)->GetChild(0)->gameObject().ActiveSelf());
    return out;
  }
  void WriteSettings(const std::string& text) {
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before anything reads it. Binary mode keeps the bytes as given, without line-end conversion.
    std::ofstream(DataDir() / "settings.json", std::ios::binary) << text;
  }
};

TEST_F(RateTest, ShowsOnlyAtLevelEightUntilAnswered) {
  struct Case {
    int level;
    std::optional<int> stored;
    bool shown;
  };
  // The level must be exactly 8, so 9 hides the prompt just as 7 does. Absent, -1 and 0 count as
  // not answered; the positive values 1 and 3 count as answered.
  const Case cases[] = {
      {8, std::nullopt, true},  // absent reads as -1
      {8, -1, true},           {8, 0, true},  {7, std::nullopt, false}, {9, std::nullopt, false},
      {0, std::nullopt, false}, {8, 1, false}, {8, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " stored " + (c.stored ? std::to_string(*c.stored) : "absent"));
    // Removes the value stored by the previous pass; otherwise a case meant to be absent would run
    // with the old answer.
    engine::Prefs::DeleteKey(Rate::RATE_SHOWED_KEY);
    Rate& rate = MakePrompt(c.level, c.stored);
    EXPECT_EQ(rate.content->ActiveSelf(), c.shown);
    engine::Object::Destroy(&rate.gameObject());
    RunFrames(1);
  }
}

TEST_F(RateTest, StarsUpToTheTappedOneFill) {
  Rate& rate = MakePrompt(8, std::nullopt);
  EXPECT_EQ(Filled(rate), std::vector<bool>(5, false));
  // Stars are numbered from 0, so tapping 2 fills the stars 0, 1 and 2: three filled, two empty.
  rate.OnStarClick(2);
  EXPECT_EQ(rate.result, 2);
  EXPECT_EQ(Filled(rate), (std::vector<bool>{true, true, true, false, false}));
  rate.OnStarClick(4);
  EXPECT_EQ(Filled(rate), std::vector<bool>(5, true));
  // Going back down empties the stars above.
  rate.OnStarClick(0);
  EXPECT_EQ(rate.result, 0);
  EXPECT_EQ(Filled(rate), (std::vector<bool>{true, false, false, false, false}));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(rate.starGroup->GetChild(i)->GetChild(1)->gameObject().ActiveSelf());

  // Without a star row the choice is still kept.
  rate.starGroup = engine::Ref<engine::Transform>();
  // With the row gone there is nothing to fill, yet the tap must still be recorded, as submitting
  // goes by `result` and not by the images.
  rate.OnStarClick(3);
  EXPECT_EQ(rate.result, 3);
}

TEST_F(RateTest, SubmittingThanksLowRatingsAndSendsHighOnesToTheStore) {
  struct Case {
    std::optional<int> star;  // none: submitted without a tap
    bool store;
  };
  // The store opens from index 3 up, that is for four or five stars. Lower choices get the toast,
  // and so does submitting without a tap.
  const Case cases[] = {{std::nullopt, false}, {0, false}, {1, false}, {2, false}, {3, true}, {4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.star ? "star " + std::to_string(*c.star) : "no star");
    engine::Prefs::DeleteKey(Rate::RATE_SHOWED_KEY);
    Rate& rate = MakePrompt(8, std::nullopt);
    ASSERT_TRUE(rate.content->ActiveSelf());
    // Both lists keep growing over the passes, so the checks compare with the sizes noted here.
    const size_t urls = engine::Application::OpenedURLs().size();
    const size_t toasts = engine::ToastOverlay::Shown().size();
    engine::LogCapture log;
    if (c.star) rate.OnStarClick(*c.star);
    rate.OnRateClick();
    RunFrames(2);  // the toast reaches the screen through the UI thread's queue

    // Closing and storing 1 do not depend on the rating: a low rating, or none, also ends the
    // prompt for good.
    EXPECT_FALSE(rate.gameObject().ActiveSelf());
    EXPECT_EQ(engine::Prefs::GetInt(Rate::RATE_SHOWED_KEY, -1), 1);
    if (c.store) {
      ASSERT_EQ(engine::Application::OpenedURLs().size(), urls + 1);
      EXPECT_EQ(engine::Application::OpenedURLs().back(), kDefaultPage);
      EXPECT_EQ(log.Count(std::string("Open URL: ") + kDefaultPage), 1);
      EXPECT_EQ(engine::ToastOverlay::Shown().size(), toasts);
    } else {
      EXPECT_EQ(engine::Application::OpenedURLs().size(), urls);
      ASSERT_EQ(engine::ToastOverlay::Shown().size(), toasts + 1);
      EXPECT_EQ(engine::ToastOverlay::Shown().back(), "Thank for rating!");
    }
    engine::Object::Destroy(&rate.gameObject());
    RunFrames(1);
  }
}

TEST_F(RateTest, TheAnswerIsOnDiskByTheEndOfTheFrame) {
  Rate& rate = MakePrompt(8, std::nullopt);
  rate.OnRateClick();
  RunFrames(1);
  // What a process killed now would find at its next start.
  foundation_test::OnDisk disk(DataDir());
  // The value is read from the files and not from Prefs in memory, which would show the answer
  // even if it had never been written. On disk the number is text, hence "1".
  EXPECT_EQ(disk.Value(Rate::RATE_SHOWED_KEY), "1");
}

TEST_F(RateTest, UrlEncodingKeepsOnlyUnreservedCharacters) {
  // Letters, digits and - . _ ~ pass through; any other byte becomes % and two hex digits. A space
  // is byte 0x20 and so %20, not a plus sign. The zero-byte case gives its length, as a string
  // built from the bare literal would end after "a". The byte 0xFF is there because it is negative
  // where char is signed and must still come out as two digits.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"com.knockabout.game", "com.knockabout.game"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"my game", "my%20game"},
      {"a+b&c=d?e#f/g", "a%2Bb%26c%3Dd%3Fe%23f%2Fg"},
      {"100%", "100%25"},
      {"caf\xC3\xA9", "caf%C3%A9"},  // UTF-8, byte by byte, upper-case hex
      {std::string("a\0b", 3), "a%00b"},
      {"\x7F\xFF", "%7F%FF"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Rate::UrlEncode(in), out) << in;
}

TEST_F(RateTest, StorePageComesFromTheDataFolderSettings) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: no settings.json
    std::string page;
    bool warns;
  };
  // The id is encoded and joined with ?, or with & when the address already has a query. In the
  // third case the space becomes %20, the slash %2F, and β, which is the two bytes CE B2 in UTF-8,
  // becomes %CE%B2. A key that is missing, empty or of the wrong type falls back to its default
  // without a word, while a file that does not parse to an object also logs a warning.
  const Case cases[] = {
      {"no file", std::nullopt, kDefaultPage, false},
      {"other keys only", R"({"remote_config_url": "http://x"})", kDefaultPage, false},
      {"both set", R"({"store_url": "https://store.example/app", "application_id": "org.ex ample/β&x=1"})",
       "https://store.example/app?id=org.ex%20ample%2F%CE%B2%26x%3D1", false},
      {"address with a query", R"({"store_url": "https://store.example/details?hl=en"})",
       "https://store.example/details?hl=en&id=com.knockabout.game", false},
      {"wrong types and empty", R"({"store_url": 5, "application_id": ""})", kDefaultPage, false},
      {"broken", "{\"store_url\": ", kDefaultPage, true},
      {"not an object", "[1, 2]", kDefaultPage, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the file of the previous case. std::filesystem::remove just returns false when
    // there is none, so the first pass is fine too.
    std::filesystem::remove(DataDir() / "settings.json");
    if (c.file) WriteSettings(*c.file);
    // A new capture for each case, so a warning from one does not count for the next.
    engine::LogCapture log;
    EXPECT_EQ(Rate::StorePageURL(), c.page);
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning) > 0, c.warns);
  }
}

// On the shipped home screen: a player reaching level 8 meets the prompt, rates it
// through the real buttons, and never sees it again.
TEST_F(RateTest, OnTheHomeScreenAtLevelEight) {
  // Set before the scene loads, because the prompt looks at the level when it starts.
  Profile::Instance()->SetLevel(8);
  E().Scenes().LoadScene(SceneName(SceneID::Home));
  RunFrames(2);
  engine::GameObject* home = E().FindGameObject("Home");
  ASSERT_NE(home, nullptr);
  // The argument includes inactive objects, so the component is found whether or not the prompt is
  // showing.
  Rate* rate = home->GetComponentInChildren<Rate>(true);
  ASSERT_NE(rate, nullptr);
  ASSERT_TRUE(rate->content);
  // Checks the parents as well: the panel could be switched on itself and still be invisible under
  // an inactive object.
  EXPECT_TRUE(rate->content->ActiveInHierarchy());
  auto click = [&](const std::string& path) {
    engine::Transform* t = rate->transform().Find(path);
    ASSERT_NE(t, nullptr) << path;
    engine::PointerEventData tap;
    t->gameObject().GetComponent<engine::Button>()->OnPointerClick(tap);
  };
  // Star3 is the fourth star, index 3, the lowest choice that leads to the store.
  click("Content/Box/Stars/Star3");
  EXPECT_EQ(rate->result, 3);
  EXPECT_EQ(Filled(*rate), (std::vector<bool>{true, true, true, true, false}));
  const size_t urls = engine::Application::OpenedURLs().size();
  click("Content/Box/RateButton");
  EXPECT_FALSE(rate->gameObject().ActiveSelf());
  ASSERT_EQ(engine::Application::OpenedURLs().size(), urls + 1);
  EXPECT_EQ(engine::Application::OpenedURLs().back(), kDefaultPage);

  // Ends the run and starts a new one, so what is known afterwards can only come from stored data.
  // Object pointers from the first run are dead by then, which is why the prompt is looked up
  // again.
  E().Quit();
  Stop();
  Start();
  E().Scenes().LoadScene(SceneName(SceneID::Home));
  RunFrames(2);
  rate = E().FindGameObject("Home")->GetComponentInChildren<Rate>(true);
  ASSERT_NE(rate, nullptr);
  // The level is still the one that shows the prompt, so it must be the stored answer that hides
  // it.
  EXPECT_EQ(Profile::Instance()->Level(), 8);
  EXPECT_FALSE(rate->content->ActiveSelf());
}

TEST_F(RateTest, HiddenOnTheHomeScreenAtOtherLevels) {
  E().Scenes().LoadScene(SceneName(SceneID::Home));
  RunFrames(2);
  Rate* rate = E().FindGameObject("Home")->GetComponentInChildren<Rate>(true);
  ASSERT_NE(rate, nullptr);
  // Confirms the premise: a new profile is not at level 8, so the hidden prompt below is due to
  // the level.
  EXPECT_NE(Profile::Instance()->Level(), 8);
  EXPECT_FALSE(rate->content->ActiveSelf());
}

}  // namespace
