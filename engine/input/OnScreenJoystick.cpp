/*
 * Turns one pointer's travel into a clamped offset that places the handle and, divided by the
 * range, gives the direction listeners receive. A press records the starting point, drags measure
 * from it, and lifting, disabling or pausing mid-drag ends in Release.
 */
#include "engine/input/OnScreenJoystick.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

// The floor of 1 keeps the division in Direction() away from zero.
void OnScreenJoystick::SetMovementRange(float v) { movementRange_ = std::max(1.0f, v); }

Vector2 OnScreenJoystick::Direction() const {
  Vector2 d = offset_ / movementRange_;
  // The dead zone cuts without rescaling: at 0.2, a push of 0.1 reads zero and one of 0.25 still
  // reads 0.25.
  return d.Magnitude() > deadZone_ ? Vector2::ClampMagnitude(d, 1) : Vector2{};
}

float OnScreenJoystick::CanvasScale() const {
  const Canvas* outer = nullptr;
  for (const Transform* t = &transform(); t != nullptr; t = t->Parent())
    if (const Canvas* c = t->gameObject().GetComponent<Canvas>()) outer = c;
  float scale = outer != nullptr ? outer->ScaleFactor() : 1.0f;
  return scale > 0 ? scale : 1.0f;
}

void OnScreenJoystick::PlaceHandle() {
  if (RectTransform* h = handle_.Get()) h->SetAnchoredPosition(handleRest_ + offset_);
}

void OnScreenJoystick::OnPointerDown(const PointerEventData& eventData) {
  // Another finger holding it keeps it. The same pointer id pressing again means its
  // lift never arrived: start over.
  if (dragging_ && eventData.pointerId != pointerId_) return;
  dragging_ = true;
  pointerId_ = eventData.pointerId;
  downPosition_ = eventData.position;
  offset_ = {};
  if (RectTransform* h = handle_.Get()) handleRest_ = h->AnchoredPosition();
}

void OnScreenJoystick::OnDrag(const PointerEventData& eventData) {
  if (!dragging_ || eventData.pointerId != pointerId_) return;
  // Pixels become canvas units before clamping: at scale 2, 100 pixels move the handle 50 units.
  offset_ = Vector2::ClampMagnitude((eventData.position - downPosition_) / CanvasScale(), movementRange_);
  PlaceHandle();
  onDragged_.Invoke(Direction());
}

void OnScreenJoystick::OnPointerUp(const PointerEventData& eventData) {
  if (dragging_ && eventData.pointerId != pointerId_) return;
  Release();
}

void OnScreenJoystick::OnDisable() {
  if (dragging_) Release();
}

void OnScreenJoystick::OnApplicationPause(bool paused) {
  if (paused && dragging_) Release();
}

void OnScreenJoystick::Release() {
  bool wasDragging = dragging_;
  dragging_ = false;
  offset_ = {};
  if (wasDragging) PlaceHandle();
  // Comes last, so listeners already see Dragging() false and a zero direction.
  onReleased_.Invoke();
}

}  // namespace engine
