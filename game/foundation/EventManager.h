#pragma once
// The event bus: game event ids to ordered lists of listeners. Posting calls every
// listener of the id at once, in the order they were added, on the calling thread.
//
// Components add their listeners when they become active and remove them in
// OnDisable by binding the same owner and member again. A listener whose owner is
// destroyed without removing it stays in its list (until the list goes) but is never
// called again: the bus holds owners by handle, not by address. During shutdown the
// bus is gone; removal paths ask EventManager::InstanceIfAlive(), which says nothing.
#include <any>
#include <array>
#include <cstdint>
#include <concepts>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Object.h"
#include "game/foundation/Singleton.h"

enum class GameEvent : int32_t {
  OnCoinChange = 0,
  OnGemChange = 1,
  OnLevelChange = 2,
  OnLevelWarmup = 3,
  OnLevelStart = 4,
  OnLevelEnd = 5,
  OnPreviewCoin = 6,
  OnInteractiveSkin = 7,
  OnTriggerAchievement = 8,
  OnMissionNotice = 9,
};

class EventManager : public Singleton<EventManager> {
  KA_COMPONENT(EventManager)

 public:
  // The shape every listener has: (event id, sender or null, payload or empty).
  using Listener = std::function<void(GameEvent, engine::Component* sender, const std::any& param)>;

  // A listener bound to an owner and one of its member functions. Two are equal when
  // they name the same owner object and the same member function, so an owner can
  // remove its registration with a freshly bound copy. A default one is empty: posting
  // skips it and compaction drops it. Once its owner is destroyed a listener is still
  // there (not empty) but dead: calling it does nothing.
  struct OnEvent {
    OnEvent() = default;

    // OnEvent::Bind(this, &MyComponent::OnCoinChanged), where the member takes
    // (GameEvent, engine::Component*, const std::any&). A null owner gives an empty one.
    // Owners are engine objects, so that the bus can tell when one has gone.
    template <class Owner, class Method>
      requires std::derived_from<std::remove_const_t<Owner>, engine::Object> &&
               std::is_member_function_pointer_v<Method> &&
               std::is_invocable_v<Method, Owner*, GameEvent, engine::Component*, const std::any&>
    static OnEvent Bind(Owner* owner, Method method) {
      static_assert(sizeof(Method) <= kMethodBytes, "member function pointer too large");
      static_assert(std::is_trivially_copyable_v<Method>);
      OnEvent bound;
      if (owner == nullptr || method == nullptr) return bound;
      bound.target_ = const_cast<void*>(static_cast<const void*>(owner));
      // The object itself, whichever base the owner was bound through.
      auto* object = const_cast<engine::Object*>(static_cast<const engine::Object*>(owner));
      bound.owner_ = object;
      bound.ownerId_ = object->InstanceId();
      bound.methodType_ = &typeid(Method);
      std::memcpy(bound.method_.data(), &method, sizeof(Method));
      bound.invoke_ = &Invoke<Owner, Method>;
      return bound;
    }

    // Bound (not empty); says nothing about whether the owner is still there.
    explicit operator bool() const { return invoke_ != nullptr; }
    // Bound, and its owner has not been destroyed.
    bool Alive() const { return invoke_ != nullptr && owner_.Get() != nullptr; }
    // Calls the member; does nothing when empty or when the owner is gone.
    void operator()(GameEvent id, engine::Component* sender, const std::any& param) const {
      if (Alive()) invoke_(*this, id, sender, param);
    }
    bool operator==(const OnEvent& other) const;

    // The owner; null when empty or once the owner is gone.
    engine::Object* Owner() const { return owner_.Get(); }

   private:
    static constexpr size_t kMethodBytes = 4 * sizeof(void*);
    using Thunk = void (*)(const OnEvent&, GameEvent, engine::Component*, const std::any&);

    template <class Owner, class Method>
    static void Invoke(const OnEvent& self, GameEvent id, engine::Component* sender, const std::any& param) {
      Method method;
      std::memcpy(&method, self.method_.data(), sizeof(Method));
      std::invoke(method, static_cast<Owner*>(self.target_), id, sender, param);
    }

    void* target_ = nullptr;  // what the member is called on; used only while owner_ lives
    engine::Ref<engine::Object> owner_;
    // Identity: never reused in a process, so a new object at a dead owner's address
    // is not mistaken for it.
    uint64_t ownerId_ = 0;
    const std::type_info* methodType_ = nullptr;
    std::array<unsigned char, kMethodBytes> method_{};
    Thunk invoke_ = nullptr;
  };

  using ListenerList = std::vector<OnEvent>;

  // Id to listeners in order of addition; the same listener may appear more than once.
  // Lists are shared so that a posting in progress keeps walking its list even when
  // the list is taken out of the table meanwhile.
  std::map<GameEvent, std::shared_ptr<ListenerList>> Listeners;

  void Awake() override;

  // Appends; no duplicate check.
  void AddListener(GameEvent Event_Type, OnEvent listener);
  // Removes the first entry equal to `onEvent`, if any.
  void RemoveEvent(GameEvent Event_Type, const OnEvent& onEvent);
  // Drops the id's whole list, whoever added the entries.
  void RemoveEvent(GameEvent Event_Type);
  // Calls every listener of the id in list order, skipping empty ones and those whose
  // owner is gone. Listeners may add and remove listeners meanwhile: one added to
  // this list is called in this posting, and a removal shifts the later entries down,
  // so the one right after a removed entry is not called this time.
  void PostNotification(GameEvent Event_Type, engine::Component* Sender = nullptr, const std::any& Param = {});
  // Drops empty listeners, then ids whose lists are empty. Runs after every scene load.
  // Dead owners' listeners are not empty and stay.
  void RemoveRedundancies();
};
