/*
 * Runs a visit to the chest room, from preparing the prizes to paying them out and leaving.
 * Enabling the room sets one key, picks which opening will hold the best prize and builds that
 * prize. Every opening, whether paid by key, free or by advert, then goes through Reveal, which
 * draws a prize, hands it to the chest view, pays it and advances openCount. That counter is the
 * shared state that decides both where the best prize falls and which buttons are visible.
 */
#include "game/items/ChestRoom.h"

#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/SceneFile.h"
#include "engine/motion/NavigationCharacter.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tween.h"
#include "game/extras/Key.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SceneMaster.h"
#include "game/foundation/Utils.h"
#include "game/items/OutfitItem.h"
#include "game/match/FighterLook.h"

KA_REGISTER_COMPONENT(ChestItemView)
KA_REGISTER_COMPONENT(ChestRoom)

namespace {

void Show(engine::GameObject* g, bool shown) {
  if (g != nullptr) g->SetActive(shown);
}
template <class C>
void Show(const engine::Ref<C>& c, bool shown) {
  if (C* p = c.Get()) p->gameObject().SetActive(shown);
}

}  // namespace

// --- one chest ---

engine::GameObject* ChestItemView::ChildOf(engine::GameObject* parent, int index) {
  if (parent == nullptr || index < 0 || index >= parent->transform().ChildCount()) return nullptr;
  engine::Transform* t = parent->transform().GetChild(index);
  return t != nullptr ? &t->gameObject() : nullptr;
}

engine::GameObject* ChestItemView::Child(int index) const { return ChildOf(&gameObject(), index); }

// Puts the chest back in its closed look with the new contents; Open then swaps the closed chest
// for the prize. The amount text is written only when there is no preview, the same test Open uses
// to choose the coin display.
void ChestItemView::SetData(const ChestItemData& _data, bool isSpecial) {
  data = _data;
  Show(special(), isSpecial);
  Show(chest(), true);
  Show(gemGroup(), false);
  Show(itemGroup(), false);
  if (data.itemPreview.Get() == nullptr)
    if (engine::GameObject* g = gem())
      if (engine::Text* text = g->GetComponent<engine::Text>()) text->SetText(std::to_string(data.gem));
}

void ChestItemView::Open() {
  const bool hasModel = data.itemPreview.Get() != nullptr;
  Show(chest(), false);
  Show(gemGroup(), !hasModel);
  Show(itemGroup(), hasModel);
}

bool ChestItemView::CallByName(const std::string& method) {
  // The room is looked up at call time among the parents. Without one, a known method name does
  // nothing but still counts as handled.
  ChestRoom* room = gameObject().GetComponentInParent<ChestRoom>();
  if (method == "OpenChest") {
    if (room != nullptr) room->OpenChest(*this);
  } else if (method == "OpenChestFromUI") {
    if (room != nullptr) room->OpenChestFromUI(*this);
  } else if (method == "OpenChestByRV") {
    if (room != nullptr) room->OpenChestByRV(*this);
  } else {
    return false;
  }
  return true;
}

// --- the room ---

void ChestRoom::Awake() {
  // Cleared first so that a repeated call cannot list a chest twice; children without a
  // ChestItemView are left out.
  chests.clear();
  if (engine::Transform* wraper = chestWraper.Get())
    for (int i = 0; i < wraper->ChildCount(); ++i)
      if (ChestItemView* view = wraper->GetChild(i)->gameObject().GetComponent<ChestItemView>()) chests.emplace_back(view);
}

void ChestRoom::OnEnable() {
  if (EventManager* bus = EventManager::Instance())
    bus->AddListener(GameEvent::OnCoinChange, EventManager::OnEvent::Bind(this, &ChestRoom::OnCoinChange));
  UpdateCoins();

  // Whatever was won or left over, a visit is played with exactly one key; the result
  // screen's key only decides whether the room is offered at all.
  Key::Holding = false;
  // Must come before RefreshButton below, which reads the key amount to choose the buttons.
  if (Profile* profile = Profile::Instance()) profile->SetKeyAmount(1);

  openCount = 0;
  // Range excludes its upper bound, hence the + 1: the result is 1 or 2. As openCount starts at 0,
  // that means the second or third opening.
  bestPrizeIndex = engine::Random::Range(kBestPrizeMin, kBestPrizeMax + 1);
  SetUpBestPrize();
  RefreshButton();
}

