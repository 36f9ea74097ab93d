/*
 * Wins change only the stored rank and score, through static methods that need no board in the
 * scene. Opening the board turns the gap between the stored rank and the rank last shown into a
 * tween that redraws the rows at each step. Both the direct path and the animated one end in
 * FinishClimb, which stores the new shown rank and thereby closes the gap. Opponents are not
 * stored: their names and scores are recomputed from rank numbers on every redraw.
 */
#include "game/screens/Leaderboard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/data/Prefs.h"
#include "engine/data/SceneFile.h"
#include "game/foundation/NamesGenerator.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SoundManager.h"
#include "game/screens/Missions.h"

KA_REGISTER_COMPONENT(LeaderboardRow)
KA_REGISTER_COMPONENT(Leaderboard)
KA_REGISTER_COMPONENT(LeaderboardButton)

namespace {

Leaderboard* g_instance = nullptr;

[[maybe_unused]] const bool kInstanceReset = [] {
  engine::Engine::AddStaticReset([] { g_instance = nullptr; });
  return true;
}();

constexpr engine::Color kRowColor{0, 0, 0, 0.45f};
constexpr engine::Color kPlayerRowColor{0.96f, 0.77f, 0.26f, 0.9f};

// Scrambles the bits so that neighbouring ranks give unrelated values. It keeps no state, so a
// rank gets the same result on every redraw, which a random draw would not give.
uint32_t Mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

}  // namespace

void LeaderboardRow::Show(int rank, const std::string& name, int score, bool player) {
  if (engine::Text* t = rankText.Get()) t->SetText("#" + std::to_string(rank));
  if (engine::Text* t = nameText.Get()) t->SetText(name);
  if (engine::Text* t = scoreText.Get()) t->SetText(std::to_string(score));
  if (engine::Image* i = background.Get()) i->SetColor(player ? kPlayerRowColor : kRowColor);
}

Leaderboard* Leaderboard::Instance() { return g_instance; }

void Leaderboard::Awake() {
  g_instance = this;
  for (LeaderboardRow* row : gameObject().GetComponentsInChildren<LeaderboardRow>(true)) rows_.emplace_back(row);
  if (engine::GameObject* p = panel.Get()) p->SetActive(false);
}

void Leaderboard::OnDestroy() {
  // A newer board may already have taken the slot in its Awake; the check keeps an older one from
  // clearing it.
  if (g_instance == this) g_instance = nullptr;
}

// Reading the rank can write it: the first draw is stored at once, or each call would return a
// different rank.
int Leaderboard::PlayerRank() {
  if (!engine::Prefs::HasKey(PLAYER_RANK_KEY)) {
    engine::Prefs::SetInt(PLAYER_RANK_KEY, engine::Random::Range(kFirstRankMin, kFirstRankMax));
    engine::Prefs::RequestSave();
  }
  return std::max(1, engine::Prefs::GetInt(PLAYER_RANK_KEY));
}

int Leaderboard::PlayerScore() { return std::max(0, engine::Prefs::GetInt(PLAYER_SCORE_KEY, 0)); }

int Leaderboard::PointsForWin(int arenaLevel) { return kPointsPerWin + kPointsPerArenaLevel * std::max(0, arenaLevel); }

int Leaderboard::RanksGained(int rank, int points) {
  if (rank <= 1 || points <= 0) return 0;
  // Rank 10500 with 100 points passes 210 places; rank 30 works out at 0 and is raised to 1. The
  // product is taken in 64 bits so that a large rank cannot overflow it.
  const int64_t pass = std::max<int64_t>(1, static_cast<int64_t>(rank) * points / kRankDivisor);
  return static_cast<int>(std::min<int64_t>(pass, rank - 1));
}

// Wins between two looks at the board add up to one climb, because the shown rank is written here
// only when missing. From 10500, two 100-point wins lead to 10290 and then 10085, and the next
// Open climbs all 415 places.
void Leaderboard::AddWin(int arenaLevel) {
  const int rank = PlayerRank();
  const int points = PointsForWin(arenaLevel);
  // The board's first look starts its climb from where the player stood before.
  if (!engine::Prefs::HasKey(SHOWN_RANK_KEY)) engine::Prefs::SetInt(SHOWN_RANK_KEY, rank);
  const int64_t score = std::min<int64_t>(static_cast<int64_t>(PlayerScore()) + points, INT32_MAX);
  engine::Prefs::SetInt(PLAYER_SCORE_KEY, static_cast<int>(score));
  engine::Prefs::SetInt(PLAYER_RANK_KEY, rank - RanksGained(rank, points));
  engine::Prefs::RequestSave();
}

