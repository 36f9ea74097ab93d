// Daily missions: targets within a definition's range, how many are drawn, the
// day-of-month redraw, progress to completion with one notice each, the claim that pays
// when the gems land, the badge, the saved state, and what a match reports.
#include <gtest/gtest.h>

#include <any>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/Prefs.h"
#include "engine/data/Resources.h"
#include "engine/ui/Button.h"
#include "game/foundation/Profile.h"
#include "game/items/CollectAnimation.h"
#include "game/items/GlobalCoin.h"
#include "game/screens/Missions.h"
#include "tests/game/match/MatchTestSupport.h"
#include "tests/support/TestWorld.h"

namespace {

// Noon, local time, on the given day: far from midnight in any time zone offset.
int64_t LocalNoon(int year, int month, int day) {
  // Zero-filling the struct leaves minutes and seconds at 0, so the result is exactly twelve
  // o'clock.
  std::tm t{};
  // std::tm counts years from 1900 and months from 0: 5 March 2026 goes in as tm_year 126, tm_mon
  // 2, tm_mday 5.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  // A negative value makes mktime work out for itself whether daylight saving applies on that
  // date; a fixed 0 or 1 could move the result by an hour.
  t.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&t));
}

// Builds a definition list with ids m0, m1 and so on. Minimum and maximum are both 5 with a
// multiple of 1, so a mission drawn from it has target 5 and the progress tests can count on exact
// numbers. A count of 0 still gives valid JSON, with an empty array.
std::string Definitions(int count) {
  std::string json = R"({"type": "AchievementData", "achievements": [)";
  for (int i = 0; i < count; ++i) {
    // The comma goes before an entry, not after it, because JSON allows none after the last.
    if (i > 0) json += ",";
    json += R"({"id": "m)" + std::to_string(i) + R"(", "name": "Mission )" + std::to_string(i) +
            R"(", "description": "Do it {0} times", "minRequire": 5, "maxRequire": 5, "multipleRequire": 1})";
  }
  return json + "]}";
}

class MissionsTest : public engine::test::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // Pinned to the 5th of the month, which is the 5 that the tests expect in lastDay after a
    // draw.
    engine::Clock::Pin(LocalNoon(2026, 3, 5));
  }
  void TearDown() override {
    // The pin is set through a static call and is not tied to the fixture, so it has to be taken
    // off here or later tests would run at the same fixed time.
    engine::Clock::ClearPinned();
    RuntimeTest::TearDown();
  }
  // A manager on a bare object, reading `definitions` as its asset.
  Achievement& Make(const std::string& definitions) {
    engine::Resources::AddText("Test/Missions", definitions);
    engine::GameObject* g = engine::GameObject::Create("Missions");
    // The object stays inactive until the path is set. Activation is what starts the manager, and
    // by then it must know which list to read; callers look at its data straight after this
    // returns, without running a frame.
    g->SetActive(false);
    auto* a = g->AddComponent<Achievement>();
    a->achievementListPath = "Test/Missions";
    g->SetActive(true);
    return *a;
  }
  // The real one, from the boot scene.
  Achievement& Boot() {
    E().Scenes().LoadScene("Main", engine::LoadSceneMode::Additive);
    RunFrames(2);
    // EXPECT_NE and not ASSERT_NE, because gtest's ASSERT macros leave with a bare return and this
    // function returns a value.
    EXPECT_NE(Achievement::Instance(), nullptr);
    return *Achievement::Instance();
  }
  // Progress goes over the event bus with an AchievementEarned inside the std::any, not by a
  // direct call, so the tests also cover the manager's subscription and its unpacking of the
  // payload.
  void Report(const std::string& id, int amount) {
    EventManager::Instance()->PostNotification(GameEvent::OnTriggerAchievement, nullptr, AchievementEarned{id, amount});
  }
  // Parses the stored text again, so a check on this result is about what was written and not
  // about the list the manager holds in memory.
  AchievementSave Saved() {
    AchievementSave s;
    EXPECT_TRUE(engine::Json::FromJson(engine::Prefs::GetString(Achievement::SAVE_NAME), s));
    return s;
  }
};

