#pragma once
// Puts a short-lived object (a muzzle flash, a spark) away a while after it shows:
// deactivates it, or destroys it when `destroy` is set, `lifeTime` seconds of game
// time after each time it becomes active.
#include "engine/core/Component.h"
#include "engine/data/SceneFile.h"

class AutoDisable : public engine::Component {
  KA_COMPONENT(AutoDisable)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("lifeTime", &AutoDisable::lifeTime);
    f("destroy", &AutoDisable::destroy);
  }

  float lifeTime = 1.0f;
  bool destroy = false;

  void OnEnable() override { elapsed_ = 0; }
  void Update() override;

 private:
  float elapsed_ = 0;
};
