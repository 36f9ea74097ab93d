/*
 * Builds UI object trees from the root down. A canvas comes first, then children whose
 * RectTransform is filled from a Box, and panels and labels add one graphic to such a child. A
 * button is a panel with a Button on the same object and an optional label below it. No state is
 * kept between calls: callers hold the returned pointers, and Dismiss takes a tree down through a
 * Ref.
 */
#include "engine/platform/OverlayUi.h"

#include <array>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine::overlay {

GameObject* CreateCanvas(const std::string& name, int sortingOrder) {
  Engine* engine = Engine::Current();
  // The other builders take their parent by reference, so a caller must test this null before
  // dereferencing the result.
  if (engine == nullptr) return nullptr;
  GameObject* root = GameObject::CreateIn(engine->Scenes().PersistentScene(), name);
  root->AddComponent<RectTransform>();
  Canvas* canvas = root->AddComponent<Canvas>();
  canvas->SetSortingOrder(sortingOrder);
  // The platform's own layers cover the whole screen, banner strip included.
  canvas->SetIgnoresScreenInsets(true);
  return root;
}

GameObject* AddRect(GameObject& parent, const std::string& name, const Box& box) {
  GameObject* object = GameObject::Create(name, &parent.transform());
  auto* rt = object->AddComponent<RectTransform>();
  rt->SetAnchorMin(box.anchorMin);
  rt->SetAnchorMax(box.anchorMax);
  rt->SetPivot(box.pivot);
  rt->SetAnchoredPosition(box.position);
  // The size adds to the anchors' span: Box::Fill(10) gives -20, so a parent 300 wide yields a
  // child 280 wide.
  rt->SetSizeDelta(box.size);
  return object;
}

Image* AddPanel(GameObject& parent, const std::string& name, const Box& box, Color color, const std::string& sprite) {
  Image* image = AddRect(parent, name, box)->AddComponent<Image>();
  image->SetColor(color);
  if (!sprite.empty()) {
    image->SetSprite(sprite);
    image->SetPreserveAspect(true);
  }
  return image;
}

Text* AddLabel(GameObject& parent, const std::string& name, const Box& box, const std::string& text, int fontSize,
               Color color) {
  Text* label = AddRect(parent, name, box)->AddComponent<Text>();
  label->SetText(text);
  label->SetFontSize(fontSize);
  label->SetColor(color);
  label->SetAlignment(TextAnchor::MiddleCenter);
  // AddButton's label covers its whole panel, so a tap has to fall through the text to the object
  // that carries the Button.
  label->SetRaycastTarget(false);
  return label;
}

Button* AddButton(GameObject& parent, const std::string& name, const Box& box, const std::string& label, int fontSize,
                  Color color, Color labelColor, std::function<void()> onClick) {
  Image* panel = AddPanel(parent, name, box, color);
  GameObject& object = panel->gameObject();
  if (!label.empty()) AddLabel(object, "Label", Box::Fill(), label, fontSize, labelColor);
  Button* button = object.AddComponent<Button>();
  button->OnClick().AddListener(std::move(onClick));
  return button;
}

void Dismiss(Ref<GameObject>& object) {
  // A stale handle gives null here and is still reset below, so a repeated call does nothing.
  if (GameObject* o = object.Get()) {
    o->SetActive(false);
    Object::Destroy(o);
  }
  object.Reset();
}

Color PaletteColor(const std::string& name) {
  static constexpr std::array<Color, 6> kPalette{{
      {0.93f, 0.33f, 0.23f},
      {0.17f, 0.55f, 0.87f},
      {0.35f, 0.72f, 0.29f},
      {0.96f, 0.68f, 0.13f},
      {0.56f, 0.33f, 0.80f},
      {0.11f, 0.66f, 0.64f},
  }};
  // FNV-1a: stable across runs and platforms, unlike std::hash.
  uint32_t h = 2166136261u;
  // Unsigned bytes keep non-ASCII names independent of the platform's char sign, and the uint32_t
  // product wraps by design. "a" hashes to 3826002220, which modulo 6 picks entry 4.
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return kPalette[h % kPalette.size()];
}

}  // namespace engine::overlay
