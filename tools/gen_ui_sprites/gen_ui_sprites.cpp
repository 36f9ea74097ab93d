// gen_ui_sprites: draws the UI's sprites as white shapes on transparent PNGs, so that
// an image's colour tints them.
//
//   gen_ui_sprites [out_dir]        (default: assets/UI)
//
//   rounded  128 x 128 rectangle with 32-pixel corners: the 9-slice for buttons and
//            panels (the renderer cuts a quarter of the sprite off each side, so the
//            corners sit wholly inside the border).
//   circle   256 x 256 disc: joystick base and knob, round buttons.
//   ring     256 x 256 circle outline, 20 pixels thick.
//   shadow   128 x 128 soft shadow: solid in the middle half, fading to nothing over
//            the outer quarter; sliced it softens any rectangle's edges.
//   arrow    128 x 128 triangle pointing up: off-screen markers, the marker over the
//            player. Turn its object to point it elsewhere.
//
// Edges are anti-aliased by 16 x 16 samples per pixel; transparent pixels stay white so
// that filtering never pulls a dark fringe in. The output is the same bytes every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

using Inside = std::function<bool(double x, double y)>;  // pixel units, y down, origin top-left
using Alpha = std::function<double(double x, double y)>;  // at a pixel's centre

std::vector<uint8_t> Canvas(int size, const Alpha& alpha) {
  std::vector<uint8_t> px(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 255);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double a = std::clamp(alpha(x + 0.5, y + 0.5), 0.0, 1.0);
      px[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4 + 3] =
          static_cast<uint8_t>(std::lround(a * 255.0));
    }
  return px;
}

// Coverage of the pixel whose centre is (cx, cy), by supersampling.
double Coverage(const Inside& inside, double cx, double cy) {
  constexpr int kN = 16;
  int hits = 0;
  for (int j = 0; j < kN; ++j)
    for (int i = 0; i < kN; ++i)
      if (inside(cx - 0.5 + (i + 0.5) / kN, cy - 0.5 + (j + 0.5) / kN)) ++hits;
  return static_cast<double>(hits) / (kN * kN);
}

std::vector<uint8_t> Shape(int size, const Inside& inside) {
  return Canvas(size, [&](double x, double y) { return Coverage(inside, x, y); });
}

// Distance from (x, y) to the rectangle [x0, x1] x [y0, y1]; 0 inside.
double BoxDistance(double x, double y, double x0, double y0, double x1, double y1) {
  const double dx = std::max({x0 - x, 0.0, x - x1}), dy = std::max({y0 - y, 0.0, y - y1});
  return std::sqrt(dx * dx + dy * dy);
}

bool Write(const std::filesystem::path& dir, const std::string& name, int size, const std::vector<uint8_t>& px) {
  const std::filesystem::path file = dir / (name + ".png");
  if (stbi_write_png(file.string().c_str(), size, size, 4, px.data(), size * 4) == 0) {
    std::fprintf(stderr, "gen_ui_sprites: cannot write %s\n", file.string().c_str());
    return false;
  }
  std::printf("%s\n", file.string().c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path dir = argc > 1 ? argv[1] : "assets/UI";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  bool ok = true;

  {  // rounded: corners of radius 32 on a 128 square, straight edges touching the border
    constexpr double kSize = 128, kRadius = 32;
    ok &= Write(dir, "rounded", 128, Shape(128, [](double x, double y) {
                  return BoxDistance(x, y, kRadius, kRadius, kSize - kRadius, kSize - kRadius) <= kRadius;
                }));
  }
  {  // circle
    constexpr double kC = 128, kR = 127;
    ok &= Write(dir, "circle", 256, Shape(256, [](double x, double y) {
                  return (x - kC) * (x - kC) + (y - kC) * (y - kC) <= kR * kR;
                }));
  }
  {  // ring
    constexpr double kC = 128, kOuter = 127, kInner = 107;
    ok &= Write(dir, "ring", 256, Shape(256, [](double x, double y) {
                  const double d2 = (x - kC) * (x - kC) + (y - kC) * (y - kC);
                  return d2 <= kOuter * kOuter && d2 >= kInner * kInner;
                }));
  }
  {  // shadow: solid over the middle half, a smooth fall over the outer quarter
    constexpr double kSize = 128, kBorder = 32;
    ok &= Write(dir, "shadow", 128, Canvas(128, [](double x, double y) {
                  const double d = BoxDistance(x, y, kBorder, kBorder, kSize - kBorder, kSize - kBorder) / kBorder;
                  const double t = std::clamp(1.0 - d, 0.0, 1.0);
                  return t * t * (3.0 - 2.0 * t);
                }));
  }
  {  // arrow: apex at the top centre, base along the bottom, 4 pixels of margin
    constexpr double kTop = 4, kBottom = 124, kLeft = 4, kRight = 124, kMid = 64;
    ok &= Write(dir, "arrow", 128, Shape(128, [](double x, double y) {
                  if (y < kTop || y > kBottom) return false;
                  const double t = (y - kTop) / (kBottom - kTop);  // 0 at the apex
                  return x >= kMid - t * (kMid - kLeft) && x <= kMid + t * (kRight - kMid);
                }));
  }
  return ok ? 0 : 1;
}
