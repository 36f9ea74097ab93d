#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/UiLayout.h"

namespace engine {
namespace {

float& Axis(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float Axis(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

float Room(const auto& b, int axis) {
  return (Axis(b.contentMax, axis) - Axis(b.contentMin, axis)) - (Axis(b.viewMax, axis) - Axis(b.viewMin, axis));
}

constexpr float kNoRoom = 1e-4f;

}  // namespace

RectTransform* ScrollRect::View() const {
  if (RectTransform* v = viewport.Get()) return v;
  return gameObject().GetComponent<RectTransform>();
}

bool ScrollRect::GetBounds(Vector2 at, Bounds& out) const {
  const RectTransform* c = content.Get();
  const RectTransform* v = View();
  if (c == nullptr || v == nullptr) return false;
  const float k = UiLayout::ScaleFactorOf(c->gameObject());
  if (k <= 0) return false;
  const Rect view = UiLayout::ScreenRect(*v);
  const Rect body = UiLayout::ScreenRect(*c);
  // Anchored units are canvas units as long as nothing between the canvas and the
  // content is scaled, which is how scroll views are built.
  const Vector2 shift = at - c->AnchoredPosition();
  out.viewMin = view.Min() / k;
  out.viewMax = view.Max() / k;
  out.contentMin = body.Min() / k + shift;
  out.contentMax = body.Max() / k + shift;
  // Shorter content counts as long as the viewport, grown about its pivot, so it rests
  // where its pivot puts it instead of sliding from end to end.
  for (int axis = 0; axis < 2; ++axis) {
    const float grow = -Room(out, axis);
    if (grow > 0) {
      const float pivot = Axis(c->Pivot(), axis);
      Axis(out.contentMin, axis) -= grow * pivot;
      Axis(out.contentMax, axis) += grow * (1 - pivot);
    }
  }
  return true;
}

bool ScrollRect::GetBounds(Bounds& out) const {
  const RectTransform* c = content.Get();
  return c != nullptr && GetBounds(c->AnchoredPosition(), out);
}

Vector2 ScrollRect::ClampOffset(Vector2 at) const {
  Bounds b;
  if (!GetBounds(at, b)) return {};
  Vector2 offset{};
  for (int axis = 0; axis < 2; ++axis) {
    // An axis that does not scroll is left where the layout put it.
    if (!(axis == 0 ? horizontal : vertical)) continue;
    if (Axis(b.contentMin, axis) > Axis(b.viewMin, axis)) {
      Axis(offset, axis) = Axis(b.viewMin, axis) - Axis(b.contentMin, axis);
    } else if (Axis(b.contentMax, axis) < Axis(b.viewMax, axis)) {
      Axis(offset, axis) = Axis(b.viewMax, axis) - Axis(b.contentMax, axis);
    }
  }
  return offset;
}

Vector2 ScrollRect::NormalizedPosition() const {
  Bounds b;
  if (!GetBounds(b)) return {};
  Vector2 n{};
  for (int axis = 0; axis < 2; ++axis) {
    const float room = Room(b, axis);
    if (room > kNoRoom) Axis(n, axis) = (Axis(b.viewMin, axis) - Axis(b.contentMin, axis)) / room;
  }
  return n;
}

void ScrollRect::SetAxis(int axis, float value) {
  Bounds b;
  RectTransform* c = content.Get();
  if (c == nullptr || !GetBounds(b)) return;
  const float room = Room(b, axis);
  if (room <= kNoRoom) return;
  const float wantedMin = Axis(b.viewMin, axis) - Mathf::Clamp01(value) * room;
  Vector2 p = c->AnchoredPosition();
  Axis(p, axis) += wantedMin - Axis(b.contentMin, axis);
  MoveContentTo(p);
}

void ScrollRect::SetNormalizedPosition(Vector2 position) {
  SetAxis(0, position.x);
  SetAxis(1, position.y);
}

void ScrollRect::SetHorizontalNormalizedPosition(float x) { SetAxis(0, x); }
void ScrollRect::SetVerticalNormalizedPosition(float y) { SetAxis(1, y); }

void ScrollRect::MoveContentTo(Vector2 anchored) {
  RectTransform* c = content.Get();
  if (c == nullptr || c->AnchoredPosition() == anchored) return;
  c->SetAnchoredPosition(anchored);
  onValueChanged_.Invoke(NormalizedPosition());
}

void ScrollRect::OnInitializePotentialDrag(const PointerEventData&) {
  // A finger on a coasting list holds it still.
  if (!dragging_) velocity_ = {};
}

void ScrollRect::OnBeginDrag(const PointerEventData& eventData) {
  if (dragging_ || eventData.button != PointerButton::Left || !IsActiveAndEnabled()) return;
  RectTransform* c = content.Get();
  if (c == nullptr) return;
  dragging_ = true;
  pointerId_ = eventData.pointerId;
  // The first move's delta leads back to where the finger went down.
  pointerStart_ = eventData.position - eventData.delta;
  contentStart_ = c->AnchoredPosition();
  prevPosition_ = contentStart_;
  velocity_ = {};
}

void ScrollRect::OnDrag(const PointerEventData& eventData) {
  if (!dragging_ || eventData.pointerId != pointerId_) return;
  RectTransform* c = content.Get();
  if (c == nullptr) return;
  const float k = UiLayout::ScaleFactorOf(c->gameObject());
  if (k <= 0) return;
  const Vector2 moved = (eventData.position - pointerStart_) / k;
  Vector2 target = c->AnchoredPosition();
  if (horizontal) target.x = contentStart_.x + moved.x;
  if (vertical) target.y = contentStart_.y + moved.y;
  // Measured from where the drag began, so a finger that went past an end has to come
  // back past it before the content follows again.
  MoveContentTo(target + ClampOffset(target));
}

void ScrollRect::OnEndDrag(const PointerEventData& eventData) {
  if (!dragging_ || eventData.pointerId != pointerId_) return;
  dragging_ = false;
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.Get();
  if (c == nullptr) return;
  const float dt = Time::UnscaledDeltaTime();
  Vector2 position = c->AnchoredPosition();
  if (!dragging_ && dt > 0) {
    if (inertia) {
      const float keep = std::pow(std::max(0.0f, decelerationRate), dt);
      for (int axis = 0; axis < 2; ++axis) {
        float& v = Axis(velocity_, axis);
        v *= keep;
        if (std::fabs(v) < kStopSpeed) v = 0;
        Axis(position, axis) += v * dt;
      }
    } else {
      velocity_ = {};
    }
  }
  // Also catches content that was resized or moved by someone else.
  const Vector2 offset = ClampOffset(position);
  position += offset;
  if (!dragging_) {
    // Coasting into an end stops there.
    if (offset.x != 0) velocity_.x = 0;
    if (offset.y != 0) velocity_.y = 0;
  }
  MoveContentTo(position);
  if (dragging_ && inertia && dt > 0) {
    const Vector2 now = (position - prevPosition_) / dt;
    const float t = std::min(1.0f, dt * 10);
    velocity_ = velocity_ + (now - velocity_) * t;
  }
  if (!horizontal) velocity_.x = 0;
  if (!vertical) velocity_.y = 0;
  prevPosition_ = position;
}

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = {};
}

}  // namespace engine
