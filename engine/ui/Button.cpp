/*
 * Turns left-button pointer events into button clicks and slider values, and fits the slider's
 * fill to its value. A press or drag becomes a share of the slider's screen rectangle, then a
 * value in its range. The slider's setters all end in Assign, which limits the value, ignores it
 * if unchanged, and otherwise stores it, moves the fill and notifies if asked.
 */
#include "engine/ui/Button.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"

namespace engine {

bool Selectable::IsInteractable() const { return interactable_ && CanvasGroup::InteractableOf(gameObject()); }

void Button::OnPointerClick(const PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  onClick_.Invoke();
}

float Slider::Constrain(float v) const {
  // std::clamp needs its bounds in order, and the range may run backward with the minimum above
  // the maximum.
  float lo = std::min(minValue_, maxValue_);
  float hi = std::max(minValue_, maxValue_);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers_) v = std::round(v);
  return v;
}

void Slider::Assign(float v, bool notify) {
  v = Constrain(v);
  // Stops a listener that sets the same value again from notifying forever.
  if (v == value_) return;
  value_ = v;
  UpdateVisuals();
  if (notify) onValueChanged_.Invoke(value_);
}

void Slider::UpdateVisuals() {
  RectTransform* fill = fillRect.Get();
  if (fill == nullptr) return;
  const float t = NormalizedValue();
  switch (direction_) {
    case Direction::LeftToRight: fill->SetAnchorMin({0, 0}); fill->SetAnchorMax({t, 1}); break;
    // The fill grows from the right edge: at t = 0.25 it spans 0.75 to 1.
    case Direction::RightToLeft: fill->SetAnchorMin({1 - t, 0}); fill->SetAnchorMax({1, 1}); break;
    case Direction::BottomToTop: fill->SetAnchorMin({0, 0}); fill->SetAnchorMax({1, t}); break;
    case Direction::TopToBottom: fill->SetAnchorMin({0, 1 - t}); fill->SetAnchorMax({1, 1}); break;
  }
}

void Slider::SetValue(float v) { Assign(v, true); }
void Slider::SetValueWithoutNotify(float v) { Assign(v, false); }

void Slider::SetMinValue(float v) {
  minValue_ = v;
  Assign(value_, true);
}

void Slider::SetMaxValue(float v) {
  maxValue_ = v;
  Assign(value_, true);
}

void Slider::SetWholeNumbers(bool v) {
  wholeNumbers_ = v;
  Assign(value_, true);
}

float Slider::NormalizedValue() const {
  // An empty range would divide by zero.
  if (maxValue_ == minValue_) return 0;
  // Backward ranges work too: from 10 to 0, a value of 4 gives 0.6.
  return Mathf::Clamp01((value_ - minValue_) / (maxValue_ - minValue_));
}

void Slider::SetNormalizedValue(float v) {
  Assign(Mathf::LerpUnclamped(minValue_, maxValue_, Mathf::Clamp01(v)), true);
}

void Slider::OnPointerDown(const PointerEventData& eventData) { SetFromPointer(eventData); }
void Slider::OnDrag(const PointerEventData& eventData) { SetFromPointer(eventData); }

void Slider::SetFromPointer(const PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  const RectTransform* rt = gameObject().GetComponent<RectTransform>();
  if (rt == nullptr) return;
  const Rect r = UiLayout::ScreenRect(*rt);
  const bool alongX = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft;
  const float length = alongX ? r.width : r.height;
  if (length <= 0) return;
  // With the rectangle at x = 100 and 200 wide, a pointer at 150 gives 0.25, or 0.75 from right to
  // left. Drags beyond the ends are clamped in SetNormalizedValue.
  float t = alongX ? (eventData.position.x - r.x) / length : (eventData.position.y - r.y) / length;
  if (direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom) t = 1 - t;
  SetNormalizedValue(t);
}

}  // namespace engine
