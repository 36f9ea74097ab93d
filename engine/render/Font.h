#pragma once
// The UI font and the text layout, on the CPU so that tests can check them without GL.
//
// A TrueType face is baked once, at a large size, into a single-channel coverage
// atlas; text of any size is drawn from it scaled down with linear (mip-mapped)
// filtering, which keeps it crisp on a 1080 x 1920 screen and smooth on small ones.
// The atlas also holds a patch of full coverage, so plain rectangles can be drawn
// with the same texture as the text and share its draw calls.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// The code points of UTF-8 text. A malformed or truncated sequence, an overlong form or
// a surrogate becomes U+FFFD for each byte that cannot start a valid sequence.
std::u32string DecodeUtf8(std::string_view text);
// The same into `out`, whose storage is kept for the next text.
void DecodeUtf8(std::string_view text, std::u32string& out);

struct Glyph {
  char32_t codepoint = 0;
  // The glyph's box around the pen on the baseline, in pixels of the baked size, y up.
  float left = 0, bottom = 0, right = 0, top = 0;
  float advance = 0;
  // Texture coordinates in the atlas (rows top first): (u0, v0) is the box's top-left.
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

class Font {
 public:
  // Pixels per em at which the face is baked.
  static constexpr float kBakedPixels = 64;
  static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

  // Null (and a warning) when the file is missing, not a font, or does not fit an atlas.
  static std::unique_ptr<Font> Load(const std::filesystem::path& ttf, float bakedPixels = kBakedPixels);
  // The game's UI face, DejaVu Sans, baked on first use and kept for the process; null
  // when it is not installed (text is then not drawn).
  static const Font* Default();

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  float BakedPixels() const { return bakedPixels_; }
  // In pixels of the baked size, y up: ascent above the baseline (> 0), descent below (< 0).
  float Ascent() const { return ascent_; }
  float Descent() const { return descent_; }
  float LineGap() const { return lineGap_; }
  // Baseline to baseline.
  float LineHeight() const { return ascent_ - descent_ + lineGap_; }

  bool Has(char32_t codepoint) const { return glyphs_.count(codepoint) != 0; }
  // The glyph for `codepoint`, else the replacement character, else '?'.
  const Glyph& Find(char32_t codepoint) const;
  // Extra advance between a pair, in pixels of the baked size (usually <= 0).
  float Kerning(char32_t left, char32_t right) const;

  int AtlasWidth() const { return atlasWidth_; }
  int AtlasHeight() const { return atlasHeight_; }
  // One byte of coverage per texel, top row first.
  const std::vector<uint8_t>& Atlas() const { return atlas_; }
  // The centre of the fully covered patch.
  Vector2 WhiteUv() const { return whiteUv_; }

 private:
  Font() = default;
  struct Face;
  std::unique_ptr<Face> face_;  // kept for kerning
  float bakedPixels_ = kBakedPixels;
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;
  std::unordered_map<char32_t, Glyph> glyphs_;
  Glyph fallback_;
  mutable std::unordered_map<uint64_t, float> kerning_;
  int atlasWidth_ = 0, atlasHeight_ = 0;
  std::vector<uint8_t> atlas_;
  Vector2 whiteUv_;
};

// One line of laid-out text: code points [begin, end) of the decoded text, and its
// width in pixels without the spaces at its end.
struct TextLine {
  size_t begin = 0, end = 0;
  float width = 0;
};

// A glyph placed on the screen (pixels, origin bottom left), with its atlas coordinates.
struct PlacedGlyph {
  char32_t codepoint = 0;
  Rect rect;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

struct TextLayout {
  std::u32string text;
  std::vector<TextLine> lines;
  std::vector<PlacedGlyph> glyphs;  // blanks have none
  float lineHeight = 0;             // pixels, baseline to baseline
  std::vector<float> lineX;         // where each line starts
  std::vector<float> baselines;     // each line's baseline
  float endX = 0;                   // the pen after the last character, spaces included
};

// Lays `utf8` out inside `rect` (screen pixels) at `pixelSize` pixels per em: lines break
// at '\n', and wrap at the last space that keeps a line inside the rectangle's width (a
// word wider than the rectangle is broken between letters; every line keeps at least one
// letter). The space a line wraps at is dropped. Lines are placed by `alignment`: each
// line on its own horizontally, the block of lines as a whole vertically. Text taller
// than the rectangle overflows it evenly for its vertical alignment rather than being
// cut. Line starts and baselines fall on whole pixels so that the text stays sharp.
TextLayout LayoutText(const Font& font, std::string_view utf8, float pixelSize, Rect rect, TextAnchor alignment);
// The same into `out`, reusing its storage: a frame that lays out the same texts again
// allocates nothing.
void LayoutText(TextLayout& out, const Font& font, std::string_view utf8, float pixelSize, Rect rect,
                TextAnchor alignment);

}  // namespace engine
