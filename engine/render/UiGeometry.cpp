/*
 * Turns images, texts and the toast into coloured, textured triangles in a UiMesh. BuildScreen
 * drives it: it refreshes the canvas list, picks and sorts the root canvases, then walks their
 * objects so that GraphicPass can append geometry for the graphics it finds. Shapes go through
 * AddImage or AddText down to AddQuad or AddTriangle, where Extend either lengthens the last batch
 * or opens a new one. Order matters throughout: triangles are drawn in the order they are added,
 * the mesh's current clip applies to what is added after it, and Rotate affects what was added
 * last.
 */
#include "engine/render/UiGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/ToastOverlay.h"
#include "engine/ui/UiLayout.h"

namespace engine {
namespace {

// Clamping first keeps the cast in range for colours outside 0..1. Halves round away from zero, so
// 0.5 gives 127.5 and then 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); }

UiVertex Vertex(float x, float y, float u, float v, Color c) {
  return {x, y, u, v, ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

// Where a point of the rectangle samples: sprite coordinates (s, t), t up, mapped to the
// texture (rows top first); plain rectangles always sample the white patch.
struct Sampler {
  // A texture with its top row first needs t flipped: the sprite's top, t = 1, samples v = 0. When
  // `plain` is set, s and t are ignored, so the shape code needs no separate path for images
  // without a sprite.
  uint32_t texture;
  bool plain;
  bool bottomRowFirst;
  Vector2 white;
  Vector2 Uv(float s, float t) const { return plain ? white : Vector2{s, bottomRowFirst ? t : 1.0f - t}; }
};

// With y up, a quarter turn clockwise takes (1, 0) to (0, -1), and counter-clockwise to (0, 1).
Vector2 RotateBy(Vector2 d, float radians, bool clockwise) {
  const float c = std::cos(radians), s = std::sin(radians);
  return clockwise ? Vector2{d.x * c + d.y * s, -d.x * s + d.y * c} : Vector2{d.x * c - d.y * s, d.x * s + d.y * c};
}

// Positive when `b` lies counter-clockwise of `a`; AddRadial swaps the arguments to measure
// clockwise angles.
float Cross(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }

// From `c` along `d` to the edge of the square [-1, 1]^2.
Vector2 ToSquareEdge(Vector2 c, Vector2 d) {
  // Finds the distances to the vertical and the horizontal side that `d` heads for and takes the
  // nearer. Components up to 1e-6 count as zero, which matters when `c` is on the edge: going
  // straight up from (-1, -1), a rounding error of -1e-8 in x would otherwise meet the side x = -1
  // at distance 0 and collapse the point onto `c`.
  float t = 1e9f;
  if (std::fabs(d.x) > 1e-6f) t = std::min(t, ((d.x > 0 ? 1.0f : -1.0f) - c.x) / d.x);
  if (std::fabs(d.y) > 1e-6f) t = std::min(t, ((d.y > 0 ? 1.0f : -1.0f) - c.y) / d.y);
  if (t > 1e8f) t = 0;
  return c + d * std::max(t, 0.0f);
}

// Builds the fill as a fan of triangles around `centre`, worked out on the square [-1, 1]^2 and
// stretched to the rectangle by `place`. The triangles wind the way the sweep goes, so a clockwise
// fill winds opposite to AddQuad's triangles.
void AddRadial(UiMesh& mesh, Rect r, const Sampler& sampler, Color color, const ImageStyle& style) {
  const float amount = Mathf::Clamp01(style.fillAmount);
  if (amount <= 0) return;
  // Wraps any integer into 0..3, negative ones too: 5 becomes 1 and -1 becomes 3. The tables below
  // are indexed without another check.
  const int origin = ((style.fillOrigin % 4) + 4) % 4;
  const bool cw = style.fillClockwise;
  Vector2 centre, start;
  float sweep;
  switch (style.fillMethod) {
    case FillMethod::Radial90: {
      static constexpr Vector2 kCorners[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
      centre = kCorners[origin];
      // The diagonal into the rectangle, turned back by half the sweep, gives the starting side.
      // For origin 0 clockwise, (0.71, 0.71) turns back to (0, 1), and the sweep then runs from
      // the left edge to the bottom one.
      start = RotateBy((-centre).Normalized(), kPi / 4, !cw);
      sweep = kPi / 2;
      break;
    }
    case FillMethod::Radial180: {
      static constexpr Vector2 kEdges[4] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
      centre = kEdges[origin];
      // The same idea with half of 180 degrees: for origin 0 clockwise, the upward direction turns
      // back to (-1, 0), so the fill starts at the left and passes over the top.
      start = RotateBy(-centre, kPi / 2, !cw);
      sweep = kPi;
      break;
    }
    default: {
      static constexpr Vector2 kStarts[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
      centre = {0, 0};
      start = kStarts[origin];
      sweep = 2 * kPi;
      break;
    }
  }
  const float end = sweep * amount;
  // The sweep's ends and every corner direction in between: consecutive angles then
  // meet the square's edge on one side, so each piece is exactly one triangle.
  std::array<float, 6> angles{0, end};
  // Two ends and at most four corners fill the six slots exactly. For Radial360 at 0.25, origin 0,
  // clockwise, the end is at 90 degrees and only the bottom left corner, at 45, falls inside, so
  // two triangles cover the bottom left quarter.
  size_t count = 2;
  for (Vector2 corner : {Vector2{-1, -1}, Vector2{-1, 1}, Vector2{1, 1}, Vector2{1, -1}}) {
    Vector2 d = corner - centre;
    // A radial fill centred on a corner has no direction towards that corner, and normalising a
    // zero vector would give no usable angle.
    if (d.SqrMagnitude() < 1e-6f) continue;
    d = d.Normalized();
    // The angle from `start` in the direction of the sweep. atan2 gives -pi..pi, so negative
    // results are moved up a full turn to compare with `end`, which can reach 2 pi.
    float a = std::atan2(cw ? Cross(d, start) : Cross(start, d), Vector2::Dot(start, d));
    if (a < 0) a += 2 * kPi;
    // Corners that coincide with either end are left out, as they would only add slivers.
    if (a > 1e-4f && a < end - 1e-4f) angles[count++] = a;
  }
  // The corners are visited in a fixed order that need not begin at `start`, and `end` sits in
  // slot 1, so the angles must be sorted before neighbours are paired.
  for (size_t i = 1; i < count; ++i)
    for (size_t j = i; j > 0 && angles[j] < angles[j - 1]; --j) std::swap(angles[j], angles[j - 1]);
  // The same s and t place the point and sample the sprite, so a partial fill reveals part of the
  // picture without distorting it.
  auto place = [&](Vector2 n) {
    const float s = (n.x + 1) * 0.5f, t = (n.y + 1) * 0.5f;
    const Vector2 uv = sampler.Uv(s, t);
    return Vertex(r.x + s * r.width, r.y + t * r.height, uv.x, uv.y, color);
  };
  const UiVertex c = place(centre);
  for (size_t i = 1; i < count; ++i) {
    if (angles[i] - angles[i - 1] < 1e-5f) continue;
    const Vector2 a = ToSquareEdge(centre, RotateBy(start, angles[i - 1], cw));
    const Vector2 b = ToSquareEdge(centre, RotateBy(start, angles[i], cw));
    mesh.AddTriangle(sampler.texture, c, place(a), place(b));
  }
}

// Part of the rectangle by sprite coordinates s0..s1, t0..t1 (0..1 each way).
void AddPart(UiMesh& mesh, Rect r, const Sampler& sampler, Color color, float s0, float t0, float s1, float t1) {
  // Empty parts add nothing, which is how a horizontal or vertical fill of 0 vanishes.
  if (s1 <= s0 || t1 <= t0) return;
  const Rect part{r.x + s0 * r.width, r.y + t0 * r.height, (s1 - s0) * r.width, (t1 - t0) * r.height};
  const Vector2 tl = sampler.Uv(s0, t1), br = sampler.Uv(s1, t0);
  mesh.AddRect(sampler.texture, part, tl.x, tl.y, br.x, br.y, color);
}

void AddSliced(UiMesh& mesh, Rect r, const Sampler& sampler, UiSprite sprite, Color color, float pixelsPerUnit) {
  float left = static_cast<float>(sprite.width) * kSliceBorderFraction * pixelsPerUnit, right = left;
  float bottom = static_cast<float>(sprite.height) * kSliceBorderFraction * pixelsPerUnit, top = bottom;
  // Each axis shrinks on its own. A 128-pixel sprite at 2 pixels per unit wants borders of 64; in
  // a rectangle 100 wide both become 50, and the middle column has no width and is skipped below.
  // The texture cuts stay at a quarter, so the corners are squeezed, not cropped.
  if (left + right > r.width) left = right = std::max(r.width, 0.0f) * 0.5f;
  if (bottom + top > r.height) bottom = top = std::max(r.height, 0.0f) * 0.5f;
  const float xs[4] = {r.x, r.x + left, r.x + r.width - right, r.x + r.width};
  const float ys[4] = {r.y, r.y + bottom, r.y + r.height - top, r.y + r.height};
  constexpr float kCuts[4] = {0, kSliceBorderFraction, 1 - kSliceBorderFraction, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
      const Rect cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
      const Vector2 tl = sampler.Uv(kCuts[i], kCuts[j + 1]), br = sampler.Uv(kCuts[i + 1], kCuts[j]);
      mesh.AddRect(sampler.texture, cell, tl.x, tl.y, br.x, br.y, color);
    }
}

void AddTiled(UiMesh& mesh, Rect r, const Sampler& sampler, UiSprite sprite, Color color, float pixelsPerUnit) {
  const float tw = static_cast<float>(sprite.width) * pixelsPerUnit, th = static_cast<float>(sprite.height) * pixelsPerUnit;
  constexpr float kMaxTiles = 4096;
  // The size test comes first because the tile count divides by both sizes. Past the limit the
  // sprite is stretched once instead: tiles of 8 pixels over 1920 x 1080 would need 240 x 135 =
  // 32400 quads.
  if (tw <= 0 || th <= 0 || std::ceil(r.width / tw) * std::ceil(r.height / th) > kMaxTiles) {
    AddPart(mesh, r, sampler, color, 0, 0, 1, 1);
    return;
  }
  // The small slack keeps rounding in the repeated additions from starting an extra sliver of a
  // tile at the far edge.
  for (float y = r.y; y < r.y + r.height - 1e-3f; y += th)
    for (float x = r.x; x < r.x + r.width - 1e-3f; x += tw) {
      const float w = std::min(tw, r.x + r.width - x), h = std::min(th, r.y + r.height - y);
      // Cut tiles keep their left and bottom parts: with 64-pixel tiles in a width of 100, the
      // second is 36 wide and samples s from 0 to 0.5625.
      const Vector2 tl = sampler.Uv(0, h / th), br = sampler.Uv(w / tw, 0);
      mesh.AddRect(sampler.texture, {x, y, w, h}, tl.x, tl.y, br.x, br.y, color);
    }
}

}  // namespace

// The vectors keep their capacity, so refilling a mesh of similar size need not allocate. The
// white texture and its coordinates stay set; the clip does not.
void UiMesh::Clear() {
  vertices_.clear();
  indices_.clear();
  batches_.clear();
  clip_.reset();
}

// Must run after the vertices and indices have been appended, since a new batch finds its start by
// subtracting the counts from the current sizes. With 12 indices and 8 vertices after adding a
// quad, a new batch starts at index 6 and vertex 4.
void UiMesh::Extend(uint32_t texture, uint32_t count, uint32_t vertices) {
  const bool clipped = clip_.has_value();
  // Without a clip an empty Rect stands in, so unclipped neighbours compare equal and can share a
  // batch.
  const Rect clip = clip_.value_or(Rect{});
  if (batches_.empty() || batches_.back().texture != texture || batches_.back().clipped != clipped ||
      !(batches_.back().clip == clip))
    batches_.push_back({texture, static_cast<uint32_t>(indices_.size()) - count, 0,
                        static_cast<uint32_t>(vertices_.size()) - vertices, clipped, clip});
  batches_.back().indexCount += count;
}

void UiMesh::AddTriangle(uint32_t texture, const UiVertex& a, const UiVertex& b, const UiVertex& c) {
  // Indices count from the start of the whole vertex list, not from the batch's `firstVertex`.
  const auto base = static_cast<uint32_t>(vertices_.size());
  vertices_.insert(vertices_.end(), {a, b, c});
  indices_.insert(indices_.end(), {base, base + 1, base + 2});
  Extend(texture, 3, 3);
}

void UiMesh::AddQuad(uint32_t texture, const UiVertex& bl, const UiVertex& br, const UiVertex& tr, const UiVertex& tl) {
  const auto base = static_cast<uint32_t>(vertices_.size());
  vertices_.insert(vertices_.end(), {bl, br, tr, tl});
  indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  Extend(texture, 6, 4);
}

// Screen y grows upwards while v0 belongs to the top, so the bottom corners take v1.
void UiMesh::AddRect(uint32_t texture, Rect r, float u0, float v0, float u1, float v1, Color color) {
  AddQuad(texture, Vertex(r.x, r.y, u0, v1, color), Vertex(r.x + r.width, r.y, u1, v1, color),
          Vertex(r.x + r.width, r.y + r.height, u1, v0, color), Vertex(r.x, r.y + r.height, u0, v0, color));
}

void UiMesh::AddPlainRect(Rect rect, Color color) {
  AddRect(whiteTexture_, rect, whiteUv_.x, whiteUv_.y, whiteUv_.x, whiteUv_.y, color);
}

// Runs to the end of the list, so it must be called before the next graphic is added. Only
// positions change; batches and their clip rectangles stay as they were.
void UiMesh::Rotate(size_t firstVertex, Vector2 pivot, float degrees) {
  const float a = degrees * kDeg2Rad, c = std::cos(a), s = std::sin(a);
  for (size_t i = firstVertex; i < vertices_.size(); ++i) {
    const float x = vertices_[i].x - pivot.x, y = vertices_[i].y - pivot.y;
    vertices_[i].x = pivot.x + x * c - y * s;
    vertices_[i].y = pivot.y + x * s + y * c;
  }
}

ImageStyle ImageStyle::Of(const Image& image) {
  ImageStyle s;
  s.type = image.Type();
  s.fillMethod = image.FillMethod();
  s.fillAmount = image.FillAmount();
  s.fillOrigin = image.FillOrigin();
  s.fillClockwise = image.FillClockwise();
  s.preserveAspect = image.PreserveAspect();
  return s;
}

namespace ui_geometry {

// A 200 x 100 rectangle with aspect 1 becomes 100 x 100, moved right by 50. Sizes or aspects of
// zero or less return the rectangle unchanged, which also avoids dividing by zero.
Rect PreserveAspect(Rect rect, float aspect) {
  if (aspect <= 0 || rect.width <= 0 || rect.height <= 0) return rect;
  if (rect.width / rect.height > aspect) {
    const float w = rect.height * aspect;
    return {rect.x + (rect.width - w) * 0.5f, rect.y, w, rect.height};
  }
  const float h = rect.width / aspect;
  return {rect.x, rect.y + (rect.height - h) * 0.5f, rect.width, h};
}

void AddImage(UiMesh& mesh, Rect rect, const ImageStyle& style, UiSprite sprite, Color color, float pixelsPerUnit) {
  if (rect.width <= 0 || rect.height <= 0) return;
  const bool plain = !sprite.Valid();
  const Sampler sampler{plain ? mesh.WhiteTexture() : sprite.texture, plain, sprite.bottomRowFirst, mesh.WhiteUv()};
  const bool fits = style.type == ImageType::Simple || style.type == ImageType::Filled;
  // An invalid sprite may have a height of 0, so `plain` must be ruled out before the division.
  // Fitting comes before filling, so the fill amount is measured over the fitted picture.
  if (fits && style.preserveAspect && !plain)
    rect = PreserveAspect(rect, static_cast<float>(sprite.width) / static_cast<float>(sprite.height));
  switch (style.type) {
    case ImageType::Sliced:
      // Without a sprite there are no borders or tiles to size, so the break leads to the single
      // whole rectangle at the end.
      if (plain) break;
      AddSliced(mesh, rect, sampler, sprite, color, pixelsPerUnit);
      return;
    case ImageType::Tiled:
      if (plain) break;
      AddTiled(mesh, rect, sampler, sprite, color, pixelsPerUnit);
      return;
    case ImageType::Filled: {
      const float f = Mathf::Clamp01(style.fillAmount);
      // Horizontal and vertical fills treat any origin but 1 as 0, whereas radial ones wrap it. At
      // 0.25 from the right, the part drawn is s = 0.75..1.
      const bool far = style.fillOrigin == 1;  // right or top
      if (style.fillMethod == FillMethod::Horizontal) {
        AddPart(mesh, rect, sampler, color, far ? 1 - f : 0, 0, far ? 1 : f, 1);
      } else if (style.fillMethod == FillMethod::Vertical) {
        AddPart(mesh, rect, sampler, color, 0, far ? 1 - f : 0, 1, far ? 1 : f);
      } else {
        AddRadial(mesh, rect, sampler, color, style);
      }
      return;
    }
    case ImageType::Simple:
      break;
  }
  AddPart(mesh, rect, sampler, color, 0, 0, 1, 1);
}

void AddText(UiMesh& mesh, const TextLayout& layout, uint32_t fontTexture, Color color) {
  for (const PlacedGlyph& g : layout.glyphs) mesh.AddRect(fontTexture, g.rect, g.u0, g.v0, g.u1, g.v1, color);
}

void AddToast(UiMesh& mesh, const std::string& message, const Font* font, uint32_t fontTexture, UiSprite rounded,
              int width, int height, TextLayout* scratch) {
  if (font == nullptr || width <= 0 || height <= 0 || message.empty()) return;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // As a canvas on the portrait reference would size it, fitted to the shorter side.
  const float unit = std::min(w / Canvas::kReferenceResolution.x, h / Canvas::kReferenceResolution.y);
  const float size = 44 * unit, padX = 44 * unit, padY = 26 * unit;
  // At least one text size wide, so a tiny screen cannot produce a zero or negative wrapping
  // width.
  const float maxText = std::max(w * 0.8f - 2 * padX, size);
  TextLayout own;
  TextLayout& layout = scratch != nullptr ? *scratch : own;
  // First only to measure: the box hugs the lines.
  LayoutText(layout, *font, message, size, {0, 0, maxText, 0}, TextAnchor::UpperLeft);
  // This refers to the same storage the second layout overwrites, so the measurements have to be
  // taken before then.
  const TextLayout& measure = layout;
  float textWidth = 0;
  for (const TextLine& line : measure.lines) textWidth = std::max(textWidth, line.width);
  const float textHeight = (font->Ascent() - font->Descent()) * size / font->BakedPixels() +
                           measure.lineHeight * static_cast<float>(measure.lines.size() - 1);
  // Rounding up leaves the inner rectangle room for the widest measured line, and whole-pixel
  // sizes and positions keep the box's edges on pixel boundaries.
  const float boxW = std::ceil(textWidth + 2 * padX), boxH = std::ceil(textHeight + 2 * padY);
  const Rect box{std::round((w - boxW) * 0.5f), std::round(h * 0.12f), boxW, boxH};
  ImageStyle style;
  style.type = ImageType::Sliced;
  AddImage(mesh, box, style, rounded, {0.1f, 0.1f, 0.11f, 0.88f}, 0.75f * unit);
  const Rect inner{box.x + padX, box.y + padY, boxW - 2 * padX, boxH - 2 * padY};
  LayoutText(layout, *font, message, size, inner, TextAnchor::MiddleCenter);
  AddText(mesh, layout, fontTexture, Color::White());
}

namespace {

// Screen pixels per canvas unit, local scales included (as ScreenRect applies them).
float PixelsPerUnit(const GameObject& object) {
  // Multiplies the canvas scale factor by the y scales from the object up to and including the
  // root canvas: a factor of 2 under a parent scaled to 0.5 gives 1. Absolute values keep mirrored
  // objects from getting negative sizes.
  float scale = UiLayout::ScaleFactorOf(object);
  for (const Transform* t = &object.transform(); t != nullptr; t = t->Parent()) {
    scale *= std::fabs(t->LocalScale().y);
    const Canvas* c = t->gameObject().GetComponent<Canvas>();
    if (c != nullptr && c->IsRootCanvas()) break;
  }
  return scale;
}

// The turn about z relative to the root canvas, in degrees counter-clockwise.
float ZTurn(const GameObject& object, const Canvas& root) {
  // Taking out the root's own rotation means a turned canvas does not turn its graphics. The angle
  // is then read from where the x axis ends up: (0, 1) means 90 degrees.
  const Quaternion q = root.transform().Rotation().Inverse() * object.transform().Rotation();
  if (std::fabs(q.x) < 1e-6f && std::fabs(q.y) < 1e-6f && std::fabs(q.z) < 1e-6f) return 0;
  const Vector3 x = q * Vector3::Right();
  return std::atan2(x.y, x.x) * kRad2Deg;
}

// A thin bar after the last character, as tall as the font's ascent to descent.
Rect CaretRect(const Font& font, const TextLayout& layout, float size) {
  const float s = size / font.BakedPixels();
  const float baseline = layout.baselines.empty() ? 0 : layout.baselines.back();
  const float width = std::max(1.0f, std::round(size * 0.06f));
  return {std::round(layout.endX), baseline + font.Descent() * s, width, (font.Ascent() - font.Descent()) * s};
}

// Rectangles that do not meet give one of zero size, not a missing one, so the content under them
// is still clipped instead of being drawn uncut.
Rect Intersect(Rect a, Rect b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

// The viewports of the scroll views that `object` lies under, intersected.
std::optional<Rect> ClipOf(const GameObject& object) {
  std::optional<Rect> clip;
  for (const Transform* t = &object.transform(); t != nullptr; t = t->Parent()) {
    const ScrollRect* scroll = t->gameObject().GetComponent<ScrollRect>();
    if (scroll == nullptr || !scroll->Enabled()) continue;
    const RectTransform* viewport = scroll->viewport.Get();
    if (viewport == nullptr) viewport = t->gameObject().GetComponent<RectTransform>();
    if (viewport == nullptr) continue;
    // Being below the scroll view is not enough: an object beside the viewport, such as a scroll
    // bar, must not be cut, so the viewport itself has to be found among the object's ancestors or
    // be the object.
    bool under = false;
    for (const Transform* u = &object.transform(); u != nullptr && !under; u = u->Parent())
      under = u == &viewport->transform();
    if (!under) continue;
    const Rect r = UiLayout::ScreenRect(*viewport);
    clip = clip ? Intersect(*clip, r) : r;
  }
  return clip;
}


// Every canvas of the loaded scenes, with the nearest canvas above each.
void WalkCanvases(ScreenCache& cache) {
  cache.canvases.clear();
  Engine* engine = Engine::Current();
  if (engine == nullptr) return;
  for (Scene* scene : engine->Scenes().AllScenes())
    for (GameObject* root : scene->GetRootGameObjects()) {
      root->VisitTree(true, [&](const GameObject& g) {
        if (Canvas* c = g.GetComponent<Canvas>()) {
          // Relies on parents being visited before their children, so an enclosing canvas is
          // already in the list. Three nested canvases get -1, 0 and 1.
          int enclosing = -1;
          for (const Transform* t = g.transform().Parent(); t != nullptr && enclosing < 0; t = t->Parent())
            if (const Canvas* above = t->gameObject().GetComponent<Canvas>())
              for (int i = static_cast<int>(cache.canvases.size()) - 1; i >= 0; --i)
                if (cache.canvases[static_cast<size_t>(i)].canvas.Get() == above) {
                  enclosing = i;
                  break;
                }
          cache.canvases.push_back({c, enclosing});
        }
        return true;
      });
    }
}

// The active root canvases, lowest sorting order first; equal orders keep the order of
// the scenes and their objects. A canvas under an enabled canvas is drawn in place.
void FindRootCanvases(ScreenCache& cache) {
  cache.roots.clear();
  for (const ScreenCache::CanvasSource& source : cache.canvases) {
    Canvas* canvas = source.canvas.Get();
    if (canvas == nullptr || !canvas->IsActiveAndEnabled()) continue;
    bool nested = false;
    // The search continues past disabled canvases: with A enabled, B under it disabled and C under
    // B, C still counts as nested because of A. If A is disabled too, C becomes a root.
    for (int i = source.enclosing; i >= 0 && !nested; i = cache.canvases[static_cast<size_t>(i)].enclosing) {
      const Canvas* above = cache.canvases[static_cast<size_t>(i)].canvas.Get();
      nested = above != nullptr && above->Enabled();
    }
    if (!nested) cache.roots.push_back(canvas);
  }
  // Insertion sort: stable and in place, over a handful of canvases.
  std::vector<Canvas*>& r = cache.roots;
  for (size_t i = 1; i < r.size(); ++i)
    for (size_t j = i; j > 0 && r[j]->SortingOrder() < r[j - 1]->SortingOrder(); --j) std::swap(r[j], r[j - 1]);
}

// The state shared by one BuildScreen call. `canvas` must be set before Add runs, because ZTurn
// dereferences it.
struct GraphicPass {
  UiMesh& mesh;
  const Font* font;
  uint32_t fontTexture;
  const SpriteSource& sprites;
  ScreenCache& cache;
  const Canvas* canvas = nullptr;

  void Add(Graphic& graphic) {
    const GameObject& object = graphic.gameObject();
    const RectTransform* rt = object.GetComponent<RectTransform>();
    if (rt == nullptr) return;
    Color color = graphic.Color();
    color.a *= CanvasGroup::AlphaOf(object);
    if (color.a <= 0) return;
    auto* image = dynamic_cast<Image*>(&graphic);
    auto* text = image == nullptr ? dynamic_cast<Text*>(&graphic) : nullptr;
    if (image == nullptr && text == nullptr) return;
    const Rect rect = UiLayout::ScreenRect(*rt);
    const float ppu = PixelsPerUnit(object);
    // Remembers where this graphic's vertices begin, so that only they are turned below.
    const size_t first = mesh.Vertices().size();
    mesh.SetClip(ClipOf(object));
    if (image != nullptr) {
      // No path or no sprite source gives an invalid sprite and thus a plain rectangle; a source
      // that returns nothing leaves the image undrawn.
      std::optional<UiSprite> sprite = image->Sprite().empty() || !sprites ? UiSprite{} : sprites(image->Sprite());
      if (sprite) AddImage(mesh, rect, ImageStyle::Of(*image), *sprite, color, ppu);
    } else if (font != nullptr) {
      const float size = static_cast<float>(text->FontSize()) * ppu;
      const InputField* field = InputField::Focused();
      const bool caret = field != nullptr && field->textComponent.Get() == text && field->CaretVisible();
      // An empty focused field is laid out too, because the caret's position comes from the
      // layout. `cache.text` is reused by the next text, so the caret must be added first; it also
      // shares this text's clip and turn.
      if (!text->GetText().empty() || caret) {
        LayoutText(cache.text, *font, text->GetText(), size, rect, text->Alignment());
        AddText(mesh, cache.text, fontTexture, color);
        if (caret) mesh.AddPlainRect(CaretRect(*font, cache.text, size), color);
      }
    }
    if (mesh.Vertices().size() > first) {
      const float turn = ZTurn(object, *canvas);
      if (std::fabs(turn) > 0.01f)
        mesh.Rotate(first, {rect.x + rt->Pivot().x * rect.width, rect.y + rt->Pivot().y * rect.height}, turn);
    }
  }
};

// UiLayout::ForEachGraphic's order (active objects depth first, parents first, each
// object's graphics in component order), read off the component lists in place so
// that a frame makes no list of its own.
void VisitGraphics(const GameObject& object, GraphicPass& pass) {
  // An inactive object ends the walk for its whole subtree.
  if (!object.ActiveInHierarchy()) return;
  for (const auto& c : object.Components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g != nullptr && g->IsActiveAndEnabled()) pass.Add(*g);
  const Transform& t = object.transform();
  for (int i = 0; i < t.ChildCount(); ++i) VisitGraphics(t.GetChild(i)->gameObject(), pass);
}

}  // namespace

void BuildScreen(UiMesh& mesh, const Font* font, uint32_t fontTexture, const SpriteSource& sprites) {
  // This cache lasts for one call, so its storage is built afresh; a caller drawing each frame
  // avoids that by passing its own.
  ScreenCache cache;
  BuildScreen(mesh, font, fontTexture, sprites, cache);
}

void BuildScreen(UiMesh& mesh, const Font* font, uint32_t fontTexture, const SpriteSource& sprites, ScreenCache& cache) {
  mesh.Clear();
  if (cache.scenes.Changed()) WalkCanvases(cache);
  // Runs even when the walk was skipped, since it reads the enabled states and sorting orders
  // afresh.
  FindRootCanvases(cache);
  GraphicPass pass{mesh, font, fontTexture, sprites, cache};
  for (Canvas* canvas : cache.roots) {
    pass.canvas = canvas;
    VisitGraphics(canvas->gameObject(), pass);
  }
  // The clip of the last graphic is still set here and would otherwise cut the toast.
  mesh.SetClip(std::nullopt);
  // The message on screen is the last one shown, read in place rather than copied.
  if (ToastOverlay::Remaining() > 0 && !ToastOverlay::Shown().empty())
    AddToast(mesh, ToastOverlay::Shown().back(), font, fontTexture,
             sprites ? sprites("UI/rounded").value_or(UiSprite{}) : UiSprite{}, Screen::Width(), Screen::Height(),
             &cache.text);
}

}  // namespace ui_geometry
}  // namespace engine
