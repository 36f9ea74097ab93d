#pragma once
// The screens after a match: the result (win or loss, the win reward, the unlock bars,
// the way on) and the two reward screens that open over it, one at a time, when a bar
// completes.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/foundation/Boot.h"
#include "game/foundation/SceneMaster.h"
#include "game/items/SceneEvent.h"

class Result : public engine::Component, public SceneCallTarget {
  KA_COMPONENT(Result)

 public:
  static constexpr int kWinCoins = 100;
  static constexpr float kChestRoomLoadingSeconds = 1.0f;

  template <class F>
  static void DeclareFields(F& f) {
    f("winGroup", &Result::winGroup);
    f("loseGroup", &Result::loseGroup);
    f("chestRoomButton", &Result::chestRoomButton);
    f("watchAgainButton", &Result::watchAgainButton);
    f("replayLabel", &Result::replayLabel);
  }

  engine::Ref<engine::GameObject> winGroup;
  engine::Ref<engine::GameObject> loseGroup;
  // Offered only after a won match in which the player's fighter picked up a key.
  engine::Ref<engine::GameObject> chestRoomButton;
  // Offered when the finishing blow can be watched again; while it plays, the screen
  // gives way to the replay label alone.
  engine::Ref<engine::GameObject> watchAgainButton;
  engine::Ref<engine::GameObject> replayLabel;
  // Whether this result brought a key into the profile.
  bool keyBrought = false;

  // Reward screens are shown one at a time: when both bars fill in one match, the
  // second reward waits here until the first screen is claimed or declined, so each
  // screen is seen whole and neither title is drawn over the other.
  std::vector<SceneID> pendingRewards;
  // The reward screen asked for and not yet closed, if any.
  std::optional<SceneID> rewardShowing;

  void OnNewOutfit();
  void OnNewArena();
  // On to the next match, or home while an outfit waits to be tried. Waits while a
  // reward is still due: leaving now would drop the queued screen unseen.
  void Close();
  // A reward screen has been claimed or declined: the next one due, if any, opens.
  void OnRewardClosed(SceneID id);
  bool RewardDue() const;
  // Into the chest room with the key just won; the room's own way out starts the next match.
  void OpenChestRoom();
  // The last seconds before the finishing blow again, in slow motion; then this screen
  // comes back as it was.
  void WatchAgain();
  bool WatchingAgain() const { return !hidden_.empty(); }

  bool CallByName(const std::string& method) override;
  void Awake() override;

 private:
  void OpenReward(SceneID id);
  bool ShowingNow() const;
  void OnWatchedAgain();
  // The screen's parts faded out for the replay, and how they were before it.
  struct Hidden {
    engine::Ref<engine::CanvasGroup> group;
    float alpha = 1;
    bool interactable = true, blocksRaycasts = true;
  };
  std::vector<Hidden> hidden_;
};

class RewardSkin : public Scene, public SceneCallTarget {
  KA_COMPONENT(RewardSkin)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("skinWraper", &RewardSkin::skinWraper);
  }

  engine::Ref<engine::GameObject> skinWraper;
  std::string skinInProgress;
  // The outfit on display; null when its template is missing.
  engine::Ref<engine::GameObject> skinInstance;

  void OnClaimClick();
  void OnSkipClick();
  void Close();

  bool CallByName(const std::string& method) override;
  void OnEnable() override;
};

class RewardArena : public Scene, public SceneCallTarget {
  KA_COMPONENT(RewardArena)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("preview", &RewardArena::preview);
  }

  engine::Ref<engine::Image> preview;
  std::string arenaInProgress;

  void OnClaimClick();
  void OnSkipClick();
  void Close();

  bool CallByName(const std::string& method) override;
  void OnEnable() override;
};