void ChestRoom::OnDisable() {
  // InstanceIfAlive avoids creating a bus just to unsubscribe while the game shuts down.
  if (EventManager* bus = EventManager::InstanceIfAlive())
    bus->RemoveEvent(GameEvent::OnCoinChange, EventManager::OnEvent::Bind(this, &ChestRoom::OnCoinChange));
}

// Chooses the outfit prize if its prefab has an animated model and can be instantiated; otherwise
// falls through to coins. Both ways fill bestPrize and switch the coin pile model to match.
void ChestRoom::SetUpBestPrize() {
  OutfitItem* outfits = OutfitItem::Instance();
  rewardSkin = outfits != nullptr ? outfits->RandomItem("") : std::string();
  itemPreview = nullptr;
  auto prefab = (outfits != nullptr && !rewardSkin.empty()) ? outfits->GetPrefab(rewardSkin) : nullptr;
  engine::GameObject* wraper = previewWraper.Get();
  if (prefab && FighterLook::HasAnimatedModel(prefab->root)) {
    // The fighter is drawn from its ragdoll and coloured from its outfit, both outside
    // the animated skeleton, so the display copy is the whole fighter, standing still.
    engine::GameObject* model = engine::Instantiate(prefab, wraper != nullptr ? &wraper->transform() : &transform());
    if (model != nullptr) {
      FighterLook::DressForDisplay(*model);
      FighterLook::Install();
      tolvark::Utils::SetLayerRecursively(wraper != nullptr ? wraper : model, GameConst::Data().UILayer);
      FighterLook::HoldMovementBodyStill(*model);
      model->transform().SetLocalPosition(engine::Vector3::Zero());
      model->transform().SetLocalRotation(engine::Quaternion::Identity());
      itemPreview = model;
      bestPrize = {kOutfitPrizeCoins, rewardSkin, itemPreview};
      Show(gemsModel.Get(), false);
      return;
    }
  }
  // Range gives 5 to 10, so the pile is worth 500 to 1000 coins in steps of 100.
  bestPrize = {100 * engine::Random::Range(5, 11), std::nullopt, nullptr};
  Show(gemsModel.Get(), true);
}

ChestItemView::ChestItemData ChestRoom::Draw() {
  if (openCount == bestPrizeIndex) {
    if (engine::GameObject* pop = surprise.Get(); pop != nullptr && bestPrize.itemPreview.Get() != nullptr) {
      pop->SetActive(true);
      engine::Transform* t = &pop->transform();
      // Drops tweens left on this transform, which would otherwise compete with the new ones over
      // its scale.
      engine::Tweening::Kill(t);
      t->SetLocalScale(engine::Vector3::Zero());
      engine::Tweening::Scale(t, 1.0f, 0.3f);
      // The pop-up grows for 0.3 seconds, stays until 3.0 and has shrunk away by 3.3.
      engine::Tweening::Scale(t, 0.0f, 0.3f).SetDelay(3.0f);
    }
    return bestPrize;
  }
  // An ordinary chest holds 50 to 250 coins, in steps of 50.
  return {50 * engine::Random::Range(1, 6), std::nullopt, nullptr};
}

void ChestRoom::OpenChest(ChestItemView& chest) {
  Profile* profile = Profile::Instance();
  if (profile == nullptr) return;
  // Checked before anything changes, so a refused opening leaves the chest, the count and the
  // profile as they were.
  if (profile->KeyAmount() <= 0) {
    tolvark::Utils::Toast(kNeedMoreKey);
    return;
  }
  profile->SetKeyAmount(profile->KeyAmount() - 1);
  if (engine::Image* image = key.Get())
    image->SetColor(profile->KeyAmount() > 0 ? engine::Color::White() : engine::Color(0, 0, 0, 0.2f));
  Reveal(chest);
  RefreshButton();
  // Comes last so that the spent key and the prize are part of the same checkpoint.
  Profile::Checkpoint();
}

// The special flag and Draw both compare openCount with bestPrizeIndex, so the count may only
// advance after both. SetData must precede Open, which reads the stored data to choose the
// display.
void ChestRoom::Reveal(ChestItemView& chest) {
  const bool isSpecial = openCount == bestPrizeIndex;
  const ChestItemView::ChestItemData data = Draw();
  chest.SetData(data, isSpecial);
  chest.Open();
  ClaimData(data);
  ++openCount;
}

