/*
 * Places UI objects on the screen and finds the graphic under a point. Rectangles are worked out
 * from the root canvas down in canvas units, with local scales left out; ScreenRect then applies
 * the scales from the object upward and multiplies by the root canvas's factor. Hit testing goes
 * through canvases and graphics in reverse draw order and tests those same rectangles. Nothing is
 * cached here, so each call walks the hierarchy as it stands.
 */
#include "engine/ui/UiLayout.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine::UiLayout {
namespace {

// Overwrites the result on the way up, so the outermost canvas wins over nested ones.
const Canvas* RootCanvasOf(const GameObject& object) {
  const Canvas* root = nullptr;
  for (const Transform* t = &object.transform(); t != nullptr; t = t->Parent())
    if (const Canvas* c = t->gameObject().GetComponent<Canvas>()) root = c;
  return root;
}

// The rectangle in canvas units with every local scale ignored; `pivot` receives the
// pivot's position in the same space.
Rect UnscaledRect(const GameObject& object, Vector2* pivot) {
  const RectTransform* rt = object.GetComponent<RectTransform>();
  const Canvas* canvas = object.GetComponent<Canvas>();
  if (canvas != nullptr && canvas->IsRootCanvas()) {
    const Vector2 size = canvas->Size();
    const float y = canvas->BottomOffset() / canvas->ScaleFactor();
    if (pivot != nullptr) *pivot = {size.x * 0.5f, y + size.y * 0.5f};
    return {0, y, size.x, size.y};
  }
  Rect parent;
  const Transform* up = object.transform().Parent();
  if (up != nullptr && (up->gameObject().GetComponent<RectTransform>() != nullptr ||
                        up->gameObject().GetComponent<Canvas>() != nullptr)) {
    parent = UnscaledRect(up->gameObject(), nullptr);
  } else {
    // A parent without a rectangle of its own leaves the whole screen as the frame, in canvas
    // units: 1080 pixels at scale 3 make 360 units, which ScreenRect turns back into 1080.
    const float scale = ScaleFactorOf(object);
    parent = {0, 0, static_cast<float>(Screen::Width()) / scale, static_cast<float>(Screen::Height()) / scale};
  }
  if (rt == nullptr) {
    if (pivot != nullptr) *pivot = parent.Center();
    return parent;
  }
  const Vector2 size = rt->Rect().Size();
  const Vector2 boxMin{parent.x + rt->AnchorMin().x * parent.width, parent.y + rt->AnchorMin().y * parent.height};
  const Vector2 boxMax{parent.x + rt->AnchorMax().x * parent.width, parent.y + rt->AnchorMax().y * parent.height};
  // On one axis, a parent 400 wide at 0, anchors 0.25 and 0.75, pivot 0.5 and anchored position 10
  // give an anchor box from 100 to 300 and a pivot at 210; a width of 200 then starts at 110.
  const Vector2 p{std::lerp(boxMin.x, boxMax.x, rt->Pivot().x) + rt->AnchoredPosition().x,
                  std::lerp(boxMin.y, boxMax.y, rt->Pivot().y) + rt->AnchoredPosition().y};
  if (pivot != nullptr) *pivot = p;
  return {p.x - rt->Pivot().x * size.x, p.y - rt->Pivot().y * size.y, size.x, size.y};
}

// An inactive object cuts off its whole subtree, while a disabled graphic is only skipped and its
// children are still visited.
void Visit(const GameObject& object, const std::function<void(Graphic&)>& visit) {
  if (!object.ActiveInHierarchy()) return;
  for (Graphic* g : object.GetComponents<Graphic>())
    if (g->IsActiveAndEnabled()) visit(*g);
  const Transform& t = object.transform();
  for (int i = 0; i < t.ChildCount(); ++i) Visit(t.GetChild(i)->gameObject(), visit);
}

}  // namespace

float ScaleFactorOf(const GameObject& object) {
  const Canvas* root = RootCanvasOf(object);
  return root != nullptr ? root->ScaleFactor() : 1.0f;
}

