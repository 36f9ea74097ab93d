#include "game/foundation/Profile.h"

#include <filesystem>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "game/foundation/EventManager.h"

namespace {
// No bus yet means no listeners; and during shutdown there is nobody left to tell.
void Post(GameEvent id, Profile* sender) {
  if (EventManager* bus = EventManager::InstanceIfAlive()) bus->PostNotification(id, sender);
}
}  // namespace

void Profile::Awake() { LoadData(); }

void Profile::LoadData() {
  bool loaded = false;
  if (engine::Prefs::HasKey(SAVE_NAME)) {
    std::string text = engine::Prefs::GetString(SAVE_NAME);
    UserData read;
    if (engine::Json::FromJson(text, read)) {
      data = read;
      loaded = true;
    } else if (!text.empty()) {
      // A fresh record replaces the text at the next write; keep what could not be
      // read so that a damaged save is never simply lost.
      engine::Prefs::SetString(UNREADABLE_SAVE_NAME, text);
      engine::Log::Error("Saved profile could not be read; it was kept under " + std::string(UNREADABLE_SAVE_NAME));
    }
    if (!loaded) data = UserData{};
  } else {
    data = UserData{};
    engine::Log::Warning("Init game data!");
  }
  Initialized = true;
}

void Profile::SaveData() {
  engine::Prefs::SetString(SAVE_NAME, engine::Json::ToJson(data));
  ++writeCount_;
}

void Profile::Checkpoint() {
  // The record written now is the one the store flushes at the end of the frame, so a
  // change made just before this call is on disk once the frame is over.
  if (Profile* p = InstanceIfAlive(); p != nullptr && p->needSave) {
    p->SaveData();
    p->needSave = false;
  }
  engine::Prefs::RequestSave();
}

void Profile::Update() {
  if (needSave) {
    SaveData();
    needSave = false;
  }
}

void Profile::OnApplicationPause(bool paused) {
  if (paused) SaveData();
}

void Profile::OnApplicationQuit() {
  data.firstOpen = false;
  SaveData();
  Singleton<Profile>::OnApplicationQuit();
}

void Profile::SetCoins(int value) {
  data.coins = value;
  needSave = true;
  Post(GameEvent::OnCoinChange, this);
}

void Profile::SetGem(int value) {
  data.gem = value;
  needSave = true;
  Post(GameEvent::OnGemChange, this);
}

void Profile::SetLevel(int value) {
  data.level = value;
  needSave = true;
}

void Profile::SetKeyAmount(int value) {
  data.keyAmount = value;
  needSave = true;
}

void Profile::SetPlayerName(const std::string& value) {
  data.playerName = value;
  needSave = true;
}

void Profile::SetVIP(bool value) {
  data.vip = value;
  needSave = true;
}

void Profile::SetRateShowed(bool value) {
  data.rateShowed = value;
  needSave = true;
}

void Profile::ClearUserData() {
  const auto& folder = engine::Application::PersistentDataPath();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::remove(folder / SAVE_NAME, ec);
  }
  engine::Prefs::DeleteAll();
  if (Profile* p = Instance()) p->LoadData();
}
