#pragma once
// One process-wide instance per manager class, found in the loaded scenes or made on
// first use. Four flavours:
//   Singleton<T>                 locked lookup-or-create; the object survives scene loads;
//                                once any T is destroyed or the app quits, Instance() is null
//                                (with a warning); InstanceIfAlive() asks quietly.
//   SingletonComponent<T>        plain lazy lookup-or-create, nothing kept across loads.
//   SingletonPersistComponent<T> the first T wins, later ones lose their whole object;
//                                the winner survives scene loads.
//   SingletonAsset<T>            the first loaded data asset of type T; never made here.
//
// T is always the derived class itself and declares KA_COMPONENT(T) (asset types need
// no macro). Every static exists once per T and is reset when a new engine starts, so
// each engine lifetime behaves like a fresh process.
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace singleton_detail {

// The class's own name, from KA_COMPONENT.
template <class T>
std::string TypeName() {
  return T::kTypeName;
}

// The name with its namespace ("ZenobySDK.AdsManager"). A class outside the global
// namespace says so with `static constexpr const char* kFullTypeName = "...";`;
// everything else falls back to its plain type name.
template <class T>
std::string FullTypeName() {
  if constexpr (requires { T::kFullTypeName; })
    return T::kFullTypeName;
  else
    return T::kTypeName;
}

// Runs `reset` at the start of every later engine. Call with a function-local static
// guard so that it is registered once per T.
inline bool RegisterReset(std::function<void()> reset) {
  engine::Engine::AddStaticReset(std::move(reset));
  return true;
}

// The unlocked lookup-or-create of the component bases: the stored instance, else the
// first T in the loaded scenes, else a new object named T's full type name.
template <class T>
T* FindOrCreate(engine::Ref<T>& instance) {
  engine::Engine* engine = engine::Engine::Current();
  if (engine == nullptr) return nullptr;
  if (!instance) instance = engine->FindObjectOfType<T>();
  if (!instance) {
    engine::GameObject* object = engine::GameObject::Create(FullTypeName<T>());
    instance = object->template AddComponent<T>();
  }
  return instance.Get();
}

}  // namespace singleton_detail

// Locked lookup-or-create that refuses access once shutdown has begun.
//
// Shutdown begins when the application quits or when any component of type T is
// destroyed (scene unloads included), and lasts for the rest of the engine's life.
// A derived class that overrides OnDestroy() or OnApplicationQuit() must call
// Singleton<T>::OnDestroy() / Singleton<T>::OnApplicationQuit() from its override,
// or Instance() keeps handing out a dead manager.
template <class T>
class Singleton : public engine::Component {
 public:
  Singleton() { EnsureStaticReset(); }

  // The instance, or null during shutdown (with a warning each time) or when no
  // engine runs. An instance found in a scene stays where it is; a created one is
  // moved to the objects kept across loads.
  static T* Instance() {
    EnsureStaticReset();
    if (m_ShuttingDown) {
      engine::Log::Warning("[Singleton] Instance '" + singleton_detail::TypeName<T>() +
                           "' already destroyed. Returning null.");
      return nullptr;
    }
    engine::Engine* engine = engine::Engine::Current();
    if (engine == nullptr) return nullptr;

    // Re-entrant: T's Awake may read Instance() again while it is being added.
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!m_Instance) m_Instance = engine->FindObjectOfType<T>();
    if (!m_Instance) {
      engine::GameObject* object = engine::GameObject::Create();
      T* created = object->template AddComponent<T>();
      m_Instance = created;
      object->SetName(singleton_detail::TypeName<T>() + " (Singleton)");
      engine->DontDestroyOnLoad(object);
    }
    return m_Instance.Get();
  }

  // The quiet query for code that may run while the game shuts down (OnDisable,
  // OnDestroy): the instance when there is one and shutdown has not begun, else null.
  // Never creates one and never logs, so that an orderly quit says nothing. Only an
  // instance already handed out by Instance() counts; that is where every listener,
  // registration or write to be undone came from.
  static T* InstanceIfAlive() {
    EnsureStaticReset();
    if (m_ShuttingDown) return nullptr;
    return m_Instance.Get();
  }
  static bool IsShuttingDown() {
    EnsureStaticReset();
    return m_ShuttingDown;
  }

  void OnApplicationQuit() override { m_ShuttingDown = true; }
  void OnDestroy() override { m_ShuttingDown = true; }

 protected:
  static inline bool m_ShuttingDown = false;
  static inline engine::Ref<T> m_Instance;

 private:
  // A function-local static so that it exists before any static initialiser of
  // another file could reach Instance().
  static std::recursive_mutex& Lock() {
    static std::recursive_mutex m_Lock;
    return m_Lock;
  }
  // Registered from the constructor as well as from Instance(): a T placed in a
  // scene and destroyed without anyone asking for it still sets the flag, and the
  // next engine must clear it.
  static void EnsureStaticReset() {
    static const bool registered = singleton_detail::RegisterReset([] {
      m_ShuttingDown = false;
      m_Instance = nullptr;
    });
    (void)registered;
  }
};

