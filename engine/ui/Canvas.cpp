#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"

namespace engine {

float Canvas::ScaleFactor() const {
  float w = static_cast<float>(Screen::Width());
  float h = static_cast<float>(Screen::Height());
  if (w <= 0 || h <= 0 || referenceResolution_.x <= 0 || referenceResolution_.y <= 0) return 1;
  float logWidth = std::log2(w / referenceResolution_.x);
  float logHeight = std::log2(h / referenceResolution_.y);
  return std::exp2(std::lerp(logWidth, logHeight, matchWidthOrHeight_));
}

Vector2 Canvas::Size() const {
  float scale = ScaleFactor();
  return {static_cast<float>(Screen::Width()) / scale, static_cast<float>(Screen::Height()) / scale};
}

bool Canvas::IsRootCanvas() const {
  for (const Transform* t = transform().Parent(); t != nullptr; t = t->Parent())
    if (t->gameObject().GetComponent<Canvas>() != nullptr) return false;
  return true;
}

namespace {
// Calls `visit` for every enabled group from `object` upward, stopping after the
// object whose group ignores its parents.
template <class F>
void ForEachGroup(const GameObject& object, F&& visit) {
  for (const Transform* t = &object.transform(); t != nullptr; t = t->Parent()) {
    bool stop = false;
    for (const CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>()) {
      if (!g->Enabled()) continue;
      visit(*g);
      stop = stop || g->IgnoreParentGroups();
    }
    if (stop) return;
  }
}
}  // namespace

float CanvasGroup::AlphaOf(const GameObject& object) {
  float alpha = 1;
  ForEachGroup(object, [&](const CanvasGroup& g) { alpha *= g.Alpha(); });
  return alpha;
}

bool CanvasGroup::InteractableOf(const GameObject& object) {
  bool allowed = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { allowed = allowed && g.Interactable(); });
  return allowed;
}

bool CanvasGroup::BlocksRaycastsOf(const GameObject& object) {
  bool allowed = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { allowed = allowed && g.BlocksRaycasts(); });
  return allowed;
}

}  // namespace engine
