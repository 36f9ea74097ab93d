#pragma once
// A small UI on the headless runtime, pressed through the real pointer path: samples
// queued on the input module, dispatched at the next frame's start.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/PointerDispatch.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/TestWorld.h"

namespace engine::test {

// A rectangle of `size` canvas units centred on `center`, measured from the lower-left
// corner of the parent's rectangle.
inline RectTransform* Place(GameObject* object, Vector2 center, Vector2 size) {
  RectTransform* rt = object->GetComponent<RectTransform>();
  if (rt == nullptr) rt = object->AddComponent<RectTransform>();
  rt->SetAnchorMin({0, 0});
  rt->SetAnchorMax({0, 0});
  rt->SetPivot({0.5f, 0.5f});
  rt->SetAnchoredPosition(center);
  rt->SetSizeDelta(size);
  return rt;
}

// A placed object with an Image, so the pointer can hit it.
inline GameObject* Panel(const char* name, GameObject* parent, Vector2 center, Vector2 size) {
  GameObject* o = GameObject::Create(name, &parent->transform());
  Place(o, center, size);
  o->AddComponent<Image>();
  return o;
}

inline GameObject* NewCanvas(const char* name = "canvas", int sortingOrder = 0) {
  GameObject* o = GameObject::Create(name);
  o->AddComponent<Canvas>()->SetSortingOrder(sortingOrder);
  return o;
}

// Every pointer event it hears, as "down1", "drag1 300,200", "up1", "click1", ...
class PointerLog : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerClickHandler,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
  KA_COMPONENT(PointerLog)

 public:
  std::vector<std::string> events;

  void OnPointerDown(const PointerEventData& e) override { Add("down", e); }
  void OnPointerUp(const PointerEventData& e) override { Add("up", e); }
  void OnPointerClick(const PointerEventData& e) override { Add("click", e); }
  void OnInitializePotentialDrag(const PointerEventData& e) override { Add("press", e); }
  void OnBeginDrag(const PointerEventData& e) override { Add("begin", e); }
  void OnDrag(const PointerEventData& e) override {
    Add("drag", e);
    events.back() += " " + Num(e.position.x) + "," + Num(e.position.y) + " by " + Num(e.delta.x) + "," + Num(e.delta.y);
  }
  void OnEndDrag(const PointerEventData& e) override { Add("end", e); }

  std::string Joined() const {
    std::string out;
    for (const std::string& s : events) out += (out.empty() ? "" : " | ") + s;
    return out;
  }

 private:
  static std::string Num(float v) { return std::to_string(static_cast<int>(v)); }
  void Add(const char* what, const PointerEventData& e) { events.push_back(what + std::to_string(e.pointerId)); }
};

class UiBoardTest : public RuntimeTest {
 protected:
  Input& In() { return *Input::Current(); }
  PointerDispatch& Dispatch() { return *PointerDispatch::Current(); }

  // One transition, then the frame that dispatches it.
  void Down(Vector2 at, int id = 1, PointerButton button = PointerButton::Left) {
    In().QueuePointer(PointerPhase::Down, id, at, button);
    RunFrames(1);
  }
  void MoveTo(Vector2 at, int id = 1) {
    In().QueuePointer(PointerPhase::Move, id, at);
    RunFrames(1);
  }
  void Up(Vector2 at, int id = 1, PointerButton button = PointerButton::Left) {
    In().QueuePointer(PointerPhase::Up, id, at, button);
    RunFrames(1);
  }
  void Tap(Vector2 at) {
    In().Tap(at);
    RunFrames(1);
  }
  // A press dragged to `to` in `steps` frames, then lifted there.
  void Swipe(Vector2 from, Vector2 to, int steps, int id = 1) {
    Down(from, id);
    for (int i = 1; i <= steps; ++i) MoveTo(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)), id);
    Up(to, id);
  }
};

}  // namespace engine::test
