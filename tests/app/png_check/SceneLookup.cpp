/*
 * Reads scene and template files as JSON and works out where a UI object's rectangle falls on a
 * screen of a given size, and which colour a component has. Both lookups load the document through
 * a cache, follow a slash-separated path of object names and read component fields. RectOf lays
 * out from the canvas down and then applies scales from the object up; ColorOf looks through a
 * variant's overrides before its base. The helpers hand out pointers into the cached document, so
 * it must stay in the cache while they are used.
 */
#include "tests/app/png_check/SceneLookup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace png_check {
namespace {

using nlohmann::json;

// Empty parts are dropped: "/Home//Start/" gives Home and Start, and an empty path gives no parts.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(path);
  while (std::getline(in, part, '/'))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

const json* Component(const json& object, const std::string& type) {
  if (!object.contains("components") || !object["components"].is_array()) return nullptr;
  for (const auto& c : object["components"])
    if (c.is_object() && c.value("type", "") == type) return &c;
  return nullptr;
}

// Takes a null component, so the result of Component can be passed straight in.
const json* Field(const json* component, const std::string& name) {
  if (component == nullptr || !component->contains("fields")) return nullptr;
  const json& fields = (*component)["fields"];
  return fields.is_object() && fields.contains(name) ? &fields[name] : nullptr;
}

struct Vec2 {
  double x = 0, y = 0;
};

// Falls back as a whole: [10, "a"] gives the fallback for both numbers. Entries after the second
// are ignored.
Vec2 ReadVec2(const json* v, Vec2 fallback) {
  if (v == nullptr || !v->is_array() || v->size() < 2 || !(*v)[0].is_number() || !(*v)[1].is_number()) return fallback;
  return {(*v)[0].get<double>(), (*v)[1].get<double>()};
}

// One number scales both axes, so 2 gives {2, 2}; of a list the first two count, and a missing
// scale is {1, 1}.
Vec2 LocalScale(const json& object) {
  if (!object.contains("scale")) return {1, 1};
  const json& s = object["scale"];
  if (s.is_number()) return {s.get<double>(), s.get<double>()};
  return ReadVec2(&s, {1, 1});
}

// The chain of objects from the file's top down to `path`, or empty.
std::vector<const json*> FindChain(const json& doc, const std::string& path, std::string& error) {
  std::vector<const json*> chain;
  std::vector<std::string> parts = SplitPath(path);
  const json* node = nullptr;
  size_t next = 0;
  if (doc.contains("objects") && doc["objects"].is_array()) {
    // In a scene the first part picks one of several top objects, so an empty path names nothing.
    // In a template the root is implied: an empty path means the root itself, and the first part
    // is already a child of it.
    if (parts.empty()) {
      error = "a scene needs an object path";
      return {};
    }
    for (const auto& o : doc["objects"])
      if (o.is_object() && o.value("name", "") == parts[0]) {
        node = &o;
        break;
      }
    // The first part has been matched, so the walk below goes on from the second.
    next = 1;
  } else if (doc.contains("root") && doc["root"].is_object()) {
    node = &doc["root"];
  }
  if (node == nullptr) {
    // The path can be empty here when the document has neither objects nor a root, hence the guard
    // on parts[0].
    error = "no object '" + (parts.empty() ? std::string() : parts[0]) + "' at the top";
    return {};
  }
  chain.push_back(node);
  for (; next < parts.size(); ++next) {
    // Among children of the same name the first one wins.
    const json* found = nullptr;
    if (node->contains("children") && (*node)["children"].is_array())
      for (const auto& c : (*node)["children"])
        if (c.is_object() && c.value("name", "") == parts[next]) {
          found = &c;
          break;
        }
    if (found == nullptr) {
      error = "no object '" + parts[next] + "' under '" + node->value("name", "") + "'";
      return {};
    }
    node = found;
    chain.push_back(node);
  }
  return chain;
}

}  // namespace

// Accepts "#RRGGBB", "#RRGGBBAA" or a list of three or four numbers. "#FF8000" gives 1, 128/255
// (about 0.502), 0 and an alpha of 1.
std::optional<Rgba> ParseColor(const json& value) {
  if (value.is_string()) {
    std::string s = value.get<std::string>();
    if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) return std::nullopt;
    // strtol stops quietly at a character it cannot read, so the digits are checked first.
    for (size_t i = 1; i < s.size(); ++i)
      if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    auto channel = [&](size_t at) { return std::strtol(s.substr(at, 2).c_str(), nullptr, 16) / 255.0; };
    return Rgba{channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0};
  }
  // List values are taken as they stand, neither divided by 255 nor clamped.
  if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
    Rgba c;
    double* out[4] = {&c.r, &c.g, &c.b, &c.a};
    for (size_t i = 0; i < value.size(); ++i) {
      if (!value[i].is_number()) return std::nullopt;
      *out[i] = value[i].get<double>();
    }
    return c;
  }
  return std::nullopt;
}

