#pragma once
// The outfit shop: a paged, sideways-scrolling grid of outfit cards over a live model
// of the equipped outfit. Tapping an owned outfit's card equips it; one button spends
// coins on a random outfit, which is granted and equipped at once. The shop button in
// the pre-match view opens the shop behind a short input shield and wears a badge while
// an outfit has been won but not yet worn.
//
// Cards are the ShopItemView components below the screen, in child order; the models
// are made from the catalogue's list in order, one per outfit whose template carries an
// animated fighter, and card i shows the outfit of model i.
#include <any>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/services/AdsManager.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "game/foundation/Boot.h"
#include "game/foundation/EventManager.h"
#include "game/items/SceneEvent.h"

class ShopItemView : public engine::Component {
  KA_COMPONENT(ShopItemView)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("ownedObject", &ShopItemView::ownedObject);
    f("lockedObject", &ShopItemView::lockedObject);
    f("selectedObject", &ShopItemView::selectedObject);
    f("vipObject", &ShopItemView::vipObject);
    f("rvLockObject", &ShopItemView::rvLockObject);
    f("newObject", &ShopItemView::newObject);
    f("icon", &ShopItemView::icon);
  }

  engine::Ref<engine::GameObject> ownedObject;
  engine::Ref<engine::GameObject> lockedObject;
  engine::Ref<engine::GameObject> selectedObject;
  engine::Ref<engine::GameObject> vipObject;
  engine::Ref<engine::GameObject> rvLockObject;
  engine::Ref<engine::GameObject> newObject;
  engine::Ref<engine::Image> icon;
  // Told the outfit id once this card has equipped it.
  std::function<void(const std::string&)> OnSelect;

  const std::string& Id() const { return id_; }
  void SetId(const std::string& value) { id_ = value; }
  bool IsOwned() const;
  bool IsSelected() const;

  void Init(const std::string& _id);
  void Refresh();
  // Equips the outfit when it is owned; a locked card ignores taps.
  void OnClick();
  // Grants and equips this card's outfit.
  void Unlock();

  void OnSkinChanged(GameEvent id, engine::Component* sender, const std::any& param);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void RefreshNew();
  std::string id_;
};

class ShopScene : public Scene, public SceneCallTarget {
  KA_COMPONENT(ShopScene)

 public:
  static constexpr int UNLOCK_RANDOM_PRICE = 500;
  static constexpr const char* kNoVideo = ZenobySDK::AdsManager::kNoVideo;

  template <class F>
  static void DeclareFields(F& f) {
    f("rewardCoinAmount", &ShopScene::rewardCoinAmount);
    f("unlockButton", &ShopScene::unlockButton);
    f("getCoinButton", &ShopScene::getCoinButton);
    f("priceText", &ShopScene::priceText);
    f("previewTransform", &ShopScene::previewTransform);
    f("scroll", &ShopScene::scroll);
    f("dots", &ShopScene::dots);
    f("navs", &ShopScene::navs);
    f("pageWidth", &ShopScene::pageWidth);
    f("snapVelocity", &ShopScene::snapVelocity);
    f("snapForce", &ShopScene::snapForce);
  }

  std::vector<engine::Ref<ShopItemView>> itemViews;
  int rewardCoinAmount = 500;
  engine::Ref<engine::Button> unlockButton;
  engine::Ref<engine::Button> getCoinButton;
  engine::Ref<engine::Text> priceText;
  // Parent of the outfit models and of nothing else; made under the screen when unset.
  engine::Ref<engine::Transform> previewTransform;
  std::vector<std::string> playerSkins;
  std::map<std::string, engine::Ref<engine::GameObject>> previewModels;
  engine::Ref<engine::ScrollRect> scroll;
  std::vector<engine::Ref<engine::GameObject>> dots;
  // Left page arrow, then right.
  std::vector<engine::Ref<engine::GameObject>> navs;
  float pageWidth = 1080;
  float contentWidth = 0;
  float interval = 0;
  int pageCount = 1;
  float snapVelocity = 50;
  float snapForce = 50;

  void UnlockRandom();
  // Coins for a rewarded advert watched to the end: rewardCoinAmount of them.
  void GetCoin();
  // Back to a fresh pre-match view in whatever outfit is equipped now.
  void Close();
  void OnItemSelected(const std::string& id);
  void ShowPreview(const std::string& id);
  void RefreshUI();
  void RefreshUI(GameEvent id, engine::Component* sender, const std::any& param);
  void InitScroll();
  // The page arrows: one page left (-1) or right (+1).
  void TurnPage(int direction);

  bool CallByName(const std::string& method) override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  bool wasPressed_ = false;
};

class ShopButton : public engine::Component, public SceneCallTarget {
  KA_COMPONENT(ShopButton)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("noticeAnimation", &ShopButton::noticeAnimation);
  }

  // The "new" badge; its object is shown while an outfit waits to be worn.
  engine::Ref<engine::GameObject> noticeAnimation;

  void OpenShop();
  void RefreshNotice();
  void OnSkinChanged(GameEvent id, engine::Component* sender, const std::any& param);
  // The button belongs to the pre-match view only.
  void OnLevelStart(GameEvent id, engine::Component* sender, const std::any& param);

  bool CallByName(const std::string& method) override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  bool hidePending_ = false;
};
