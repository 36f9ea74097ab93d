#pragma once
// Plays the game in headless runs, as a player would and through the same input: on
// the screens it taps the button that leads on (start on the home screen, "tap to
// fight", claim on a reward screen, continue on the result screen) where it lies on
// the screen; in a match it pushes the stick toward an opponent (or a free weapon when
// its hands are empty and one lies closer) and presses the attack button when in range.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace engine {
class Input;
}

class CharacterBase;
class Weapon;

class Autopilot : public engine::Component {
  KA_COMPONENT(Autopilot)

 public:
  static constexpr const char* kStickPath = "<Gamepad>/leftStick";
  static constexpr const char* kAttackPath = "<Gamepad>/buttonSouth";

  // The stick value that walks a body along `worldDirection` for a camera whose
  // transform is `camera` (the inverse of the body's camera-relative reading).
  static engine::Vector2 StickFor(engine::Vector3 worldDirection, const engine::Transform* camera);

  void Update() override;
  void OnDisable() override;

 private:
  void Release();
  // Taps the button of the topmost screen that waits for one; true while a screen is up.
  bool PressScreens(engine::Input& input);
  engine::Ref<engine::GameObject> lookingAt_;
  double lookingSince_ = 0;
  static constexpr double kTapInterval = 0.6;
  static constexpr double kGiveUpSeconds = 1.5;
  bool IsSkipped(const Weapon* w) const;
  engine::Ref<Weapon> waitingFor_;
  double waitingSince_ = 0;
  std::vector<engine::Ref<Weapon>> skipped_;
  bool attackHeld_ = false;
  double lastPress_ = -1e9;
};
