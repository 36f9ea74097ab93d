#pragma once
// The event bus: game event ids to ordered lists of listeners. Posting calls every
// listener of the id at once, in the order they were added, on the calling thread.
//
// Components add their listeners when they become active and remove them in
// OnDisable by binding the same owner and member again; the bus cannot tell that an
// owner has gone, so a listener left behind by a destroyed owner would be called.
// During shutdown EventManager::Instance() is null: test before removing.
#include <any>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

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
  // skips it and compaction drops it.
  struct OnEvent {
    OnEvent() = default;

    // OnEvent::Bind(this, &MyComponent::OnCoinChanged), where the member takes
    // (GameEvent, engine::Component*, const std::any&). A null owner gives an empty one.
    template <class Owner, class Method>
      requires std::is_member_function_pointer_v<Method> &&
               std::is_invocable_v<Method, Owner*, GameEvent, engine::Component*, const std::any&>
    static OnEvent Bind(Owner* owner, Method method) {
      static_assert(sizeof(Method) <= kMethodBytes, "member function pointer too large");
      static_assert(std::is_trivially_copyable_v<Method>);
      OnEvent bound;
      if (owner == nullptr || method == nullptr) return bound;
      bound.target_ = const_cast<void*>(static_cast<const void*>(owner));
      // The most derived address, so binding through a base pointer names the same owner.
      if constexpr (std::is_polymorphic_v<Owner>)
        bound.owner_ = dynamic_cast<const void*>(owner);
      else
        bound.owner_ = bound.target_;
      bound.methodType_ = &typeid(Method);
      std::memcpy(bound.method_.data(), &method, sizeof(Method));
      bound.invoke_ = &Invoke<Owner, Method>;
      return bound;
    }

    explicit operator bool() const { return invoke_ != nullptr; }
    void operator()(GameEvent id, engine::Component* sender, const std::any& param) const {
      if (invoke_ != nullptr) invoke_(*this, id, sender, param);
    }
    bool operator==(const OnEvent& other) const;

    // The owner's address, for identity only; null when empty.
    const void* Owner() const { return owner_; }

   private:
    static constexpr size_t kMethodBytes = 4 * sizeof(void*);
    using Thunk = void (*)(const OnEvent&, GameEvent, engine::Component*, const std::any&);

    template <class Owner, class Method>
    static void Invoke(const OnEvent& self, GameEvent id, engine::Component* sender, const std::any& param) {
      Method method;
      std::memcpy(&method, self.method_.data(), sizeof(Method));
      std::invoke(method, static_cast<Owner*>(self.target_), id, sender, param);
    }

    void* target_ = nullptr;       // what the member is called on
    const void* owner_ = nullptr;  // identity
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
  // Calls every listener of the id in list order. Listeners may add and remove
  // listeners meanwhile: one added to this list is called in this posting, and a
  // removal shifts the later entries down, so the one right after a removed entry is
  // not called this time.
  void PostNotification(GameEvent Event_Type, engine::Component* Sender = nullptr, const std::any& Param = {});
  // Drops empty listeners, then ids whose lists are empty. Runs after every scene load.
  void RemoveRedundancies();
};
