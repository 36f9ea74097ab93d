#include "engine/ui/Button.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

bool Selectable::IsInteractable() const { return interactable_ && CanvasGroup::InteractableOf(gameObject()); }

void Button::OnPointerClick(const PointerEventData& eventData) {
  if (eventData.button != PointerButton::Left) return;
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  onClick_.Invoke();
}

float Slider::Constrain(float v) const {
  float lo = std::min(minValue_, maxValue_);
  float hi = std::max(minValue_, maxValue_);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers_) v = std::round(v);
  return v;
}

void Slider::Assign(float v, bool notify) {
  v = Constrain(v);
  if (v == value_) return;
  value_ = v;
  if (notify) onValueChanged_.Invoke(value_);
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
  if (maxValue_ == minValue_) return 0;
  return Mathf::Clamp01((value_ - minValue_) / (maxValue_ - minValue_));
}

void Slider::SetNormalizedValue(float v) {
  Assign(Mathf::LerpUnclamped(minValue_, maxValue_, Mathf::Clamp01(v)), true);
}

}  // namespace engine