TEST_F(MissionsTest, TargetsStayWithinTheDefinitionsRange) {
  struct Case {
    int min, max, mult;
    std::set<int> allowed;
  };
  // The bounds are multiplied, not used as they are: a factor is drawn from min up to but not
  // including max, then multiplied by mult. {2, 5, 10} gives the factors 2, 3 and 4, hence 20, 30
  // and 40 and never 50.
  const Case cases[] = {
      {2, 5, 10, {20, 30, 40}},  // the upper bound is left out
      {3, 3, 7, {21}},           // equal bounds give the lower one
      {1, 2, 1, {1}},
  };
  for (const Case& c : cases) {
    AchievementEntity e{"x", "X", "{0}", c.min, c.max, c.mult};
    std::set<int> seen;
    // Enough draws to see the whole range. With three equally likely targets, the chance that one
    // is missing after 300 draws is about 3 × (2/3)^300, too small to matter.
    for (int i = 0; i < 300; ++i) {
      const Mission m = Mission::New(e);
      EXPECT_TRUE(c.allowed.count(m.require)) << m.require;
      EXPECT_EQ(m.current, 0);
      seen.insert(m.require);
    }
    EXPECT_EQ(seen, c.allowed) << "every allowed target comes up";
  }
}

TEST_F(MissionsTest, HowManyAreDrawnFollowsTheNumberOfDefinitions) {
  // Pairs of definitions and missions drawn. The draw stops at three and also stays one short of
  // the list, min(3, k - 1): 6 and 4 give 3, 3 gives 2, 2 gives 1. A single definition gives no
  // mission, yet the day is still marked as drawn.
  const std::pair<int, size_t> cases[] = {{6, 3}, {4, 3}, {3, 2}, {2, 1}, {1, 0}, {0, 0}};
  for (auto [k, n] : cases) {
    SCOPED_TRACE(k);
    // Without this the second pass would find a list already saved for day 5 and keep it, so its
    // size would reflect the previous k.
    engine::Prefs::DeleteKey(Achievement::SAVE_NAME);
    Achievement& a = Make(Definitions(k));
    EXPECT_EQ(a.data->dailyMissions.size(), n);
    // A set drops repeats, so its size equals n only when the drawn ids all differ.
    std::set<std::string> ids;
    for (const Mission& m : a.data->dailyMissions) ids.insert(m.achievement.id);
    EXPECT_EQ(ids.size(), n) << "no definition drawn twice";
    // No definitions: nothing is drawn and the day is not marked, so a later list draws.
    EXPECT_EQ(a.data->lastDay, k == 0 ? 0 : 5);
    EXPECT_EQ(Saved().dailyMissions.size(), n) << "the draw is saved";
    // The old manager is destroyed and a frame run before the next pass makes its own, so that two
    // of them are not alive together.
    engine::Object::Destroy(&a.gameObject());
    RunFrames(1);
  }
}

