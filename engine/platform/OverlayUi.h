#pragma once
// Small builders for the service layer's own screens (adverts, the review dialog):
// plain engine UI objects in the scene that survives scene loads, on root canvases
// sorted above every canvas the game's scenes use, so the renderer draws them on top
// and the pointer dispatch reaches their buttons before anything below. Headless runs
// build the same objects; nothing is drawn.
#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Button;
class GameObject;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace engine::overlay {

// Above the game's canvases (its scenes stay well below 1000), in this order.
constexpr int kBannerOrder = 32000;
constexpr int kFullScreenOrder = 32100;
constexpr int kDialogOrder = 32200;

// Where a child sits in its parent: anchors as fractions of the parent, then an offset
// of the pivot and a size beyond the anchors' span, in canvas units.
struct Box {
  Vector2 anchorMin{0, 0};
  Vector2 anchorMax{1, 1};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 position{};
  Vector2 size{};

  static Box Fill(float inset = 0) { return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-2 * inset, -2 * inset}}; }
  // A fixed-size box whose pivot sits at `anchor` of the parent, offset by `position`.
  static Box At(Vector2 anchor, Vector2 size, Vector2 position = {}) { return {anchor, anchor, anchor, position, size}; }
};

// A root canvas on the 1080 x 1920 reference; null when no engine is running.
GameObject* CreateCanvas(const std::string& name, int sortingOrder);
GameObject* AddRect(GameObject& parent, const std::string& name, const Box& box);
// A coloured rectangle (or a picture, when `sprite` names one); it takes the pointer,
// so whatever lies below it on screen gets no taps.
Image* AddPanel(GameObject& parent, const std::string& name, const Box& box, Color color, const std::string& sprite = "");
// A label the pointer passes through.
Text* AddLabel(GameObject& parent, const std::string& name, const Box& box, const std::string& text, int fontSize,
               Color color);
// A panel with a centred label that runs `onClick` when tapped.
Button* AddButton(GameObject& parent, const std::string& name, const Box& box, const std::string& label, int fontSize,
                  Color color, Color labelColor, std::function<void()> onClick);
// Switches the object off at once (no tap reaches it this frame) and destroys it at the
// end of the frame. Safe on a stale handle and without an engine.
void Dismiss(Ref<GameObject>& object);
// A colour of the house palette picked by name, so one game always looks the same.
Color PaletteColor(const std::string& name);

}  // namespace engine::overlay
