// png_check: checks what a screenshot must show.
//
//   png_check IMAGE.png [--assets DIR] CHECK...
//
// Checks (each prints one line; the exit code is 0 when all hold, 1 when one fails,
// 2 on a bad command line or a content file that cannot be read):
//   --size W H              the picture is W x H pixels
//   --varied                the picture is not one flat colour
//   --at X Y COLOUR         most pixels right around (X, Y) are COLOUR
//   --at @FILE:PATH [U V] COLOUR  ... around a point of that UI object's rectangle
//                           (U, V fractions of it from its top left; the centre if left out)
//   --region R MIN COLOUR...  R holds at least MIN pixels close to one of the colours
//   --region-max R MAX COLOUR...  ... and at most MAX
//   --describe R            prints the commonest colours of R (no check; for tuning)
// Settings for the checks after them:
//   --tol N                 how far (0..255 per channel) a pixel may be; default 24
//   --shaded                the colours are lit surfaces: a pixel matches a colour
//                           scaled by the light (x0.3 to x1.3) within the tolerance
//                           (half of it for pixels lit at half strength or less).
//                           Greys are left out of these lists: a lit grey could be
//                           any grey wall or floor.
//   --flat                  back to plain colour distance (UI)
//   --outside R...          later region checks do not count pixels inside these regions
//                           (the HUD's controls over the arena); "--outside" alone clears them
//   --besides COLOUR...     colours already accounted for (the player's own, say): later
//                           checks do not count pixels that pass for one of them, even
//                           when they would pass for a colour looked for too. They are
//                           matched as --tol / --shaded / --flat said when they were
//                           given (a flat backdrop stays flat under --shaded checks).
//                           "--besides" alone clears them.
//
// X and Y are fractions of the picture from its top left. A region R is
// "X0,Y0,X1,Y1" in fractions, "all", or "@FILE:PATH": the rectangle of the UI object
// at PATH in the scene FILE (relative to the assets folder), laid out for this
// picture's size. MIN and MAX are a pixel count or a percentage of R ("0.5%").
// A COLOUR is "#rrggbb", "Glove.kBlue" / "Glove.kRed" (the fighters' gloves), "@FILE:PATH"
// (the colour of that object's Image or Text) or "@FILE:PATH:Component.field" (a colour
// field; in a template, PATH is relative to its root and may be empty).
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/match/Hud.h"
#include "tests/app/png_check/SceneLookup.h"

namespace {

using png_check::Rgba;

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const {
    return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
  }
};

// In pixels of the picture, [x0, x1) x [y0, y1), from the top left.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  long Area() const { return static_cast<long>(std::max(0, x1 - x0)) * std::max(0, y1 - y0); }
};

struct Target {
  std::string name;
  double r, g, b;  // 0..255
};

struct Settings {
  double tol = 24;
  bool shaded = false;
};

constexpr double kMinLight = 0.3, kMaxLight = 1.3;
// Below this spread between channels a colour is a grey.
constexpr double kMinChroma = 0.10 * 255;

bool Matches(const unsigned char* p, const Target& c, const Settings& s) {
  const double pr = p[0], pg = p[1], pb = p[2];
  if (!s.shaded)
    return std::fabs(pr - c.r) <= s.tol && std::fabs(pg - c.g) <= s.tol && std::fabs(pb - c.b) <= s.tol;
  // The light that best explains the pixel as this colour, then what is left over.
  const double cc = c.r * c.r + c.g * c.g + c.b * c.b;
  if (cc <= 0) return false;
  const double k = (pr * c.r + pg * c.g + pb * c.b) / cc;
  if (k < kMinLight || k > kMaxLight) return false;
  // The light's tint grows with its strength, so a dim pixel gets less room: a dark
  // navy backdrop must not pass for a glove in shadow.
  const double tol = s.tol * std::clamp(k, 0.5, 1.0);
  return std::fabs(pr - k * c.r) <= tol && std::fabs(pg - k * c.g) <= tol && std::fabs(pb - k * c.b) <= tol;
}

