#pragma once
// Sound effects by name: every effect in the game plays as a one-shot on one source,
// gated by the sound setting. Clips load on first use and stay cached.
#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "game/foundation/Singleton.h"

class SoundManager : public Singleton<SoundManager> {
  KA_COMPONENT(SoundManager)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("sfxAS", &SoundManager::sfxAS);
    f("resourceFolder", &SoundManager::resourceFolder);
    f("musicAS", &SoundManager::musicAS);
    f("musicVolume", &SoundManager::musicVolume);
  }

  engine::Ref<engine::AudioSource> sfxAS;
  std::string resourceFolder = "Sounds";
  float volume = 1.0f;

  float VolumeMultiplier() const { return volumeMultiplier_; }
  void SetVolumeMultiplier(float v) { volumeMultiplier_ = v; }
  std::map<std::string, std::shared_ptr<const engine::AudioClip>>& Dict();
  void Serialize();
  void PlaySFX(const std::string& key, float _volume = 1.0f);

  // The music: one looping source of its own, on a child of this object so that it
  // outlives every scene as the manager does. It plays exactly while MusicOn; the
  // setting's writer calls RefreshMusic, so switching it is heard at once.
  engine::Ref<engine::AudioSource> musicAS;
  float musicVolume = 0.45f;
  // Starts the loop when MusicOn and it is not playing, stops it when off. A missing
  // clip is logged like a missing effect, once per try.
  void RefreshMusic();
  bool MusicPlaying() const;

  void Awake() override;

 private:
  void PreloadEffects();
  float volumeMultiplier_ = 1.0f;
  std::unique_ptr<std::map<std::string, std::shared_ptr<const engine::AudioClip>>> dict_;
  // Effects read at boot that have not played yet.
  std::map<std::string, std::shared_ptr<const engine::AudioClip>> preloaded_;
};

// Starts the music once the game has booted. It sits in the boot scene Main beside the
// other process-wide pieces: that scene is loaded once per process, before any screen,
// and the music source itself lives on the SoundManager, which no scene change unloads.
class MusicPlayer : public engine::Component {
  KA_COMPONENT(MusicPlayer)

 public:
  void Start() override;
};

// The names of the game's sound clips; the random ones draw a variant on every read.
struct SFXConst {
  static std::string PUNCH();
  static std::string PUNCH_HEAVY() { return "punch-3"; }
  static std::string HURT();
  static std::string BULLET_HIT() { return "impact-6"; }
  static std::string THROW_HIT() { return "impact-7"; }
  static std::string SHOOT_PISTOL() { return "pistol-shot-1"; }
  static std::string SHOOT_HEAVY() { return "pistol-shot-2"; }
  static std::string LIGHT_COLLISION();
  static std::string HEAVY_COLLISION();
  static std::string COLLECT_COIN() { return "collect-04"; }
  // Interface sounds: any button tapped, a reward claimed, coins paid out.
  static std::string UI_TAP() { return "ui-tap"; }
  static std::string UI_CLAIM() { return "ui-claim"; }
  static std::string UI_COIN() { return "ui-coin"; }
  static std::string MUSIC() { return "music-loop"; }
  // The match's end: a fighter out for good, then the player's win or loss.
  static std::string KNOCK_OUT() { return "knock-out"; }
  static std::string MATCH_WIN() { return "match-win"; }
  static std::string MATCH_LOSE() { return "match-lose"; }
};
