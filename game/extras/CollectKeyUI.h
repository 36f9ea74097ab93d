#pragma once
// The key-collected piece of the match overlay: a hidden widget that the overlay's own
// animator shows and plays when a key is picked up. An overlay without an animator
// shows nothing; the key is collected all the same.
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class CollectKeyUI : public engine::Component {
  KA_COMPONENT(CollectKeyUI)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("anim", &CollectKeyUI::anim);
  }

  // The overlay of the loaded match; null when there is none.
  static CollectKeyUI* Instance() { return instance_.Get(); }

  // The animated key-collected widget; hidden at creation.
  engine::Ref<engine::GameObject> anim;
  // The animator on the overlay's own object, fetched at creation.
  engine::Ref<engine::Animator> animator;

  // Shows `anim` and fires the animator's "play" trigger; without an animator, nothing.
  void Collect();

  void Awake() override;
  void OnDestroy() override;
  static void ResetForNewProcess() { instance_ = nullptr; }

 private:
  static inline engine::Ref<CollectKeyUI> instance_;
};