TEST_F(MissionsTest, MissionsAreRedrawnOnAnotherDayNumberOnly) {
  Achievement& first = Make(Definitions(6));
  // The claimed flag marks the old list. Ids and targets can't do that, as a new draw from the
  // same six definitions may pick the same ids and always has target 5.
  first.data->dailyMissions[0].claimed = true;
  first.Save();
  const std::string drawn = engine::Prefs::GetString(Achievement::SAVE_NAME);
  engine::Object::Destroy(&first.gameObject());
  RunFrames(1);

  struct Case {
    const char* when;
    int64_t at;
    bool redrawn;
  };
  // The rule compares the day of the month alone. Noon plus 3 * 3600 seconds is 15:00 on the 5th,
  // and 5 April is again day 5, so both keep the list even though the second is a month later; 6
  // March has another number and draws.
  const Case cases[] = {
      {"later the same day", LocalNoon(2026, 3, 5) + 3 * 3600, false},
      {"the same day number a month later", LocalNoon(2026, 4, 5), false},
      {"the next day", LocalNoon(2026, 3, 6), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    // The same saved text goes back in for each pass, so no case depends on what the one before it
    // stored.
    engine::Prefs::SetString(Achievement::SAVE_NAME, drawn);
    // The clock has to move before Make, since the manager compares the days when it is activated.
    engine::Clock::Pin(c.at);
    Achievement& a = Make(Definitions(6));
    if (c.redrawn) {
      EXPECT_EQ(a.data->lastDay, 6);
      for (const Mission& m : a.data->dailyMissions) EXPECT_FALSE(m.claimed) << "a redraw discards the old list";
    } else {
      // Comparing the whole text shows that loading kept the claimed flag and the progress, and
      // that starting up did not rewrite the save in another form.
      EXPECT_EQ(engine::Prefs::GetString(Achievement::SAVE_NAME), drawn);
    }
    engine::Object::Destroy(&a.gameObject());
    RunFrames(1);
  }
}

TEST_F(MissionsTest, AnUnreadableSaveStartsAfreshAndDrawsAtOnce) {
  // Three ways to be unreadable: text that is not JSON, valid JSON that is an array and not an
  // object, and an object whose field has the wrong type. In all three the day does not count as
  // drawn, so the four definitions give three missions at once.
  for (const char* text : {"{not json", "[]", R"({"lastDay": "x"})"}) {
    SCOPED_TRACE(text);
    engine::Prefs::SetString(Achievement::SAVE_NAME, text);
    Achievement& a = Make(Definitions(4));
    EXPECT_EQ(a.data->dailyMissions.size(), 3u);
    EXPECT_EQ(a.data->lastDay, 5);
    engine::Object::Destroy(&a.gameObject());
    RunFrames(1);
  }
}

TEST_F(MissionsTest, ProgressCompletesOnceAndQueuesOneNotice) {
  Achievement& a = Make(Definitions(2));  // one mission, target 5
  const std::string id = a.data->dailyMissions.at(0).achievement.id;
  // An id that is not among today's missions is ignored, whatever its amount.
  Report("someone-else", 9);
  EXPECT_EQ(a.data->dailyMissions[0].current, 0);
  Report(id, 3);
  EXPECT_EQ(a.data->dailyMissions[0].current, 3);
  EXPECT_FALSE(a.HasNew());
  // 3 + 4 would be 7; the count is held at the target of 5 and the mission completes.
  Report(id, 4);
  const Mission& m = a.data->dailyMissions[0];
  EXPECT_EQ(m.current, 5) << "never above the target";
  EXPECT_TRUE(m.completed);
  // No frame has run since the completion, so the notice is still waiting in the queue; showing it
  // is what takes it out.
  EXPECT_EQ(a.noticeQueue.size(), 1u);
  EXPECT_TRUE(a.HasNew());
  Report(id, 4);
  EXPECT_EQ(a.data->dailyMissions[0].current, 5);
  EXPECT_EQ(a.noticeQueue.size(), 1u) << "a completed mission takes no more progress";
  EXPECT_TRUE(Saved().dailyMissions[0].completed) << "the completion is saved";
  // Events that are not progress records change nothing.
  EventManager::Instance()->PostNotification(GameEvent::OnTriggerAchievement, nullptr, std::string("m0"));
}

TEST_F(MissionsTest, TwoCompletionsInOneFrameShowTwoNoticesInTurn) {
  Achievement& a = Boot();
  ASSERT_EQ(a.data->dailyMissions.size(), 3u);
  // The targets come from the shipped definitions and vary, so they are lowered to 1 and a single
  // report completes a mission.
  for (Mission& m : a.data->dailyMissions) m.require = 1;
  Report(a.data->dailyMissions[0].achievement.id, 1);
  Report(a.data->dailyMissions[1].achievement.id, 1);
  ASSERT_EQ(a.noticeQueue.size(), 2u);
  // One frame is enough for the first notice to leave the queue and go on show.
  RunFrames(1);
  EXPECT_TRUE(a.showing);
  EXPECT_EQ(a.missionName->GetText(), a.data->dailyMissions[0].achievement.name);
  EXPECT_EQ(a.noticeQueue.size(), 1u) << "the second waits for the first";
  // A notice takes the hold time plus twice kNoticeInSeconds. The extra 0.1 s carries the test
  // past its end, to where the second one has taken its place.
  RunSeconds(Achievement::kNoticeHoldSeconds + 2 * Achievement::kNoticeInSeconds + 0.1);
  EXPECT_EQ(a.missionName->GetText(), a.data->dailyMissions[1].achievement.name);
  EXPECT_TRUE(a.noticeQueue.empty());
  RunSeconds(Achievement::kNoticeHoldSeconds + 2 * Achievement::kNoticeInSeconds + 0.1);
  EXPECT_FALSE(a.showing);
  EXPECT_FALSE(a.notice->ActiveSelf());
}

TEST_F(MissionsTest, AClaimPaysFiftyGemsWhenTheIconsLandAndOnlyOnce) {
  Achievement& a = Boot();
  for (Mission& m : a.data->dailyMissions) m.require = 1;
  const std::string id = a.data->dailyMissions[0].achievement.id;
  Report(id, 1);
  a.OpenMenu();
  // Rows follow the order of dailyMissions: row 0 belongs to the mission just completed, row 1 to
  // one that is still open.
  MissionItemView& row = *a.missions.at(0).Get();
  engine::Button& claim = *row.claimButton.Get();
  EXPECT_TRUE(claim.Interactable());
  EXPECT_FALSE(a.missions[1]->claimButton->Interactable()) << "not completed: nothing to claim";
  // The balance is read before the claim, so the checks below work on the difference and not on a
  // starting amount.
  const int gems = Profile::Instance()->Gem();

  // Claiming has two steps. The mission is marked claimed and the button hidden at once, which
  // blocks a second claim, while the gems are added only when the flying icons arrive.
  row.OnClaimClick();
  EXPECT_EQ(Profile::Instance()->Gem(), gems) << "the gems are still flying";
  EXPECT_GT(row.collectAnimation->InFlight(), 0);
  EXPECT_FALSE(row.claimButton->gameObject().ActiveSelf()) << "the claim button goes";
  EXPECT_TRUE(row.completedObject->ActiveSelf());
  EXPECT_TRUE(a.data->dailyMissions[0].claimed);
  EXPECT_FALSE(a.HasNew());
  a.CloseMenu();  // the screen goes before they land: the pay still comes, once
  RunSeconds(2.0);
  EXPECT_EQ(Profile::Instance()->Gem(), gems + MissionItemView::REWARD_GEM);
  // A further two seconds would bring out a second payment that arrives late.
  RunSeconds(2.0);
  EXPECT_EQ(Profile::Instance()->Gem(), gems + MissionItemView::REWARD_GEM);
  EXPECT_TRUE(Saved().dailyMissions[0].claimed);
}

TEST_F(MissionsTest, TheCollectAnimationRunsItsActionOnceWhateverHappens) {
  struct Case {
    const char* what;
    bool withCounter;
    bool destroyCounterMidway;
  };
  const Case cases[] = {{"lands on the counter", true, false},
                        {"the counter's screen goes mid-flight", true, true},
                        {"no counter: at once", false, false}};
  Boot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Counter and claim button hang under one canvas. Destroying that canvas therefore removes
    // both the target of the flight and the component that started it, and the action must still
    // run.
    engine::GameObject* canvasObj = engine::GameObject::Create("Screen");
    canvasObj->AddComponent<engine::Canvas>();
    canvasObj->AddComponent<engine::RectTransform>();
    engine::GameObject* counterObj = engine::GameObject::Create("Counter", &canvasObj->transform());
    counterObj->AddComponent<engine::RectTransform>();
    auto* counter = counterObj->AddComponent<GlobalCoin>();
    engine::GameObject* button = engine::GameObject::Create("Claim", &canvasObj->transform());
    button->AddComponent<engine::RectTransform>();
    auto* fly = button->AddComponent<CollectAnimation>();
    if (c.withCounter) fly->counter = counter;
    int runs = 0;
    // The counter shows how often the action ran. With no counter to fly to, it has already run
    // when Play returns.
    fly->Play([&runs] { ++runs; });
    if (!c.withCounter) {
      EXPECT_EQ(runs, 1);
    } else {
      EXPECT_EQ(runs, 0);
      RunFrames(10);
      if (c.destroyCounterMidway) engine::Object::Destroy(canvasObj);
      RunSeconds(2.0);
      EXPECT_EQ(runs, 1);
    }
    // Waits on after the first run to catch a second one, for instance from an icon that lands
    // later.
    RunSeconds(1.0);
    EXPECT_EQ(runs, 1);
    if (!c.destroyCounterMidway) engine::Object::Destroy(canvasObj);
    RunFrames(1);
  }
}

