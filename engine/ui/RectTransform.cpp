/*
 * Computes a UI rectangle's size on demand, recursing up the parents until a canvas or the screen
 * supplies one. No size is cached, so changed anchors or screen dimensions show at the next call.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

Vector2 RectTransform::ParentSize() const {
  if (Transform* parent = transform().Parent()) {
    GameObject& p = parent->gameObject();
    if (auto* rt = p.GetComponent<RectTransform>()) return rt->Rect().Size();
    if (auto* canvas = p.GetComponent<Canvas>()) return canvas->Size();
  }
  return {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

engine::Rect RectTransform::Rect() const {
  Vector2 size;
  const Canvas* canvas = gameObject().GetComponent<Canvas>();
  if (canvas != nullptr && canvas->IsRootCanvas()) {
    size = canvas->Size();
  } else {
    Vector2 parent = ParentSize();
    // Parent 1080 wide, anchors 0.25 to 0.75, sizeDelta 20: 540 + 20 = 560; with pivot 0.5, x
    // becomes -280.
    size = {parent.x * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
            parent.y * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
  }
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  Vector2 parent = ParentSize();
  if (axis == Axis::Horizontal) {
    // Rect's formula solved for sizeDelta: 400 over a 540 span stores -140.
    sizeDelta_.x = size - parent.x * (anchorMax_.x - anchorMin_.x);
  } else {
    sizeDelta_.y = size - parent.y * (anchorMax_.y - anchorMin_.y);
  }
}

}  // namespace engine
