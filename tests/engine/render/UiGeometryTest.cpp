// The UI pass's geometry without GL: UTF-8, the font, text layout, image fills and
// slices, batching, and the whole screen built from canvases on the headless engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Font.h"
#include "engine/render/UiGeometry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/ToastOverlay.h"
#include "tests/support/TestWorld.h"

namespace engine::test {
namespace {

constexpr uint32_t kFont = 1;    // the atlas's texture in these tests
constexpr uint32_t kSpriteA = 7;
constexpr uint32_t kSpriteB = 8;

UiMesh NewMesh() {
  UiMesh m;
  m.SetWhite(kFont, {0.5f, 0.5f});
  return m;
}

struct Box {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

Box BoundsOf(const UiMesh& m) {
  Box b;
  for (const UiVertex& v : m.Vertices()) {
    b.x0 = std::min(b.x0, v.x), b.y0 = std::min(b.y0, v.y);
    b.x1 = std::max(b.x1, v.x), b.y1 = std::max(b.y1, v.y);
  }
  return b;
}

float AreaOf(const UiMesh& m) {
  float area = 0;
  const auto& v = m.Vertices();
  const auto& idx = m.Indices();
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    const UiVertex &a = v[idx[i]], &b = v[idx[i + 1]], &c = v[idx[i + 2]];
    area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5f;
  }
  return area;
}

// ---------------------------------------------------------------- UTF-8

TEST(Utf8Test, DecodesEveryLengthAndReplacesWhatIsMalformed) {
  struct Case {
    const char* name;
    std::string in;
    std::u32string out;
  };
  const Case cases[] = {
      {"ascii", "Ab 1", U"Ab 1"},
      {"two bytes", "\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
      {"three bytes", "\xE2\x82\xAC", U"\u20AC"},
      {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
      {"stray continuation", "a\x80" "b", U"a\uFFFDb"},
      {"truncated at the end", "a\xE2\x82", U"a\uFFFD\uFFFD"},
      {"broken in the middle", "\xE2" "A", U"\uFFFDA"},
      {"overlong", "\xC0\xAF", U"\uFFFD\uFFFD"},
      {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"beyond unicode", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead", "\xFF" "x", U"\uFFFDx"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.name;
}

// ---------------------------------------------------------------- font and layout

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = Font::Default();
    if (font_ == nullptr) GTEST_SKIP() << "DejaVu Sans is not installed";
  }
  const Font& F() const { return *font_; }
  // Width of one line of `text` at `size`, as the layout measures it.
  float Width(const std::string& text, float size) const {
    return LayoutText(F(), text, size, {0, 0, 1e6f, 100}, TextAnchor::UpperLeft).lines.at(0).width;
  }
  const Font* font_ = nullptr;
};

TEST_F(FontTest, AtlasHoldsLatin1AndAWhitePatch) {
  for (char32_t c : {U'A', U'z', U'0', U'?', U'\u00E9', U'\u00DF', U'\u00FF', U'\u00C6', U'\u20AC', U'\u2026'})
    EXPECT_TRUE(F().Has(c)) << static_cast<uint32_t>(c);
  // A code point outside the atlas falls back to a glyph that is there.
  EXPECT_FALSE(F().Has(U'\u4E2D'));
  EXPECT_GT(F().Find(U'\u4E2D').advance, 0);
  EXPECT_GT(F().Ascent(), 0);
  EXPECT_LT(F().Descent(), 0);
  // The plain-colour patch is fully covered around its centre.
  const Vector2 uv = F().WhiteUv();
  const int cx = static_cast<int>(uv.x * static_cast<float>(F().AtlasWidth()));
  const int cy = static_cast<int>(uv.y * static_cast<float>(F().AtlasHeight()));
  for (int dy = -2; dy <= 1; ++dy)
    for (int dx = -2; dx <= 1; ++dx)
      EXPECT_EQ(F().Atlas()[static_cast<size_t>(cy + dy) * static_cast<size_t>(F().AtlasWidth()) +
                            static_cast<size_t>(cx + dx)],
                255);
  // A glyph's box in the atlas is inked.
  const Glyph& m = F().Find(U'M');
  int inked = 0;
  for (int y = static_cast<int>(m.v0 * static_cast<float>(F().AtlasHeight()));
       y < static_cast<int>(m.v1 * static_cast<float>(F().AtlasHeight())); ++y)
    for (int x = static_cast<int>(m.u0 * static_cast<float>(F().AtlasWidth()));
         x < static_cast<int>(m.u1 * static_cast<float>(F().AtlasWidth())); ++x)
      inked += F().Atlas()[static_cast<size_t>(y) * static_cast<size_t>(F().AtlasWidth()) + static_cast<size_t>(x)] > 128;
  EXPECT_GT(inked, 200);
}

TEST_F(FontTest, SizeScalesTheTextAndBlanksHaveNoGlyphs) {
  const float w20 = Width("Knockabout", 20), w40 = Width("Knockabout", 40);
  EXPECT_NEAR(w40, 2 * w20, 0.5f);
  TextLayout t = LayoutText(F(), "a b\tc", 30, {0, 0, 1000, 100}, TextAnchor::UpperLeft);
  EXPECT_EQ(t.glyphs.size(), 3u);
  EXPECT_NEAR(t.lineHeight, F().LineHeight() * 30 / F().BakedPixels(), 1e-4f);
  // Multi-byte letters are one glyph each.
  EXPECT_EQ(LayoutText(F(), "\xC3\xA9l\xC3\xA8ve", 30, {0, 0, 1000, 100}, TextAnchor::UpperLeft).glyphs.size(), 5u);
}

TEST_F(FontTest, BreaksLinesAtNewlinesAndWrapsAtSpaces) {
  const float size = 32;
  const float wordWidth = Width("aaaa bbbb", size);
  // Just wide enough for two words: the third goes to the next line without its space.
  TextLayout t = LayoutText(F(), "aaaa bbbb cccc", size, {0, 0, wordWidth, 500}, TextAnchor::UpperLeft);
  ASSERT_EQ(t.lines.size(), 2u);
  EXPECT_EQ(std::u32string(t.text.begin() + static_cast<long>(t.lines[1].begin), t.text.begin() + static_cast<long>(t.lines[1].end)),
            U"cccc");
  EXPECT_NEAR(t.lines[0].width, wordWidth, 1e-3f);
  EXPECT_EQ(t.glyphs.size(), 12u);
  // Lines go down by the line height, on whole pixels.
  EXPECT_NEAR(t.baselines[0] - t.baselines[1], t.lineHeight, 1.0f);
  EXPECT_EQ(t.baselines[0], std::round(t.baselines[0]));

  // Hard breaks, an empty line and a Windows line end.
  TextLayout n = LayoutText(F(), "one\n\ntwo\r\nthree", size, {0, 0, 1000, 500}, TextAnchor::UpperLeft);
  ASSERT_EQ(n.lines.size(), 4u);
  EXPECT_EQ(n.lines[1].width, 0);
  EXPECT_EQ(n.glyphs.size(), 11u);

  // A word wider than the rectangle breaks between letters, each line inside it.
  const float narrow = Width("abc", size);
  TextLayout w = LayoutText(F(), "abcdefghij", size, {0, 0, narrow, 500}, TextAnchor::UpperLeft);
  EXPECT_GE(w.lines.size(), 3u);
  EXPECT_EQ(w.glyphs.size(), 10u);
  for (const TextLine& line : w.lines) EXPECT_LE(line.width, narrow + 0.01f);
  // Narrower than a single letter: still one letter per line, nothing lost.
  TextLayout tiny = LayoutText(F(), "abc", size, {0, 0, 1, 500}, TextAnchor::UpperLeft);
  EXPECT_EQ(tiny.lines.size(), 3u);
}

TEST_F(FontTest, NineAlignmentsPlaceLinesAndTheBlock) {
  const Rect r{100, 200, 400, 300};
  const float size = 40;
  const float s = size / F().BakedPixels();
  const float ascent = F().Ascent() * s, descent = F().Descent() * s;
  struct Case {
    TextAnchor anchor;
    int h;  // 0 left, 1 centre, 2 right
    int v;  // 0 upper, 1 middle, 2 lower
  };
  const Case cases[] = {
      {TextAnchor::UpperLeft, 0, 0},   {TextAnchor::UpperCenter, 1, 0}, {TextAnchor::UpperRight, 2, 0},
      {TextAnchor::MiddleLeft, 0, 1},  {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::MiddleRight, 2, 1},
      {TextAnchor::LowerLeft, 0, 2},   {TextAnchor::LowerCenter, 1, 2}, {TextAnchor::LowerRight, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.anchor));
    TextLayout t = LayoutText(F(), "Wide line\nab", size, r, c.anchor);
    ASSERT_EQ(t.lines.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const float w = t.lines[i].width;
      const float expected = c.h == 0 ? r.x : (c.h == 1 ? r.x + (r.width - w) / 2 : r.x + r.width - w);
      EXPECT_NEAR(t.lineX[i], expected, 0.5f);
    }
    const float block = ascent - descent + t.lineHeight;
    const float top = c.v == 0 ? r.y + r.height : (c.v == 1 ? r.y + r.height / 2 + block / 2 : r.y + block);
    EXPECT_NEAR(t.baselines[0], top - ascent, 0.5f);
    EXPECT_NEAR(t.baselines[1], top - ascent - t.lineHeight, 1.0f);
  }
}

// ---------------------------------------------------------------- images

TEST(UiMeshTest, ConsecutiveQuadsOfOneTextureShareADrawCall) {
  UiMesh m = NewMesh();
  UiSprite a{kSpriteA, 64, 64}, b{kSpriteB, 64, 64};
  const Rect r{0, 0, 10, 10};
  const ImageStyle simple;
  TextLayout text;
  text.glyphs.push_back({U'x', r, 0, 0, 1, 1});
  text.glyphs.push_back({U'y', r, 0, 0, 1, 1});
  ui_geometry::AddImage(m, r, simple, {}, Color::Red(), 1);  // plain: the font's white patch
  ui_geometry::AddText(m, text, kFont, Color::White());      // same texture: same call
  ui_geometry::AddImage(m, r, simple, {}, Color::Blue(), 1);
  ui_geometry::AddImage(m, r, simple, a, Color::White(), 1);  // 2
  ui_geometry::AddImage(m, r, simple, a, Color::White(), 1);
  ui_geometry::AddImage(m, r, simple, {}, Color::White(), 1);  // 3
  ui_geometry::AddImage(m, r, simple, b, Color::White(), 1);  // 4
  ui_geometry::AddImage(m, r, simple, a, Color::White(), 1);  // 5: back to A, but not consecutive
  ASSERT_EQ(m.DrawCalls(), 5);
  const std::vector<uint32_t> textures{kFont, kSpriteA, kFont, kSpriteB, kSpriteA};
  const std::vector<uint32_t> counts{4 * 6, 2 * 6, 6, 6, 6};
  uint32_t next = 0;
  for (size_t i = 0; i < m.Batches().size(); ++i) {
    EXPECT_EQ(m.Batches()[i].texture, textures[i]);
    EXPECT_EQ(m.Batches()[i].indexCount, counts[i]);
    EXPECT_EQ(m.Batches()[i].firstIndex, next);  // batches tile the index list in order
    next += m.Batches()[i].indexCount;
  }
  EXPECT_EQ(next, m.Indices().size());
  // Plain rectangles sample the white patch at every corner, in their colour.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m.Vertices()[static_cast<size_t>(i)].u, 0.5f);
    EXPECT_EQ(m.Vertices()[static_cast<size_t>(i)].r, 255);
    EXPECT_EQ(m.Vertices()[static_cast<size_t>(i)].g, 0);
  }
}

TEST(UiImageTest, LinearFillsKeepTheirOriginsSide) {
  const Rect r{100, 50, 200, 80};
  const UiSprite sprite{kSpriteA, 64, 64};
  struct Case {
    FillMethod method;
    int origin;
    float amount;
    Box box;
    float s0, s1, t0, t1;  // sprite coordinates covered (t up)
  };
  const Case cases[] = {
      {FillMethod::Horizontal, 0, 0.25f, {100, 50, 150, 130}, 0, 0.25f, 0, 1},
      {FillMethod::Horizontal, 1, 0.25f, {250, 50, 300, 130}, 0.75f, 1, 0, 1},
      {FillMethod::Vertical, 0, 0.5f, {100, 50, 300, 90}, 0, 1, 0, 0.5f},
      {FillMethod::Vertical, 1, 0.5f, {100, 90, 300, 130}, 0, 1, 0.5f, 1},
      {FillMethod::Horizontal, 0, 1, {100, 50, 300, 130}, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.method) * 10 + c.origin);
    UiMesh m = NewMesh();
    ImageStyle style;
    style.type = ImageType::Filled;
    style.fillMethod = c.method;
    style.fillOrigin = c.origin;
    style.fillAmount = c.amount;
    ui_geometry::AddImage(m, r, style, sprite, Color::White(), 1);
    ASSERT_EQ(m.TriangleCount(), 2);
    Box b = BoundsOf(m);
    EXPECT_NEAR(b.x0, c.box.x0, 1e-3f);
    EXPECT_NEAR(b.y0, c.box.y0, 1e-3f);
    EXPECT_NEAR(b.x1, c.box.x1, 1e-3f);
    EXPECT_NEAR(b.y1, c.box.y1, 1e-3f);
    // The picture is cut, not squeezed: texture coordinates follow the covered part
    // (rows top first, so t = 1 - v).
    float u0 = 1, u1 = 0, v0 = 1, v1 = 0;
    for (const UiVertex& v : m.Vertices()) u0 = std::min(u0, v.u), u1 = std::max(u1, v.u), v0 = std::min(v0, v.v), v1 = std::max(v1, v.v);
    EXPECT_NEAR(u0, c.s0, 1e-5f);
    EXPECT_NEAR(u1, c.s1, 1e-5f);
    EXPECT_NEAR(1 - v1, c.t0, 1e-5f);
    EXPECT_NEAR(1 - v0, c.t1, 1e-5f);
  }
  // Nothing filled, nothing drawn.
  UiMesh empty = NewMesh();
  ImageStyle none;
  none.type = ImageType::Filled;
  none.fillMethod = FillMethod::Horizontal;
  none.fillAmount = 0;
  ui_geometry::AddImage(empty, r, none, sprite, Color::White(), 1);
  EXPECT_EQ(empty.TriangleCount(), 0);
}

TEST(UiImageTest, RadialFillsSweepFromTheirOriginInTheirDirection) {
  const Rect r{0, 0, 200, 100};  // not square: angles are taken on the squashed square
  struct Case {
    const char* name;
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    Box box;
    float area;  // fraction of the rectangle
  };
  const Case cases[] = {
      {"360 bottom cw quarter: lower left", FillMethod::Radial360, 0, true, 0.25f, {0, 0, 100, 50}, 0.25f},
      {"360 bottom ccw quarter: lower right", FillMethod::Radial360, 0, false, 0.25f, {100, 0, 200, 50}, 0.25f},
      {"360 right cw quarter: lower right", FillMethod::Radial360, 1, true, 0.25f, {100, 0, 200, 50}, 0.25f},
      {"360 top cw half: right half", FillMethod::Radial360, 2, true, 0.5f, {100, 0, 200, 100}, 0.5f},
      {"360 left cw eighth: to the top-left corner", FillMethod::Radial360, 3, true, 0.125f, {0, 50, 100, 100}, 0.125f},
      {"360 full", FillMethod::Radial360, 0, true, 1, {0, 0, 200, 100}, 1},
      {"180 bottom cw half: left half", FillMethod::Radial180, 0, true, 0.5f, {0, 0, 100, 100}, 0.5f},
      {"180 bottom ccw half: right half", FillMethod::Radial180, 0, false, 0.5f, {100, 0, 200, 100}, 0.5f},
      {"90 bottom-left cw full", FillMethod::Radial90, 0, true, 1, {0, 0, 200, 100}, 1},
      {"90 bottom-left cw half: upper-left triangle", FillMethod::Radial90, 0, true, 0.5f, {0, 0, 200, 100}, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiMesh m = NewMesh();
    ImageStyle style;
    style.type = ImageType::Filled;
    style.fillMethod = c.method;
    style.fillOrigin = c.origin;
    style.fillClockwise = c.clockwise;
    style.fillAmount = c.amount;
    ui_geometry::AddImage(m, r, style, {kSpriteA, 64, 64}, Color::White(), 1);
    EXPECT_EQ(m.DrawCalls(), 1);
    EXPECT_NEAR(AreaOf(m), c.area * r.width * r.height, 0.5f);
    Box b = BoundsOf(m);
    EXPECT_NEAR(b.x0, c.box.x0, 0.01f);
    EXPECT_NEAR(b.y0, c.box.y0, 0.01f);
    EXPECT_NEAR(b.x1, c.box.x1, 0.01f);
    EXPECT_NEAR(b.y1, c.box.y1, 0.01f);
  }
  // The Radial90 half runs along the diagonal from the origin corner, above it when clockwise.
  UiMesh half = NewMesh();
  ImageStyle style;
  style.type = ImageType::Filled;
  style.fillMethod = FillMethod::Radial90;
  style.fillAmount = 0.5f;
  ui_geometry::AddImage(half, r, style, {}, Color::White(), 1);
  for (const UiVertex& v : half.Vertices()) EXPECT_GE(v.y / r.height + 1e-4f, v.x / r.width);
}

TEST(UiImageTest, SlicedKeepsItsCornersAndStretchesTheMiddle) {
  const UiSprite sprite{kSpriteA, 128, 64};
  ImageStyle style;
  style.type = ImageType::Sliced;
  // Borders: a quarter of the sprite, one canvas unit per sprite pixel, times 2 pixels per unit.
  UiMesh m = NewMesh();
  ui_geometry::AddImage(m, {10, 20, 300, 100}, style, sprite, Color::White(), 2);
  ASSERT_EQ(m.TriangleCount(), 18);
  std::vector<float> xs, ys, us, vs;
  for (const UiVertex& v : m.Vertices()) xs.push_back(v.x), ys.push_back(v.y), us.push_back(v.u), vs.push_back(v.v);
  auto distinct = [](std::vector<float> a) {
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end(), [](float p, float q) { return std::fabs(p - q) < 1e-4f; }), a.end());
    return a;
  };
  EXPECT_EQ(distinct(xs), (std::vector<float>{10, 10 + 64, 310 - 64, 310}));
  EXPECT_EQ(distinct(ys), (std::vector<float>{20, 20 + 32, 120 - 32, 120}));
  EXPECT_EQ(distinct(us), (std::vector<float>{0, 0.25f, 0.75f, 1}));
  EXPECT_EQ(distinct(vs), (std::vector<float>{0, 0.25f, 0.75f, 1}));
  // Smaller than its two borders: they share the size evenly and the middle goes.
  UiMesh small = NewMesh();
  ui_geometry::AddImage(small, {0, 0, 40, 200}, style, sprite, Color::White(), 2);
  Box b = BoundsOf(small);
  EXPECT_EQ(b.x1, 40);
  EXPECT_NEAR(AreaOf(small), 40 * 200, 1e-2f);
  EXPECT_EQ(small.TriangleCount(), 12);  // the middle column has no width
  // Without a sprite a sliced image is a plain rectangle.
  UiMesh plain = NewMesh();
  ui_geometry::AddImage(plain, {0, 0, 40, 200}, style, {}, Color::White(), 2);
  EXPECT_EQ(plain.TriangleCount(), 2);
}

