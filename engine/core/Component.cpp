/*
 * Passes a component's enabling and routine calls on to the current engine, which runs the
 * callbacks and keeps the routine list. Without an engine, enabling just sets the flag, starting a
 * routine gives an empty handle and stopping does nothing.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

Component::Component() = default;
Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  if (Engine* e = Engine::Current())
    e->SetComponentEnabled(this, enabled);
  else
    enabled_ = enabled;
}

// The null test makes this false for a component that has no object yet.
bool Component::IsActiveAndEnabled() const {
  return enabled_ && !destroyed_ && gameObject_ != nullptr && gameObject_->ActiveInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) {
  Engine* e = Engine::Current();
  if (e == nullptr) return {};
  return e->StartRoutine(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
  if (Engine* e = Engine::Current()) e->StopRoutine(handle.id);
}

void Component::StopAllRoutines() {
  if (Engine* e = Engine::Current()) e->StopRoutinesOf(this);
}

}  // namespace engine
