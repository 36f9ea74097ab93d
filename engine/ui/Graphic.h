#pragma once
// Things a canvas draws. Every graphic has a colour and the flag that decides
// whether the pointer can hit it; a graphic that cannot be hit lets the pointer
// through to whatever lies behind it.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Graphic : public Component {
  KA_COMPONENT(Graphic)

 public:
  engine::Color Color() const { return color_; }
  void SetColor(engine::Color c) { color_ = c; }
  // Whether this graphic receives pointer hits.
  bool RaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool v) { raycastTarget_ = v; }

  // Active, enabled and a raycast target: the pointer can hit it.
  bool Raycastable() const { return raycastTarget_ && IsActiveAndEnabled(); }

 private:
  engine::Color color_ = engine::Color::White();
  bool raycastTarget_ = true;
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

// A sprite, named by its resource path; an empty path draws a plain rectangle of the
// colour. A filled image shows only FillAmount of itself.
class Image : public Graphic {
  KA_COMPONENT(Image)

 public:
  const std::string& Sprite() const { return sprite_; }
  void SetSprite(std::string path) { sprite_ = std::move(path); }
  ImageType Type() const { return type_; }
  void SetType(ImageType t) { type_ = t; }
  // 0..1; values outside are clamped.
  float FillAmount() const { return fillAmount_; }
  void SetFillAmount(float v) { fillAmount_ = Mathf::Clamp01(v); }
  engine::FillMethod FillMethod() const { return fillMethod_; }
  void SetFillMethod(engine::FillMethod m) { fillMethod_ = m; }
  // Where the fill starts: the edge (0 left/bottom, 1 right/top) or, for radial fills,
  // the quarter (0 bottom, 1 right, 2 top, 3 left).
  int FillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(int v) { fillOrigin_ = v; }
  bool FillClockwise() const { return fillClockwise_; }
  void SetFillClockwise(bool v) { fillClockwise_ = v; }
  // Keep the sprite's proportions inside the rectangle.
  bool PreserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool v) { preserveAspect_ = v; }

 private:
  std::string sprite_;
  ImageType type_ = ImageType::Simple;
  float fillAmount_ = 1;
  engine::FillMethod fillMethod_ = engine::FillMethod::Radial360;
  int fillOrigin_ = 0;
  bool fillClockwise_ = true;
  bool preserveAspect_ = false;
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// A line or block of text in the UI font.
class Text : public Graphic {
  KA_COMPONENT(Text)

 public:
  // (A member cannot share the class's name, hence Get/Set here.)
  const std::string& GetText() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  // In canvas units.
  int FontSize() const { return fontSize_; }
  void SetFontSize(int v) { fontSize_ = v; }
  TextAnchor Alignment() const { return alignment_; }
  void SetAlignment(TextAnchor a) { alignment_ = a; }

 private:
  std::string text_;
  int fontSize_ = 14;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
};

}  // namespace engine
