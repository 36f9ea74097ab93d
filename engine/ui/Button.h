#pragma once
// Widgets the player presses or drags.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class RectTransform;

// What buttons and sliders share: the interactable switch, which the canvas groups
// above can override.
class Selectable : public Component {
  KA_COMPONENT(Selectable)

 public:
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool v) { interactable_ = v; }
  // Its own switch and every canvas group above it allow interaction.
  bool IsInteractable() const;

 private:
  bool interactable_ = true;
};

class Button : public Selectable, public IPointerClickHandler {
  KA_COMPONENT(Button)

 public:
  using ButtonClickedEvent = UiEvent<>;

  ButtonClickedEvent& OnClick() { return onClick_; }
  // A left click on an interactable button calls the click listeners; anything else
  // is swallowed.
  void OnPointerClick(const PointerEventData& eventData) override;

 private:
  ButtonClickedEvent onClick_;
};

// A value between MinValue and MaxValue. Setting it notifies the listeners when it
// changes; the range keeps the value inside it. A press or drag on an interactable
// slider sets the value from where the pointer is along the slider's rectangle (its
// RectTransform; the ends of the rectangle are the ends of the range). The fill
// rectangle, when there is one, spans the part of the slider up to the value.
class Slider : public Selectable, public IPointerDownHandler, public IDragHandler {
  KA_COMPONENT(Slider)

 public:
  using SliderEvent = UiEvent<float>;
  // Which end of the rectangle is the minimum.
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  Slider::Direction GetDirection() const { return direction_; }
  void SetDirection(Slider::Direction d) { direction_ = d; }

  float Value() const { return value_; }
  void SetValue(float v);
  // Sets the value without calling the listeners (restoring saved settings).
  void SetValueWithoutNotify(float v);
  float MinValue() const { return minValue_; }
  void SetMinValue(float v);
  float MaxValue() const { return maxValue_; }
  void SetMaxValue(float v);
  bool WholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool v);
  // The value as a fraction of the range, 0..1.
  float NormalizedValue() const;
  void SetNormalizedValue(float v);

  SliderEvent& OnValueChanged() { return onValueChanged_; }

  // Stretched from the minimum end to the value (its anchors are set; its size
  // beyond them is left as it is). May be null.
  Ref<RectTransform> fillRect;
  void UpdateVisuals();

  void OnEnable() override { UpdateVisuals(); }
  void OnPointerDown(const PointerEventData& eventData) override;
  void OnDrag(const PointerEventData& eventData) override;

 private:
  float Constrain(float v) const;
  void Assign(float v, bool notify);
  void SetFromPointer(const PointerEventData& eventData);

  float value_ = 0;
  float minValue_ = 0;
  float maxValue_ = 1;
  bool wholeNumbers_ = false;
  Slider::Direction direction_ = Slider::Direction::LeftToRight;
  SliderEvent onValueChanged_;
};

}  // namespace engine
