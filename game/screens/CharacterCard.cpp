#include "game/screens/CharacterCard.h"

#include "engine/data/SceneFile.h"
#include "game/foundation/Utils.h"
#include "game/items/ArenaItem.h"
#include "game/items/OutfitItem.h"
#include "game/items/UnlockProgress.h"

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
  engine::Ref<CharacterCard> self = this;
  if (engine::GameObject* lock = locked.Get())
    if (engine::Button* lockButton = lock->GetComponent<engine::Button>())
      lockButton->OnClick().AddListener([self] {
        if (CharacterCard* card = self.Get()) card->OnLockedClicked();
      });
  engine::Button* button = gameObject().GetComponent<engine::Button>();
  if (button == nullptr) return;
  // Decided once: an outfit won while this screen is open does not unlock its card
  // until the screen is opened again.
  if (IsLocked()) {
    button->SetInteractable(false);
    return;
  }
  button->SetInteractable(true);
  button->OnClick().AddListener([self] {
    if (CharacterCard* card = self.Get()) card->OnClicked();
  });
}

void CharacterCard::Refresh() {
  OutfitItem* outfits = OutfitItem::Instance();
  if (outfits == nullptr) return;
  if (engine::GameObject* mark = selected.Get()) mark->SetActive(outfits->Current() == id);
  const bool owned = outfits->Owned(id);
  if (engine::GameObject* lock = locked.Get()) lock->SetActive(!owned);
  if (engine::Text* hint = lockHint.Get()) hint->SetText(owned ? std::string() : LockLabel(id));
}

void CharacterCard::OnLockedClicked() {
  if (!IsLocked()) return;
  tolvark::Utils::Toast(UnlockMessage(id));
}

// The outfit bar's pace, as the result screen steps it: quicker until the first arena
// cycle is done. Each win also completes an arena cycle for a while, so one win is
// enough to reach the slower pace.
int CharacterCard::WinsToFill(float progress, float arenaUnlockIndex) {
  // A hair below 1 counts as full: 0.75 + 0.25 must be one win, not two.
  constexpr float kFull = 1.0f - 1e-4f;
  int wins = 0;
  float p = progress;
  float arena = arenaUnlockIndex;
  while (p < kFull && wins < 100) {
    p += arena < 1 ? 0.35f : 0.25f;
    arena += 1;
    ++wins;
  }
  return wins < 1 ? 1 : wins;
}

std::string CharacterCard::LockLabel(const std::string& outfit) {
  OutfitItem* outfits = OutfitItem::Instance();
  if (outfits != nullptr && !outfit.empty() && outfits->GetItemInProgress() == outfit)
    return "NEXT " + UnlockProgressBase::PercentText(outfits->UnlockProgress());
  return "LOCKED";
}

std::string CharacterCard::UnlockMessage(const std::string& outfit) {
  OutfitItem* outfits = OutfitItem::Instance();
  if (outfits != nullptr && !outfit.empty() && outfits->GetItemInProgress() == outfit) {
    ArenaItem* arenas = ArenaItem::Instance();
    const int wins = WinsToFill(outfits->UnlockProgress(), arenas != nullptr ? arenas->UnlockIndex() : 0.0f);
    return "Win " + std::to_string(wins) + (wins == 1 ? " more match" : " more matches") +
           " to unlock this outfit (" + UnlockProgressBase::PercentText(outfits->UnlockProgress()) + ")";
  }
  // Later outfits come one after the other in the same cycle; the shop's draw can
  // land on any of them sooner.
  return "Win matches to unlock outfits one by one, or try a random one in the SHOP";
}

void CharacterCard::OnClicked() {
  if (IsLocked()) return;
  // Equipping again what is already equipped still saves and tells the listeners.
  if (OutfitItem* outfits = OutfitItem::Instance()) outfits->SetCurrent(id);
  if (OnClick) OnClick(id);
}
