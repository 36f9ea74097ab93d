#pragma once
// On a button: after a tap, the button's graphic stops taking pointer hits for a
// moment of game time, so a quick second tap falls through instead of acting twice.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

class AntiDoubleClick : public engine::Component, public engine::IPointerClickHandler {
  KA_COMPONENT(AntiDoubleClick)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("antiTime", &AntiDoubleClick::antiTime);
    f("MaskableGraphic", &AntiDoubleClick::MaskableGraphic);
  }

  // Seconds of scaled game time that taps stay blocked.
  float antiTime = 1.0f;
  engine::Ref<engine::Graphic> MaskableGraphic;
  // Blocking left, in seconds.
  float timeSinceAnti = 0;
  // Whether taps (and the keys that stand in for them) are held back now.
  bool Blocking() const { return timeSinceAnti > 0; }

  void Awake() override;
  void Update() override;
  void OnPointerClick(const engine::PointerEventData& eventData) override;
};
