// The leaderboard: the first rank, the score rule and the climb it buys, the board's
// rows around the player, and the climb shown once with its ranks reported as the
// "get-ranks" mission progress.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/data/Prefs.h"
#include "game/foundation/AchievementEarned.h"
#include "game/foundation/Profile.h"
#include "game/screens/Leaderboard.h"
#include "tests/support/TestWorld.h"

namespace {

// Checks the player's rank and score, kept in prefs and reached through static functions, and the
// board that plays the climb between the last shown rank and the current one. Wins change the
// stored values first. Opening the board then starts the climb, and its end or an early close
// reports the ranks gained as an achievement event. The fixture collects those events in a list,
// so a test must boot the scene and start listening before it opens the board.
class LeaderboardTest : public engine::test::RuntimeTest {
 protected:
  // Additive loading keeps the scenes already present. Only tests that need the board object call
  // this, since the static rank and score functions work without it.
  Leaderboard& Boot() {
    E().Scenes().LoadScene("Main", engine::LoadSceneMode::Additive);
    RunFrames(2);
    EXPECT_NE(Leaderboard::Instance(), nullptr);
    return *Leaderboard::Instance();
  }
  std::vector<LeaderboardRow*> Rows() {
    return Leaderboard::Instance()->gameObject().GetComponentsInChildren<LeaderboardRow>(true);
  }
  int Climbed() {
    int n = 0;
    // Adds up the amounts instead of counting events, so a climb reported twice shows as a doubled
    // total.
    for (const AchievementEarned& e : heard)
      if (e.id == "get-ranks") n += e.amount;
    return n;
  }
  void Listen() {
    engine::GameObject* g = engine::GameObject::Create("Ear");
    auto* ear = g->AddComponent<Ear>();
    ear->out = &heard;
    EventManager::Instance()->AddListener(GameEvent::OnTriggerAchievement, EventManager::OnEvent::Bind(ear, &Ear::On));
  }
  struct Ear : engine::Component {
    KA_COMPONENT(Ear)