TEST(UiImageTest, PreserveAspectFitsTheSpriteCentredAndTiledRepeatsIt) {
  struct Case {
    Rect rect;
    float aspect;
    Rect fitted;
  };
  const Case cases[] = {
      {{0, 0, 400, 100}, 1, {150, 0, 100, 100}},
      {{0, 0, 100, 400}, 2, {0, 175, 100, 50}},
      {{10, 10, 50, 25}, 2, {10, 10, 50, 25}},
  };
  for (const Case& c : cases) EXPECT_EQ(ui_geometry::PreserveAspect(c.rect, c.aspect), c.fitted);
  ImageStyle style;
  style.preserveAspect = true;
  UiMesh m = NewMesh();
  ui_geometry::AddImage(m, {0, 0, 400, 100}, style, {kSpriteA, 32, 32}, Color::White(), 1);
  Box b = BoundsOf(m);
  EXPECT_EQ(b.x0, 150);
  EXPECT_EQ(b.x1, 250);

  ImageStyle tiled;
  tiled.type = ImageType::Tiled;
  UiMesh t = NewMesh();
  ui_geometry::AddImage(t, {0, 0, 250, 100}, tiled, {kSpriteA, 50, 50}, Color::White(), 2);  // tiles of 100 pixels
  ASSERT_EQ(t.TriangleCount(), 6);
  EXPECT_NEAR(AreaOf(t), 250 * 100, 1e-2f);
  EXPECT_NEAR(t.Vertices().back().u, 0, 1e-6f);
  float lastU = 0;
  for (size_t i = 8; i < 12; ++i) lastU = std::max(lastU, t.Vertices()[i].u);
  EXPECT_NEAR(lastU, 0.5f, 1e-5f);  // the cut tile shows half the sprite
}