Rect ScreenRect(const RectTransform& rt) {
  Rect r = UnscaledRect(rt.gameObject(), nullptr);
  Vector2 lo = r.Min(), hi = r.Max();
  // Innermost scale first: each maps its own (unscaled) frame into its parent's.
  for (const Transform* t = &rt.transform(); t != nullptr; t = t->Parent()) {
    const GameObject& g = t->gameObject();
    const Vector3 s = t->LocalScale();
    if (s.x != 1 || s.y != 1) {
      Vector2 p;
      // Each scale works about the object's own unscaled pivot: with the pivot at 100 and scale 2,
      // an extent of 50 to 150 becomes 0 to 200.
      UnscaledRect(g, &p);
      lo = {p.x + (lo.x - p.x) * s.x, p.y + (lo.y - p.y) * s.y};
      hi = {p.x + (hi.x - p.x) * s.x, p.y + (hi.y - p.y) * s.y};
    }
    const Canvas* c = g.GetComponent<Canvas>();
    if (c != nullptr && c->IsRootCanvas()) break;
  }
  const float k = ScaleFactorOf(rt.gameObject());
  // A negative scale swaps the two edges, so they are sorted again to keep width and height from
  // going negative.
  const float x0 = std::min(lo.x, hi.x), x1 = std::max(lo.x, hi.x);
  const float y0 = std::min(lo.y, hi.y), y1 = std::max(lo.y, hi.y);
  return {x0 * k, y0 * k, (x1 - x0) * k, (y1 - y0) * k};
}

std::vector<Canvas*> RootCanvasesInDrawOrder() {
  std::vector<Canvas*> canvases;
  Engine* engine = Engine::Current();
  if (engine == nullptr) return canvases;
  std::function<void(GameObject&)> collect = [&](GameObject& object) {
    if (!object.ActiveInHierarchy()) return;
    // A disabled canvas is not collected and the walk goes on below it, so an enabled canvas
    // nested there can still be listed.
    if (Canvas* c = object.GetComponent<Canvas>(); c != nullptr && c->Enabled()) {
      canvases.push_back(c);
      return;  // a canvas below is nested in this one
    }
    const Transform& t = object.transform();
    for (int i = 0; i < t.ChildCount(); ++i) collect(t.GetChild(i)->gameObject());
  };
  for (Scene* scene : engine->Scenes().AllScenes())
    for (GameObject* root : scene->GetRootGameObjects()) collect(*root);
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->SortingOrder() < b->SortingOrder(); });
  return canvases;
}

void ForEachGraphic(const Canvas& canvas, const std::function<void(Graphic&)>& visit) {
  Visit(canvas.gameObject(), visit);
}

Graphic* Raycast(Vector2 screenPoint) {
  std::vector<Canvas*> canvases = RootCanvasesInDrawOrder();
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    std::vector<Graphic*> graphics;
    ForEachGraphic(**it, [&](Graphic& g) { graphics.push_back(&g); });
    // Later graphics are drawn on top, so the first hit from the back is the topmost. A graphic
    // that fails a check lets the point through to those beneath.
    for (auto g = graphics.rbegin(); g != graphics.rend(); ++g) {
      if (!(*g)->Raycastable()) continue;
      const RectTransform* rt = (*g)->gameObject().GetComponent<RectTransform>();
      if (rt == nullptr || !CanvasGroup::BlocksRaycastsOf((*g)->gameObject())) continue;
      if (ScreenRect(*rt).Contains(screenPoint)) return *g;
    }
  }
  return nullptr;
}

bool TapReaches(Vector2 screenPoint, const GameObject& object) {
  const Graphic* top = Raycast(screenPoint);
  for (const Transform* t = top != nullptr ? &top->transform() : nullptr; t != nullptr; t = t->Parent())
    if (&t->gameObject() == &object) return true;
  return false;
}

}  // namespace engine::UiLayout
