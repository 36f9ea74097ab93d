#include "engine/input/PointerDispatch.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiLayout.h"

namespace engine {
namespace {

PointerDispatch* g_current = nullptr;

template <class Handler>
bool HasHandler(const GameObject& object) {
  for (Component* c : object.GetComponents<Component>())
    if (dynamic_cast<Handler*>(c) != nullptr && c->IsActiveAndEnabled()) return true;
  return false;
}

// The object an event of this kind sent to `from` would reach: `from` or its nearest
// ancestor with an active, enabled handler. Null when none.
template <class Handler>
GameObject* HandlerObject(GameObject* from) {
  for (Transform* t = from != nullptr ? &from->transform() : nullptr; t != nullptr; t = t->Parent())
    if (HasHandler<Handler>(t->gameObject())) return &t->gameObject();
  return nullptr;
}

// To the handlers on exactly `object`, not bubbling and with no hit test: the object was
// chosen at the press, and the pointer may be anywhere by now.
template <class Handler, class Call>
void SendTo(GameObject& object, Call call) {
  std::vector<Ref<Component>> handlers;
  for (Component* c : object.GetComponents<Component>())
    if (dynamic_cast<Handler*>(c) != nullptr && c->IsActiveAndEnabled()) handlers.emplace_back(c);
  // One handler may switch another off or destroy its object; that one is skipped.
  for (const Ref<Component>& ref : handlers) {
    Component* c = ref.Get();
    if (c == nullptr || !c->IsActiveAndEnabled()) continue;
    call(*dynamic_cast<Handler*>(c));
  }
}

GameObject* HitAt(Vector2 screenPoint) {
  Graphic* g = UiLayout::Raycast(screenPoint);
  return g != nullptr ? &g->gameObject() : nullptr;
}

PointerEventData EventFrom(const PointerSample& s) {
  PointerEventData e;
  e.position = s.position;
  e.delta = s.delta;
  e.button = s.button;
  e.pointerId = s.pointerId;
  return e;
}

GameObject* Live(const Ref<GameObject>& ref) {
  GameObject* o = ref.Get();
  return o != nullptr && o->ActiveInHierarchy() ? o : nullptr;
}

}  // namespace

PointerDispatch::PointerDispatch() {
  previous_ = g_current;
  g_current = this;
}

PointerDispatch::~PointerDispatch() {
  if (g_current == this) {
    g_current = previous_;
  } else {
    for (PointerDispatch* d = g_current; d != nullptr; d = d->previous_)
      if (d->previous_ == this) {
        d->previous_ = previous_;
        break;
      }
  }
}

PointerDispatch* PointerDispatch::Current() { return g_current; }

PointerDispatch::Press* PointerDispatch::Find(int pointerId) {
  for (Press& p : presses_)
    if (p.pointerId == pointerId) return &p;
  return nullptr;
}

const PointerDispatch::Press* PointerDispatch::Find(int pointerId) const {
  for (const Press& p : presses_)
    if (p.pointerId == pointerId) return &p;
  return nullptr;
}

bool PointerDispatch::IsPointerOverUi(int pointerId) const {
  // This frame's samples first: the actions run inside the input module's BeginFrame,
  // before this module has seen the frame, and may already ask.
  if (const Input* input = Input::Current()) {
    const auto& samples = input->PointerSamples();
    for (auto it = samples.rbegin(); it != samples.rend(); ++it)
      if (it->pointerId == pointerId) return HitAt(it->position) != nullptr;
  }
  const Press* p = Find(pointerId);
  return p != nullptr && HitAt(p->position) != nullptr;
}

bool PointerDispatch::AnyPointerOverUi() const {
  if (const Input* input = Input::Current())
    for (const PointerSample& s : input->PointerSamples())
      if (IsPointerOverUi(s.pointerId)) return true;
  for (const Press& p : presses_)
    if (IsPointerOverUi(p.pointerId)) return true;
  return false;
}

GameObject* PointerDispatch::PressedObject(int pointerId) const {
  const Press* p = Find(pointerId);
  return p != nullptr && p->held ? p->pressed.Get() : nullptr;
}

void PointerDispatch::BeginFrame() {
  // Nested engines each have one; only the current one hands out the pointers.
  if (g_current != this) return;
  presses_.erase(std::remove_if(presses_.begin(), presses_.end(), [](const Press& p) { return !p.held; }),
                 presses_.end());
  const Input* input = Input::Current();
  if (input == nullptr) return;
  // By index: handlers may queue more samples, which go to the next frame's list.
  const auto& samples = input->PointerSamples();
  for (size_t i = 0; i < samples.size(); ++i) {
    const PointerSample s = samples[i];
    switch (s.phase) {
      case PointerPhase::Down: Down(s); break;
      case PointerPhase::Move: Move(s); break;
      case PointerPhase::Up: Up(s); break;
    }
  }
}

void PointerDispatch::Down(const PointerSample& s) {
  // The same pointer pressing again means its lift never arrived.
  if (Press* old = Find(s.pointerId)) {
    if (old->held) Cancel(*old, &s);
    presses_.erase(std::remove_if(presses_.begin(), presses_.end(),
                                  [&](const Press& p) { return p.pointerId == s.pointerId; }),
                   presses_.end());
  }
  Ref<GameObject> hit = HitAt(s.position);
  if (InputField* field = InputField::Focused()) {
    GameObject* h = hit.Get();
    if (h == nullptr || !h->transform().IsChildOf(&field->transform())) field->DeactivateInputField();
  }
  Press press;
  press.pointerId = s.pointerId;
  press.position = s.position;
  press.pressPosition = s.position;
  press.pressed = hit;
  press.clickTarget = HandlerObject<IPointerClickHandler>(Live(hit));
  press.dragTarget = HandlerObject<IDragHandler>(Live(hit));
  presses_.push_back(press);

  const PointerEventData e = EventFrom(s);
  if (GameObject* h = Live(hit)) EventSystem::PointerDown(*h, e);
  if (GameObject* d = Live(press.dragTarget))
    SendTo<IInitializePotentialDragHandler>(*d, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
}

void PointerDispatch::Move(const PointerSample& s) {
  Press* p = Find(s.pointerId);
  if (p == nullptr || !p->held) return;
  p->position = s.position;
  GameObject* drag = Live(p->dragTarget);
  if (drag == nullptr) return;
  if (Vector2::Distance(s.position, p->pressPosition) > kDragThreshold) p->moved = true;
  const PointerEventData e = EventFrom(s);
  if (!p->dragging) {
    p->dragging = true;
    SendTo<IBeginDragHandler>(*drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
    // The handler may have paused the app or destroyed the target.
    p = Find(s.pointerId);
    if (p == nullptr || !p->held || (drag = Live(p->dragTarget)) == nullptr) return;
  }
  SendTo<IDragHandler>(*drag, [&](IDragHandler& h) { h.OnDrag(e); });
}

void PointerDispatch::Up(const PointerSample& s) {
  Press* p = Find(s.pointerId);
  if (p == nullptr || !p->held) return;
  p->position = s.position;
  p->held = false;
  // Copies: the handlers below may change the list of presses.
  const Ref<GameObject> pressed = p->pressed;
  const Ref<GameObject> clickTarget = p->clickTarget;
  const Ref<GameObject> dragTarget = p->dragTarget;
  const bool dragging = p->dragging;
  const bool moved = p->moved;
  const PointerEventData e = EventFrom(s);

  if (GameObject* up = HandlerObject<IPointerUpHandler>(Live(pressed)))
    SendTo<IPointerUpHandler>(*up, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
  // A press that slid off its button and lifted over something else is no click.
  if (!moved && Live(clickTarget) != nullptr) {
    GameObject* over = HitAt(s.position);
    if (over != nullptr && HandlerObject<IPointerClickHandler>(over) == clickTarget.Get()) EventSystem::Click(*over, e);
  }
  if (dragging)
    if (GameObject* d = Live(dragTarget)) SendTo<IEndDragHandler>(*d, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
}

void PointerDispatch::Cancel(Press& press, const PointerSample* at) {
  press.held = false;
  if (!press.dragging) return;
  press.dragging = false;
  PointerEventData e;
  e.pointerId = press.pointerId;
  e.position = at != nullptr ? at->position : press.position;
  if (GameObject* d = Live(press.dragTarget)) SendTo<IEndDragHandler>(*d, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
}

void PointerDispatch::ApplicationPause(bool paused) {
  if (!paused) return;
  // Copied out first: an end-of-drag handler may look at the presses.
  std::vector<Press> presses;
  std::swap(presses, presses_);
  for (Press& p : presses)
    if (p.held) Cancel(p, nullptr);
}

}  // namespace engine