const json* ContentFiles::Load(const std::string& file, std::string& error) {
  // The key is the name as it was asked for, so "Home" and "Home.scene.json" are cached
  // separately.
  if (auto it = cache_.find(file); it != cache_.end()) return &it->second;
  // The exact name is tried first, then the extensions in this order; the first regular file
  // decides, even if it turns out unreadable as JSON.
  for (const char* ext : {"", ".scene.json", ".prefab.json", ".json"}) {
    std::filesystem::path p = root_ / (file + ext);
    if (!std::filesystem::is_regular_file(p)) continue;
    std::ifstream in(p);
    // The false makes a syntax error give a discarded value instead of an exception.
    json doc = json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
      error = p.string() + ": not a JSON object";
      return nullptr;
    }
    return &cache_.emplace(file, std::move(doc)).first->second;
  }
  error = "no content file '" + file + "' under " + root_.string();
  return nullptr;
}

std::optional<ScreenBox> ContentFiles::RectOf(const std::string& file, const std::string& path, double width,
                                              double height, std::string& error) {
  const json* doc = Load(file, error);
  if (doc == nullptr) return std::nullopt;
  std::vector<const json*> chain = FindChain(*doc, path, error);
  if (chain.empty()) return std::nullopt;
  // The outermost canvas on the path sets the scale; a canvas nested below it does not.
  size_t top = 0;
  while (top < chain.size() && Component(*chain[top], "Canvas") == nullptr) ++top;
  if (top == chain.size()) {
    error = "'" + path + "' is not under a canvas";
    return std::nullopt;
  }
  const json* canvas = Component(*chain[top], "Canvas");
  Vec2 reference = ReadVec2(Field(canvas, "referenceResolution"), {1080, 1920});
  double match = 0;
  if (const json* m = Field(canvas, "matchWidthOrHeight"); m != nullptr && m->is_number())
    match = std::clamp(m->get<double>(), 0.0, 1.0);
  // Blends the two ratios by their logarithms. With a 1080 x 1920 reference, a 2160 x 1920 screen
  // and a match of 0.5, the logs are 1 and 0, so the scale is 2^0.5, about 1.414.
  const double scale =
      std::exp2(std::lerp(std::log2(width / reference.x), std::log2(height / reference.y), match));

  // Unscaled rectangles and pivots in canvas units, top down.
  struct Box {
    double x0, y0, x1, y1;
    // The pivot as a point in canvas units, not as the fraction the file holds.
    Vec2 pivot;
  };
  std::vector<Box> boxes;
  boxes.push_back({0, 0, width / scale, height / scale, {width / scale / 2, height / scale / 2}});
  // A copy, because boxes may move its elements as it grows.
  const Box canvasBox = boxes.front();
  auto isUi = [](const json& o) { return Component(o, "RectTransform") != nullptr || Component(o, "Canvas") != nullptr; };
  for (size_t i = top + 1; i < chain.size(); ++i) {
    // Under an object without a rectangle, the engine lays out on the whole canvas.
    const Box& parent = isUi(*chain[i - 1]) ? boxes.back() : canvasBox;
    const json* rt = Component(*chain[i], "RectTransform");
    if (rt == nullptr) {
      // Even an object without a rectangle gets an entry, so that boxes[i - top] belongs to
      // chain[i] in the scaling loop.
      boxes.push_back({parent.x0, parent.y0, parent.x1, parent.y1,
                       {(parent.x0 + parent.x1) / 2, (parent.y0 + parent.y1) / 2}});
      continue;
    }
    Vec2 aMin = ReadVec2(Field(rt, "anchorMin"), {0.5, 0.5});
    Vec2 aMax = ReadVec2(Field(rt, "anchorMax"), {0.5, 0.5});
    Vec2 pivot = ReadVec2(Field(rt, "pivot"), {0.5, 0.5});
    Vec2 at = ReadVec2(Field(rt, "anchoredPosition"), {0, 0});
    Vec2 delta = ReadVec2(Field(rt, "sizeDelta"), {100, 100});
    const double pw = parent.x1 - parent.x0, ph = parent.y1 - parent.y0;
    // The anchor span gives a share of the parent and sizeDelta is added: a parent 1080 wide with
    // anchors 0 to 1 and a delta of -80 gives 1000. With equal anchors the size is the delta
    // alone.
    const double w = pw * (aMax.x - aMin.x) + delta.x, h = ph * (aMax.y - aMin.y) + delta.y;
    const double bx0 = parent.x0 + aMin.x * pw, bx1 = parent.x0 + aMax.x * pw;
    const double by0 = parent.y0 + aMin.y * ph, by1 = parent.y0 + aMax.y * ph;
    // The pivot point lies between the anchors, moved by anchoredPosition. In that example a pivot
    // of 0.5 and an offset of 20 give 560, so the box runs from 60 to 1060.
    Vec2 p{std::lerp(bx0, bx1, pivot.x) + at.x, std::lerp(by0, by1, pivot.y) + at.y};
    boxes.push_back({p.x - pivot.x * w, p.y - pivot.y * h, p.x + (1 - pivot.x) * w, p.y + (1 - pivot.y) * h, p});
  }
  // Local scales, innermost first, each about its own pivot.
  Box b = boxes.back();
  // Counts down to top itself, so the canvas object's own scale is included. A box from 460 to 660
  // with its pivot at 560 and a scale of 0.5 becomes 510 to 610.
  for (size_t i = chain.size(); i-- > top;) {
    Vec2 s = LocalScale(*chain[i]);
    const Vec2 p = boxes[i - top].pivot;
    b.x0 = p.x + (b.x0 - p.x) * s.x;
    b.x1 = p.x + (b.x1 - p.x) * s.x;
    b.y0 = p.y + (b.y0 - p.y) * s.y;
    b.y1 = p.y + (b.y1 - p.y) * s.y;
  }
  // A negative scale swaps the edges, so they are put in order again while canvas units become
  // pixels.
  return ScreenBox{std::min(b.x0, b.x1) * scale, std::min(b.y0, b.y1) * scale, std::max(b.x0, b.x1) * scale,
                   std::max(b.y0, b.y1) * scale};
}

