#pragma once
// Pointer events. A hit-tester finds the topmost graphic under the pointer and hands
// its object to the dispatch here; the dispatch decides whether that object takes
// the event and calls the handler components.
#include "engine/core/Math.h"

namespace engine {

class GameObject;

enum class PointerButton { Left, Right, Middle };

struct PointerEventData {
  Vector2 position{};  // screen pixels
  Vector2 delta{};     // movement since the last event (drags)
  PointerButton button = PointerButton::Left;
  int clickCount = 1;
  int pointerId = 0;  // touch id; 0 for the mouse
};

// Implemented by components that react to the pointer.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& eventData) = 0;
};
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& eventData) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& eventData) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(const PointerEventData& eventData) = 0;
};
// The pointer dispatch picks one drag target per press: the nearest object with an
// IDragHandler from the pressed object up. Every move of that pointer goes to it, even
// off its rectangle. A drag target may also hear these:
// - when the press lands on it or inside it, before any move (a scroll view stops
//   coasting under a finger);
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(const PointerEventData& eventData) = 0;
};
// - at the first move of the press, just before its first OnDrag;
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(const PointerEventData& eventData) = 0;
};
// - when that pointer lifts after a drag began, or the press is lost (the app paused).
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(const PointerEventData& eventData) = 0;
};

class EventSystem {
 public:
  // Whether `target` can be hit at all: it is active, the canvas groups above it block
  // raycasts, and it has no graphic or at least one graphic that is a raycast target.
  // When it cannot, the event belongs to whatever lies behind it.
  static bool AcceptsPointer(const GameObject& target);

  // Each: false when the target does not accept the pointer. Otherwise the event goes
  // to every active and enabled handler component of the target or, when the target
  // has none, of its nearest ancestor that has one; true when some object took it.
  static bool Click(GameObject& target, PointerEventData eventData = {});
  static bool PointerDown(GameObject& target, PointerEventData eventData = {});
  static bool PointerUp(GameObject& target, PointerEventData eventData = {});
  static bool Drag(GameObject& target, PointerEventData eventData = {});
};

}  // namespace engine
