#pragma once
// The on-screen joystick widget: a handle that follows the finger from where it touched
// down, at most MovementRange canvas units away (reference pixels of the portrait canvas,
// so the stick feels the same on every screen). Direction() is the handle's offset over
// the range, so its length is at most 1, and zero while inside the dead zone.
//
// It tells its listeners rather than writing to the input system itself: OnDragged after
// every drag with the new direction, OnReleased when the finger lifts. An on-screen
// control beside it (the game's stick control) forwards those to its control path.
// Only the pointer that pressed it moves it; other fingers pass it by.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class OnScreenJoystick : public Component, public IPointerDownHandler, public IDragHandler, public IPointerUpHandler {
  KA_COMPONENT(OnScreenJoystick)

 public:
  static constexpr float kDefaultMovementRange = 150;

  // Canvas units; at least 1.
  float MovementRange() const { return movementRange_; }
  void SetMovementRange(float v);
  // Fraction of the range, 0..1: shorter pushes read as no direction at all.
  float DeadZone() const { return deadZone_; }
  void SetDeadZone(float v) { deadZone_ = Mathf::Clamp01(v); }
  // Optional: the handle's anchored position follows the offset from where it rested.
  RectTransform* Handle() const { return handle_.Get(); }
  void SetHandle(RectTransform* handle) { handle_ = handle; }

  // Canvas units from the touch-down point, clamped to the range.
  Vector2 HandleOffset() const { return offset_; }
  Vector2 Direction() const;
  float Horizontal() const { return Direction().x; }
  float Vertical() const { return Direction().y; }
  bool Dragging() const { return dragging_; }
  // The pointer that holds it; meaningful while dragging.
  int PointerId() const { return pointerId_; }

  // After each drag of the holding pointer, with Direction().
  UiEvent<Vector2>& OnDragged() { return onDragged_; }
  // When the holding pointer lifts (or the widget is switched off or the app paused
  // mid-drag); the direction is zero by then.
  UiEvent<>& OnReleased() { return onReleased_; }

  void OnPointerDown(const PointerEventData& eventData) override;
  void OnDrag(const PointerEventData& eventData) override;
  void OnPointerUp(const PointerEventData& eventData) override;
  void OnDisable() override;
  // A paused app does not hear its finger lift: the stick lets go.
  void OnApplicationPause(bool paused) override;

 private:
  // Screen pixels per canvas unit, from the outermost canvas above; 1 without one.
  float CanvasScale() const;
  void Release();
  void PlaceHandle();

  float movementRange_ = kDefaultMovementRange;
  float deadZone_ = 0;
  Ref<RectTransform> handle_;
  Vector2 handleRest_{};
  Vector2 downPosition_{};
  Vector2 offset_{};
  int pointerId_ = 0;
  bool dragging_ = false;
  UiEvent<Vector2> onDragged_;
  UiEvent<> onReleased_;
};

}  // namespace engine
