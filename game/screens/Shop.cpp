#include "game/screens/Shop.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/data/SceneFile.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ragdoll/Muscle.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/SceneMaster.h"
#include "game/foundation/Utils.h"
#include "game/items/OutfitItem.h"
#include "game/match/FighterLook.h"

KA_REGISTER_COMPONENT(ShopItemView)
KA_REGISTER_COMPONENT(ShopScene)
KA_REGISTER_COMPONENT(ShopButton)

namespace {

// Round to nearest, halves to even (the default floating-point rounding mode).
float RoundEven(float v) { return std::nearbyint(v); }

void ShowObject(const engine::Ref<engine::GameObject>& ref, bool show) {
  if (engine::GameObject* g = ref.Get()) g->SetActive(show);
}


}  // namespace

// --- one outfit card ---

bool ShopItemView::IsOwned() const {
  OutfitItem* outfits = OutfitItem::Instance();
  return outfits != nullptr && outfits->Owned(id_);
}

bool ShopItemView::IsSelected() const {
  OutfitItem* outfits = OutfitItem::Instance();
  return outfits != nullptr && outfits->Current() == id_;
}

void ShopItemView::Awake() {
  engine::Button* button = gameObject().GetComponent<engine::Button>();
  if (button == nullptr) return;
  engine::Ref<ShopItemView> self = this;
  button->OnClick().AddListener([self] {
    if (ShopItemView* card = self.Get()) card->OnClick();
  });
}

void ShopItemView::OnEnable() {
  if (EventManager* bus = EventManager::Instance())
    bus->AddListener(GameEvent::OnInteractiveSkin, EventManager::OnEvent::Bind(this, &ShopItemView::OnSkinChanged));
}

void ShopItemView::OnDisable() {
  // By id, not by listener: every card goes with the screen, and one sweep takes them all.
  if (EventManager* bus = EventManager::InstanceIfAlive()) bus->RemoveEvent(GameEvent::OnInteractiveSkin);
}

void ShopItemView::OnSkinChanged(GameEvent, engine::Component*, const std::any&) { RefreshNew(); }

void ShopItemView::Init(const std::string& _id) {
  id_ = _id;
  OutfitItem* outfits = OutfitItem::Instance();
  if (engine::Image* image = icon.Get()) {
    // The image widget names its picture by resource path; no picture, no path.
    std::string path;
    if (outfits != nullptr && outfits->GetPreview(id_) != nullptr)
      if (auto define = outfits->Define()) path = define->prefabFolder + "/Preview/" + id_;
    image->SetSprite(path);
  }
  Refresh();
  RefreshNew();
}

void ShopItemView::Refresh() {
  const bool owned = IsOwned();
  ShowObject(ownedObject, owned);
  ShowObject(lockedObject, !owned);
  ShowObject(selectedObject, IsSelected());
  RefreshNew();
}

void ShopItemView::RefreshNew() {
  OutfitItem* outfits = OutfitItem::Instance();
  ShowObject(newObject, outfits != nullptr && outfits->IsNew(id_));
}

void ShopItemView::OnClick() {
  if (!IsOwned()) return;
  // Writing Current saves, tells the listeners and is a checkpoint of its own.
  if (OutfitItem* outfits = OutfitItem::Instance()) outfits->SetCurrent(id_);
  if (OnSelect) OnSelect(id_);
}

void ShopItemView::Unlock() {
  if (OutfitItem* outfits = OutfitItem::Instance()) {
    outfits->Unlock(id_, true);
    // Also when it was owned already: Unlock then only moves it in memory, and this
    // writes it and tells the badges.
    outfits->SetCurrent(id_);
  }
  if (OnSelect) OnSelect(id_);
}

// --- the screen ---

