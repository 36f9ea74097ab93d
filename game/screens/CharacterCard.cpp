#include "game/screens/CharacterCard.h"

#include "engine/data/SceneFile.h"
#include "game/items/OutfitItem.h"

KA_REGISTER_COMPONENT(CharacterCard)

void CharacterCard::SetID(const std::string& value) {
  id = value;
  Refresh();
}

bool CharacterCard::IsLocked() const {
  const engine::GameObject* lock = locked.Get();
  return lock != nullptr && lock->ActiveSelf();
}

void CharacterCard::Init(const std::string& _id) {
  id = _id;
  OutfitItem* outfits = OutfitItem::Instance();
  if (engine::Image* image = icon.Get()) {
    // The image widget names its picture by resource path; no picture, no path.
    std::string path;
    if (outfits != nullptr && outfits->GetPreview(id) != nullptr)
      if (auto define = outfits->Define()) path = define->prefabFolder + "/Preview/" + id;
    image->SetSprite(path);
  }
  Refresh();
  engine::Button* button = gameObject().GetComponent<engine::Button>();
  if (button == nullptr) return;
  // Decided once: an outfit won while this screen is open does not unlock its card
  // until the screen is opened again.
  if (IsLocked()) {
    button->SetInteractable(false);
    return;
  }
  button->SetInteractable(true);
  engine::Ref<CharacterCard> self = this;
  button->OnClick().AddListener([self] {
    if (CharacterCard* card = self.Get()) card->OnClicked();
  });
}

void CharacterCard::Refresh() {
  OutfitItem* outfits = OutfitItem::Instance();
  if (outfits == nullptr) return;
  if (engine::GameObject* mark = selected.Get()) mark->SetActive(outfits->Current() == id);
  if (engine::GameObject* lock = locked.Get()) lock->SetActive(!outfits->Owned(id));
}

void CharacterCard::OnClicked() {
  if (IsLocked()) return;
  // Equipping again what is already equipped still saves and tells the listeners.
  if (OutfitItem* outfits = OutfitItem::Instance()) outfits->SetCurrent(id);
  if (OnClick) OnClick(id);
}
