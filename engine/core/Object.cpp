/*
 * Gives every object a slot and a serial in one shared table, which weak handles look up to learn
 * whether their object still exists.
 */
#include "engine/core/Object.h"

#include <cassert>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {
namespace {
struct SlotEntry {
  Object* object = nullptr;
  uint64_t serial = 0;
};

struct ObjectTable {
  std::vector<SlotEntry> slots{SlotEntry{}};  // slot 0 stays empty
  std::vector<uint32_t> free;
  uint64_t nextSerial = 1;
  size_t live = 0;
};

ObjectTable& Table() {
  static ObjectTable table;
  return table;
}
}  // namespace

Object::Object() : Object(std::string()) {}

Object::Object(std::string name) : name_(std::move(name)) {
  ObjectTable& t = Table();
  if (t.free.empty()) {
    slot_ = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back({});
  } else {
    slot_ = t.free.back();
    t.free.pop_back();
  }
  serial_ = t.nextSerial++;
  t.slots[slot_] = {this, serial_};
  ++t.live;
}

Object::~Object() {
  ObjectTable& t = Table();
  assert(t.slots[slot_].object == this);
  // Clearing the serial with the pointer makes handles to this object stop matching before the
  // slot can be handed out again.
  t.slots[slot_] = {};
  t.free.push_back(slot_);
  --t.live;
}

void Object::Destroy(Object* object) {
  // With no current engine there is no frame end to defer to, so the call does nothing.
  if (object != nullptr && Engine::Current() != nullptr) Engine::Current()->Destroy(object);
}

Object* detail::ResolveSlot(uint32_t slot, uint64_t serial) {
  if (serial == 0) return nullptr;
  ObjectTable& t = Table();
  if (slot >= t.slots.size()) return nullptr;
  const SlotEntry& e = t.slots[slot];
  return e.serial == serial ? e.object : nullptr;
}

size_t detail::LiveObjectCount() { return Table().live; }

// Serials start at 1: after three objects nextSerial is 4 and this returns 3, even if some have
// since been destroyed.
uint64_t detail::CreatedObjectCount() { return Table().nextSerial - 1; }

}  // namespace engine
