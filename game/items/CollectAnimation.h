#pragma once
// Icons that fly from a claim button to a currency counter. The completion action runs
// exactly once, when the last icon arrives, whatever happens to the screen meanwhile:
// icons whose screen closes stop where they are and the action runs then, so a reward
// paid "on arrival" is never lost to a closed menu or paid twice.
//
// The icons are made under the root canvas of the counter they fly to (so they draw
// above the screen that holds it) and move in unscaled time, so a paused game still
// sees them land.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

class GlobalCoin;

class CollectAnimation : public engine::Component {
  KA_COMPONENT(CollectAnimation)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("counter", &CollectAnimation::counter);
    f("from", &CollectAnimation::from);
    f("sprite", &CollectAnimation::sprite);
    f("color", &CollectAnimation::color);
    f("count", &CollectAnimation::count);
    f("flightSeconds", &CollectAnimation::flightSeconds);
    f("staggerSeconds", &CollectAnimation::staggerSeconds);
  }

  // Where the icons land; without one the action runs at once.
  engine::Ref<GlobalCoin> counter;
  // Where they start; by default this object's rect.
  engine::Ref<engine::RectTransform> from;
  std::string sprite = "UI/circle";
  engine::Color color{0.27f, 0.84f, 0.94f, 1.0f};
  int count = 8;
  float flightSeconds = 0.6f;
  float staggerSeconds = 0.05f;

  // Starts a flight; `onComplete` runs once when the icons have arrived.
  void Play(std::function<void()> onComplete);
  // Icons of this component still in the air.
  int InFlight() const;

 private:
  struct Flight;
  std::shared_ptr<Flight> last_;
};
