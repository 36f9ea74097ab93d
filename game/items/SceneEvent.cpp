#include "game/items/SceneEvent.h"

#include "engine/core/Log.h"
#include "game/foundation/SoundManager.h"

KA_REGISTER_COMPONENT(SceneButton)

void SceneEvent::Invoke() const {
  // A handler may unload the scene that holds this event; work on a copy.
  const std::vector<Call> now = calls;
  for (const Call& call : now) {
    engine::GameObject* target = call.target.Get();
    if (target == nullptr) continue;
    bool handled = false;
    for (SceneCallTarget* t : target->GetComponents<SceneCallTarget>())
      if (t->CallByName(call.method)) {
        handled = true;
        break;
      }
    if (!handled) engine::Log::Warning("No method '" + call.method + "' on '" + target->Name() + "'");
  }
  listeners_.Invoke();
}

void SceneButton::Awake() {
  if (!button) button = gameObject().GetComponent<engine::Button>();
  engine::Button* b = button.Get();
  if (b == nullptr) return;
  engine::Ref<SceneButton> self = this;
  b->OnClick().AddListener([self] {
    SceneButton* s = self.Get();
    if (s == nullptr) return;
    // Every scene-wired button answers a tap the same way, before its handlers run
    // (one of them may unload this button's scene).
    if (SoundManager* sm = SoundManager::Instance()) sm->PlaySFX(SFXConst::UI_TAP());
    s->onClick.Invoke();
  });
}
