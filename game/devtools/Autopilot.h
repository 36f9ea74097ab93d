#pragma once
// Plays the game in headless runs, as a player would and through the same input: on
// the screens it taps the button that leads on (start on the home screen, "tap to
// fight", claim on a reward screen, continue on the result screen) where it lies on
// the screen; in a match it pushes the stick toward an opponent (or a free weapon when
// its hands are empty and one lies closer) and presses the attack button when in range.
// It walks there along the arena's navigation mesh, round what stands in the way.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/motion/NavMesh.h"

namespace engine {
class Input;
}

class CharacterBase;
class Gameplay;
class Key;
class Weapon;

class ShopScene;

class Autopilot : public engine::Component {
  KA_COMPONENT(Autopilot)

 public:
  static constexpr const char* kStickPath = "<Gamepad>/leftStick";
  static constexpr const char* kAttackPath = "<Gamepad>/buttonSouth";

  // The stick value that walks a body along `worldDirection` for a camera whose
  // transform is `camera` (the inverse of the body's camera-relative reading).
  static engine::Vector2 StickFor(engine::Vector3 worldDirection, const engine::Transform* camera);

  // While set, the autopilot still looks at the screens but taps none of them (the
  // match runner keeps a result screen up until its line is out).
  bool holdTaps = false;

  // When a screen's button is worth a tap besides being on screen.
  enum class When {
    Always,
    ClosedChestAndKey,
    StarNotChosen,
    SettingsNotSeen,
    Interactable,
    ShopAffordable,
    RatePromptDue,
    MissionClaimable,  // a completed mission waits for its claim
    ClimbWorthSeeing,  // the board has a climb to show that a player would look at
    NotClimbing,       // the board's climb has ended
    HomeWanted,        // before a match: something at home is worth the trip
    RewardedReady,     // a rewarded advert can be watched
    RewardedForCoins,  // a rewarded advert can be watched and an outfit is out of reach
  };

  // The screen button the autopilot is looking at (null in a match and when no screen
  // waits for a tap), where it lies ("RewardSkin/ClaimButton", empty when none), and
  // whether a tap at its centre reaches it.
  engine::GameObject* LookingAt() const { return lookingAt_.Get(); }
  const char* LookingAtPath() const { return lookingAt_.Get() != nullptr ? lookingPath_ : ""; }
  bool LookingAtReachable() const { return lookingAt_.Get() != nullptr && lookingReachable_; }

  // Which way to walk from `at` toward `goal`: to the next corner of a route along the
  // arena's navigation mesh, straight at the goal once it is in sight or off the mesh.
  engine::Vector3 Heading(engine::Vector3 at, engine::Vector3 goal);

  void Update() override;
  void OnDisable() override;

 private:
  void Release();
  // Taps the button that a tap reaches among those of the open screens (the topmost
  // one); true while a screen is up.
  bool PressScreens(engine::Input& input);
  bool Wanted(When when, engine::GameObject& button) const;
  bool settingsSeen_ = false;
  bool boardSeen_ = false;
  engine::Ref<ShopScene> coinAdShop_;  // the shop visit whose coins came from an advert
  bool RatePromptDue() const;
  bool MissionClaimable() const;
  bool ClimbWorthSeeing() const;
  engine::Ref<engine::GameObject> lookingAt_;
  const char* lookingPath_ = "";
  bool lookingReachable_ = false;
  double lookingSince_ = 0;
  static constexpr double kTapInterval = 0.6;
  static constexpr double kGiveUpSeconds = 1.5;
  bool IsSkipped(const Weapon* w) const;
  void RefreshPickUps();
  static constexpr double kPickUpLookSeconds = 0.5;
  engine::Ref<Gameplay> pickUpsOf_;
  double pickUpsAt_ = -1e9;
  std::vector<engine::Ref<Weapon>> weapons_;
  std::vector<engine::Ref<Key>> keys_;
  static constexpr double kReplanSeconds = 0.3;
  static constexpr float kReplanGoalShift = 0.5f;
  static constexpr float kCornerReached = 0.35f;
  engine::NavMeshPath route_;
  size_t routeNext_ = 1;
  uint64_t routeMesh_ = 0;
  double routeAt_ = -1e9;
  engine::Vector3 routeGoal_{};
  engine::Ref<Weapon> waitingFor_;
  double waitingSince_ = 0;
  std::vector<engine::Ref<Weapon>> skipped_;
  bool attackHeld_ = false;
  double lastPress_ = -1e9;
};