std::optional<Rgba> ContentFiles::ColorOf(const std::string& file, const std::string& path, const std::string& field,
                                          std::string& error) {
  const json* doc = Load(file, error);
  if (doc == nullptr) return std::nullopt;
  std::string type = "Image", name = "color";
  if (!field.empty()) {
    // Splits at the first dot, with text needed on both sides of it.
    size_t dot = field.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == field.size()) {
      error = "a field is Component.field, not '" + field + "'";
      return std::nullopt;
    }
    type = field.substr(0, dot);
    name = field.substr(dot + 1);
  }
  // Captures type by reference, so the message names the graphic that was settled on later.
  auto read = [&](const json* value, const std::string& where) -> std::optional<Rgba> {
    auto c = ParseColor(*value);
    if (!c) error = where + ": " + type + "." + name + " is not a colour";
    return c;
  };
  // A variant: its overrides of that object first, then its base.
  if (doc->contains("base")) {
    if (doc->contains("overrides") && (*doc)["overrides"].is_array())
      for (const auto& o : (*doc)["overrides"]) {
        // The path must match letter for letter. An override that lacks the field is passed over,
        // and the first that has it decides.
        if (!o.is_object() || o.value("path", "") != path) continue;
        if (const json* v = Field(Component(o, type), name)) return read(v, file);
      }
    if (!(*doc)["base"].is_string()) {
      error = file + ": 'base' is not a template path";
      return std::nullopt;
    }
    // The base may itself be a variant, so the same question is asked of it from the start.
    return ColorOf((*doc)["base"].get<std::string>(), path, field, error);
  }
  std::vector<const json*> chain = FindChain(*doc, path, error);
  if (chain.empty()) return std::nullopt;
  const json& object = *chain.back();
  if (field.empty()) {
    // On an object with both, the Image answers, even when only the Text sets a colour.
    for (const char* graphic : {"Image", "Text"}) {
      const json* c = Component(object, graphic);
      if (c == nullptr) continue;
      type = graphic;
      if (const json* v = Field(c, "color")) return read(v, file + ":" + path);
      return Rgba{};  // a graphic is white unless it says otherwise
    }
    error = file + ":" + path + " has no Image or Text";
    return std::nullopt;
  }
  if (const json* v = Field(Component(object, type), name)) return read(v, file + ":" + path);
  // A field asked for by name has no default here, so leaving it unset is an error.
  error = file + ":" + path + " does not set " + field;
  return std::nullopt;
}

}  // namespace png_check
