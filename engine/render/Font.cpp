/*
 * Bakes a TrueType face into a coverage atlas with stb_truetype and lays out UTF-8 text with its
 * metrics. Font::Load reads the file, packs the wanted glyphs the face has, and keeps the parsed
 * face for later kerning queries. LayoutText decodes the text, breaks it into lines by advance and
 * kerning, and then places each line and its visible glyphs. Font metrics stay in baked pixels
 * with y up; the layout scales them to the requested size.
 */
#include "engine/render/Font.h"

// Our own private copies of the packer and the rasteriser: Dear ImGui links the shared
// stb library's exported ones, and static copies cannot clash with those.
#define STBRP_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_rect_pack.h>
#include <stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>

#include "engine/core/Log.h"

namespace engine {

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  DecodeUtf8(text, out);
  return out;
}

void DecodeUtf8(std::string_view text, std::u32string& out) {
  out.clear();
  // A code point takes at least one byte, so the byte count is an upper bound and the loop never
  // has to grow the string.
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    int length = 0;
    // min is the smallest code point that needs a sequence of this length; a smaller result means
    // an overlong form. length stays 0 for a byte that cannot lead a sequence, such as a stray
    // continuation byte.
    char32_t cp = 0, min = 0;
    if ((c & 0xE0) == 0xC0) {
      length = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, cp = c & 0x07, min = 0x10000;
    }
    bool ok = length > 0 && i + static_cast<size_t>(length) <= n;
    for (int k = 1; ok && k < length; ++k) {
      const unsigned char cc = s[i + static_cast<size_t>(k)];
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The bytes E2 82 AC give 0x20AC, above the minimum of 0x800, and pass. C0 AF gives 0x2F,
    // below 0x80, and fails; AF then fails as a lead byte too, so the pair becomes two U+FFFD.
    ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (ok) {
      out.push_back(cp);
      i += static_cast<size_t>(length);
    } else {
      out.push_back(0xFFFD);
      // Stepping over one byte only lets a good character after a broken lead survive: E2 41 gives
      // U+FFFD and then 'A'.
      ++i;
    }
  }
}

// info points into data, so the bytes must stay alive and unmoved as long as info is used. Handing
// over the unique_ptr moves neither.
struct Font::Face {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  float scale = 1;
};

namespace {

// What the UI may show: ASCII, Latin-1, Latin Extended-A (names), and the punctuation,
// symbols and arrows that menus tend to use.
std::vector<int> WantedCodepoints() {
  std::vector<int> cps;
  for (int c = 0x20; c <= 0x7E; ++c) cps.push_back(c);
  for (int c = 0xA0; c <= 0x17F; ++c) cps.push_back(c);
  for (int c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2022, 0x2026, 0x2030, 0x2039,
                0x203A, 0x20AC, 0x2122, 0x2190, 0x2191, 0x2192, 0x2193, 0x2605, 0x2606, 0x2665, 0x2713, 0x2715,
                0xFFFD})
    cps.push_back(c);
  return cps;
}

constexpr int kPadding = 8;     // between glyphs, so mip levels do not bleed into neighbours
constexpr int kWhiteSize = 8;   // the plain-colour patch

}  // namespace

