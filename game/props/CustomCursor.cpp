/*
 * Each Update reads the mouse position and hands it to MoveTo, which places either a UI element or
 * an ordinary object.
 */
#include "game/props/CustomCursor.h"

#include "engine/core/GameObject.h"
#include "engine/data/SceneFile.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

KA_REGISTER_COMPONENT(CustomCursor)

engine::Vector2 CustomCursor::PointerPosition() {
  const engine::Input* input = engine::Input::Current();
  return input != nullptr ? input->ReadValue<engine::Vector2>("<Mouse>/position") : engine::Vector2{};
}

void CustomCursor::MoveTo(engine::Vector2 screen) {
  engine::Transform* cursor = customCursor.Get();
  if (cursor == nullptr) return;
  if (auto* rect = cursor->gameObject().GetComponent<engine::RectTransform>()) {
    const engine::Canvas* canvas = cursor->gameObject().GetComponentInParent<engine::Canvas>();
    // Screen pixels become canvas units: with a scale of 2 and a bottom offset of 100, the pointer
    // at (600, 400) gives (300, 150). A missing canvas or a scale of zero counts as 1, which
    // avoids a division by zero.
    const float scale = canvas != nullptr && canvas->ScaleFactor() > 0 ? canvas->ScaleFactor() : 1.0f;
    const float bottom = canvas != nullptr ? canvas->BottomOffset() : 0.0f;
    rect->SetAnchoredPosition({screen.x / scale, (screen.y - bottom) / scale});
    return;
  }
  cursor->SetPosition({screen.x, screen.y, 0});
}

void CustomCursor::Awake() {
  if (engine::Transform* cursor = customCursor.Get()) cursor->gameObject().SetActive(false);
}

void CustomCursor::Update() { MoveTo(PointerPosition()); }
