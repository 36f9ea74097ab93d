#include "game/items/Result.h"

#include "engine/core/Engine.h"
#include "engine/data/SceneFile.h"
#include "engine/ui/Canvas.h"
#include "game/extras/Key.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SceneMaster.h"
#include "game/foundation/SoundManager.h"
#include "game/items/ArenaItem.h"
#include "game/items/OutfitItem.h"
#include "game/match/Gameplay.h"
#include "game/match/FighterLook.h"
#include "game/match/Level.h"
#include "game/replay/Rewind.h"
#include "game/screens/Leaderboard.h"
#include "game/screens/Missions.h"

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
// The result screen beneath, when there is one, opens the next reward due.
void TellResult(SceneID closed) {
  engine::Engine* engine = engine::Engine::Current();
  if (engine == nullptr) return;
  if (Result* result = engine->FindObjectOfType<Result>()) result->OnRewardClosed(closed);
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
      if (SoundManager* sm = SoundManager::Instance()) sm->PlaySFX(SFXConst::UI_COIN());
    }
  }
  // A key counts only when the match is won: here it joins the profile and the chest
  // room is offered. The room then plays every visit with exactly one key whatever
  // the count, so a won key is the ticket in, and keys do not pile up into extra
  // chests. Won or lost, the flag is spent, so a key cannot carry over into a later
  // match whose arena has none.
  keyBrought = win && Key::Holding;
  Key::Holding = false;
  if (keyBrought)
    if (Profile* profile = Profile::Instance()) profile->SetKeyAmount(profile->KeyAmount() + 1);
  if (engine::GameObject* g = chestRoomButton.Get()) g->SetActive(keyBrought);
  const replay::Rewind* rewind = replay::Rewind::Current();
  if (engine::GameObject* g = watchAgainButton.Get()) g->SetActive(rewind != nullptr && rewind->HasTape());
  if (engine::GameObject* g = replayLabel.Get()) g->SetActive(false);
  // What the player did, for the daily missions, and a won match's climb on the board.
  ReportMissionProgress("play-match");
  if (win) {
    ReportMissionProgress("win-match");
    const Gameplay* match = Gameplay::Instance();
    const Level* arena = match != nullptr ? match->level.Get() : nullptr;
    Leaderboard::AddWin(arena != nullptr ? arena->levelNumber : 0);
  }
  if (keyBrought) ReportMissionProgress("collect-key");
  // Won or lost, the match is over: the pay, the keys picked up and the play counts
  // are kept from here on.
  Profile::Checkpoint();
}

void Result::OnNewOutfit() { OpenReward(SceneID::RewardSkin); }
void Result::OnNewArena() { OpenReward(SceneID::RewardArena); }

// Whether the reward screen asked for is still on its way or on screen. One that is
// neither (its scene failed to load) must not hold the way on for ever.
bool Result::ShowingNow() const {
  if (!rewardShowing) return false;
  const SceneID id = *rewardShowing;
  if (engine::Scenes().GetSceneByName(SceneName(id)) != nullptr) return true;
  SceneMaster* sm = SceneMaster::InstanceIfAlive();
  if (sm == nullptr) return false;
  // Taken from the queue this frame, loaded at its end.
  if (sm->cachedAction.type == SceneMaster::SceneActionType::Open && sm->cachedAction.sceneID == id) return true;
  for (const SceneMaster::SceneAction& action : sm->sceneActions)
    if (action.type == SceneMaster::SceneActionType::Open && action.sceneID == id) return true;
  return false;
}

bool Result::RewardDue() const { return !pendingRewards.empty() || ShowingNow(); }

void Result::OpenReward(SceneID id) {
  if (ShowingNow()) {
    // A second reward in the same match waits its turn behind the one on screen.
    pendingRewards.push_back(id);
    return;
  }
  rewardShowing = id;
  Open(id);
}

void Result::OnRewardClosed(SceneID id) {
  if (rewardShowing == id) rewardShowing.reset();
  if (pendingRewards.empty() || ShowingNow()) return;
  const SceneID next = pendingRewards.front();
  pendingRewards.erase(pendingRewards.begin());
  rewardShowing = next;
  // Asked after the closing screen's own close, so the two never share a frame.
  Open(next);
}