std::string Hex(double r, double g, double b) {
  char buf[8];
  auto q = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); };
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", q(r), q(g), q(b));
  return buf;
}

// "@Outfits/outfit-boxer.prefab.json::Outfit.shirtColor" -> "Outfits/outfit-boxer::Outfit.shirtColor"
std::string Short(std::string text) {
  if (!text.empty() && text[0] == '@') text.erase(0, 1);
  for (const char* ext : {".scene.json", ".prefab.json", ".json"})
    if (size_t at = text.find(ext); at != std::string::npos) {
      text.erase(at, std::string(ext).size());
      break;
    }
  return text;
}

class Checker {
 public:
  Checker(Picture picture, std::filesystem::path assets) : pic_(std::move(picture)), files_(std::move(assets)) {}

  // Returns 0, 1 or 2 as the whole program does.
  int Run(const std::vector<std::string>& args) {
    size_t i = 0;
    auto operands = [&]() {
      std::vector<std::string> out;
      while (i < args.size() && args[i].rfind("--", 0) != 0) out.push_back(args[i++]);
      return out;
    };
    while (i < args.size()) {
      const std::string flag = args[i++];
      std::vector<std::string> ops = operands();
      bool ok = true;
      if (flag == "--tol" && ops.size() == 1) {
        settings_.tol = std::atof(ops[0].c_str());
      } else if (flag == "--shaded" && ops.empty()) {
        settings_.shaded = true;
      } else if (flag == "--flat" && ops.empty()) {
        settings_.shaded = false;
      } else if (flag == "--besides") {
        besides_.clear();
        besidesLabel_.clear();
        for (const auto& text : ops) {
          auto t = ParseColour(text);
          if (!t) return 2;
          besides_.push_back({*t, settings_});
          besidesLabel_ += (besidesLabel_.empty() ? "" : ", ") + std::string(settings_.shaded ? "lit " : "") + t->name;
        }
      } else if (flag == "--size" && ops.size() == 2) {
        ok = Size(std::atoi(ops[0].c_str()), std::atoi(ops[1].c_str()));
      } else if (flag == "--varied" && ops.empty()) {
        ok = Varied();
      } else if (flag == "--at" && ops.size() == 3) {
        ok = At(ops[0], ops[1], ops[2]);
      } else if (flag == "--at" && (ops.size() == 2 || ops.size() == 4) && ops[0].rfind('@', 0) == 0) {
        std::string where;
        auto box = ParseRegion(ops[0], where);
        if (!box) return 2;
        const double u = ops.size() == 4 ? std::atof(ops[1].c_str()) : 0.5;
        const double v = ops.size() == 4 ? std::atof(ops[2].c_str()) : 0.5;
        ok = At(std::to_string((box->x0 + u * (box->x1 - box->x0)) / pic_.width),
                std::to_string((box->y0 + v * (box->y1 - box->y0)) / pic_.height), ops.back(), ops[0]);
      } else if (flag == "--outside") {
        outside_.clear();
        for (const auto& text : ops) {
          std::string where;
          auto box = ParseRegion(text, where);
          if (!box) return 2;
          outside_.push_back(*box);
        }
      } else if ((flag == "--region" || flag == "--region-max") && ops.size() >= 3) {
        ok = Region(ops[0], ops[1], {ops.begin() + 2, ops.end()}, flag == "--region-max");
      } else if (flag == "--describe" && ops.size() == 1) {
        ok = Describe(ops[0]);
      } else {
        std::fprintf(stderr, "png_check: bad check %s with %zu operands\n", flag.c_str(), ops.size());
        return 2;
      }
      if (broken_) return 2;
      if (!ok) failed_ = true;
    }
    return failed_ ? 1 : 0;
  }

 private:
  bool Fail(const std::string& why) {
    std::fprintf(stderr, "png_check: %s\n", why.c_str());
    broken_ = true;
    return false;
  }
  bool Report(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    return ok;
  }