void ShopScene::OnEnable() {
  itemViews.clear();
  for (ShopItemView* card : gameObject().GetComponentsInChildren<ShopItemView>(true)) itemViews.emplace_back(card);
  OutfitItem* outfits = OutfitItem::Instance();
  if (outfits != nullptr)
    if (auto define = outfits->Define()) playerSkins.insert(playerSkins.end(), define->list.begin(), define->list.end());

  // Card i is named after child i of the holder, so the holder must hold models only.
  if (previewTransform.Get() == nullptr) {
    previewTransform = &engine::GameObject::Create("PreviewTransform", &transform())->transform();
  }
  engine::Transform* parent = previewTransform.Get();
  const size_t skins = std::min(playerSkins.size(), itemViews.size());
  for (size_t i = 0; i < skins && outfits != nullptr; ++i) {
    const std::string& id = playerSkins[i];
    auto prefab = outfits->GetPrefab(id);
    // The fighter's visible body is the ragdoll that its animated skeleton drives, so
    // the model is the whole template, shown still; a template without an animated
    // skeleton has nothing to show.
    if (!prefab || !FighterLook::HasAnimatedModel(prefab->root)) continue;
    engine::GameObject* model = engine::Instantiate(prefab, parent);
    if (model == nullptr) continue;
    FighterLook::DressForDisplay(*model);
    FighterLook::HoldMovementBodyStill(*model);
    model->SetName(id);
    previewModels[id] = model;
  }
  tolvark::Utils::SetLayerRecursively(&parent->gameObject(), GameConst::Data().UILayer);

  const std::string current = outfits != nullptr ? outfits->Current() : std::string();
  engine::Ref<ShopScene> self = this;
  const size_t cards = std::min(itemViews.size(), static_cast<size_t>(parent->ChildCount()));
  for (size_t i = 0; i < cards; ++i) {
    ShopItemView* card = itemViews[i].Get();
    engine::Transform* child = parent->GetChild(static_cast<int>(i));
    if (card == nullptr || child == nullptr) continue;
    card->Init(child->gameObject().Name());
    card->OnSelect = [self](const std::string& id) {
      if (ShopScene* shop = self.Get()) shop->OnItemSelected(id);
    };
    if (card->Id() == current) ShowPreview(card->Id());
  }
  // Cards left without an outfit stay locked and blank; they take no taps.
  for (size_t i = cards; i < itemViews.size(); ++i)
    if (ShopItemView* card = itemViews[i].Get()) {
      card->Refresh();
      if (engine::Button* button = card->gameObject().GetComponent<engine::Button>()) button->SetInteractable(false);
    }

  if (engine::Text* text = priceText.Get()) text->SetText(std::to_string(UNLOCK_RANDOM_PRICE));
  RefreshUI();
  InitScroll();
  if (EventManager* bus = EventManager::Instance())
    bus->AddListener(GameEvent::OnCoinChange,
                     EventManager::OnEvent::Bind(this, static_cast<void (ShopScene::*)(GameEvent, engine::Component*,
                                                                                        const std::any&)>(
                                                           &ShopScene::RefreshUI)));
  FighterLook::Install();
}

void ShopScene::OnDisable() {
  if (EventManager* bus = EventManager::InstanceIfAlive())
    bus->RemoveEvent(GameEvent::OnCoinChange,
                     EventManager::OnEvent::Bind(this, static_cast<void (ShopScene::*)(GameEvent, engine::Component*,
                                                                                        const std::any&)>(
                                                           &ShopScene::RefreshUI)));
}

void ShopScene::InitScroll() {
  engine::ScrollRect* view = scroll.Get();
  engine::RectTransform* content = view != nullptr ? view->content.Get() : nullptr;
  if (content == nullptr) return;
  contentWidth = content->Rect().width;
  pageCount = content->transform().ChildCount();
  // One page has nowhere to snap to; an interval of 0 leaves the list where it is.
  interval = pageCount > 1 ? 1.0f / static_cast<float>(pageCount - 1) : 0.0f;
  view->OnValueChanged().AddListener([](engine::Vector2) {});
}

void ShopScene::RefreshUI(GameEvent, engine::Component*, const std::any&) { RefreshUI(); }

