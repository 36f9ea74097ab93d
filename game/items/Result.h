#pragma once
// The screens after a match: the result (win or loss, the win reward, the unlock bars,
// the way on) and the two reward screens that open over it when a bar completes.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/foundation/Boot.h"
#include "game/items/SceneEvent.h"

class Result : public engine::Component, public SceneCallTarget {
  KA_COMPONENT(Result)

 public:
  static constexpr int kWinCoins = 100;

  template <class F>
  static void DeclareFields(F& f) {
    f("winGroup", &Result::winGroup);
    f("loseGroup", &Result::loseGroup);
  }

  engine::Ref<engine::GameObject> winGroup;
  engine::Ref<engine::GameObject> loseGroup;

  void OnNewOutfit();
  void OnNewArena();
  // On to the next match, or home while an outfit waits to be tried.
  void Close();

  bool CallByName(const std::string& method) override;
  void Awake() override;
};

class RewardSkin : public Scene, public SceneCallTarget {
  KA_COMPONENT(RewardSkin)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("skinWraper", &RewardSkin::skinWraper);
  }

  engine::Ref<engine::GameObject> skinWraper;
  std::string skinInProgress;
  // The outfit on display; null when its template is missing.
  engine::Ref<engine::GameObject> skinInstance;

  void OnClaimClick();
  void OnSkipClick();
  void Close();

  bool CallByName(const std::string& method) override;
  void OnEnable() override;
};

class RewardArena : public Scene, public SceneCallTarget {
  KA_COMPONENT(RewardArena)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("preview", &RewardArena::preview);
  }

  engine::Ref<engine::Image> preview;
  std::string arenaInProgress;

  void OnClaimClick();
  void OnSkipClick();
  void Close();

  bool CallByName(const std::string& method) override;
  void OnEnable() override;
};