// ---------------------------------------------------------------- the whole screen

class UiScreenTest : public CoreTest {
 protected:
  GameObject* NewCanvas(const char* name, int sortingOrder = 0) {
    GameObject* o = GameObject::Create(name);
    o->AddComponent<Canvas>()->SetSortingOrder(sortingOrder);
    return o;
  }
  // A child whose rectangle's lower-left corner is at `at` (canvas units) with `size`.
  GameObject* Child(const char* name, GameObject* parent, Vector2 at, Vector2 size) {
    GameObject* o = GameObject::Create(name, &parent->transform());
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0, 0});
    rt->SetAnchoredPosition(at);
    rt->SetSizeDelta(size);
    return o;
  }
  UiMesh Build() {
    UiMesh m = NewMesh();
    ui_geometry::BuildScreen(m, Font::Default(), kFont, [](const std::string& path) -> std::optional<UiSprite> {
      if (path == "hidden") return std::nullopt;
      if (path == "UI/circle" || path == "UI/rounded") return UiSprite{kSpriteA, 128, 128};
      return UiSprite{};  // missing: plain
    });
    return m;
  }
};

TEST_F(UiScreenTest, CanvasesDrawInOrderWithTheirGroupsAlphaAndTheToastOnTop) {
  // The default screen is 1080 x 1920: canvas units are pixels.
  GameObject* top = NewCanvas("top", 5);
  GameObject* back = NewCanvas("back", 0);
  auto* green = Child("green", top, {0, 0}, {100, 100})->AddComponent<Image>();
  green->SetColor({0, 1, 0, 1});
  GameObject* faded = Child("faded", back, {200, 200}, {50, 50});
  faded->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  auto* red = Child("red", faded, {0, 0}, {50, 50})->AddComponent<Image>();
  red->SetColor({1, 0, 0, 1});
  Child("invisible", back, {0, 0}, {10, 10})->AddComponent<Image>()->SetColor({1, 1, 1, 0});
  Child("not yet drawn", back, {0, 0}, {10, 10})->AddComponent<Image>()->SetSprite("hidden");
  Child("off", back, {0, 0}, {10, 10})->SetActive(false);

  UiMesh m = Build();
  ASSERT_EQ(m.TriangleCount(), 4);
  // The lower sorting order first; the group halves the alpha of what is under it.
  EXPECT_EQ(m.Vertices()[0].r, 255);
  EXPECT_EQ(m.Vertices()[0].a, 128);
  EXPECT_EQ(m.Vertices()[0].x, 200);
  EXPECT_EQ(m.Vertices()[4].g, 255);
  EXPECT_EQ(m.Vertices()[4].a, 255);
  EXPECT_EQ(m.DrawCalls(), 1);  // plain rectangles share the font's texture

  if (Font::Default() == nullptr) GTEST_SKIP() << "DejaVu Sans is not installed";
  ToastOverlay::Show("Need more key");
  UiMesh withToast = Build();
  ASSERT_GT(withToast.TriangleCount(), 4 + 2);
  // Drawn after the canvases: the dark box (a sliced sprite) and then white letters.
  const auto& batches = withToast.Batches();
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[1].texture, kSpriteA);
  EXPECT_EQ(batches[2].texture, kFont);
  const UiVertex& box = withToast.Vertices()[8];
  EXPECT_LT(box.r, 60);
  EXPECT_GT(box.a, 180);
  const UiVertex& letter = withToast.Vertices().back();
  EXPECT_EQ(letter.r, 255);
  // Centred, near the bottom of the screen.
  float x0 = 1e9f, x1 = 0, y1 = 0;
  for (size_t i = 8; i < withToast.Vertices().size(); ++i) {
    x0 = std::min(x0, withToast.Vertices()[i].x);
    x1 = std::max(x1, withToast.Vertices()[i].x);
    y1 = std::max(y1, withToast.Vertices()[i].y);
  }
  EXPECT_NEAR((x0 + x1) / 2, 540, 2);
  EXPECT_LT(y1, 1920 * 0.3f);
}