// Defined here, where Face is complete, because the unique_ptr member has to be able to delete it.
Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::filesystem::path& ttf, float bakedPixels) {
  auto face = std::make_unique<Face>();
  {
    std::ifstream in(ttf, std::ios::binary);
    if (!in) {
      Log::Warning("font: cannot read " + ttf.string());
      return nullptr;
    }
    face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const int offset = face->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(face->data.data(), 0);
  if (offset < 0 || stbtt_InitFont(&face->info, face->data.data(), offset) == 0) {
    Log::Warning("font: not a TrueType font: " + ttf.string());
    return nullptr;
  }
  face->scale = stbtt_ScaleForMappingEmToPixels(&face->info, bakedPixels);

  std::vector<int> codepoints;
  // Glyph index 0 means the face lacks the character. Leaving it out of the atlas lets Find answer
  // with the fallback.
  for (int c : WantedCodepoints())
    if (stbtt_FindGlyphIndex(&face->info, c) != 0) codepoints.push_back(c);
  if (codepoints.empty()) {
    Log::Warning("font: no usable glyphs in " + ttf.string());
    return nullptr;
  }

  // Filled in the order of codepoints: entry i describes codepoints[i], and the glyph loop below
  // relies on that.
  std::vector<stbtt_packedchar> packed(codepoints.size());
  stbtt_pack_range range{};
  // The macro makes the size negative, which stb reads as pixels per em instead of the height from
  // ascent to descent. The baked glyphs thus share the scale in face->scale, which the line
  // metrics and kerning use.
  range.font_size = STBTT_POINT_SIZE(bakedPixels);
  range.array_of_unicode_codepoints = codepoints.data();
  range.num_chars = static_cast<int>(codepoints.size());
  range.chardata_for_range = packed.data();

  auto font = std::unique_ptr<Font>(new Font());
  bool baked = false;
  // The smallest atlas comes first, and each attempt starts over with its own pixels and packer. A
  // size that cannot hold every glyph and the white patch is given up as a whole.
  for (auto [w, h] : {std::pair{1024, 1024}, std::pair{2048, 1024}, std::pair{2048, 2048}}) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    stbtt_pack_context pc;
    if (stbtt_PackBegin(&pc, pixels.data(), w, h, 0, kPadding, nullptr) == 0) continue;
    stbtt_PackSetOversampling(&pc, 1, 1);
    std::vector<stbrp_rect> rects(codepoints.size() + 1);
    const int count = stbtt_PackFontRangesGatherRects(&pc, &face->info, &range, 1, rects.data());
    stbrp_rect& white = rects[static_cast<size_t>(count)];
    white = {};
    // The gathered glyph rectangles already include the padding, but this one is made by hand and
    // has to add it. Packing it together with the glyphs reserves its place among them.
    white.w = white.h = kWhiteSize + kPadding;
    stbtt_PackFontRangesPackRects(&pc, rects.data(), count + 1);
    bool all = true;
    for (int i = 0; i <= count; ++i) all = all && rects[static_cast<size_t>(i)].was_packed != 0;
    if (all) stbtt_PackFontRangesRenderIntoRects(&pc, &face->info, &range, 1, rects.data());
    // Must run whether or not everything fitted, as it frees what stbtt_PackBegin allocated.
    stbtt_PackEnd(&pc);
    if (!all) continue;
    for (int y = 0; y < kWhiteSize; ++y)
      for (int x = 0; x < kWhiteSize; ++x)
        pixels[static_cast<size_t>(white.y + y) * static_cast<size_t>(w) + static_cast<size_t>(white.x + x)] = 255;
    font->atlas_ = std::move(pixels);
    font->atlasWidth_ = w;
    font->atlasHeight_ = h;
    // The centre is four texels from each edge of the patch, so linear filtering at full size
    // reads covered texels only.
    font->whiteUv_ = {(static_cast<float>(white.x) + kWhiteSize * 0.5f) / static_cast<float>(w),
                      (static_cast<float>(white.y) + kWhiteSize * 0.5f) / static_cast<float>(h)};
    baked = true;
    break;
  }
  if (!baked) {
    Log::Warning("font: glyphs do not fit an atlas: " + ttf.string());
    return nullptr;
  }

  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
  font->bakedPixels_ = bakedPixels;
  font->ascent_ = static_cast<float>(ascent) * face->scale;
  font->descent_ = static_cast<float>(descent) * face->scale;
  font->lineGap_ = static_cast<float>(gap) * face->scale;
  const float iw = 1.0f / static_cast<float>(font->atlasWidth_), ih = 1.0f / static_cast<float>(font->atlasHeight_);
  for (size_t i = 0; i < codepoints.size(); ++i) {
    const stbtt_packedchar& p = packed[i];
    Glyph g;
    g.codepoint = static_cast<char32_t>(codepoints[i]);
    g.left = p.xoff;
    g.right = p.xoff2;
    // stb measures offsets downwards from the baseline and Glyph upwards, hence the signs: a yoff
    // of -40 becomes a top of 40, and a yoff2 of 10 a bottom of -10.
    g.top = -p.yoff;
    g.bottom = -p.yoff2;
    g.advance = p.xadvance;
    g.u0 = static_cast<float>(p.x0) * iw;
    g.v0 = static_cast<float>(p.y0) * ih;
    g.u1 = static_cast<float>(p.x1) * iw;
    g.v1 = static_cast<float>(p.y1) * ih;
    font->glyphs_.emplace(g.codepoint, g);
  }
  // With neither character in the face, fallback_ keeps its zero box and zero advance, so an
  // unknown character draws nothing and takes no room.
  if (auto it = font->glyphs_.find(0xFFFD); it != font->glyphs_.end()) {
    font->fallback_ = it->second;
  } else if (auto q = font->glyphs_.find(U'?'); q != font->glyphs_.end()) {
    font->fallback_ = q->second;
  }
  font->face_ = std::move(face);
  return font;
}