TEST_F(MissionsTest, TheBadgeFollowsWaitingClaims) {
  Achievement& a = Boot();
  engine::GameObject* g = engine::GameObject::Create("Button");
  engine::GameObject* badge = engine::GameObject::Create("Badge", &g->transform());
  // Switched off while the badge is wired in, as the button sets its badge when it is activated.
  g->SetActive(false);
  auto* button = g->AddComponent<MissionButton>();
  button->noticeAnimation = badge;
  g->SetActive(true);
  // The badge object was created active, so finding it off shows that the button itself put it
  // out, there being nothing to claim yet.
  EXPECT_FALSE(badge->ActiveSelf());
  for (Mission& m : a.data->dailyMissions) m.require = 1;
  // No frame runs between the report and the check: the badge has to change within the
  // notification itself. The same goes for the claim below.
  Report(a.data->dailyMissions[2].achievement.id, 1);
  EXPECT_TRUE(badge->ActiveSelf()) << "lit by the completion notice";
  a.OpenMenu();
  a.missions.at(2)->OnClaimClick();
  EXPECT_FALSE(badge->ActiveSelf()) << "put out by the claim";
}

TEST_F(MissionsTest, TheShippedDefinitionsAreValid) {
  auto data = AchievementData::Load(AchievementData::kDefaultPath);
  ASSERT_NE(data, nullptr);
  // Four definitions would be enough for a full draw of three; six is the number of ids the loop
  // at the end looks for.
  ASSERT_GE(data->achievements.size(), 6u);
  std::set<std::string> ids;
  for (const AchievementEntity& e : data->achievements) {
    SCOPED_TRACE(e.id);
    ids.insert(e.id);
    EXPECT_FALSE(e.name.empty());
    EXPECT_NE(e.description.find("{0}"), std::string::npos);
    EXPECT_GE(e.minRequire, 1);
    // Equal bounds are allowed and give a fixed target. A maximum below the minimum would leave no
    // factor to draw.
    EXPECT_TRUE(e.maxRequire > e.minRequire || e.maxRequire == e.minRequire);
    EXPECT_FALSE(engine::Resources::Resolve(e.id, {".png"}).empty()) << "an icon at the id's path";
  }
  // Two definitions with the same id would make the set smaller than the list. Progress reports
  // name a mission by id alone, so ids have to be unique.
  EXPECT_EQ(ids.size(), data->achievements.size());
  // Every shipped mission is one the game reports.
  for (const char* id : {"get-ranks", "knock-out", "win-match", "play-match", "collect-key", "pick-weapon"})
    EXPECT_TRUE(ids.count(id)) << id;
}