TEST_F(UiScreenTest, TextFollowsTheCanvasScaleAndImagesTheirSprites) {
  Screen::SetSize(540, 960);  // half the reference: half a pixel per canvas unit
  GameObject* canvas = NewCanvas("canvas");
  auto* label = Child("label", canvas, {100, 100}, {800, 200})->AddComponent<Text>();
  label->SetText("Play");
  label->SetFontSize(80);
  label->SetAlignment(TextAnchor::MiddleCenter);
  Child("knob", canvas, {0, 0}, {100, 100})->AddComponent<Image>()->SetSprite("UI/circle");
  UiMesh m = Build();
  if (Font::Default() == nullptr) GTEST_SKIP() << "DejaVu Sans is not installed";
  ASSERT_EQ(m.Batches().size(), 2u);
  EXPECT_EQ(m.Batches()[0].texture, kFont);
  EXPECT_EQ(m.Batches()[0].indexCount, 4u * 6u);
  EXPECT_EQ(m.Batches()[1].texture, kSpriteA);
  // The letters are as tall as 80 units at half scale make them, inside the label's rectangle.
  const TextLayout expected =
      LayoutText(*Font::Default(), "Play", 40, {50, 50, 400, 100}, TextAnchor::MiddleCenter);
  ASSERT_EQ(expected.glyphs.size(), 4u);
  EXPECT_EQ(m.Vertices()[0].x, expected.glyphs[0].rect.x);
  EXPECT_EQ(m.Vertices()[0].y, expected.glyphs[0].rect.y);
  Box b = BoundsOf(m);
  EXPECT_GE(b.x0, 0);
  EXPECT_LT(b.y1, 150);
  // The knob: half scale, its sprite's corners.
  const UiVertex& last = m.Vertices().back();
  EXPECT_EQ(last.x, 0);
  EXPECT_EQ(last.y, 50);
  EXPECT_EQ(last.u, 0);
  EXPECT_EQ(last.v, 0);  // the top-left of the picture
}

