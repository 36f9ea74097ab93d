/*
 * Keeps one row of counters per weapon kind in a table that lives across matches. The hooks add to
 * it only while On() holds, and TakeLine turns it into text and empties it, so it has to be called
 * once per match to keep matches apart.
 */
#include "game/devtools/FightStats.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "engine/core/GameObject.h"
#include "game/match/CharacterBase.h"
#include "game/match/Gameplay.h"
#include "game/weapons/Weapon.h"

namespace fight_stats {
namespace {

struct Row {
  double held = 0;
  double playerHeld = 0;  // of which in the player's hands
  double dealt = 0;
  int swings = 0;
  int refused = 0;
  int hits = 0;
};

// Ordered by name so the line reads the same in every match.
std::map<std::string, Row, std::less<>>& Rows() {
  static std::map<std::string, Row, std::less<>> rows;
  return rows;
}

Row& RowOf(std::string_view kind) {
  auto& rows = Rows();
  // The table's transparent comparison lets a view be looked up directly; a string is built only
  // for a kind's first row.
  auto it = rows.find(kind);
  if (it == rows.end()) it = rows.emplace(std::string(kind), Row{}).first;
  return it->second;
}

}  // namespace

bool On() {
  // The environment is read once, on the first call, so later changes have no effect. Any value
  // starting with "0" counts as off.
  static const bool on = [] {
    const char* v = std::getenv("KNOCKABOUT_FIGHT_STATS");
    return v != nullptr && *v != '\0' && *v != '0';
  }();
  return on;
}

// The result is a view that owns no text, so it should not be kept beyond the weapon's life.
std::string_view KindOf(const Weapon* weapon) {
  return weapon != nullptr ? std::string_view(weapon->gameObject().Name()) : std::string_view("hands");
}

void Dealt(std::string_view kind, float damage) {
  if (!On()) return;
  Row& row = RowOf(kind);
  row.dealt += damage;
  ++row.hits;
}

void Swing(std::string_view kind, bool refused) {
  if (!On()) return;
  Row& row = RowOf(kind);
  if (refused)
    ++row.refused;
  else
    ++row.swings;
}

void Held(const Gameplay& match, float seconds) {
  if (!On()) return;
  for (const auto& ref : match.characters) {
    const CharacterBase* c = ref.Get();
    if (c == nullptr || c->Death()) continue;
    Row& row = RowOf(KindOf(c->weapon.Get()));
    // Seconds add up over fighters: three with empty hands for 0.5 s add 1.5 to "hands". Those
    // knocked down but not dead count too.
    row.held += seconds;
    if (c->isPlayer) row.playerHeld += seconds;
  }
}

std::string TakeLine() {
  std::string line;
  for (const auto& [kind, row] : Rows()) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s%s=held:%.2f,player:%.2f,dealt:%.4f,swings:%d,refused:%d,hits:%d",
                  line.empty() ? "" : " ", kind.c_str(), row.held, row.playerHeld, row.dealt, row.swings, row.refused, row.hits);
    line += buf;
  }
  Rows().clear();
  return line;
}

}  // namespace fight_stats
