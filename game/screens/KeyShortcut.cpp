#include "game/screens/KeyShortcut.h"

#include "engine/core/GameObject.h"
#include "engine/data/SceneFile.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"
#include "game/foundation/AntiDoubleClick.h"

KA_REGISTER_COMPONENT(KeyShortcut)

void KeyShortcut::OnEnable() {
  armed_ = false;
  wasDown_ = false;
}

void KeyShortcut::Update() {
  const engine::Input* input = engine::Input::Current();
  if (input == nullptr) return;
  bool down = false;
  for (const std::string& key : keys) down = down || input->IsPressed(key);
  const bool pressed = down && !wasDown_;
  wasDown_ = down;
  // Keys typed into a text field (a space in a name, the Enter that ends the edit)
  // are the field's; they must be let go before they press anything.
  if (engine::InputField::Focused() != nullptr) {
    armed_ = false;
    return;
  }
  if (!down) armed_ = true;
  if (!pressed || !armed_) return;
  // A key is one more way to tap the button, so the button's guard against double taps
  // holds it back as well: Enter twice in quick succession acts once.
  if (const AntiDoubleClick* guard = gameObject().GetComponent<AntiDoubleClick>(); guard != nullptr && guard->Blocking())
    return;
  // A key on a button that is switched off presses nothing, not even its guard.
  if (const engine::Button* button = gameObject().GetComponent<engine::Button>(); button != nullptr && !button->IsInteractable())
    return;
  const engine::RectTransform* rt = gameObject().GetComponent<engine::RectTransform>();
  if (rt == nullptr) return;
  // Only what a finger could press at the button's centre. The click goes to every
  // click handler of the button, its guard included, which starts blocking.
  if (engine::UiLayout::TapReaches(engine::UiLayout::ScreenRect(*rt).Center(), gameObject()))
    engine::EventSystem::Click(gameObject());
}