void ChestRoom::OpenChestFromUI(ChestItemView& chest) {
  Reveal(chest);
  Show(closeButton, true);
  Show(chest.Child(4), false);
  for (const auto& ref : chests)
    if (ChestItemView* view = ref.Get()) Show(view->Child(5), false);
  Profile::Checkpoint();
}

void ChestRoom::ClaimData(const ChestItemView::ChestItemData& data) {
  // An outfit prize is unlocked instead of paying its coins. If its preview object no longer
  // exists, the prize falls through to the coin amount, 10 for an outfit.
  if (data.itemId && data.itemPreview.Get() != nullptr) {
    if (OutfitItem* outfits = OutfitItem::Instance()) outfits->Unlock(*data.itemId, false);
    return;
  }
  if (Profile* profile = Profile::Instance()) profile->SetCoins(profile->Coins() + data.gem);
}

// Both rewards come only once the advert has been watched to the end; a room that has
// closed meanwhile still gets its key into the profile.
void ChestRoom::GetMoreKey() {
  engine::Ref<ChestRoom> self(this);
  const bool shown = ZenobySDK::AdsManager::ShowRewardedFor("chest_more_key", [self] {
    Profile* profile = Profile::Instance();
    if (profile == nullptr) return;
    // The profile is updated before the room is looked up, so the key counts even if the room is
    // gone.
    profile->SetKeyAmount(profile->KeyAmount() + 1);
    Profile::Checkpoint();
    if (ChestRoom* room = self.Get()) {
      if (engine::Image* image = room->key.Get()) image->SetColor(engine::Color::White());
      room->RefreshButton();
    }
  });
  if (!shown) tolvark::Utils::Toast(kNoVideo);
}

void ChestRoom::OpenChestByRV(ChestItemView& chest) {
  engine::Ref<ChestRoom> self(this);
  engine::Ref<ChestItemView> which(&chest);
  const bool shown = ZenobySDK::AdsManager::ShowRewardedFor("chest_open", [self, which] {
    ChestRoom* room = self.Get();
    ChestItemView* view = which.Get();
    // The chest may have been opened or destroyed while the advert ran. Open deactivates the
    // closed-chest part, so finding it inactive means this chest has already paid and must not pay
    // again.
    if (room == nullptr || view == nullptr || view->chest() == nullptr || !view->chest()->ActiveSelf()) return;
    room->Reveal(*view);
    room->RefreshButton();
    Profile::Checkpoint();
  });
  if (!shown) tolvark::Utils::Toast(kNoVideo);
}

// Derives all three elements from the keys and openCount, so call it after changing either. One
// key and nothing opened shows the guide; no keys after one opening shows both buttons; no keys
// after three openings leaves only the close button.
void ChestRoom::RefreshButton() {
  Profile* profile = Profile::Instance();
  const int keys = profile != nullptr ? profile->KeyAmount() : 0;
  const bool getMore = keys <= 0 && openCount < 3;
  const bool close = openCount > 0;
  Show(getMoreKeyButton, getMore);
  Show(closeButton, close);
  Show(guideText.Get(), !close && !getMore);
}

void ChestRoom::Close() {
  SceneMaster* sm = SceneMaster::Instance();
  if (sm == nullptr) return;
  // The loading cover is requested before any scene is closed or reloaded.
  sm->ShowLoading(kCloseLoadingSeconds, false);
  sm->CloseScene(SceneID::RewardSkin);
  sm->ReloadScene(SceneID::Gameplay);
  sm->CloseScene(SceneID::ChestRoom);
}

void ChestRoom::OnCoinChange(GameEvent, engine::Component*, const std::any&) { UpdateCoins(); }

void ChestRoom::UpdateCoins() {
  Profile* profile = Profile::Instance();
  if (engine::Text* text = gemText.Get()) text->SetText(std::to_string(profile != nullptr ? profile->Coins() : 0));
}

// Returns false for an unknown name so the caller can tell it was not handled.
bool ChestRoom::CallByName(const std::string& method) {
  if (method == "Close") Close();
  else if (method == "GetMoreKey") GetMoreKey();
  else if (method == "RefreshButton") RefreshButton();
  else return false;
  return true;
}
