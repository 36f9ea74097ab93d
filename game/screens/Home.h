#pragma once
// The home screen: the player's fighter in the equipped outfit, a row of outfit cards
// to equip an owned outfit from, the name field and the start button. It is also the
// hub: a top bar with the coin and gem counters (GlobalCoin), the keys and the level,
// and buttons to the shop and the settings.
//
// The cards are the CharacterCard components below the screen, in child order, paired
// with the outfit list from its first entry; whichever of the two runs out first
// decides how many are used. Every carded outfit gets one display copy under
// previewWrapper, and only the equipped outfit's copy is shown.
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "game/items/SceneEvent.h"
#include "game/screens/CharacterCard.h"

class Home : public engine::Component, public SceneCallTarget {
  KA_COMPONENT(Home)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("previewWrapper", &Home::previewWrapper);
    f("keyText", &Home::keyText);
    f("levelText", &Home::levelText);
  }

  // Where the display copies go; the screen itself when unset.
  engine::Ref<engine::GameObject> previewWrapper;
  engine::Ref<engine::Text> keyText;
  engine::Ref<engine::Text> levelText;
  std::vector<engine::Ref<CharacterCard>> characterCards;
  std::map<std::string, engine::Ref<engine::GameObject>> previews;

  // The start button: a new match, and this screen goes.
  void OnStartClicked();
  // A card has equipped this outfit.
  void OnItemClicked(const std::string& id);
  // The shop, behind the loading shield as the shop button elsewhere opens it.
  void OnShopClicked();
  void OnSettingsClicked();
  // The keys counter: into the chest room while a key is held, else a hint.
  void OnKeysClicked();
  static constexpr const char* kNoKeyHint = "Win a match holding a key to open chests";
  static constexpr float kChestRoomLoadingSeconds = 1.5f;
  void Refresh();
  // The keys and level of the top bar; the counters follow the profile on their own.
  void ShowProfile();

  bool CallByName(const std::string& method) override;
  void Awake() override;
  void Start() override;

 private:
  void CollectCards();
};
