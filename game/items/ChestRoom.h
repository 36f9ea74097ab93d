#pragma once
// The chest room: a bonus screen with a row of closed chests, one key per visit. Most
// chests pay a few coins; one of the second and third chests opened holds the best
// prize, a random outfit shown as a live model, or a big coin pile when there is no
// outfit to show.
//
// A chest is a ChestItemView whose parts are its children by position:
//   0 best-prize marker, 1 closed chest, 2 coin display (its child 0 holds the amount
//   text), 3 item display (its child 0 shows the model), 4 and 5 the free-opening
//   extras (4 goes when this chest is opened for free, 5 on every chest then).
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/services/AdsManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/foundation/Boot.h"
#include "game/foundation/EventManager.h"
#include "game/items/SceneEvent.h"

class ChestRoom;

class ChestItemView : public engine::Component, public SceneCallTarget {
  KA_COMPONENT(ChestItemView)

 public:
  struct ChestItemData {
    int gem = 0;  // paid in coins
    std::optional<std::string> itemId;
    engine::Ref<engine::GameObject> itemPreview;
  };

  ChestItemData data;

  engine::GameObject* special() const { return Child(0); }
  engine::GameObject* chest() const { return Child(1); }
  engine::GameObject* gemGroup() const { return Child(2); }
  engine::GameObject* gem() const { return ChildOf(gemGroup(), 0); }
  engine::GameObject* itemGroup() const { return Child(3); }
  engine::GameObject* model() const { return ChildOf(itemGroup(), 0); }

  void SetData(const ChestItemData& _data, bool isSpecial);
  void Open();

  // The chest's own buttons name these; the room does the work.
  bool CallByName(const std::string& method) override;

  // Child `index` of this object; null when it has fewer children.
  engine::GameObject* Child(int index) const;

 private:
  static engine::GameObject* ChildOf(engine::GameObject* parent, int index);
};

class ChestRoom : public engine::Component, public SceneCallTarget {
  KA_COMPONENT(ChestRoom)

 public:
  static constexpr const char* kNeedMoreKey = "Need more key";
  static constexpr const char* kNoVideo = ZenobySDK::AdsManager::kNoVideo;
  // Where the best prize sits among the chests opened: never the first.
  static constexpr int kBestPrizeMin = 1, kBestPrizeMax = 2;
  static constexpr int kOutfitPrizeCoins = 10;
  static constexpr float kCloseLoadingSeconds = 3.0f;

  template <class F>
  static void DeclareFields(F& f) {
    f("chestWraper", &ChestRoom::chestWraper);
    f("previewWraper", &ChestRoom::previewWraper);
    f("gemsModel", &ChestRoom::gemsModel);
    f("key", &ChestRoom::key);
    f("getMoreKeyButton", &ChestRoom::getMoreKeyButton);
    f("closeButton", &ChestRoom::closeButton);
    f("gemText", &ChestRoom::gemText);
    f("guideText", &ChestRoom::guideText);
    f("surprise", &ChestRoom::surprise);
  }

  engine::Ref<engine::Transform> chestWraper;
  engine::Ref<engine::GameObject> previewWraper;
  engine::Ref<engine::GameObject> gemsModel;
  engine::Ref<engine::Image> key;
  engine::Ref<engine::Button> getMoreKeyButton;
  engine::Ref<engine::Button> closeButton;
  engine::Ref<engine::Text> gemText;
  engine::Ref<engine::GameObject> guideText;
  engine::Ref<engine::GameObject> surprise;

  engine::Ref<engine::GameObject> itemPreview;
  std::string rewardSkin;
  ChestItemView::ChestItemData bestPrize;
  std::vector<engine::Ref<ChestItemView>> chests;
  int openCount = 0;
  int bestPrizeIndex = 2;

  void OpenChest(ChestItemView& chest);
  void OpenChestFromUI(ChestItemView& chest);
  // Rewarded openings and extra keys are not offered in this build.
  // A rewarded advert, watched to the end, opens this chest without a key.
  void OpenChestByRV(ChestItemView& chest);
  // A rewarded advert, watched to the end, gives one more key.
  void GetMoreKey();
  void Close();
  void ClaimData(const ChestItemView::ChestItemData& data);
  void RefreshButton();

  bool CallByName(const std::string& method) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnCoinChange(GameEvent, engine::Component*, const std::any&);
  void UpdateCoins();
  // What the chest opened now holds; shows the surprise for the outfit prize.
  ChestItemView::ChestItemData Draw();
  // The steps every opening shares, with or without a key: draw, show, pay, count.
  void Reveal(ChestItemView& chest);
  void SetUpBestPrize();
};
