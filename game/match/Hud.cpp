#include "game/match/Hud.h"

#include "engine/data/SceneFile.h"
#include "game/foundation/NamesGenerator.h"
#include "game/foundation/Profile.h"
#include "game/match/CharacterBase.h"

KA_REGISTER_COMPONENT(HealthBar)
KA_REGISTER_COMPONENT(Glove)
KA_REGISTER_COMPONENT(Pointer)
KA_REGISTER_COMPONENT(PlayerName)

void HealthBar::Refresh() {
  ++refreshes_;
  if (engine::Image* image = fill.Get()) image->SetFillAmount(value_);
}

void PlayerName::Show(const std::string& name) {
  shown_ = name;
  if (engine::Text* text = label.Get()) text->SetText(name);
}

void PlayerName::OnEnable() {
  if (EventManager* bus = EventManager::Instance())
    bus->AddListener(GameEvent::OnLevelStart, EventManager::OnEvent::Bind(this, &PlayerName::OnLevelStart));
}

void PlayerName::OnDisable() {
  if (EventManager* bus = EventManager::Instance())
    bus->RemoveEvent(GameEvent::OnLevelStart, EventManager::OnEvent::Bind(this, &PlayerName::OnLevelStart));
}

void PlayerName::OnLevelStart(GameEvent, engine::Component*, const std::any&) {
  CharacterBase* fighter = gameObject().GetComponentInParent<CharacterBase>();
  if (fighter != nullptr && fighter->isPlayer) {
    if (Profile* p = Profile::Instance()) Show(p->PlayerName());
  } else {
    Show(AINamesGenerator::Utils::GetRandomName());
  }
}
