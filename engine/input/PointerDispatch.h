#pragma once
// Hands the frame's pointer transitions to the UI. It runs right after the input module
// has latched the frame, so the widgets hear their presses before any Update.
//
// Per pointer, in the order the transitions came:
// - Down: the topmost graphic under the pointer that can be hit (UiLayout::Raycast)
//   is pressed; PointerDown goes to it (bubbling to the nearest handler). The press
//   remembers its click handler and its drag target, each the nearest object with such
//   a handler from the pressed object up. A press outside the focused input field ends
//   that field's edit first.
// - Move: Drag to the press's drag target, wherever the pointer is now (BeginDrag
//   before the first one).
// - Up: PointerUp to the pressed object, then Click when the click handler found from
//   what lies under the pointer now is the one found at the press, unless the press
//   became a drag: a drag target took it and the pointer went more than
//   kDragThreshold pixels from where it pressed. Then EndDrag.
// An object destroyed or deactivated meanwhile simply misses its part. Pointers are
// independent of each other: two fingers hold two presses.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Module.h"
#include "engine/core/Object.h"
#include "engine/input/Input.h"

namespace engine {

class GameObject;

class PointerDispatch final : public Module {
 public:
  // Screen pixels a press may wander on a drag target and still be a click.
  static constexpr float kDragThreshold = 10;

  PointerDispatch();
  ~PointerDispatch() override;
  PointerDispatch(const PointerDispatch&) = delete;
  PointerDispatch& operator=(const PointerDispatch&) = delete;

  // The most recently created dispatch still alive; null when there is none.
  static PointerDispatch* Current();

  // Whether the pointer is over a UI graphic that takes the pointer (a tap that belongs
  // to the UI rather than to the game world). Known pointers are those with a
  // transition this frame and those held down; for any other the answer is false.
  bool IsPointerOverUi(int pointerId) const;
  bool AnyPointerOverUi() const;
  // What the pointer pressed while it is held; null when it is not held, pressed no
  // graphic, or the object has gone.
  GameObject* PressedObject(int pointerId) const;

  void BeginFrame() override;
  // A paused app does not hear its fingers lift: every press is dropped (drags end,
  // no click).
  void ApplicationPause(bool paused) override;

 private:
  struct Press {
    int pointerId = 0;
    bool held = true;  // false once lifted; kept until the next frame for the queries
    Vector2 position{};
    Vector2 pressPosition{};
    Ref<GameObject> pressed;
    Ref<GameObject> clickTarget;
    Ref<GameObject> dragTarget;
    bool dragging = false;  // BeginDrag was sent
    bool moved = false;     // went past the drag threshold on a drag target
  };

  Press* Find(int pointerId);
  const Press* Find(int pointerId) const;
  void Down(const PointerSample& s);
  void Move(const PointerSample& s);
  void Up(const PointerSample& s);
  // Ends a press without a click (a second Down for the same pointer, a pause).
  void Cancel(Press& press, const PointerSample* at);

  std::vector<Press> presses_;
  PointerDispatch* previous_ = nullptr;
};

}  // namespace engine
