#include "game/foundation/UserSettings.h"

#include "engine/data/Prefs.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SoundManager.h"

namespace {
// Stored as int: on when greater than 0; an absent key is on.
bool ReadSwitch(const char* key) { return engine::Prefs::GetInt(key, 1) > 0; }
void WriteSwitch(const char* key, bool on) {
  engine::Prefs::SetInt(key, on ? 1 : 0);
  Profile::Checkpoint();
}
}  // namespace

bool UserSettings::MusicOn() const { return ReadSwitch("MusicOn"); }
void UserSettings::SetMusicOn(bool on) {
  WriteSwitch("MusicOn", on);
  // Quietly: a manager that was never made has no music to start or stop yet, and
  // during shutdown there is nothing to play.
  if (SoundManager* sm = SoundManager::InstanceIfAlive()) sm->RefreshMusic();
}
bool UserSettings::SoundOn() const { return ReadSwitch("SoundOn"); }
void UserSettings::SetSoundOn(bool on) { WriteSwitch("SoundOn", on); }
bool UserSettings::VibrateOn() const { return ReadSwitch("VibrateOn"); }
void UserSettings::SetVibrateOn(bool on) { WriteSwitch("VibrateOn", on); }
float UserSettings::LevelListPosition() const { return engine::Prefs::GetFloat("LevelListPosition", 1.0f); }
// Not a checkpoint: a list's scroll position may change every frame while it moves,
// and losing it costs the player nothing; it goes with the next save.
void UserSettings::SetLevelListPosition(float position) { engine::Prefs::SetFloat("LevelListPosition", position); }