  std::optional<PixelBox> ParseRegion(const std::string& text, std::string& label) {
    label = Short(text);
    double f[4] = {0, 0, 1, 1};
    if (text == "all") {
      // the whole picture
    } else if (text.rfind('@', 0) == 0) {
      auto [file, path, field] = SplitRef(text);
      std::string error;
      auto box = files_.RectOf(file, path, pic_.width, pic_.height, error);
      if (!box) {
        Fail(text + ": " + error);
        return std::nullopt;
      }
      // The engine's rectangles have their origin at the bottom left.
      f[0] = box->x0 / pic_.width;
      f[2] = box->x1 / pic_.width;
      f[1] = 1 - box->y1 / pic_.height;
      f[3] = 1 - box->y0 / pic_.height;
      char buf[96];
      std::snprintf(buf, sizeof buf, " (%.3f,%.3f,%.3f,%.3f)", f[0], f[1], f[2], f[3]);
      label += buf;
    } else if (std::sscanf(text.c_str(), "%lf,%lf,%lf,%lf", &f[0], &f[1], &f[2], &f[3]) != 4 || f[0] >= f[2] ||
               f[1] >= f[3]) {
      Fail("bad region '" + text + "' (X0,Y0,X1,Y1 in fractions, all, or @FILE:PATH)");
      return std::nullopt;
    }
    PixelBox b;
    b.x0 = std::clamp(static_cast<int>(std::floor(f[0] * pic_.width)), 0, pic_.width);
    b.x1 = std::clamp(static_cast<int>(std::ceil(f[2] * pic_.width)), 0, pic_.width);
    b.y0 = std::clamp(static_cast<int>(std::floor(f[1] * pic_.height)), 0, pic_.height);
    b.y1 = std::clamp(static_cast<int>(std::ceil(f[3] * pic_.height)), 0, pic_.height);
    if (b.Area() == 0) {
      Fail("region '" + text + "' lies outside the picture");
      return std::nullopt;
    }
    return b;
  }

  static std::tuple<std::string, std::string, std::string> SplitRef(const std::string& text) {
    std::string rest = text.substr(1);
    size_t a = rest.find(':');
    if (a == std::string::npos) return {rest, "", ""};
    size_t b = rest.find(':', a + 1);
    if (b == std::string::npos) return {rest.substr(0, a), rest.substr(a + 1), ""};
    return {rest.substr(0, a), rest.substr(a + 1, b - a - 1), rest.substr(b + 1)};
  }

  std::optional<Target> ParseColour(const std::string& text) {
    std::optional<Rgba> c;
    if (text == "Glove.kBlue") {
      c = Rgba{Glove::kBlue.r, Glove::kBlue.g, Glove::kBlue.b, Glove::kBlue.a};
    } else if (text == "Glove.kRed") {
      c = Rgba{Glove::kRed.r, Glove::kRed.g, Glove::kRed.b, Glove::kRed.a};
    } else if (text.rfind('@', 0) == 0) {
      auto [file, path, field] = SplitRef(text);
      std::string error;
      c = files_.ColorOf(file, path, field, error);
      if (!c) {
        Fail(text + ": " + error);
        return std::nullopt;
      }
    } else {
      c = png_check::ParseColor(nlohmann::json(text));
    }
    if (!c) {
      Fail("bad colour '" + text + "'");
      return std::nullopt;
    }
    // What shows depends on what lies behind a translucent colour; check something opaque.
    if (c->a < 0.99) {
      Fail("colour '" + text + "' is translucent");
      return std::nullopt;
    }
    Target t{Short(text), c->r * 255, c->g * 255, c->b * 255};
    if (text.rfind('#', 0) != 0) t.name += " " + Hex(t.r, t.g, t.b);
    return t;
  }

