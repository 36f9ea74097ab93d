#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace {
float g_topInset = 0, g_bottomInset = 0;
[[maybe_unused]] const bool kInsetsReset = [] {
  Engine::AddStaticReset([] { g_topInset = g_bottomInset = 0; });
  return true;
}();
}  // namespace

void Canvas::SetScreenInsets(float topPixels, float bottomPixels) {
  g_topInset = std::max(0.0f, topPixels);
  g_bottomInset = std::max(0.0f, bottomPixels);
}
float Canvas::TopInset() { return g_topInset; }
float Canvas::BottomInset() { return g_bottomInset; }

float Canvas::BottomOffset() const { return ignoreInsets_ ? 0.0f : g_bottomInset; }

namespace {
// The screen's height left to a canvas between the insets; never below one pixel.
float AvailableHeight(bool ignoreInsets) {
  const float h = static_cast<float>(Screen::Height());
  return ignoreInsets ? h : std::max(1.0f, h - g_topInset - g_bottomInset);
}
}  // namespace

float Canvas::ScaleFactor() const {
  float w = static_cast<float>(Screen::Width());
  float h = AvailableHeight(ignoreInsets_);
  if (w <= 0 || h <= 0 || referenceResolution_.x <= 0 || referenceResolution_.y <= 0) return 1;
  float logWidth = std::log2(w / referenceResolution_.x);
  float logHeight = std::log2(h / referenceResolution_.y);
  const float blended = std::exp2(std::lerp(logWidth, logHeight, matchWidthOrHeight_));
  // With a strip taken, never so large that the reference spills out of what is left:
  // a banner shrinks the layout a little instead of cutting its edges off.
  if (ignoreInsets_ || (g_topInset <= 0 && g_bottomInset <= 0)) return blended;
  return std::min({blended, w / referenceResolution_.x, h / referenceResolution_.y});
}

Vector2 Canvas::Size() const {
  float scale = ScaleFactor();
  return {static_cast<float>(Screen::Width()) / scale, AvailableHeight(ignoreInsets_) / scale};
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
