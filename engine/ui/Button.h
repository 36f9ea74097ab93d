#pragma once
// Widgets the player presses or drags.
#include "engine/core/Component.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiEvent.h"

namespace engine {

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
// changes; the range keeps the value inside it.
class Slider : public Selectable {
  KA_COMPONENT(Slider)

 public:
  using SliderEvent = UiEvent<float>;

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

 private:
  float Constrain(float v) const;
  void Assign(float v, bool notify);

  float value_ = 0;
  float minValue_ = 0;
  float maxValue_ = 1;
  bool wholeNumbers_ = false;
  SliderEvent onValueChanged_;
};

}  // namespace engine
