#pragma once
// A component lives on exactly one GameObject, which owns it. Lifecycle, in order:
// Awake (when created on an active object, or when its object first becomes active),
// OnEnable (each time it becomes active and enabled), Start (before its first Update),
// Update / FixedUpdate / LateUpdate / OnGUI while active and enabled, OnDisable,
// OnDestroy (at the end of the frame in which it was destroyed).
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Engine;
class Collider;
struct Collision;

class Component : public Object {
 public:
  Component();
  ~Component() override;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;

  // Disabled components get no frame calls; OnDisable / OnEnable run on change.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;

  // The registered type name (scene files, logs). Components declared with
  // KA_COMPONENT get it from the macro.
  virtual const char* TypeName() const { return "Component"; }

  // Which of the per-frame calls and physics notices the component's class has work
  // in, so that the frame loop and the physics visit only those (most components of a
  // scene have none). Classes declared with KA_COMPONENT work it out from what they
  // override; others get every call.
  enum FrameCall : unsigned {
    kFixedUpdateCall = 1,
    kUpdateCall = 2,
    kLateUpdateCall = 4,
    kGuiCall = 8,
    kTriggerCalls = 16,    // any of OnTriggerEnter / Stay / Exit
    kCollisionCalls = 32,  // any of OnCollisionEnter / Stay / Exit
    kEveryFrameCall = 63,
  };
  static constexpr int kFrameCallKinds = 4;  // the first four: the frame loop's lists
  virtual unsigned FrameCalls() const { return kEveryFrameCall; }
  // What FrameCalls said when the component woke (every call before that).
  bool HasWork(FrameCall call) const { return (calls_ & call) != 0; }

  // Runs the routine up to its first wait right now, then once per frame in the
  // routine phase. Stopped when this object is deactivated or destroyed. On an
  // inactive object nothing starts and an error is logged.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnGUI() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  // Physics notices, sent to every component of the objects involved (after the step).
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awakened_ = false;
  bool started_ = false;
  bool enableNotified_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroyPending_ = false;
  bool destroyed_ = false;
  int tickIndex_ = -1;  // index in the engine's frame list, -1 when not listed
  int callIndex_[kFrameCallKinds] = {-1, -1, -1, -1};  // index in each per-call list, -1 when not listed
  unsigned calls_ = kEveryFrameCall;
};

namespace detail {
template <class Method>
struct DeclaringClass;
template <class C, class R, class... A>
struct DeclaringClass<R (C::*)(A...)> {
  using type = C;
};
// True when `Method` is the one Component declares (the class does not override it).
template <class Method>
constexpr bool InheritedFromComponent = std::is_same_v<typename DeclaringClass<Method>::type, Component>;
}  // namespace detail

}  // namespace engine

// Inside a component class: gives it its registered type name.
// A subclass that does not declare itself may override more, so it gets every call.
#define KA_COMPONENT(Type)                                                                                 \
 public:                                                                                                   \
  static constexpr const char* kTypeName = #Type;                                                          \
  const char* TypeName() const override { return kTypeName; }                                              \
  unsigned FrameCalls() const override {                                                                   \
    if (typeid(*this) != typeid(Type)) return kEveryFrameCall;                                             \
    using ::engine::detail::InheritedFromComponent;                                                       \
    return (InheritedFromComponent<decltype(&Type::FixedUpdate)> ? 0u : unsigned{kFixedUpdateCall}) |      \
           (InheritedFromComponent<decltype(&Type::Update)> ? 0u : unsigned{kUpdateCall}) |                \
           (InheritedFromComponent<decltype(&Type::LateUpdate)> ? 0u : unsigned{kLateUpdateCall}) |        \
           (InheritedFromComponent<decltype(&Type::OnGUI)> ? 0u : unsigned{kGuiCall}) |                    \
           (InheritedFromComponent<decltype(&Type::OnTriggerEnter)> &&                                     \
                    InheritedFromComponent<decltype(&Type::OnTriggerStay)> &&                              \
                    InheritedFromComponent<decltype(&Type::OnTriggerExit)>                                 \
                ? 0u                                                                                       \
                : unsigned{kTriggerCalls}) |                                                               \
           (InheritedFromComponent<decltype(&Type::OnCollisionEnter)> &&                                   \
                    InheritedFromComponent<decltype(&Type::OnCollisionStay)> &&                            \
                    InheritedFromComponent<decltype(&Type::OnCollisionExit)>                               \
                ? 0u                                                                                       \
                : unsigned{kCollisionCalls});                                                              \
  }                                                                                                        \
                                                                                                           \
 private:
