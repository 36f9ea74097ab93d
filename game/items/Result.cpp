#include "game/items/Result.h"

#include "engine/data/SceneFile.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SceneMaster.h"
#include "game/items/ArenaItem.h"
#include "game/items/OutfitItem.h"
#include "game/match/Gameplay.h"
#include "game/match/FighterLook.h"

KA_REGISTER_COMPONENT(Result)
KA_REGISTER_COMPONENT(RewardSkin)
KA_REGISTER_COMPONENT(RewardArena)

namespace {
void Open(SceneID id) {
  if (SceneMaster* sm = SceneMaster::Instance()) sm->OpenScene(id);
}
void CloseScene(SceneID id) {
  if (SceneMaster* sm = SceneMaster::Instance()) sm->CloseScene(id);
}
}  // namespace

// --- result ---

void Result::Awake() {
  const bool win = Gameplay::Win();
  if (engine::GameObject* g = winGroup.Get()) g->SetActive(win);
  if (engine::GameObject* g = loseGroup.Get()) g->SetActive(!win);
  if (win) {
    if (Profile* profile = Profile::Instance()) {
      profile->SetLevel(profile->Level() + 1);
      profile->needSave = true;
      profile->SetCoins(profile->Coins() + kWinCoins);
    }
  }
  // Won or lost, the match is over: the pay, the keys picked up and the play counts
  // are kept from here on.
  Profile::Checkpoint();
}

void Result::OnNewOutfit() { Open(SceneID::RewardSkin); }
void Result::OnNewArena() { Open(SceneID::RewardArena); }

void Result::Close() {
  SceneMaster* sm = SceneMaster::Instance();
  if (sm == nullptr) return;
  OutfitItem* outfits = OutfitItem::Instance();
  if (outfits == nullptr || outfits->SuggestItem().empty())
    sm->ReloadScene(SceneID::Gameplay);
  else
    sm->OpenScene(SceneID::Home);
  sm->CloseScene(SceneID::Result);
}

bool Result::CallByName(const std::string& method) {
  if (method == "OnNewOutfit") OnNewOutfit();
  else if (method == "OnNewArena") OnNewArena();
  else if (method == "Close") Close();
  else return false;
  return true;
}

// --- outfit reward ---

void RewardSkin::OnEnable() {
  OutfitItem* outfits = OutfitItem::Instance();
  if (outfits == nullptr) return;
  skinInProgress = outfits->GetItemInProgress();
  engine::GameObject* wraper = skinWraper.Get();
  engine::GameObject* instance = engine::Instantiate(outfits->GetPrefab(skinInProgress),
                                                     wraper != nullptr ? &wraper->transform() : &transform());
  skinInstance = instance;
  // The next cycle starts as soon as the offer is made, whatever the player decides.
  outfits->CreateNewProgress();
  if (instance == nullptr) return;
  // On display only: no health bar, and the fighter stands still.
  FighterLook::DressForDisplay(*instance);
  FighterLook::Install();
}

void RewardSkin::OnClaimClick() {
  if (OutfitItem* outfits = OutfitItem::Instance()) {
    outfits->Unlock(skinInProgress, true);
    outfits->SetSuggestItem(skinInProgress);
  }
  Profile::Checkpoint();
  Close();
}

// Declining is a checkpoint too: the offer's cycle moved on when the screen opened.
void RewardSkin::OnSkipClick() {
  Profile::Checkpoint();
  Close();
}
void RewardSkin::Close() { CloseScene(SceneID::RewardSkin); }

bool RewardSkin::CallByName(const std::string& method) {
  if (method == "OnClaimClick") OnClaimClick();
  else if (method == "OnSkipClick") OnSkipClick();
  else if (method == "Close") Close();
  else return false;
  return true;
}

// --- arena reward ---

void RewardArena::OnEnable() {
  ArenaItem* arenas = ArenaItem::Instance();
  if (arenas == nullptr) return;
  arenaInProgress = arenas->GetItemInProgress();
  if (arenas->GetPreview(arenaInProgress) != nullptr)
    if (engine::Image* image = preview.Get())
      if (auto define = arenas->Define()) image->SetSprite(define->prefabFolder + "/Preview/" + arenaInProgress);
  // Won is won: the next match is played there, claimed or skipped.
  arenas->SetNewestItem(arenaInProgress);
  arenas->CreateNewProgress();
}

void RewardArena::OnClaimClick() {
  if (ArenaItem* arenas = ArenaItem::Instance()) arenas->Unlock(arenaInProgress, false);
  Profile::Checkpoint();
  Close();
}

void RewardArena::OnSkipClick() {
  Profile::Checkpoint();
  Close();
}
void RewardArena::Close() { CloseScene(SceneID::RewardArena); }

bool RewardArena::CallByName(const std::string& method) {
  if (method == "OnClaimClick") OnClaimClick();
  else if (method == "OnSkipClick") OnSkipClick();
  else if (method == "Close") Close();
  else return false;
  return true;
}
