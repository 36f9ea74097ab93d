#include "game/screens/KeyShortcut.h"

#include "engine/core/GameObject.h"
#include "engine/data/SceneFile.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"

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
  const engine::RectTransform* rt = gameObject().GetComponent<engine::RectTransform>();
  if (rt == nullptr) return;
  // Only what a finger could press at the button's centre.
  if (engine::UiLayout::TapReaches(engine::UiLayout::ScreenRect(*rt).Center(), gameObject()))
    engine::EventSystem::Click(gameObject());
}
