#pragma once
// The local leaderboard: the player among generated names, ranked by score.
//
// The score rule lives here: a won match earns kPointsPerWin plus kPointsPerArenaLevel
// for each level of the arena it was won in; lost matches earn nothing. Each win also
// passes max(1, rank * points / kRankDivisor) ranks (never above first), so a player far
// down climbs hundreds of places a win and one near the top a few. The result screen
// applies the win (AddWin) and saves at once; the board shows the climb the next time
// it opens, from the rank it last showed, and only then posts the ranks gained as the
// mission progress "get-ranks".
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "game/items/SceneEvent.h"

class LeaderboardRow : public engine::Component {
  KA_COMPONENT(LeaderboardRow)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("rankText", &LeaderboardRow::rankText);
    f("nameText", &LeaderboardRow::nameText);
    f("scoreText", &LeaderboardRow::scoreText);
    f("background", &LeaderboardRow::background);
  }

  engine::Ref<engine::Text> rankText;
  engine::Ref<engine::Text> nameText;
  engine::Ref<engine::Text> scoreText;
  engine::Ref<engine::Image> background;

  void Show(int rank, const std::string& name, int score, bool player);
};

class Leaderboard : public engine::Component, public SceneCallTarget {
  KA_COMPONENT(Leaderboard)

 public:
  static constexpr const char* PLAYER_RANK_KEY = "PLAYER_RANK_KEY";
  static constexpr const char* PLAYER_SCORE_KEY = "PLAYER_SCORE_KEY";
  // The rank the board last showed: the start of the next climb.
  static constexpr const char* SHOWN_RANK_KEY = "LEADERBOARD_SHOWN_RANK";
  static constexpr int kFirstRankMin = 10000, kFirstRankMax = 11000;  // max excluded
  static constexpr int kPointsPerWin = 100;
  static constexpr int kPointsPerArenaLevel = 10;
  static constexpr int kRankDivisor = 5000;
  static constexpr float kClimbSeconds = 1.5f;

  template <class F>
  static void DeclareFields(F& f) {
    f("panel", &Leaderboard::panel);
    f("titleText", &Leaderboard::titleText);
  }

  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Text> titleText;

  static Leaderboard* Instance();

  // The stored rank, drawing the first one when there is none yet.
  static int PlayerRank();
  static int PlayerScore();
  static int PointsForWin(int arenaLevel);
  static int RanksGained(int rank, int points);
  // A won match: raises the score and the rank and saves them.
  static void AddWin(int arenaLevel);
  // Someone's name for a rank: the same name for the same rank on every open.
  static std::string NameAt(int rank);
  // The score shown for an opponent at `rank` while the player is at `playerRank`.
  static int ScoreAt(int rank, int playerRank, int playerScore);

  void Open();
  void Close();
  bool IsOpen() const;
  // The climb is running.
  bool Climbing() const { return climb_.IsActive(); }
  bool CallByName(const std::string& method) override;

  void Awake() override;
  void OnDestroy() override;

 private:
  void ShowAround(int playerRank);
  void FinishClimb(int from, int to);
  // The rows below the board, in child order, found once at Awake.
  std::vector<engine::Ref<LeaderboardRow>> rows_;
  engine::TweenHandle climb_;
};

// Opens the leaderboard from another screen.
class LeaderboardButton : public engine::Component, public SceneCallTarget {
  KA_COMPONENT(LeaderboardButton)

 public:
  void Open();
  bool CallByName(const std::string& method) override;
};