void ShopScene::RefreshUI() {
  Profile* profile = Profile::Instance();
  const int coins = profile != nullptr ? profile->Coins() : 0;
  if (engine::Button* button = unlockButton.Get()) button->SetInteractable(coins >= UNLOCK_RANDOM_PRICE);
  // Layout is worked out on demand from the rects, so positions read below are current.
  engine::ScrollRect* view = scroll.Get();
  engine::RectTransform* content = view != nullptr ? view->content.Get() : nullptr;
  if (content == nullptr) return;
  for (const auto& ref : itemViews) {
    ShopItemView* card = ref.Get();
    if (card == nullptr || card->Id().empty() || !card->IsSelected()) continue;
    const engine::RectTransform* rt = card->gameObject().GetComponent<engine::RectTransform>();
    const float width = content->Rect().width;
    if (rt == nullptr || width <= 0) return;
    // The card's centre in the content's own space, measured from its pivot.
    const engine::Rect contentRect = engine::UiLayout::ScreenRect(*content);
    const float scale = engine::UiLayout::ScaleFactorOf(content->gameObject());
    const float pivotX = contentRect.x + content->Pivot().x * contentRect.width;
    const float localX = (engine::UiLayout::ScreenRect(*rt).Center().x - pivotX) / (scale > 0 ? scale : 1.0f);
    view->SetHorizontalNormalizedPosition(std::clamp(RoundEven(localX / width), 0.0f, 1.0f));
    return;
  }
}

void ShopScene::ShowPreview(const std::string& id) {
  for (auto& [modelId, ref] : previewModels)
    if (engine::GameObject* model = ref.Get()) model->SetActive(false);
  auto found = previewModels.find(id);
  if (found == previewModels.end()) return;
  if (engine::GameObject* model = found->second.Get()) model->SetActive(true);
}

void ShopScene::OnItemSelected(const std::string&) {
  OutfitItem* outfits = OutfitItem::Instance();
  const std::string current = outfits != nullptr ? outfits->Current() : std::string();
  for (const auto& ref : itemViews) {
    ShopItemView* card = ref.Get();
    if (card == nullptr) continue;
    card->Refresh();
    if (!card->Id().empty() && card->Id() == current) ShowPreview(card->Id());
  }
}

void ShopScene::UnlockRandom() {
  Profile* profile = Profile::Instance();
  OutfitItem* outfits = OutfitItem::Instance();
  if (profile == nullptr || outfits == nullptr || profile->Coins() < UNLOCK_RANDOM_PRICE) return;
  const std::string drawn = outfits->RandomItem("");
  bool bought = false;
  for (const auto& ref : itemViews) {
    ShopItemView* card = ref.Get();
    if (card == nullptr || drawn.empty() || card->Id() != drawn) continue;
    profile->SetCoins(profile->Coins() - UNLOCK_RANDOM_PRICE);
    card->Unlock();
    bought = true;
  }
  // The coins paid and the outfit won reach the disk together.
  if (bought) Profile::Checkpoint();
  RefreshUI();
}

void ShopScene::Close() {
  SceneMaster* sm = SceneMaster::Instance();
  if (sm == nullptr) return;
  sm->ReloadScene(SceneID::Gameplay);
  sm->CloseScene(SceneID::Shop);
}

void ShopScene::TurnPage(int direction) {
  engine::ScrollRect* view = scroll.Get();
  if (view == nullptr || interval <= 0) return;
  const float page = RoundEven(view->HorizontalNormalizedPosition() / interval) + static_cast<float>(direction);
  view->SetVelocity({});
  view->SetHorizontalNormalizedPosition(std::clamp(page * interval, 0.0f, 1.0f));
}

