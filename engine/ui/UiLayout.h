#pragma once
// Where UI objects are on the screen, in what order canvases and graphics draw, and
// which graphic the pointer is over. The renderer's UI pass and the pointer dispatch
// both read these, so what is drawn on top is what the pointer hits.
//
// Screen space is pixels with the origin at the bottom left, as the input module
// reports pointers.
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas;
class GameObject;
class Graphic;

namespace UiLayout {

// The rectangle of `rt` on the screen: its anchors placed in its parent's rectangle,
// its own and its ancestors' local scale applied about their pivots, then scaled by
// its root canvas. An object outside any canvas is laid out on the screen itself.
Rect ScreenRect(const RectTransform& rt);
// Screen pixels per canvas unit for objects under `object` (1 outside any canvas).
float ScaleFactorOf(const GameObject& object);

// Active root canvases of every loaded scene, lowest sorting order first; canvases with
// the same order keep the order of the scenes and of their objects.
std::vector<Canvas*> RootCanvasesInDrawOrder();

// Every active, enabled graphic under `canvas` (itself included) in draw order: parents
// before children, children in their order, so later ones are drawn on top. A nested
// canvas draws in place.
void ForEachGraphic(const Canvas& canvas, const std::function<void(Graphic&)>& visit);

// The topmost graphic at `screenPoint` that the pointer can hit: a raycast target, on
// an active object, whose canvas groups block raycasts. Null when there is none.
Graphic* Raycast(Vector2 screenPoint);
// Whether a tap at `screenPoint` would land on `object`: the topmost hittable graphic
// there is `object` or lies below it (not, say, the loading panel covering it).
bool TapReaches(Vector2 screenPoint, const GameObject& object);

}  // namespace UiLayout
}  // namespace engine
