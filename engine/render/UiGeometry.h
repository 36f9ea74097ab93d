#pragma once
// The UI pass's geometry, built on the CPU with no GL in sight so that tests can check
// it: every canvas's images and texts, then the toast, as triangles in screen pixels
// (origin bottom left) in one vertex list, cut into batches. A batch is one draw call:
// consecutive triangles that use the same texture share it, and plain rectangles use
// the font atlas's white patch so that they batch with the text around them.
//
// Image types:
//   Simple   the sprite stretched over the rectangle (or fitted into it, centred, with
//            preserveAspect).
//   Sliced   a nine-slice: each border is a quarter of the sprite's width or height
//            (kSliceBorderFraction) and is drawn at one canvas unit per sprite pixel, so
//            the 128-pixel rounded rectangle keeps 32-unit corners at any size; borders
//            shrink evenly when the rectangle is smaller than two of them.
//   Tiled    the sprite repeated at one canvas unit per sprite pixel from the bottom
//            left, the last row and column cut.
//   Filled   Horizontal (origin 0 left, 1 right), Vertical (0 bottom, 1 top),
//            Radial90 (origin corner 0 bottom left, 1 top left, 2 top right, 3 bottom
//            right), Radial180 (origin edge 0 bottom, 1 left, 2 top, 3 right) and
//            Radial360 (starting direction 0 bottom, 1 right, 2 top, 3 left), the
//            radial ones swept clockwise or not as the image says. Angles are measured
//            on the rectangle squashed to a square, so a quarter of a Radial360 fill is
//            always one corner's quarter of the rectangle.
// An image without a sprite (or whose sprite cannot be loaded) is a plain rectangle of
// its colour, with the same fills.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Font.h"
#include "engine/render/SceneWatch.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas;

struct UiVertex {
  float x = 0, y = 0;  // screen pixels
  float u = 0, v = 0;  // texture coordinates, rows top first
  uint8_t r = 255, g = 255, b = 255, a = 255;
};

// A run of triangles with one texture: `indexCount` indices from `firstIndex`, over the
// vertices from `firstVertex` up to the next run's, all, when `clipped`, cut to `clip`
// (screen pixels). The GL pass draws consecutive runs with the same clip in one call,
// each texture on a unit of its own.
struct UiBatch {
  uint32_t texture = 0;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  uint32_t firstVertex = 0;
  bool clipped = false;
  Rect clip;
};

// A loaded sprite: its texture (0: none) and its size in pixels. Pictures keep their
// top row first; a camera's render texture has its bottom row first.
struct UiSprite {
  uint32_t texture = 0;
  int width = 0, height = 0;
  bool bottomRowFirst = false;
  bool Valid() const { return texture != 0 && width > 0 && height > 0; }
};

constexpr float kSliceBorderFraction = 0.25f;

class UiMesh {
 public:
  // Plain colour: the texture whose texel at `uv` is opaque white.
  void SetWhite(uint32_t texture, Vector2 uv) {
    whiteTexture_ = texture;
    whiteUv_ = uv;
  }
  uint32_t WhiteTexture() const { return whiteTexture_; }
  Vector2 WhiteUv() const { return whiteUv_; }

  void Clear();
  // What follows is cut to `clip` (screen pixels); nothing: not cut.
  void SetClip(std::optional<Rect> clip) { clip_ = clip; }
  void AddTriangle(uint32_t texture, const UiVertex& a, const UiVertex& b, const UiVertex& c);
  // Corners bottom-left, bottom-right, top-right, top-left.
  void AddQuad(uint32_t texture, const UiVertex& bl, const UiVertex& br, const UiVertex& tr, const UiVertex& tl);
  // An axis-aligned rectangle; (u0, v0) goes to its top-left corner, (u1, v1) to its bottom-right.
  void AddRect(uint32_t texture, Rect rect, float u0, float v0, float u1, float v1, Color color);
  void AddPlainRect(Rect rect, Color color);
  // Turns the vertices from `firstVertex` on by `degrees` (counter-clockwise) about `pivot`.
  void Rotate(size_t firstVertex, Vector2 pivot, float degrees);

  const std::vector<UiVertex>& Vertices() const { return vertices_; }
  const std::vector<uint32_t>& Indices() const { return indices_; }
  const std::vector<UiBatch>& Batches() const { return batches_; }
  int DrawCalls() const { return static_cast<int>(batches_.size()); }
  int TriangleCount() const { return static_cast<int>(indices_.size() / 3); }

 private:
  void Extend(uint32_t texture, uint32_t indices, uint32_t vertices);
  std::vector<UiVertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<UiBatch> batches_;
  uint32_t whiteTexture_ = 0;
  Vector2 whiteUv_;
  std::optional<Rect> clip_;
};

// How an image is cut and filled: Image's fields.
struct ImageStyle {
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  float fillAmount = 1;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;
  static ImageStyle Of(const Image& image);
};

namespace ui_geometry {

// The largest rectangle of width / height `aspect` inside `rect`, centred.
Rect PreserveAspect(Rect rect, float aspect);
// `rect` in screen pixels; `pixelsPerUnit` screen pixels per canvas unit (slice borders
// and tiles are sized in canvas units).
void AddImage(UiMesh& mesh, Rect rect, const ImageStyle& style, UiSprite sprite, Color color, float pixelsPerUnit);
void AddText(UiMesh& mesh, const TextLayout& layout, uint32_t fontTexture, Color color);

// The toast: a dark rounded box with white text, centred a little above the bottom of a
// width x height screen, sized for the screen as a portrait canvas would be. Without a
// font nothing is drawn. `scratch`, when given, holds the text's layout instead of
// fresh storage.
void AddToast(UiMesh& mesh, const std::string& message, const Font* font, uint32_t fontTexture, UiSprite rounded,
              int width, int height, TextLayout* scratch = nullptr);

// The sprite for a path: nothing at all hides the image (a render texture no camera has
// drawn yet); a sprite without a texture draws the image as a plain rectangle.
using SpriteSource = std::function<std::optional<UiSprite>(const std::string& path)>;

// The whole UI of the loaded scenes on a Screen::Width() x Screen::Height() screen: every
// root canvas in draw order (UiLayout), each graphic's colour times its canvas groups'
// alpha, text from `font` (skipped when null) in `fontTexture`, whose white patch also
// serves plain rectangles; then the toast on top. A graphic turned about its z axis is
// drawn turned about its pivot (hit testing stays on its upright rectangle). The text
// of the focused input field shows its caret, in the text's colour, while it blinks on.
// Whatever lies under a scroll view's viewport is cut to the viewport's rectangle.
void BuildScreen(UiMesh& mesh, const Font* font, uint32_t fontTexture, const SpriteSource& sprites);

// What BuildScreen keeps from frame to frame so that a steady screen allocates
// nothing: every canvas of the loaded scenes (walked again only when SceneWatch says
// so; which of them are root canvases is worked out each frame) and room for laying
// out text.
struct ScreenCache {
  SceneWatch scenes;
  struct CanvasSource {
    Ref<Canvas> canvas;
    int enclosing = -1;  // the nearest canvas above it, as an index in `canvases`
  };
  std::vector<CanvasSource> canvases;  // in scene and tree order
  std::vector<Canvas*> roots;          // this frame's root canvases, in draw order
  TextLayout text;
};
void BuildScreen(UiMesh& mesh, const Font* font, uint32_t fontTexture, const SpriteSource& sprites, ScreenCache& cache);

}  // namespace ui_geometry
}  // namespace engine