TEST_F(UiScreenTest, ATurnedGraphicTurnsAboutItsPivot) {
  GameObject* canvas = NewCanvas("canvas");
  GameObject* arrow = Child("arrow", canvas, {100, 100}, {100, 40});
  arrow->GetComponent<RectTransform>()->SetPivot({0.5f, 0.5f});
  arrow->GetComponent<RectTransform>()->SetAnchoredPosition({200, 200});
  arrow->AddComponent<Image>();
  arrow->transform().SetLocalEulerAngles({0, 0, 90});
  UiMesh m = Build();
  ASSERT_EQ(m.TriangleCount(), 2);
  Box b = BoundsOf(m);
  // 100 x 40 about (200, 200), a quarter turn: 40 wide, 100 high.
  EXPECT_NEAR(b.x0, 180, 1e-3f);
  EXPECT_NEAR(b.x1, 220, 1e-3f);
  EXPECT_NEAR(b.y0, 150, 1e-3f);
  EXPECT_NEAR(b.y1, 250, 1e-3f);
  // Counter-clockwise: the bottom-left corner went to the bottom-right.
  EXPECT_NEAR(m.Vertices()[0].x, 220, 1e-3f);
  EXPECT_NEAR(m.Vertices()[0].y, 150, 1e-3f);
}

