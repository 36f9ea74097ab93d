#pragma once
// The layout rectangle of a UI object, beside its Transform. The size comes from the
// anchors: where they coincide the size is sizeDelta; where they are apart the
// rectangle stretches over that part of its parent and sizeDelta is added to it.
// Positions are in canvas units (the 1080 x 1920 reference, see Canvas).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// A rectangle by its lower-left corner and its size.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr Vector2 Position() const { return {x, y}; }
  constexpr Vector2 Size() const { return {width, height}; }
  constexpr Vector2 Min() const { return {x, y}; }
  constexpr Vector2 Max() const { return {x + width, y + height}; }
  constexpr Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  constexpr bool operator==(const Rect&) const = default;
};

class RectTransform final : public Component {
  KA_COMPONENT(RectTransform)

 public:
  enum class Axis { Horizontal, Vertical };

  // Fractions of the parent's rectangle, 0..1 on each axis.
  Vector2 AnchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 v) { anchorMin_ = v; }
  Vector2 AnchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 v) { anchorMax_ = v; }
  // The point the rectangle is placed and scaled about, as a fraction of its own size.
  Vector2 Pivot() const { return pivot_; }
  void SetPivot(Vector2 v) { pivot_ = v; }
  // The pivot's offset from the anchor point.
  Vector2 AnchoredPosition() const { return anchoredPosition_; }
  void SetAnchoredPosition(Vector2 v) { anchoredPosition_ = v; }
  // Size beyond the span of the anchors.
  Vector2 SizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 v) { sizeDelta_ = v; }

  // In the object's own space, relative to the pivot. A root canvas fills the canvas.
  engine::Rect Rect() const;
  // Makes the rectangle `size` long along `axis` with the anchors as they are.
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  // The size that the anchors are fractions of: the parent's rectangle, else the
  // parent's canvas, else the screen in pixels.
  Vector2 ParentSize() const;

 private:
  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_{};
  Vector2 sizeDelta_{100, 100};
};

}  // namespace engine
