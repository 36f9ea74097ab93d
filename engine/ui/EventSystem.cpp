/*
 * Delivers one pointer event to the components that handle it. The public entry points differ only
 * in the handler interface they pass to a shared template, which tests the hit object first, then
 * climbs its parents until one has usable handlers. Nothing is remembered between calls, so
 * matching presses with drags and releases is up to the caller.
 */
#include "engine/ui/EventSystem.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {

bool EventSystem::AcceptsPointer(const GameObject& target) {
  if (!target.ActiveInHierarchy()) return false;
  std::vector<Graphic*> graphics = target.GetComponents<Graphic>();
  if (!graphics.empty()) {
    bool hit = false;
    for (const Graphic* g : graphics) hit = hit || g->Raycastable();
    if (!hit) return false;
  }
  return CanvasGroup::BlocksRaycastsOf(target);
}

namespace {

template <class Handler>
std::vector<Ref<Component>> HandlersOn(const GameObject& object) {
  std::vector<Ref<Component>> found;
  for (Component* c : object.GetComponents<Component>())
    if (dynamic_cast<Handler*>(c) != nullptr && c->IsActiveAndEnabled()) found.emplace_back(c);
  return found;
}

template <class Handler, class Call>
bool Dispatch(GameObject& target, const PointerEventData& eventData, Call call) {
  if (!EventSystem::AcceptsPointer(target)) return false;
  // Only the target had to pass AcceptsPointer; an ancestor's own graphics are not asked, so a hit
  // on a label can reach the button around it.
  for (Transform* t = &target.transform(); t != nullptr; t = t->Parent()) {
    std::vector<Ref<Component>> handlers = HandlersOn<Handler>(t->gameObject());
    if (handlers.empty()) continue;
    // One handler may switch another off; that one then does not get the event.
    for (const Ref<Component>& ref : handlers) {
      // A handler called earlier in this loop may have destroyed this component; its Ref then
      // reads null.
      Component* c = ref.Get();
      if (c == nullptr || !c->IsActiveAndEnabled()) continue;
      // The interfaces do not derive from Component, so this casts across the object; HandlersOn
      // kept only components where that succeeds.
      call(*dynamic_cast<Handler*>(c), eventData);
    }
    // Counts as taken even if the handlers did nothing with it.
    return true;
  }
  return false;
}

}  // namespace

bool EventSystem::Click(GameObject& target, PointerEventData eventData) {
  return Dispatch<IPointerClickHandler>(
      target, eventData, [](IPointerClickHandler& h, const PointerEventData& e) { h.OnPointerClick(e); });
}

bool EventSystem::PointerDown(GameObject& target, PointerEventData eventData) {
  return Dispatch<IPointerDownHandler>(
      target, eventData, [](IPointerDownHandler& h, const PointerEventData& e) { h.OnPointerDown(e); });
}

bool EventSystem::PointerUp(GameObject& target, PointerEventData eventData) {
  return Dispatch<IPointerUpHandler>(target, eventData,
                                     [](IPointerUpHandler& h, const PointerEventData& e) { h.OnPointerUp(e); });
}

bool EventSystem::Drag(GameObject& target, PointerEventData eventData) {
  return Dispatch<IDragHandler>(target, eventData, [](IDragHandler& h, const PointerEventData& e) { h.OnDrag(e); });
}

}  // namespace engine
