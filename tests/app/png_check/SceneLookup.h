#pragma once
// What the picture checks need to know from the content files, read straight from them
// so that a check follows the layout when the layout moves: where a UI object of a
// scene lies on a screen of a given size, and the colour of a graphic or of a colour
// field of a component (a template variant falls back to its base).
//
// The layout is the engine's own rule (UiLayout::ScreenRect): a root canvas fills the
// screen in canvas units (the screen divided by the canvas scale, which follows the
// width of the 1080 x 1920 reference unless the canvas says otherwise), each object
// places its anchors in its parent's rectangle, then its pivot and size, and local
// scales apply about the pivots. Objects that come from a template instance are not
// looked into.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace png_check {

// 0..1 per channel.
struct Rgba {
  double r = 1, g = 1, b = 1, a = 1;
};

// Screen pixels, origin at the bottom left (as the engine lays UI out).
struct ScreenBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] in 0..1.
std::optional<Rgba> ParseColor(const nlohmann::json& value);

class ContentFiles {
 public:
  explicit ContentFiles(std::filesystem::path assetsDir) : root_(std::move(assetsDir)) {}

  // `file` relative to the assets folder, with or without its extension
  // ("Scenes/Home" finds Scenes/Home.scene.json). Null and `error` set when missing.
  const nlohmann::json* Load(const std::string& file, std::string& error);

  // The rectangle of the object at `path` ("Home/StartButton": names from the scene's
  // root object down) on a screen of width x height pixels.
  std::optional<ScreenBox> RectOf(const std::string& file, const std::string& path, double width, double height,
                                  std::string& error);

  // The colour of the object's graphic (its Image, else its Text; white when the
  // graphic does not set one), or with `field` ("Outfit.pantsColor") that colour field
  // of the object's component. In a template the path is relative to its root ("" is
  // the root itself).
  std::optional<Rgba> ColorOf(const std::string& file, const std::string& path, const std::string& field,
                              std::string& error);

 private:
  std::filesystem::path root_;
  std::map<std::string, nlohmann::json> cache_;  // by the name asked for
};

}  // namespace png_check
