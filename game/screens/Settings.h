#pragma once
// The settings screen: music, sound and vibration switches over everything else, and a
// back button. It is opened on top of the screen it came from and closes itself.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "game/items/SceneEvent.h"

// One switch row: tapping its button flips the setting it names and shows the new state.
class SettingToggle : public engine::Component {
  KA_COMPONENT(SettingToggle)

 public:
  static constexpr const char* kMusic = "MusicOn";
  static constexpr const char* kSound = "SoundOn";
  static constexpr const char* kVibrate = "VibrateOn";
  // Long enough to feel on a phone or a pad, short enough not to buzz.
  static constexpr int kConfirmVibrationMs = 80;

  template <class F>
  static void DeclareFields(F& f) {
    f("setting", &SettingToggle::setting);
    f("track", &SettingToggle::track);
    f("knob", &SettingToggle::knob);
    f("stateText", &SettingToggle::stateText);
  }

  // "MusicOn", "SoundOn" or "VibrateOn".
  std::string setting;
  // The switch's pill, coloured by state; the knob sits at its right end when on.
  engine::Ref<engine::Image> track;
  engine::Ref<engine::GameObject> knob;
  engine::Ref<engine::Text> stateText;

  // The stored state of `setting`; false for an unknown name.
  bool IsOn() const;
  // Writes the opposite state through UserSettings, then lets it take effect: the music
  // follows at once, and switching vibration on gives a short one so the player feels
  // what they chose.
  void Toggle();
  void Refresh();

  void Awake() override;
  void OnEnable() override;
};

class SettingsScreen : public engine::Component, public SceneCallTarget {
  KA_COMPONENT(SettingsScreen)

 public:
  // Back to the screen below.
  void OnBackClicked();
  // "OnBackClicked".
  bool CallByName(const std::string& method) override;
};
