// gen_ui_sprites: draws the UI's sprites as white shapes on transparent PNGs, so that
// an image's colour tints them.
//
//   gen_ui_sprites [out_dir] [mission_icon_dir]   (defaults: assets/UI, assets)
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
// Mission icons, 128 x 128, named by the mission ids (a mission's icon lies at the
// resource path equal to its id): get-ranks (podium), knock-out (burst star),
// win-match (trophy), play-match (play sign in a ring), collect-key (key),
// pick-weapon (sword).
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

bool InCircle(double x, double y, double cx, double cy, double r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }
bool InBox(double x, double y, double x0, double y0, double x1, double y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
// Within `r` of the segment (ax, ay)-(bx, by): a stroke with round ends.
bool InStroke(double x, double y, double ax, double ay, double bx, double by, double r) {
  const double vx = bx - ax, vy = by - ay;
  const double t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
  const double dx = x - (ax + t * vx), dy = y - (ay + t * vy);
  return dx * dx + dy * dy <= r * r;
}
// Even-odd rule over the polygon's corners.
bool InPolygon(double x, double y, const std::vector<std::pair<double, double>>& pts) {
  bool in = false;
  for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
    const auto [xi, yi] = pts[i];
    const auto [xj, yj] = pts[j];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}
std::vector<std::pair<double, double>> Star(double cx, double cy, double outer, double inner, int points) {
  std::vector<std::pair<double, double>> pts;
  for (int i = 0; i < points * 2; ++i) {
    const double a = -M_PI / 2 + i * M_PI / points;
    const double r = i % 2 == 0 ? outer : inner;
    pts.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  return pts;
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

  const std::filesystem::path icons = argc > 2 ? argv[2] : "assets";
  std::filesystem::create_directories(icons, ec);
  ok &= Write(icons, "get-ranks", 128, Shape(128, [](double x, double y) {
                return InBox(x, y, 8, 64, 42, 120) || InBox(x, y, 47, 36, 81, 120) || InBox(x, y, 86, 80, 120, 120) ||
                       InPolygon(x, y, Star(64, 16, 14, 6, 5));
              }));
  const auto burst = Star(64, 64, 60, 30, 8);
  ok &= Write(icons, "knock-out", 128, Shape(128, [&burst](double x, double y) { return InPolygon(x, y, burst); }));
  ok &= Write(icons, "win-match", 128, Shape(128, [](double x, double y) {
                const bool cup = y >= 10 && y <= 66 && InCircle(x, y, 64, 20, 46) && InBox(x, y, 18, 10, 110, 66);
                const bool handles = (InCircle(x, y, 20, 32, 16) && !InCircle(x, y, 20, 32, 8)) ||
                                     (InCircle(x, y, 108, 32, 16) && !InCircle(x, y, 108, 32, 8));
                return cup || handles || InBox(x, y, 56, 60, 72, 100) || InBox(x, y, 34, 100, 94, 118);
              }));
  ok &= Write(icons, "play-match", 128, Shape(128, [](double x, double y) {
                const bool ring = InCircle(x, y, 64, 64, 60) && !InCircle(x, y, 64, 64, 48);
                return ring || InPolygon(x, y, {{50, 36}, {50, 92}, {94, 64}});
              }));
  ok &= Write(icons, "collect-key", 128, Shape(128, [](double x, double y) {
                const bool bow = InCircle(x, y, 34, 64, 28) && !InCircle(x, y, 34, 64, 13);
                return bow || InBox(x, y, 58, 56, 122, 72) || InBox(x, y, 92, 72, 104, 92) || InBox(x, y, 110, 72, 122, 98);
              }));
  ok &= Write(icons, "pick-weapon", 128, Shape(128, [](double x, double y) {
                return InPolygon(x, y, {{112, 8}, {120, 16}, {50, 86}, {42, 78}}) || InStroke(x, y, 30, 70, 58, 98, 7) ||
                       InStroke(x, y, 40, 88, 16, 112, 6);
              }));
  return ok ? 0 : 1;
}