const Font* Font::Default() {
  static std::once_flag once;
  static std::unique_ptr<Font> font;
  // A failed load also uses up the once flag: later calls return null without trying the file
  // again.
  std::call_once(once, [] { font = Load(kDefaultPath); });
  return font.get();
}

const Glyph& Font::Find(char32_t codepoint) const {
  auto it = glyphs_.find(codepoint);
  return it != glyphs_.end() ? it->second : fallback_;
}

// Looks each pair up in the face once and keeps the answer, zero included. The cache is written
// from a const method without a lock, so calls on one Font must not overlap between threads.
float Font::Kerning(char32_t left, char32_t right) const {
  if (!face_) return 0;
  // The left character fills the upper 32 bits and the right one the lower, so "AV" and "VA" have
  // separate entries.
  const uint64_t key = (static_cast<uint64_t>(left) << 32) | right;
  if (auto it = kerning_.find(key); it != kerning_.end()) return it->second;
  const int a = stbtt_FindGlyphIndex(&face_->info, static_cast<int>(left));
  const int b = stbtt_FindGlyphIndex(&face_->info, static_cast<int>(right));
  const float k = a != 0 && b != 0 ? static_cast<float>(stbtt_GetGlyphKernAdvance(&face_->info, a, b)) * face_->scale : 0.0f;
  kerning_.emplace(key, k);
  return k;
}

namespace {

// Where a line may wrap; a no-break space is not one.
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

}  // namespace

TextLayout LayoutText(const Font& font, std::string_view utf8, float pixelSize, Rect rect, TextAnchor alignment) {
  TextLayout out;
  LayoutText(out, font, utf8, pixelSize, rect, alignment);
  return out;
}