  // The colours of a list, without greys when matching lit surfaces. Empty (and
  // broken_) when a colour cannot be read or none is left.
  std::vector<Target> ParseColours(const std::vector<std::string>& texts, std::string& label) {
    std::vector<Target> out;
    std::vector<std::string> greys;
    for (const auto& text : texts) {
      auto t = ParseColour(text);
      if (!t) return {};
      double hi = std::max({t->r, t->g, t->b}), lo = std::min({t->r, t->g, t->b});
      if (settings_.shaded && hi - lo < kMinChroma) {
        greys.push_back(t->name);
        continue;
      }
      out.push_back(*t);
    }
    for (size_t i = 0; i < out.size(); ++i) label += (i == 0 ? "" : " | ") + out[i].name;
    if (!greys.empty()) {
      label += " (greys left out:";
      for (const auto& g : greys) label += " " + g;
      label += ")";
    }
    if (out.empty()) Fail("no colour left to look for in: " + label);
    return out;
  }

  long Count(const PixelBox& b, const std::vector<Target>& colours) const {
    long n = 0;
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x) {
        bool masked = false;
        for (const auto& m : outside_) masked = masked || (x >= m.x0 && x < m.x1 && y >= m.y0 && y < m.y1);
        if (masked) continue;
        const unsigned char* p = pic_.At(x, y);
        bool accounted = false;
        for (const auto& [c, how] : besides_) accounted = accounted || Matches(p, c, how);
        if (accounted) continue;
        for (const auto& c : colours)
          if (Matches(p, c, settings_)) {
            ++n;
            break;
          }
      }
    return n;
  }

  // The commonest colours of a box, coarsely binned, each as its mean.
  std::string Commonest(const PixelBox& b, size_t top = 4) const {
    struct Bin {
      long n = 0;
      double r = 0, g = 0, bl = 0;
    };
    std::map<int, Bin> bins;
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x) {
        const unsigned char* p = pic_.At(x, y);
        Bin& bin = bins[(p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4)];
        ++bin.n;
        bin.r += p[0];
        bin.g += p[1];
        bin.bl += p[2];
      }
    std::vector<Bin> sorted;
    for (auto& [key, bin] : bins) sorted.push_back(bin);
    std::sort(sorted.begin(), sorted.end(), [](const Bin& a, const Bin& c) { return a.n > c.n; });
    std::string out;
    for (size_t i = 0; i < sorted.size() && i < top; ++i) {
      const Bin& s = sorted[i];
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s%s %.1f%%", i == 0 ? "" : ", ",
                    Hex(s.r / s.n, s.g / s.n, s.bl / s.n).c_str(), 100.0 * s.n / b.Area());
      out += buf;
    }
    return out;
  }

  bool Size(int w, int h) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "size %dx%d (want %dx%d)", pic_.width, pic_.height, w, h);
    return Report(pic_.width == w && pic_.height == h, buf);
  }

  bool Varied() {
    // Coarse bins, so that noise in a flat fill does not count as variety.
    PixelBox all{0, 0, pic_.width, pic_.height};
    std::map<int, long> bins;
    for (int y = 0; y < pic_.height; ++y)
      for (int x = 0; x < pic_.width; ++x) {
        const unsigned char* p = pic_.At(x, y);
        ++bins[(p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4)];
      }
    long biggest = 0, seen = 0;
    for (auto& [key, n] : bins) {
      biggest = std::max(biggest, n);
      if (n * 1000 >= all.Area()) ++seen;  // at least 0.1% of the picture
    }
    const double share = static_cast<double>(biggest) / static_cast<double>(all.Area());
    char buf[160];
    std::snprintf(buf, sizeof buf, "not one flat colour: commonest colour covers %.1f%%, %ld colours over 0.1%% [%s]",
                  share * 100, seen, Commonest(all).c_str());
    return Report(share < 0.95 && seen >= 3, buf);
  }

  bool At(const std::string& xs, const std::string& ys, const std::string& colour, const std::string& of = "") {
    std::string label;
    auto colours = ParseColours({colour}, label);
    if (colours.empty()) return false;
    const double fx = std::atof(xs.c_str()), fy = std::atof(ys.c_str());
    if (fx < 0 || fx > 1 || fy < 0 || fy > 1) return Fail("point (" + xs + ", " + ys + ") is outside the picture");
    // "Near": a few pixels either side, so that an edge or a rounding does not decide.
    const int r = std::max(2, static_cast<int>(std::lround(pic_.width * 0.005)));
    const int cx = std::clamp(static_cast<int>(fx * pic_.width), 0, pic_.width - 1);
    const int cy = std::clamp(static_cast<int>(fy * pic_.height), 0, pic_.height - 1);
    PixelBox b{std::max(0, cx - r), std::max(0, cy - r), std::min(pic_.width, cx + r + 1), std::min(pic_.height, cy + r + 1)};
    const long n = Count(b, colours);
    char buf[96];
    std::snprintf(buf, sizeof buf, "near (%.3f, %.3f)", fx, fy);
    std::string what = buf;
    if (!of.empty()) what += " in " + Short(of);
    std::snprintf(buf, sizeof buf, ": %ld of %ld pixels are ", n, b.Area());
    const bool ok = n * 2 >= b.Area();
    return Report(ok, what + buf + label + (ok ? "" : " [" + Commonest(b) + "]"));
  }

  bool Region(const std::string& region, const std::string& amount, const std::vector<std::string>& colourTexts,
              bool atMost) {
    std::string where;
    auto box = ParseRegion(region, where);
    if (!box) return false;
    std::string label;
    auto colours = ParseColours(colourTexts, label);
    if (colours.empty()) return false;
    char* end = nullptr;
    double limit = std::strtod(amount.c_str(), &end);
    if (end == amount.c_str() || (*end != '\0' && std::string(end) != "%") || limit < 0)
      return Fail("bad amount '" + amount + "' (a pixel count or a percentage)");
    if (*end == '%') limit = limit / 100.0 * static_cast<double>(box->Area());
    const long n = Count(*box, colours);
    const bool ok = atMost ? n <= limit : n >= limit;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s: %ld px (%.3f%%) %s %s (%.0f px) of ", where.c_str(), n,
                  100.0 * static_cast<double>(n) / static_cast<double>(box->Area()), atMost ? "<=" : ">=",
                  amount.c_str(), limit);
    std::string mode = settings_.shaded ? "lit " : "";
    if (!besides_.empty()) mode = "besides " + besidesLabel_ + ", " + mode;
    if (!outside_.empty()) mode = "outside " + std::to_string(outside_.size()) + " masked regions, " + mode;
    return Report(ok, buf + mode + label + (ok ? "" : " [commonest there: " + Commonest(*box) + "]"));
  }

  bool Describe(const std::string& region) {
    std::string where;
    auto box = ParseRegion(region, where);
    if (!box) return false;
    std::printf("info: %s: %s\n", where.c_str(), Commonest(*box, 10).c_str());
    return true;
  }

  Picture pic_;
  png_check::ContentFiles files_;
  Settings settings_;
  std::vector<std::pair<Target, Settings>> besides_;
  std::vector<PixelBox> outside_;
  std::string besidesLabel_;
  bool failed_ = false;
  bool broken_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: png_check IMAGE.png [--assets DIR] CHECK... (see the top of png_check.cpp)\n");
    return 2;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  std::filesystem::path assets = KA_ASSETS_DIR;
  if (args.size() >= 2 && args[0] == "--assets") {
    assets = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  Picture pic;
  int channels = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> data(stbi_load(argv[1], &pic.width, &pic.height, &channels, 3),
                                                       stbi_image_free);
  if (!data) {
    std::fprintf(stderr, "png_check: cannot read %s: %s\n", argv[1], stbi_failure_reason());
    return 2;
  }
  pic.rgb.assign(data.get(), data.get() + static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height) * 3);
  std::printf("%s: %dx%d\n", argv[1], pic.width, pic.height);
  return Checker(std::move(pic), assets).Run(args);
}
