/*
 * Holds the overlay created last, so that a pick-up can find it and have its widget shown and
 * played.
 */
#include "game/extras/CollectKeyUI.h"

#include "engine/core/Engine.h"
#include "engine/data/SceneFile.h"

KA_REGISTER_COMPONENT(CollectKeyUI)

namespace {
[[maybe_unused]] const bool kReset = [] {
  engine::Engine::AddStaticReset([] { CollectKeyUI::ResetForNewProcess(); });
  return true;
}();
}  // namespace

void CollectKeyUI::Awake() {
  instance_ = this;
  if (engine::GameObject* a = anim.Get()) a->SetActive(false);
  animator = gameObject().GetComponent<engine::Animator>();
}

void CollectKeyUI::OnDestroy() {
  // A newer overlay may already have taken the slot; clearing it regardless would cut that one
  // off.
  if (instance_.Get() == this) instance_ = nullptr;
}

void CollectKeyUI::Collect() {
  engine::Animator* a = animator.Get();
  if (a == nullptr) return;
  if (engine::GameObject* widget = anim.Get()) widget->SetActive(true);
  a->SetTrigger("play");
}