void Result::Close() {
  SceneMaster* sm = SceneMaster::Instance();
  if (sm == nullptr) return;
  if (RewardDue() || WatchingAgain()) return;
  OutfitItem* outfits = OutfitItem::Instance();
  if (outfits == nullptr || outfits->SuggestItem().empty())
    sm->ReloadScene(SceneID::Gameplay);
  else
    sm->OpenScene(SceneID::Home);
  sm->CloseScene(SceneID::Result);
}

void Result::OpenChestRoom() {
  SceneMaster* sm = SceneMaster::Instance();
  if (sm == nullptr) return;
  // As with continuing: a reward still due would be dropped unseen.
  if (RewardDue() || WatchingAgain()) return;
  sm->ShowLoading(kChestRoomLoadingSeconds, false);
  sm->OpenScene(SceneID::ChestRoom);
  sm->CloseScene(SceneID::Result);
}

void Result::WatchAgain() {
  replay::Rewind* rewind = replay::Rewind::Current();
  // Not over a reward screen: it would sit on top of the fight.
  if (rewind == nullptr || WatchingAgain() || RewardDue() || !rewind->HasTape()) return;
  engine::Ref<Result> self = this;
  if (!rewind->Play([self] {
        if (Result* result = self.Get()) result->OnWatchedAgain();
      }))
    return;
  // Faded out rather than switched off: switched on again, the bars would count the
  // match a second time.
  for (int i = 0; i < transform().ChildCount(); ++i) {
    engine::GameObject& part = transform().GetChild(i)->gameObject();
    if (&part == replayLabel.Get() || !part.ActiveSelf()) continue;
    engine::CanvasGroup* group = part.GetComponent<engine::CanvasGroup>();
    if (group == nullptr) group = part.AddComponent<engine::CanvasGroup>();
    hidden_.push_back({group, group->Alpha(), group->Interactable(), group->BlocksRaycasts()});
    group->SetAlpha(0);
    group->SetInteractable(false);
    group->SetBlocksRaycasts(false);
  }
  if (engine::GameObject* label = replayLabel.Get()) label->SetActive(true);
}

void Result::OnWatchedAgain() {
  for (const Hidden& h : hidden_)
    if (engine::CanvasGroup* group = h.group.Get()) {
      group->SetAlpha(h.alpha);
      group->SetInteractable(h.interactable);
      group->SetBlocksRaycasts(h.blocksRaycasts);
    }
  hidden_.clear();
  if (engine::GameObject* label = replayLabel.Get()) label->SetActive(false);
}

bool Result::CallByName(const std::string& method) {
  if (method == "OnNewOutfit") OnNewOutfit();
  else if (method == "WatchAgain") WatchAgain();
  else if (method == "OpenChestRoom") OpenChestRoom();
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
  if (SoundManager* sm = SoundManager::Instance()) sm->PlaySFX(SFXConst::UI_CLAIM());
  Profile::Checkpoint();
  Close();
}

// Declining is a checkpoint too: the offer's cycle moved on when the screen opened.
void RewardSkin::OnSkipClick() {
  Profile::Checkpoint();
  Close();
}
void RewardSkin::Close() {
  CloseScene(SceneID::RewardSkin);
  TellResult(SceneID::RewardSkin);
}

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
  if (SoundManager* sm = SoundManager::Instance()) sm->PlaySFX(SFXConst::UI_CLAIM());
  Profile::Checkpoint();
  Close();
}

void RewardArena::OnSkipClick() {
  Profile::Checkpoint();
  Close();
}
void RewardArena::Close() {
  CloseScene(SceneID::RewardArena);
  TellResult(SceneID::RewardArena);
}

bool RewardArena::CallByName(const std::string& method) {
  if (method == "OnClaimClick") OnClaimClick();
  else if (method == "OnSkipClick") OnSkipClick();
  else if (method == "Close") Close();
  else return false;
  return true;
}
