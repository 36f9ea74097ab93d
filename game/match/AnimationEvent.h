#pragma once
// Beside a fighter's animator: relays the clips' named events to the fighter.
#include <functional>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"

class AnimationEvent : public engine::Component, public engine::IAnimationEventReceiver {
  KA_COMPONENT(AnimationEvent)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("layer", &AnimationEvent::layer);
  }

  engine::Ref<engine::Animator> animator;
  int layer = 0;
  std::function<void(const std::string&)> OnAnimationEvent_;  // set by the fighter

  void Awake() override { animator = gameObject().GetComponent<engine::Animator>(); }
  void FireEvent(const std::string& data) {
    if (OnAnimationEvent_) OnAnimationEvent_(data);
  }
  void OnAnimationEvent(const std::string& name) override { FireEvent(name); }
};
