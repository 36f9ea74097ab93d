#pragma once
// What each weapon kind does in the fights of a run, for tuning the weapons and the
// arenas: seconds held, damage dealt (in health bars), attacks started, attacks the
// weapon refused, blows landed; of the seconds held, those in the player's hands. Off unless KNOCKABOUT_FIGHT_STATS is set; then the
// match runner logs one "fight stats" line per match and starts afresh. The hooks
// only count: they draw no random numbers and change nothing, so a run prints the same
// match lines with the counting on or off.
#include <string>
#include <string_view>

class Gameplay;
class Weapon;

namespace fight_stats {

bool On();
// The kind a fighter fights with: the weapon's name, "hands" without one.
std::string_view KindOf(const Weapon* weapon);
void Dealt(std::string_view kind, float damage);
// An attack started with `kind`; `refused` when the weapon would not attack.
void Swing(std::string_view kind, bool refused = false);
// Adds `seconds` of holding to every live fighter's kind.
void Held(const Gameplay& match, float seconds);
// "hands=held:.. player:.. dealt:.. swings:.. refused:.. hits:.. Bat=..." for the match so far,
// then forgets it.
std::string TakeLine();

}  // namespace fight_stats