   public:
    std::vector<AchievementEarned>* out = nullptr;
    void On(GameEvent, engine::Component*, const std::any& p) {
      // The pointer form of any_cast gives null for another payload type, so such events are
      // skipped without throwing.
      if (const auto* e = std::any_cast<AchievementEarned>(&p)) out->push_back(*e);
    }
  };
  std::vector<AchievementEarned> heard;
};

TEST_F(LeaderboardTest, TheFirstRankIsDrawnOnceAndKept) {
  // Nothing may be stored yet, so that the first call to PlayerRank has to draw the rank.
  EXPECT_FALSE(engine::Prefs::HasKey(Leaderboard::PLAYER_RANK_KEY));
  const int rank = Leaderboard::PlayerRank();
  EXPECT_GE(rank, Leaderboard::kFirstRankMin);
  // The upper bound is exclusive.
  EXPECT_LT(rank, Leaderboard::kFirstRankMax);
  EXPECT_EQ(Leaderboard::PlayerRank(), rank);
  EXPECT_EQ(Leaderboard::PlayerScore(), 0) << "no score: 0";
  RunFrames(1);  // the checkpoint lands at the frame's end
  Stop();
  Start(7);  // another launch, another seed: the rank stays
  EXPECT_EQ(Leaderboard::PlayerRank(), rank);
}

TEST_F(LeaderboardTest, AWinsRanksShrinkTowardTheTop) {
  struct Case {
    int rank, points, gained;
  };
  // The expected values fit rank * points / 5000 rounded down: 10500 * 110 / 5000 = 231 and 100 *
  // 110 / 5000 = 2.2, so 2. Rank 30 gives 0.66, which is raised to 1, while rank 1 has no place
  // left to gain.
  const Case cases[] = {
      {10500, 110, 231},  // far down: hundreds of places
      {1000, 150, 30},
      {100, 110, 2},
      {30, 110, 1},  // at least one place a win
      {2, 1000, 1},  // never past the top
      {1, 500, 0},
      {5000, 0, 0},  // nothing earned, nothing passed
  };
  for (const Case& c : cases) EXPECT_EQ(Leaderboard::RanksGained(c.rank, c.points), c.gained) << c.rank << " " << c.points;
  EXPECT_EQ(Leaderboard::PointsForWin(0), 100);
  EXPECT_EQ(Leaderboard::PointsForWin(3), 130);
}

TEST_F(LeaderboardTest, TheClimbIsShownOnceThenReportedAsRanks) {
  Leaderboard& board = Boot();
  Listen();
  // A fixed rank replaces the random first one, so the 110 points of AddWin(1) must buy the 231
  // places from the table above.
  engine::Prefs::SetInt(Leaderboard::PLAYER_RANK_KEY, 10500);
  Leaderboard::AddWin(1);
  EXPECT_EQ(Leaderboard::PlayerScore(), 110);
  const int rank = Leaderboard::PlayerRank();
  EXPECT_EQ(rank, 10500 - 231);
  EXPECT_EQ(engine::Prefs::GetInt(Leaderboard::SHOWN_RANK_KEY), 10500) << "the climb starts where the player stood";

  board.Open();
  EXPECT_TRUE(board.IsOpen());
  EXPECT_TRUE(board.Climbing());
  EXPECT_EQ(Climbed(), 0) << "reported after the climb, not before";
  RunSeconds(Leaderboard::kClimbSeconds + 0.1);
  EXPECT_FALSE(board.Climbing());
  EXPECT_EQ(Climbed(), 231);
  // The player's row, named and scored, sits among generated names.
  bool found = false;
  for (LeaderboardRow* row : Rows())
    if (row->rankText->GetText() == "#" + std::to_string(rank)) {
      found = true;
      EXPECT_EQ(row->nameText->GetText(), Profile::Instance()->PlayerName());
      EXPECT_EQ(row->scoreText->GetText(), "110");
    } else {
      EXPECT_FALSE(row->nameText->GetText().empty());
    }
  // Without this the loop would also pass if no row carried the player's rank.
  EXPECT_TRUE(found);

  board.Close();
  board.Open();
  RunSeconds(Leaderboard::kClimbSeconds + 0.1);
  EXPECT_EQ(Climbed(), 231) << "a climb is shown and counted once";
}

TEST_F(LeaderboardTest, ClosingMidClimbStillCountsIt) {
  Leaderboard& board = Boot();
  Listen();
  // Both wins come before the board opens, so one climb has to cover them together.
  engine::Prefs::SetInt(Leaderboard::PLAYER_RANK_KEY, 2000);
  Leaderboard::AddWin(0);
  Leaderboard::AddWin(0);
  board.Open();
  RunFrames(5);
  board.Close();
  // No frame runs after Close, so the report must be made inside it, and for the whole climb, not
  // just the part already shown.
  EXPECT_EQ(Climbed(), 2000 - Leaderboard::PlayerRank());
  EXPECT_FALSE(board.IsOpen());
}

TEST_F(LeaderboardTest, OpponentsKeepTheirNamesAndOrder) {
  Boot();
  for (int rank : {1, 57, 10499}) EXPECT_EQ(Leaderboard::NameAt(rank), Leaderboard::NameAt(rank));
  // Scores fall as ranks go down, through the player's own.
  int previous = Leaderboard::ScoreAt(95, 100, 500);
  // The player holds rank 100 with 500 points, so rank 99 must score above 500 and rank 101 below
  // it. The strict comparison rules out ties as well.
  for (int rank = 96; rank <= 105; ++rank) {
    const int s = rank == 100 ? 500 : Leaderboard::ScoreAt(rank, 100, 500);
    EXPECT_LT(s, previous) << rank;
    previous = s;
  }
  // With the player first on 0 points there is no room for lower scores, so the result has to stop
  // at zero.
  EXPECT_GE(Leaderboard::ScoreAt(10999, 1, 0), 0) << "never below zero";
}

}  // namespace
