#include "game/items/GlobalCoin.h"

#include <cmath>

#include "engine/data/SceneFile.h"
#include "game/foundation/Profile.h"

KA_REGISTER_COMPONENT(GlobalCoin)

void GlobalCoin::Awake() {
  if (!amountText) amountText = gameObject().GetComponentInChildren<engine::Text>(true);
}

engine::RectTransform* GlobalCoin::Target() {
  if (engine::RectTransform* t = target.Get()) return t;
  return gameObject().GetComponent<engine::RectTransform>();
}

int GlobalCoin::Balance() const {
  Profile* profile = Profile::Instance();
  if (profile == nullptr) return 0;
  return isGem ? profile->Gem() : profile->Coins();
}

// Registered only while enabled: a counter on a screen that has gone must not keep a
// place on the bus, nor count for nobody.
void GlobalCoin::OnEnable() {
  value_ = Balance();
  Show(value_);
  if (EventManager* bus = EventManager::Instance()) {
    bus->AddListener(isGem ? GameEvent::OnGemChange : GameEvent::OnCoinChange,
                     EventManager::OnEvent::Bind(this, &GlobalCoin::OnBalanceChange));
    if (!isGem)
      bus->AddListener(GameEvent::OnPreviewCoin, EventManager::OnEvent::Bind(this, &GlobalCoin::OnPreviewCoin));
  }
}

void GlobalCoin::OnDisable() {
  count_.Kill(false);
  // At quit the bus may already be gone; asking quietly keeps the quit silent.
  EventManager* bus = EventManager::InstanceIfAlive();
  if (bus == nullptr) return;
  bus->RemoveEvent(isGem ? GameEvent::OnGemChange : GameEvent::OnCoinChange,
                   EventManager::OnEvent::Bind(this, &GlobalCoin::OnBalanceChange));
  if (!isGem) bus->RemoveEvent(GameEvent::OnPreviewCoin, EventManager::OnEvent::Bind(this, &GlobalCoin::OnPreviewCoin));
}

void GlobalCoin::OnBalanceChange(GameEvent, engine::Component*, const std::any&) { CountTo(Balance()); }

void GlobalCoin::OnPreviewCoin(GameEvent, engine::Component*, const std::any& param) {
  if (isGem) return;
  if (const int* amount = std::any_cast<int>(&param)) CountTo(*amount);
  else CountTo(Balance());
}

void GlobalCoin::CountTo(int value) {
  value_ = value;
  count_.Kill(false);
  if (shown_ == value) {
    Show(value);
    return;
  }
  // From the number on screen, so a change in the middle of a count carries on from
  // where the eye is rather than jumping back. Real time: a paused game still counts.
  engine::Ref<GlobalCoin> self = this;
  count_ = engine::Tweening::Float(static_cast<float>(shown_), static_cast<float>(value), kCountSeconds,
                                   [self](float v) {
                                     if (GlobalCoin* c = self.Get()) c->Show(static_cast<int>(std::lround(v)));
                                   })
               .SetEase(engine::Ease::OutQuad)
               .SetUpdate(true)
               .SetTarget(this)
               .OnComplete([self] {
                 if (GlobalCoin* c = self.Get()) c->Show(c->value_);
               });
}

void GlobalCoin::Show(int value) {
  shown_ = value;
  if (engine::Text* text = amountText.Get()) text->SetText(std::to_string(value));
}
