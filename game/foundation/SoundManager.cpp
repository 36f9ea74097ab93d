/*
 * Plays sound effects as one-shots on one audio source and loops a music clip on another, each
 * gated by its user setting. Awake finds or adds the effect source and reads clips into
 * preloaded_; PlaySFX moves a clip from there into the dictionary on its first play, or loads it
 * if it is absent. RefreshMusic compares the music setting with the source's state, then starts or
 * stops the loop, so calling it again while nothing has changed leaves playing music alone.
 */
#include "game/foundation/SoundManager.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "game/foundation/UserSettings.h"

KA_REGISTER_COMPONENT(SoundManager)
KA_REGISTER_COMPONENT(MusicPlayer)

void SoundManager::Awake() {
  if (!sfxAS) {
    engine::AudioSource* source = gameObject().GetComponent<engine::AudioSource>();
    if (source == nullptr) source = gameObject().AddComponent<engine::AudioSource>();
    sfxAS = source;
  }
  PreloadEffects();
}

// Every effect of the folder is read now, at boot: read on its first play, a clip would
// be read from disk in the middle of a blow.
void SoundManager::PreloadEffects() {
  // Given ec, a folder that cannot be opened yields an empty iteration instead of an exception,
  // and nothing is preloaded.
  std::error_code ec;
  const std::filesystem::path folder = engine::Resources::Root() / resourceFolder;
  std::vector<std::string> keys;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".wav") keys.push_back(entry.path().stem().string());
  // Directory iteration has no specified order; sorting makes the load order repeatable.
  std::sort(keys.begin(), keys.end());
  for (const std::string& key : keys) {
    if (key == SFXConst::MUSIC()) continue;
    // A clip that fails to load is skipped without a message here; PlaySFX tries it again and logs
    // the error.
    if (auto clip = engine::Resources::Load<engine::AudioClip>(resourceFolder + "/" + key))
      preloaded_.emplace(key, std::move(clip));
  }
}

void SoundManager::Serialize() {
  if (!dict_) dict_ = std::make_unique<std::map<std::string, std::shared_ptr<const engine::AudioClip>>>();
}

std::map<std::string, std::shared_ptr<const engine::AudioClip>>& SoundManager::Dict() {
  Serialize();
  return *dict_;
}

void SoundManager::PlaySFX(const std::string& key, float _volume) {
  // Set before the sound setting is checked, so volume changes even when the effect is not played.
  volume = volumeMultiplier_ * _volume;
  UserSettings* settings = UserSettings::Instance();
  if (settings == nullptr || !settings->SoundOn()) return;
  auto& dict = Dict();
  auto it = dict.find(key);
  if (it == dict.end()) {
    // A preloaded clip moves over whole, entry and all: nothing is read or allocated.
    if (auto node = preloaded_.extract(key)) it = dict.insert(std::move(node)).position;
  }
  if (it == dict.end()) {
    std::string path = resourceFolder + "/" + key;
    auto clip = engine::Resources::Load<engine::AudioClip>(path);
    if (!clip) {
      // The failure is not remembered, so a missing clip is looked up and logged again on each
      // play.
      engine::Log::Error(path + " not exist");
      return;
    }
    it = dict.emplace(key, std::move(clip)).first;
  }
  if (engine::AudioSource* source = sfxAS.Get()) source->PlayOneShot(it->second, volume);
}

void SoundManager::RefreshMusic() {
  UserSettings* settings = UserSettings::Instance();
  const bool on = settings != nullptr && settings->MusicOn();
  engine::AudioSource* source = musicAS.Get();
  if (!on) {
    if (source != nullptr && source->IsPlaying()) source->Stop();
    return;
  }
  if (source != nullptr && source->IsPlaying()) return;
  if (source == nullptr) {
    engine::GameObject* holder = engine::GameObject::Create("Music");
    holder->transform().SetParent(&transform());
    source = holder->AddComponent<engine::AudioSource>();
    musicAS = source;
  }
  // The clip stays on the source after a stop, so switching music back on does not load it again.
  if (!source->Clip()) {
    const std::string path = resourceFolder + "/" + SFXConst::MUSIC();
    auto clip = engine::Resources::Load<engine::AudioClip>(path);
    if (!clip) {
      engine::Log::Error(path + " not exist");
      return;
    }
    source->SetClip(std::move(clip));
  }
  source->SetLoop(true);
  source->SetVolume(musicVolume);
  source->Play();
}

bool SoundManager::MusicPlaying() const {
  const engine::AudioSource* source = musicAS.Get();
  return source != nullptr && source->IsPlaying();
}

void MusicPlayer::Start() {
  if (SoundManager* sm = SoundManager::Instance()) sm->RefreshMusic();
}

// The upper bound is excluded, as with the index draws made from a vector's size: this gives
// punch-1 or punch-2, and punch-3 stays reserved for PUNCH_HEAVY.
std::string SFXConst::PUNCH() { return "punch-" + std::to_string(engine::Random::Range(1, 3)); }
std::string SFXConst::HURT() { return "hurt-" + std::to_string(engine::Random::Range(1, 6)); }
// Shares the punch clips but not the numbers: punch-4 or punch-5 here, punch-8 or punch-9 for the
// heavy one.
std::string SFXConst::LIGHT_COLLISION() { return "punch-" + std::to_string(engine::Random::Range(4, 6)); }
std::string SFXConst::HEAVY_COLLISION() { return "punch-" + std::to_string(engine::Random::Range(8, 10)); }
