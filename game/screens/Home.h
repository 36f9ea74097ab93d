#pragma once
// The home screen: the player's fighter in the equipped outfit, a row of outfit cards
// to equip an owned outfit from, the name field and the start button.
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
#include "game/items/SceneEvent.h"
#include "game/screens/CharacterCard.h"

class Home : public engine::Component, public SceneCallTarget {
  KA_COMPONENT(Home)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("previewWrapper", &Home::previewWrapper);
  }

  // Where the display copies go; the screen itself when unset.
  engine::Ref<engine::GameObject> previewWrapper;
  std::vector<engine::Ref<CharacterCard>> characterCards;
  std::map<std::string, engine::Ref<engine::GameObject>> previews;

  // The start button: a new match, and this screen goes.
  void OnStartClicked();
  // A card has equipped this outfit.
  void OnItemClicked(const std::string& id);
  void Refresh();

  bool CallByName(const std::string& method) override;
  void Awake() override;
  void Start() override;

 private:
  void CollectCards();
};
