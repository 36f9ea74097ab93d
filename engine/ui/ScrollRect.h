#pragma once
// A scroll view: a viewport rectangle (its own RectTransform unless `viewport` names
// another) through which a larger `content` rectangle is dragged. On each axis that
// scrolls, the content never leaves the viewport uncovered: where it is longer it stays
// within its ends; where it is shorter it rests where its pivot puts it.
//
// A drag moves the content by the pointer's movement in canvas units (screen pixels over
// the canvas scale). Let go, it coasts: its velocity shrinks to `decelerationRate` of
// itself every second of real time and stops below 1 unit per second or at an end.
// Presses on buttons inside the view still drag it (the pointer dispatch sends drags to
// the nearest drag handler up from what was pressed), and a press that moved more than
// the dispatch's drag threshold is no click.
//
// Positions and velocities are in canvas units; the normalised position is 0 at the
// left / bottom end of the content and 1 at the right / top end. An axis with nothing
// to scroll reads 0.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
  KA_COMPONENT(ScrollRect)

 public:
  static constexpr float kDefaultDecelerationRate = 0.135f;
  // Coasting slower than this (canvas units per second) stops.
  static constexpr float kStopSpeed = 1.0f;

  // What scrolls. Nothing happens without it.
  Ref<RectTransform> content;
  // The visible window; null means this object's own RectTransform.
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  bool inertia = true;
  // Fraction of the velocity left after one second; 0 stops at once.
  float decelerationRate = kDefaultDecelerationRate;

  Vector2 NormalizedPosition() const;
  // Moves the content there now (each axis clamped to 0..1); works on either axis
  // whatever the drag flags say.
  void SetNormalizedPosition(Vector2 position);
  float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float x);
  float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
  void SetVerticalNormalizedPosition(float y);

  // Canvas units per second: the drag's speed while dragged, the coast after.
  Vector2 Velocity() const { return velocity_; }
  void SetVelocity(Vector2 v) { velocity_ = v; }
  bool Dragging() const { return dragging_; }

  // With the normalised position, whenever the content moved.
  UiEvent<Vector2>& OnValueChanged() { return onValueChanged_; }

  void OnInitializePotentialDrag(const PointerEventData& eventData) override;
  void OnBeginDrag(const PointerEventData& eventData) override;
  void OnDrag(const PointerEventData& eventData) override;
  void OnEndDrag(const PointerEventData& eventData) override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  struct Bounds {
    Vector2 viewMin, viewMax, contentMin, contentMax;  // canvas units
  };
  RectTransform* View() const;
  // As if the content's anchored position were `at`. False without content or viewport.
  bool GetBounds(Vector2 at, Bounds& out) const;
  bool GetBounds(Bounds& out) const;
  // How far the content at anchored position `at` must move to cover the viewport.
  Vector2 ClampOffset(Vector2 at) const;
  // Moves the content's anchored position; tells the listeners when it changed.
  void MoveContentTo(Vector2 anchored);
  void SetAxis(int axis, float value);

  Vector2 velocity_{};
  Vector2 prevPosition_{};
  Vector2 pointerStart_{};  // screen pixels
  Vector2 contentStart_{};
  int pointerId_ = 0;
  bool dragging_ = false;
  UiEvent<Vector2> onValueChanged_;
};

}  // namespace engine