std::string Leaderboard::NameAt(int rank) {
  const auto* list = AINamesGenerator::Utils::CurrentNamesList();
  if (list == nullptr || list->names.empty()) return "Fighter " + std::to_string(rank);
  // Two ranks can land on the same name, and a change in the list's length reshuffles them.
  return list->names[Mix(static_cast<uint32_t>(rank)) % list->names.size()];
}

// Opponents above the player lead by a few points a place, those below trail; the
// steps vary by rank so the column does not read as a ruler.
int Leaderboard::ScoreAt(int rank, int playerRank, int playerScore) {
  // Walks outward from the player, adding each passed rank's own step of 1 to 9, so scores never
  // rise as rank numbers grow. Far below a low-scoring player they level off at 0.
  int64_t score = playerScore;
  if (rank < playerRank)
    for (int r = playerRank - 1; r >= rank; --r) score += 1 + Mix(static_cast<uint32_t>(r) * 2654435761U) % 9;
  else
    for (int r = playerRank + 1; r <= rank; ++r) score -= 1 + Mix(static_cast<uint32_t>(r) * 2654435761U) % 9;
  return static_cast<int>(std::clamp<int64_t>(score, 0, INT32_MAX));
}

// The player's row sits in the middle, or as high as the ranks allow near the top.
void Leaderboard::ShowAround(int playerRank) {
  if (rows_.empty()) return;
  const int n = static_cast<int>(rows_.size());
  // With 7 rows, rank 10 shows 7 to 13 with the player fourth; rank 2 shows 1 to 7 with the player
  // second.
  const int first = std::max(1, playerRank - n / 2);
  const Profile* profile = Profile::Instance();
  const std::string me = profile != nullptr ? profile->PlayerName() : "Player";
  const int score = PlayerScore();
  for (int i = 0; i < n; ++i) {
    LeaderboardRow* row = rows_[i].Get();
    if (row == nullptr) continue;
    const int rank = first + i;
    const bool player = rank == playerRank;
    row->Show(rank, player ? me : NameAt(rank), player ? score : ScoreAt(rank, playerRank, score), player);
  }
}

void Leaderboard::Open() {
  if (engine::GameObject* p = panel.Get()) p->SetActive(true);
  const int rank = PlayerRank();
  const int from = engine::Prefs::HasKey(SHOWN_RANK_KEY) ? engine::Prefs::GetInt(SHOWN_RANK_KEY) : rank;
  // Dropped without landing: the shown rank is still the old one, so reopening mid-climb replays
  // it from the start.
  climb_.Kill();
  if (from <= rank) {
    ShowAround(rank);
    FinishClimb(from, rank);
    return;
  }
  ShowAround(from);
  engine::Ref<Leaderboard> self(this);
  climb_ = engine::Tweening::Float(static_cast<float>(from), static_cast<float>(rank), kClimbSeconds, [self](float r) {
    if (Leaderboard* b = self.Get()) b->ShowAround(static_cast<int>(std::lround(r)));
  });
  climb_.SetUpdate(true).SetEase(engine::Ease::OutQuad).SetTarget(this);
  climb_.OnComplete([self, from, rank] {
    if (Leaderboard* b = self.Get()) b->FinishClimb(from, rank);
  });
  if (!climb_.IsActive()) FinishClimb(from, rank);
}

void Leaderboard::FinishClimb(int from, int to) {
  ShowAround(to);
  // Stored before the report and equal to the current rank from then on, so the same places are
  // not reported again at the next opening.
  engine::Prefs::SetInt(SHOWN_RANK_KEY, to);
  engine::Prefs::RequestSave();
  if (from > to) {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySFX(SFXConst::UI_CLAIM());
    ReportMissionProgress("get-ranks", from - to);
  }
}

// Closing mid-climb lands the climb first, so the ranks it shows are never lost.
void Leaderboard::Close() {
  if (climb_.IsActive()) climb_.Kill(true);
  if (engine::GameObject* p = panel.Get()) p->SetActive(false);
}

bool Leaderboard::IsOpen() const {
  const engine::GameObject* p = panel.Get();
  return p != nullptr && p->ActiveInHierarchy();
}

bool Leaderboard::CallByName(const std::string& method) {
  if (method == "Open") Open();
  else if (method == "Close") Close();
  else return false;
  return true;
}

void LeaderboardButton::Open() {
  if (Leaderboard* board = Leaderboard::Instance()) board->Open();
}

bool LeaderboardButton::CallByName(const std::string& method) {
  if (method != "Open") return false;
  Open();
  return true;
}