TEST_F(UiScreenTest, WhatLiesUnderAScrollViewsViewportIsCutToIt) {
  GameObject* canvas = NewCanvas("canvas");
  Child("before", canvas, {0, 0}, {50, 50})->AddComponent<Image>();
  GameObject* view = Child("view", canvas, {100, 100}, {200, 200});
  view->AddComponent<Image>();  // the view's own background
  auto* scroll = view->AddComponent<ScrollRect>();
  GameObject* content = Child("content", view, {-50, -50}, {400, 400});
  scroll->content = content->GetComponent<RectTransform>();
  Child("item", content, {0, 0}, {100, 100})->AddComponent<Image>();
  Child("after", canvas, {400, 400}, {50, 50})->AddComponent<Image>();
  UiMesh m = Build();
  // Same texture throughout, but the cut parts are their own draw call.
  ASSERT_EQ(m.DrawCalls(), 3);
  EXPECT_FALSE(m.Batches()[0].clipped);
  EXPECT_TRUE(m.Batches()[1].clipped);
  EXPECT_EQ(m.Batches()[1].clip, (Rect{100, 100, 200, 200}));
  EXPECT_EQ(m.Batches()[1].indexCount, 2u * 6u);  // the background and the item
  EXPECT_FALSE(m.Batches()[2].clipped);

  // A viewport named apart from the scroll view's object cuts only what is under it;
  // nested views cut to both.
  GameObject* window = Child("window", view, {20, 20}, {100, 300});
  scroll->viewport = window->GetComponent<RectTransform>();
  content->transform().SetParent(&window->transform());
  GameObject* inner = Child("inner", content, {60, 60}, {500, 500});  // from (130, 130)
  inner->AddComponent<ScrollRect>();
  Child("deep", inner, {0, 0}, {10, 10})->AddComponent<Image>();
  UiMesh n = Build();
  ASSERT_EQ(n.DrawCalls(), 4);
  EXPECT_FALSE(n.Batches()[0].clipped);
  EXPECT_EQ(n.Batches()[0].indexCount, 2u * 6u);  // the view's background is outside its viewport now
  EXPECT_EQ(n.Batches()[1].clip, (Rect{120, 120, 100, 300}));
  EXPECT_EQ(n.Batches()[2].clip, (Rect{130, 130, 90, 290}));
  EXPECT_FALSE(n.Batches()[3].clipped);
}

