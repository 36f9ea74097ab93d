#pragma once
// The one-time "rate us" prompt: shown while the player is at level 8 and has not
// answered yet. Four or five stars send the player to the game's store page; fewer
// only thank them.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/items/SceneEvent.h"

class Rate : public engine::Component, public SceneCallTarget {
  KA_COMPONENT(Rate)

 public:
  static constexpr const char* RATE_SHOWED_KEY = "RATE_SHOWED_KEY";
  static constexpr int kPromptLevel = 8;
  // Where the store page lives unless settings.json in the data folder says otherwise
  // ("store_url", "application_id"): a build for another store or a renamed package
  // changes a setting, not the code.
  static constexpr const char* kDefaultStoreUrl = "https://play.google.com/store/apps/details";
  static constexpr const char* kDefaultApplicationId = "com.knockabout.game";
  static constexpr const char* kThanks = "Thank for rating!";

  template <class F>
  static void DeclareFields(F& f) {
    f("starGroup", &Rate::starGroup);
    f("content", &Rate::content);
  }

  // Each child is a star button whose first child is its filled image.
  engine::Ref<engine::Transform> starGroup;
  engine::Ref<engine::GameObject> content;
  // 0 = one star ... 4 = five stars.
  int result = 0;

  void OnStarClick(int index);
  void OnRateClick();

  // The store's app-details address with the application id in the query key `id`.
  static std::string StorePageURL();
  // Percent-encodes every byte outside the unreserved set (A-Z a-z 0-9 - . _ ~).
  static std::string UrlEncode(const std::string& text);

  // "OnRateClick", and "OnStarClick0" ... "OnStarClick4" for the star buttons.
  bool CallByName(const std::string& method) override;
  void Start() override;
};
