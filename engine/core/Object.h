#pragma once
// Identity and lifetime. Every engine object (game objects and components) occupies a
// slot of one process-wide table; a Ref<T> is a (slot, serial) handle into it. The
// serial of a slot changes whenever its occupant goes, and serials are never reused in
// a process, so a stale Ref reads as null even after its slot holds someone else.
#include <cstdint>
#include <string>
#include <type_traits>

namespace engine {

class Object {
 public:
  Object();
  explicit Object(std::string name);
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // Unique in the process; never reused.
  uint64_t InstanceId() const { return serial_; }
  uint32_t Slot() const { return slot_; }

  // Deferred: the object goes at the end of the current frame (see Engine).
  static void Destroy(Object* object);

 private:
  std::string name_;
  uint32_t slot_;
  uint64_t serial_;
};

namespace detail {
// Null when the slot is empty or holds a different occupant than `serial`.
Object* ResolveSlot(uint32_t slot, uint64_t serial);
size_t LiveObjectCount();
// How many objects were ever made in this process: a cache of what the scenes hold
// (the renderer's draw list) knows it is up to date while this stays put.
uint64_t CreatedObjectCount();
}  // namespace detail

// A weak handle. Reads as null once the object is gone. Never owns.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) {  // NOLINT: implicit, as a pointer would be
    if (object != nullptr) {
      slot_ = static_cast<const Object*>(object)->Slot();
      serial_ = static_cast<const Object*>(object)->InstanceId();
    }
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}

  T* Get() const {
    Object* o = detail::ResolveSlot(slot_, serial_);
    return o == nullptr ? nullptr : static_cast<T*>(o);
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  bool operator==(const T* o) const { return Get() == o; }
  void Reset() { serial_ = 0; }

 private:
  uint32_t slot_ = 0;
  uint64_t serial_ = 0;  // 0 never names an object
};

// The alive-or-null test for any handle or pointer kept across frames.
template <class T>
bool IsAlive(const Ref<T>& ref) {
  return ref.Get() != nullptr;
}

}  // namespace engine