void LayoutText(TextLayout& out, const Font& font, std::string_view utf8, float pixelSize, Rect rect,
                TextAnchor alignment) {
  DecodeUtf8(utf8, out.text);
  out.lines.clear();
  out.glyphs.clear();
  out.lineX.clear();
  out.baselines.clear();
  out.lineHeight = 0;
  out.endX = 0;
  const std::u32string& t = out.text;
  // For such a size the decoded text is filled in but there are no lines, so callers cannot count
  // on a first line.
  if (pixelSize <= 0) return;
  const float s = pixelSize / font.BakedPixels();
  out.lineHeight = font.LineHeight() * s;
  const float maxWidth = rect.width + 0.01f;  // a line that just fits stays whole

  auto advance = [&](size_t i) {
    const char32_t c = t[i];
    if (c == U'\t') return font.Find(U' ').advance * s;
    return font.Find(c).advance * s;
  };
  auto kern = [&](size_t i) {  // between t[i - 1] and t[i] on one line
    return font.Kerning(t[i - 1], t[i]) * s;
  };
  // Sums advances and kerning just as the glyph placement below does. The two must agree, or
  // centred and right-aligned lines would be off.
  auto widthOf = [&](size_t begin, size_t end) {  // without trailing spaces
    while (end > begin && IsSpace(t[end - 1])) --end;
    float w = 0;
    for (size_t i = begin; i < end; ++i) w += advance(i) + (i > begin ? kern(i) : 0.0f);
    return w;
  };

  size_t i = 0;
  const size_t n = t.size();
  // Each paragraph adds at least one line, even an empty one. Empty text therefore gives one line
  // of zero width, and "a\n" gives two lines.
  while (true) {
    // One paragraph: up to the next '\n' (a '\r' before it is dropped).
    size_t end = i;
    while (end < n && t[end] != U'\n') ++end;
    size_t paraEnd = end > i && t[end - 1] == U'\r' ? end - 1 : end;
    size_t begin = i;
    while (true) {
      // Greedy: take letters while the line fits.
      float w = 0;
      size_t j = begin, lastBreak = 0;
      bool hasBreak = false;
      for (; j < paraEnd; ++j) {
        const float next = w + advance(j) + (j > begin ? kern(j) : 0.0f);
        if (IsSpace(t[j])) {
          // A space may hang over the edge; the line breaks here if the next word does not fit.
          hasBreak = true;
          lastBreak = j;
          w = next;
          continue;
        }
        // The j > begin test lets the first letter through however narrow the rectangle is.
        // Without it a line could take nothing and the loop would never advance.
        if (next > maxWidth && j > begin) break;
        w = next;
      }
      if (j >= paraEnd) {
        out.lines.push_back({begin, paraEnd, widthOf(begin, paraEnd)});
        break;
      }
      // With letters and spaces 10 wide, no kerning and a width of 50, "ab cd ef" reaches 50 after
      // "cd", lets the space hang over, and stops at 'e' with 70. The break goes back to that
      // space: the first line is [0, 5), and the next starts at 6.
      size_t lineEnd = hasBreak ? lastBreak : j;
      // Only spaces before the break: nothing to keep on this line but the long word.
      bool onlySpaces = true;
      for (size_t k = begin; k < lineEnd; ++k) onlySpaces = onlySpaces && IsSpace(t[k]);
      if (hasBreak && onlySpaces) lineEnd = j;
      out.lines.push_back({begin, lineEnd, widthOf(begin, lineEnd)});
      begin = lineEnd;
      while (begin < paraEnd && IsSpace(t[begin])) ++begin;  // the space it wrapped at
      if (begin >= paraEnd) break;
    }
    if (end >= n) break;
    i = end + 1;
  }

  const int h = static_cast<int>(alignment) % 3;  // 0 left, 1 centre, 2 right
  // Relies on TextAnchor being numbered in rows of three from the upper left: a value of 5 gives h
  // = 2 and v = 1, right and middle.
  const int v = static_cast<int>(alignment) / 3;  // 0 upper, 1 middle, 2 lower
  const float ascent = font.Ascent() * s, descent = font.Descent() * s;
  // Runs from the first line's ascent to the last line's descent. With ascent 20, descent -5, line
  // height 30 and three lines it is 25 + 60 = 85. The subtraction is unsigned and needs the one
  // line that the loop above guarantees.
  const float block = ascent - descent + out.lineHeight * static_cast<float>(out.lines.size() - 1);
  float top = rect.y + rect.height;  // of the block
  if (v == 1) top = rect.y + rect.height * 0.5f + block * 0.5f;
  if (v == 2) top = rect.y + block;
  for (size_t li = 0; li < out.lines.size(); ++li) {
    const TextLine& line = out.lines[li];
    float x = rect.x;
    if (h == 1) x = rect.x + (rect.width - line.width) * 0.5f;
    if (h == 2) x = rect.x + rect.width - line.width;
    x = std::round(x);
    // Each baseline is computed from the unrounded top, so rounding errors do not add up down the
    // block.
    const float baseline = std::round(top - ascent - out.lineHeight * static_cast<float>(li));
    out.lineX.push_back(x);
    out.baselines.push_back(baseline);
    float pen = x;
    for (size_t k = line.begin; k < line.end; ++k) {
      if (k > line.begin) pen += kern(k);
      const char32_t c = t[k];
      if (!IsSpace(c)) {
        const Glyph& g = font.Find(c);
        // A glyph with an empty box gets no quad, but the pen still moves on by its advance.
        if (g.right > g.left && g.top > g.bottom) {
          PlacedGlyph p;
          p.codepoint = c;
          p.rect = {pen + g.left * s, baseline + g.bottom * s, (g.right - g.left) * s, (g.top - g.bottom) * s};
          p.u0 = g.u0, p.v0 = g.v0, p.u1 = g.u1, p.v1 = g.v1;
          out.glyphs.push_back(p);
        }
      }
      pen += advance(k);
    }
    // Overwritten for each line, so the last one counts. That line runs to the end of its
    // paragraph, and its trailing spaces move the pen although its width leaves them out.
    out.endX = pen;
  }
}

}  // namespace engine
