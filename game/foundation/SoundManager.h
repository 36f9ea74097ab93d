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
  }

  engine::Ref<engine::AudioSource> sfxAS;
  std::string resourceFolder = "Sounds";
  float volume = 1.0f;

  float VolumeMultiplier() const { return volumeMultiplier_; }
  void SetVolumeMultiplier(float v) { volumeMultiplier_ = v; }
  std::map<std::string, std::shared_ptr<const engine::AudioClip>>& Dict();
  void Serialize();
  void PlaySFX(const std::string& key, float _volume = 1.0f);

  void Awake() override;

 private:
  float volumeMultiplier_ = 1.0f;
  std::unique_ptr<std::map<std::string, std::shared_ptr<const engine::AudioClip>>> dict_;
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
};
