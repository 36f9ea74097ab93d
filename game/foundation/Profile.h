#pragma once
// The player's lasting progress: one UserData record, kept as one JSON text under
// "user.dat" in the preferences store. Changes mark it dirty; it is written once at
// the next frame, and always when the app is paused or quits.
//
// The store itself reaches the disk at pause and quit, and at checkpoints: the moments
// a player expects what they just earned to be kept (a result paid, a reward claimed
// or declined, an item equipped, a name or a setting changed, a purchase...). Each of
// those calls Profile::Checkpoint() once, after its changes.
#include <string>

#include "engine/data/Json.h"
#include "game/foundation/Singleton.h"

struct UserData {
  bool vip = false;
  bool firstOpen = true;
  bool rateShowed = false;
  int coins = 0;
  int gem = 0;
  int level = 1;
  int keyAmount = 0;
  std::string playerName = "Player";
  KA_JSON_MEMBERS(vip, firstOpen, rateShowed, coins, gem, level, keyAmount, playerName)
};

class Profile : public Singleton<Profile> {
  KA_COMPONENT(Profile)

 public:
  static constexpr const char* SAVE_NAME = "user.dat";
  // Where unreadable save text is kept before a fresh record replaces it.
  static constexpr const char* UNREADABLE_SAVE_NAME = "user.dat.unreadable";

  UserData data;
  bool Initialized = false;
  bool needSave = false;

  int Coins() const { return data.coins; }
  void SetCoins(int value);
  int Gem() const { return data.gem; }
  void SetGem(int value);
  int Level() const { return data.level; }
  void SetLevel(int value);
  int KeyAmount() const { return data.keyAmount; }
  void SetKeyAmount(int value);
  const std::string& PlayerName() const { return data.playerName; }
  void SetPlayerName(const std::string& value);
  bool VIP() const { return data.vip; }
  void SetVIP(bool value);
  bool RateShowed() const { return data.rateShowed; }
  void SetRateShowed(bool value);
  bool FirstOpen() const { return data.firstOpen; }

  // Writes the record now. Failures are ignored; the next write tries again.
  void SaveData();
  // A checkpoint: the pending record (needSave) goes into the store now, and the store
  // writes itself to disk at the end of this frame, once however many checkpoints
  // asked. Safe at any time, during shutdown too; never creates the profile.
  static void Checkpoint();
  // Wipes every saved key and starts over with a new record (debug tools only).
  static void ClearUserData();
  // How many times the record has been written in this process.
  int WriteCount() const { return writeCount_; }

  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  void LoadData();
  int writeCount_ = 0;
};