// Plain lazy lookup-or-create: no lock, no shutdown flag, nothing kept across loads.
template <class T>
class SingletonComponent : public engine::Component {
 public:
  SingletonComponent() { EnsureStaticReset(); }

  // The first T in the loaded scenes, else a new object named T's full type name.
  static T* Instance() {
    EnsureStaticReset();
    return singleton_detail::FindOrCreate(instance);
  }

  // True when this component is the instance. Otherwise destroys this component
  // (its object stays) and returns false.
  bool CheckInstance() {
    if (Instance() == static_cast<T*>(this)) return true;
    engine::Object::Destroy(this);
    return false;
  }

 protected:
  static inline engine::Ref<T> instance;

 private:
  static void EnsureStaticReset() {
    static const bool registered = singleton_detail::RegisterReset([] { instance = nullptr; });
    (void)registered;
  }
};

// The first T to wake keeps the role and survives scene loads; any later T takes its
// whole object down with it. Derived classes that extend Awake() call
// SingletonPersistComponent<T>::Awake() first; afterwards `Instance() == this` tells
// whether this one is the keeper.
template <class T>
class SingletonPersistComponent : public engine::Component {
 public:
  SingletonPersistComponent() { EnsureStaticReset(); }

  static T* Instance() {
    EnsureStaticReset();
    return singleton_detail::FindOrCreate(instance);
  }

  void Awake() override {
    T* self = static_cast<T*>(this);
    if (!instance)
      instance = self;
    else if (instance.Get() != self)
      engine::Object::Destroy(&gameObject());
    // The loser is moved too; it goes at the end of the frame either way.
    engine::DontDestroyOnLoad(&gameObject());
  }

 protected:
  static inline engine::Ref<T> instance;

 private:
  static void EnsureStaticReset() {
    static const bool registered = singleton_detail::RegisterReset([] { instance = nullptr; });
    (void)registered;
  }
};

// The first loaded data asset of type T. The resource store loads by path only, so
// whoever loads T assets registers each one as it is read; the registry lives as long
// as the resource cache does (the process) and ClearRegistered() pairs with
// Resources::ClearCache(). The chosen instance is picked again in every engine.
template <class T>
class SingletonAsset {
 public:
  static std::shared_ptr<const T> Instance() {
    EnsureStaticReset();
    if (!_instance && !Registered().empty()) _instance = Registered().front();
    return _instance;
  }

  // Null and already registered assets are ignored.
  static void Register(std::shared_ptr<const T> asset) {
    if (asset == nullptr) return;
    auto& all = Registered();
    if (std::find(all.begin(), all.end(), asset) == all.end()) all.push_back(std::move(asset));
  }

  static void ClearRegistered() {
    Registered().clear();
    _instance.reset();
  }

 protected:
  static inline std::shared_ptr<const T> _instance;

 private:
  static std::vector<std::shared_ptr<const T>>& Registered() {
    static std::vector<std::shared_ptr<const T>> all;
    return all;
  }
  static void EnsureStaticReset() {
    static const bool registered = singleton_detail::RegisterReset([] { _instance.reset(); });
    (void)registered;
  }
};
