#include "game/extras/Key.h"

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/data/Prefs.h"
#include "engine/data/SceneFile.h"
#include "game/extras/CollectKeyUI.h"
#include "game/foundation/Boot.h"
#include "game/foundation/SoundManager.h"

KA_REGISTER_COMPONENT(Key)

namespace {
// Each engine lifetime starts like a fresh process: nothing held yet.
[[maybe_unused]] const bool kHoldingReset = [] {
  engine::Engine::AddStaticReset([] { Key::Holding = false; });
  return true;
}();
}  // namespace

int Key::AppearIndex() {
  int index = engine::Prefs::GetInt(RANDOM_APPEAR_INDEX_KEY, -1);
  if (index >= 0) return index;
  index = engine::Random::Range(0, RANDOM_APPEAR_RANGE);
  if (index == 1) index = 0;
  engine::Prefs::SetInt(RANDOM_APPEAR_INDEX_KEY, index);
  return index;
}

void Key::Awake() {
  Holding = false;
  if (engine::GameObject* m = model.Get()) m->SetActive(true);
  if (engine::GameObject* f = fx.Get()) f->SetActive(false);
  triggerCollider = gameObject().GetComponentInChildren<engine::Collider>();
  AppearIndex();
}

void Key::OnTriggerEnter(engine::Collider& other) {
  if (other.gameObject().Layer() != GameConst::Data().characterLayer) return;
  Holding = true;
  // Contacts already reported in the same step still arrive after this; they repeat
  // the same hiding and showing, and at worst the sound plays once more.
  if (engine::Collider* trigger = triggerCollider.Get()) trigger->SetEnabled(false);
  if (engine::GameObject* m = model.Get()) m->SetActive(false);
  if (engine::GameObject* f = fx.Get()) f->SetActive(true);
  if (CollectKeyUI* overlay = CollectKeyUI::Instance()) overlay->Collect();
  // Keys share the coins' pick-up sound.
  if (SoundManager* sound = SoundManager::Instance()) sound->PlaySFX(SFXConst::COLLECT_COIN(), 1.0f);
}
