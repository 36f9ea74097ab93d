/*
 * Lets a button flip one of the UserSettings switches, picked by the text in `setting`. A click
 * runs Toggle, which writes the opposite of the current value and then has Refresh redraw track,
 * label and knob from what is stored. The toggle keeps no on/off state of its own, so the picture
 * follows UserSettings. SettingsScreen closes the Settings scene.
 */
#include "game/screens/Settings.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/data/SceneFile.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/foundation/SceneMaster.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/UserSettings.h"

KA_REGISTER_COMPONENT(SettingToggle)
KA_REGISTER_COMPONENT(SettingsScreen)

namespace {
constexpr engine::Color kOnColor{0.25f, 0.64f, 0.30f, 1};
constexpr engine::Color kOffColor{0.42f, 0.45f, 0.52f, 1};
// The knob's centre from the pill's centre, in reference pixels.
constexpr float kKnobTravel = 55.0f;
}  // namespace

void SettingToggle::Awake() {
  engine::Button* button = gameObject().GetComponent<engine::Button>();
  if (button == nullptr) return;
  engine::Ref<SettingToggle> self = this;
  button->OnClick().AddListener([self] {
    if (SettingToggle* t = self.Get()) t->Toggle();
  });
}

// The value may have changed while the object was disabled, so it is read again.
void SettingToggle::OnEnable() { Refresh(); }

// Missing settings and an unknown name both read as off.
bool SettingToggle::IsOn() const {
  const UserSettings* s = UserSettings::Instance();
  if (s == nullptr) return false;
  if (setting == kMusic) return s->MusicOn();
  if (setting == kSound) return s->SoundOn();
  if (setting == kVibrate) return s->VibrateOn();
  return false;
}

void SettingToggle::Toggle() {
  UserSettings* s = UserSettings::Instance();
  if (s == nullptr) return;
  const bool on = !IsOn();
  if (setting == kMusic) {
    s->SetMusicOn(on);
    // The writer only reaches a manager that exists; the screen makes sure one does.
    if (SoundManager* sm = SoundManager::Instance()) sm->RefreshMusic();
  } else if (setting == kSound) {
    s->SetSoundOn(on);
  } else if (setting == kVibrate) {
    s->SetVibrateOn(on);
    // Only switching on vibrates, which lets the player feel what was just enabled.
    if (on) engine::Application::Vibrate(kConfirmVibrationMs);
  } else {
    engine::Log::Warning("Unknown setting '" + setting + "' on '" + gameObject().Name() + "'");
    // Leaves before the tap sound and the redraw, since nothing was changed.
    return;
  }
  // After the write: switching sound on answers with the tap, switching it off is silent.
  if (SoundManager* sm = SoundManager::Instance()) sm->PlaySFX(SFXConst::UI_TAP());
  Refresh();
}

void SettingToggle::Refresh() {
  const bool on = IsOn();
  if (engine::Image* t = track.Get()) t->SetColor(on ? kOnColor : kOffColor);
  if (engine::Text* t = stateText.Get()) t->SetText(on ? "ON" : "OFF");
  if (engine::GameObject* k = knob.Get())
    if (auto* rt = k->GetComponent<engine::RectTransform>()) {
      // Only x is replaced, 55 to the right for on and 55 to the left for off, so the knob keeps
      // the height it has in the scene.
      engine::Vector2 p = rt->AnchoredPosition();
      p.x = on ? kKnobTravel : -kKnobTravel;
      rt->SetAnchoredPosition(p);
    }
}

void SettingsScreen::OnBackClicked() {
  if (SceneMaster* sm = SceneMaster::Instance()) sm->CloseScene(SceneID::Settings);
}

bool SettingsScreen::CallByName(const std::string& method) {
  if (method != "OnBackClicked") return false;
  OnBackClicked();
  return true;
}
