#pragma once
// The player's device settings. No cache: every read and write goes straight to the
// preferences store, which is the state. A change is a checkpoint (Profile::Checkpoint):
// a setting the player just switched should not come back after a crash.
#include "game/foundation/Singleton.h"

class UserSettings : public Singleton<UserSettings> {
  KA_COMPONENT(UserSettings)

 public:
  bool MusicOn() const;
  void SetMusicOn(bool on);
  bool SoundOn() const;
  void SetSoundOn(bool on);
  bool VibrateOn() const;
  void SetVibrateOn(bool on);
  float LevelListPosition() const;
  void SetLevelListPosition(float position);
};
