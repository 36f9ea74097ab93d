#pragma once
// A currency counter: the profile's coins (or gems, with `isGem`) as a number that
// counts up or down to each new balance instead of jumping to it.
//
// It follows the balance only while it is enabled; coming on screen it shows the
// balance as it is, without counting. `target` is where a "collect" animation sends
// its flying icons; by default the counter's own rect.
#include <any>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/foundation/EventManager.h"

class GlobalCoin : public engine::Component {
  KA_COMPONENT(GlobalCoin)

 public:
  // Long enough to see the number move, short enough to be done before the next tap.
  static constexpr float kCountSeconds = 0.5f;

  template <class F>
  static void DeclareFields(F& f) {
    f("isGem", &GlobalCoin::isGem);
    f("amountText", &GlobalCoin::amountText);
    f("target", &GlobalCoin::target);
  }

  bool isGem = false;
  // The number; when unset, the first text on this object or below it.
  engine::Ref<engine::Text> amountText;
  engine::Ref<engine::RectTransform> target;

  // The balance this counter is showing or counting towards.
  int Value() const { return value_; }
  // The number on screen at this moment.
  int Shown() const { return shown_; }
  bool Counting() const { return count_.IsActive(); }
  // Where collected icons should fly to: `target`, else this counter's own rect.
  engine::RectTransform* Target();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  void OnBalanceChange(GameEvent id, engine::Component* sender, const std::any& param);
  // An int payload previews that coin amount (a price about to be paid, a reward
  // about to land); no payload goes back to the real balance. Gem counters ignore it.
  void OnPreviewCoin(GameEvent id, engine::Component* sender, const std::any& param);

 private:
  int Balance() const;
  void CountTo(int value);
  void Show(int value);

  int value_ = 0;
  int shown_ = 0;
  engine::TweenHandle count_;
};