TEST_F(UiScreenTest, TheFocusedFieldShowsItsCaretAfterTheText) {
  if (Font::Default() == nullptr) GTEST_SKIP() << "DejaVu Sans is not installed";
  GameObject* canvas = NewCanvas("canvas");
  GameObject* box = Child("name", canvas, {100, 100}, {600, 100});
  auto* label = Child("label", box, {0, 0}, {600, 100})->AddComponent<Text>();
  label->SetFontSize(50);
  label->SetColor({0, 0, 1, 1});
  auto* field = box->AddComponent<InputField>();
  field->textComponent = label;
  field->SetText("Bob");
  EXPECT_EQ(Build().TriangleCount(), 2 * 3);  // letters only: not focused
  field->ActivateInputField();
  ASSERT_TRUE(field->CaretVisible());
  UiMesh m = Build();
  ASSERT_EQ(m.TriangleCount(), 2 * 4);
  // The caret: the last quad, in the text's colour, just after the last letter.
  const UiVertex& caret = m.Vertices()[12];
  float lettersEnd = 0;
  for (size_t i = 0; i < 12; ++i) lettersEnd = std::max(lettersEnd, m.Vertices()[i].x);
  EXPECT_NEAR(caret.x, lettersEnd, 6);
  EXPECT_EQ(caret.b, 255);
  EXPECT_EQ(caret.u, 0.5f);  // plain
  // An empty focused field still shows where typing goes.
  field->SetText("");
  EXPECT_EQ(Build().TriangleCount(), 2);
}

}  // namespace
}  // namespace engine::test