void ShopScene::Update() {
  engine::ScrollRect* view = scroll.Get();
  if (view == nullptr) return;
  const engine::Input* input = engine::Input::Current();
  const bool pressed =
      view->Dragging() || (input != nullptr && input->IsPressed("<Touchscreen>/primaryTouch/press"));
  const bool released = wasPressed_ && !pressed;
  wasPressed_ = pressed;
  // The player is dragging.
  if (pressed) return;
  // Let a flick coast before it settles on a page.
  if (view->Velocity().Magnitude() > snapVelocity) return;
  if (released) view->SetVelocity({});
  if (interval <= 0) return;

  const float p = view->HorizontalNormalizedPosition();
  const float target = RoundEven(p / interval) * interval;
  view->SetHorizontalNormalizedPosition(p + (target - p) * std::clamp(snapForce * engine::Time::DeltaTime(), 0.0f, 1.0f));

  const float now = view->HorizontalNormalizedPosition();
  const int page = static_cast<int>(RoundEven(now * static_cast<float>(pageCount - 1)));
  for (size_t i = 0; i < dots.size(); ++i) ShowObject(dots[i], static_cast<int>(i) == page);
  const float edge = 1.0f / static_cast<float>(pageCount);
  if (!navs.empty()) ShowObject(navs[0], now > edge);
  if (navs.size() > 1) ShowObject(navs[1], now < 1.0f - edge);
}

bool ShopScene::CallByName(const std::string& method) {
  if (method == "UnlockRandom") UnlockRandom();
  else if (method == "GetCoin") GetCoin();
  else if (method == "Close") Close();
  else if (method == "PreviousPage") TurnPage(-1);
  else if (method == "NextPage") TurnPage(1);
  else return false;
  return true;
}

// --- the way in ---

void ShopButton::OnEnable() {
  if (EventManager* bus = EventManager::Instance()) {
    bus->AddListener(GameEvent::OnInteractiveSkin, EventManager::OnEvent::Bind(this, &ShopButton::OnSkinChanged));
    bus->AddListener(GameEvent::OnLevelStart, EventManager::OnEvent::Bind(this, &ShopButton::OnLevelStart));
  }
  RefreshNotice();
}

void ShopButton::OnDisable() {
  if (EventManager* bus = EventManager::InstanceIfAlive()) {
    bus->RemoveEvent(GameEvent::OnInteractiveSkin, EventManager::OnEvent::Bind(this, &ShopButton::OnSkinChanged));
    bus->RemoveEvent(GameEvent::OnLevelStart, EventManager::OnEvent::Bind(this, &ShopButton::OnLevelStart));
  }
  // Its panel went first: the button stays switched off when the panel comes back.
  if (hidePending_) {
    hidePending_ = false;
    gameObject().SetActive(false);
  }
}

void ShopButton::RefreshNotice() {
  OutfitItem* outfits = OutfitItem::Instance();
  ShowObject(noticeAnimation, outfits != nullptr && outfits->HasNew());
}

void ShopButton::OnSkinChanged(GameEvent, engine::Component*, const std::any&) { RefreshNotice(); }

// Switching the button off removes its listeners, and a removal in the middle of a
// posting makes the bus skip the listener after it: the fight's start would not reach
// whoever listens next. So the button goes at its next update, or with its panel.
void ShopButton::OnLevelStart(GameEvent, engine::Component*, const std::any&) { hidePending_ = true; }

void ShopButton::Update() {
  if (!hidePending_) return;
  hidePending_ = false;
  gameObject().SetActive(false);
}

void ShopButton::OpenShop() {
  SceneMaster* sm = SceneMaster::Instance();
  if (sm == nullptr) return;
  sm->ShowLoading(1.5f, true);
  sm->OpenScene(SceneID::Shop);
}

bool ShopButton::CallByName(const std::string& method) {
  if (method == "OpenShop") OpenShop();
  else return false;
  return true;
}

void ShopScene::GetCoin() {
  const int amount = rewardCoinAmount;
  const bool shown = ZenobySDK::AdsManager::ShowRewardedFor("shop_get_coin", [amount] {
    Profile* profile = Profile::Instance();
    if (profile == nullptr) return;
    profile->SetCoins(profile->Coins() + amount);
    Profile::Checkpoint();
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySFX(SFXConst::UI_COIN());
  });
  if (!shown) tolvark::Utils::Toast(kNoVideo);
}
