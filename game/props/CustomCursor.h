#pragma once
// A sprite that stands in for the system's pointer: it is switched off when this is
// created (whoever wants it shown turns it on) and follows the pointer every frame.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

class CustomCursor : public engine::Component {
  KA_COMPONENT(CustomCursor)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("customCursor", &CustomCursor::customCursor);
  }

  engine::Ref<engine::Transform> customCursor;

  // Where the pointer is, in screen pixels from the bottom-left corner.
  static engine::Vector2 PointerPosition();
  // Puts the cursor on `screen`: a UI cursor by its anchored position in its canvas's
  // units (anchor it at the canvas's bottom-left corner), any other object by its
  // world position.
  void MoveTo(engine::Vector2 screen);

  void Awake() override;
  void Update() override;
};
