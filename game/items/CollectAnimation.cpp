#include "game/items/CollectAnimation.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/data/SceneFile.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiLayout.h"
#include "game/items/GlobalCoin.h"

KA_REGISTER_COMPONENT(CollectAnimation)

// What one Play() shares between its icons: the action and how many are still flying.
struct CollectAnimation::Flight {
  std::function<void()> onComplete;
  int flying = 0;
  bool done = false;

  // Each icon calls this once, whether it landed or was cut short.
  void Landed() {
    if (done || --flying > 0) return;
    done = true;
    if (auto call = std::move(onComplete)) call();
  }
};

namespace {

// The root canvas above `object`, walking up through nested canvases.
engine::Canvas* RootCanvasOf(const engine::GameObject& object) {
  for (engine::Transform* t = &object.transform(); t != nullptr; t = t->Parent())
    if (auto* canvas = t->gameObject().GetComponent<engine::Canvas>(); canvas != nullptr && canvas->IsRootCanvas())
      return canvas;
  return nullptr;
}

}  // namespace

void CollectAnimation::Play(std::function<void()> onComplete) {
  auto flight = std::make_shared<Flight>();
  flight->onComplete = std::move(onComplete);
  last_ = flight;

  GlobalCoin* target = counter.Get();
  engine::RectTransform* end = target != nullptr ? target->Target() : nullptr;
  engine::RectTransform* start = from.Get() != nullptr ? from.Get() : gameObject().GetComponent<engine::RectTransform>();
  engine::Canvas* canvas = end != nullptr ? RootCanvasOf(end->gameObject()) : nullptr;
  if (end == nullptr || start == nullptr || canvas == nullptr || count <= 0) {
    flight->flying = 1;
    flight->Landed();
    return;
  }

  // Screen pixels to the canvas's own units, measured from its lower-left corner.
  const float scale = std::max(engine::UiLayout::ScaleFactorOf(canvas->gameObject()), 1e-4f);
  const engine::Vector2 origin{0, canvas->BottomOffset()};  // a banner strip below the canvas
  const engine::Vector2 a = (engine::UiLayout::ScreenRect(*start).Center() - origin) * (1.0f / scale);
  const engine::Vector2 b = (engine::UiLayout::ScreenRect(*end).Center() - origin) * (1.0f / scale);

  flight->flying = count;
  for (int i = 0; i < count; ++i) {
    engine::GameObject* icon = engine::GameObject::Create("CollectIcon", &canvas->transform());
    icon->SetLayer(canvas->gameObject().Layer());
    auto* rt = icon->AddComponent<engine::RectTransform>();
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetSizeDelta({64, 64});
    rt->SetAnchoredPosition(a);
    auto* image = icon->AddComponent<engine::Image>();
    image->SetSprite(sprite);
    image->SetColor(color);
    image->SetRaycastTarget(false);

    // A fan: each icon bows out to its own side before it heads for the counter.
    const float side = (static_cast<float>(i) - (count - 1) * 0.5f) * 40.0f;
    const engine::Vector2 bow = (a + b) * 0.5f + engine::Vector2{side, 120.0f};
    engine::Ref<engine::GameObject> iconRef(icon);
    engine::Ref<engine::RectTransform> rtRef(rt);
    // Not bound to the icon: when the screen goes, the flight still ends on time and
    // the action still runs then.
    auto handle = engine::Tweening::Float(0.0f, 1.0f, flightSeconds, [rtRef, a, b, bow](float t) {
      engine::RectTransform* r = rtRef.Get();
      if (r == nullptr) return;
      const float u = 1.0f - t;
      r->SetAnchoredPosition(a * (u * u) + bow * (2 * u * t) + b * (t * t));
    });
    handle.SetUpdate(true).SetDelay(staggerSeconds * i).SetEase(engine::Ease::InQuad);
    auto landed = std::make_shared<bool>(false);
    auto land = [flight, landed, iconRef] {
      if (*landed) return;
      *landed = true;
      if (engine::GameObject* g = iconRef.Get()) engine::Object::Destroy(g);
      flight->Landed();
    };
    handle.OnComplete(land);
    handle.OnKill(land);  // killed early (every tween stopped): count it as landed
    if (!handle.IsActive()) land();  // no tween module: land at once
  }
}

int CollectAnimation::InFlight() const { return last_ != nullptr && !last_->done ? last_->flying : 0; }