// What the match reports, heard on the bus.
class MatchReportsTest : public match_test::MatchTest {
 protected:
  std::vector<AchievementEarned> heard;
  // A listener that copies progress reports into the fixture's vector through a plain pointer,
  // which Listen sets before it subscribes.
  struct Ear : engine::Component {
    KA_COMPONENT(Ear)

   public:
    std::vector<AchievementEarned>* out = nullptr;
    void On(GameEvent, engine::Component*, const std::any& p) {
      // The pointer form of any_cast gives null for another payload type where the reference form
      // would throw, so other payloads are skipped.
      if (const auto* e = std::any_cast<AchievementEarned>(&p)) out->push_back(*e);
    }
  };
  void Listen() {
    engine::GameObject* g = engine::GameObject::Create("Ear");
    auto* ear = g->AddComponent<Ear>();
    ear->out = &heard;
    // Keeps the listener alive through scene changes, so that reports made as a match gives way to
    // its result are still heard.
    engine::DontDestroyOnLoad(g);
    EventManager::Instance()->AddListener(GameEvent::OnTriggerAchievement, EventManager::OnEvent::Bind(ear, &Ear::On));
  }
  // Adds up the amounts, not the number of events: one report of 2 counts the same as two reports
  // of 1.
  int Count(const std::string& id) {
    int n = 0;
    for (const AchievementEarned& e : heard)
      if (e.id == id) n += e.amount;
    return n;
  }
};

TEST_F(MatchReportsTest, KnockOutsCountForThePlayersBlowsOnly) {
  LoadMatch();
  Match().Play();
  Listen();
  CharacterBase* player = Match().Player();
  CharacterBase* enemy = Enemies().at(0);
  {
    // The player is the striker for as long as this object lives, which is why it sits in a block
    // of its own. After the closing brace a knock-out has no striker again.
    CharacterBase::BlowFrom blow(player);
    enemy->KnockOut(engine::Vector3::Up());
    enemy->KnockOut(engine::Vector3::Up());  // one blow, one knock-out
  }
  EXPECT_EQ(Count("knock-out"), 1);
  {
    // With another enemy as the striker the total stays at 1, for the player being knocked out as
    // well.
    CharacterBase::BlowFrom blow(Enemies().at(1));
    enemy->KnockOut(engine::Vector3::Up());
    player->KnockOut(engine::Vector3::Up());
  }
  enemy->KnockOut(engine::Vector3::Up());  // nobody's blow (a fall)
  EXPECT_EQ(Count("knock-out"), 1);
}

TEST_F(MatchReportsTest, TheResultReportsPlayedAndWonMatches) {
  for (bool win : {true, false}) {
    SCOPED_TRACE(win);
    Start();
    LoadMatch();
    Match().Play();
    Listen();
    EndMatch(win);
    // A lost match still counts as played; only the win report depends on the outcome.
    EXPECT_EQ(Count("play-match"), 1);
    EXPECT_EQ(Count("win-match"), win ? 1 : 0);
    EXPECT_EQ(Count("collect-key"), 0) << "no key was picked up";
    // Count adds up all that was heard, so without this the second pass would find two played
    // matches and one win.
    heard.clear();
  }
}

}  // namespace
