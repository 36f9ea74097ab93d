/*
 * Gives physics tests an engine with the physics module added, shorthands for boxes, balls and a
 * floor, and a component that logs trigger and collision notices. A test attaches NoticeRecorder
 * to an object, runs frames, then queries the log by kind, by other object or as a folded
 * sequence.
 */
#pragma once
// A headless engine with the physics module, and a few ways to make bodies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/TestWorld.h"

namespace engine::test {

class PhysicsTest : public CoreTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because E() needs its engine. The module is handed over to that
    // engine, and physics_ only borrows it.
    CoreTest::SetUp();
    physics_ = &E().AddModule(std::make_unique<Physics>());
  }
  Physics& P() { return *physics_; }

  // mass 0: static.
  GameObject* Box(const std::string& name, Vector3 position, Vector3 size, float mass = 0, int layer = 0) {
    GameObject* g = GameObject::Create(name);
    g->SetLayer(layer);
    g->transform().SetPosition(position);
    g->AddComponent<BoxCollider>()->SetSize(size);
    // Without a positive mass no Rigidbody is added at all, so a test must not fetch one from such
    // an object.
    if (mass > 0) g->AddComponent<Rigidbody>()->SetMass(mass);
    return g;
  }
  GameObject* Ball(const std::string& name, Vector3 position, float radius, float mass = 0, int layer = 0) {
    GameObject* g = GameObject::Create(name);
    g->SetLayer(layer);
    g->transform().SetPosition(position);
    g->AddComponent<SphereCollider>()->SetRadius(radius);
    if (mass > 0) g->AddComponent<Rigidbody>()->SetMass(mass);
    return g;
  }
  // A 20 × 1 × 20 static floor whose top is at y = 0.
  GameObject* Floor(int layer = 0) { return Box("Floor", {0, -0.5f, 0}, {20, 1, 20}, 0, layer); }

  Physics* physics_ = nullptr;
};

// Records every physics notice its object receives.
class NoticeRecorder : public Component {
 public:
  // Names and contacts are copied, so they stay readable after the notice is over; otherBody is a
  // bare pointer and does not keep the body alive.
  struct Event {
    std::string kind;   // "TriggerEnter", "CollisionStay", ...
    std::string other;  // the other collider's object
    double fixedTime = 0;
    std::vector<ContactPoint> contacts;
    Vector3 impulse;
    Vector3 relativeVelocity;
    Rigidbody* otherBody = nullptr;
  };

  void OnTriggerEnter(Collider& other) override { Trigger("TriggerEnter", other); }
  void OnTriggerStay(Collider& other) override { Trigger("TriggerStay", other); }
  void OnTriggerExit(Collider& other) override { Trigger("TriggerExit", other); }
  void OnCollisionEnter(const Collision& c) override { Contact("CollisionEnter", c); }
  void OnCollisionStay(const Collision& c) override { Contact("CollisionStay", c); }
  void OnCollisionExit(const Collision& c) override { Contact("CollisionExit", c); }

  int Count(const std::string& kind) const {
    int n = 0;
    // Kinds are compared as whole strings: "Enter" matches nothing, "TriggerEnter" does.
    for (const auto& e : events) n += e.kind == kind ? 1 : 0;
    return n;
  }
  int Count(const std::string& kind, const std::string& other) const {
    int n = 0;
    for (const auto& e : events) n += e.kind == kind && e.other == other ? 1 : 0;
    return n;
  }
  // Null if there is no such event. The pointer leads into the events vector, so a later notice
  // may invalidate it; fetch it again after running more frames.
  const Event* First(const std::string& kind) const {
    for (const auto& e : events)
      if (e.kind == kind) return &e;
    return nullptr;
  }
  // The kinds in order, with runs of the same kind folded: "Enter Stay Exit".
  std::string Sequence() const {
    std::string out;
    std::string last;
    for (const auto& e : events) {
      // Folding looks at the kind alone. CollisionEnter, CollisionStay, CollisionStay,
      // CollisionExit gives "CollisionEnter CollisionStay CollisionExit", and two different
      // objects entering in a row show up as one entry.
      if (e.kind == last) continue;
      if (!out.empty()) out += ' ';
      out += e.kind;
      last = e.kind;
    }
    return out;
  }

  std::vector<Event> events;

 private:
  static double Now() { return Engine::Current()->GetClock().fixedTime; }
  void Trigger(const char* kind, Collider& other) {
    // The values follow the order of Event's fields, so reordering those means changing both
    // push_back calls. A trigger notice brings no contacts, impulse or relative velocity, so these
    // stay empty.
    events.push_back({kind, other.gameObject().Name(), Now(), {}, {}, {}, other.AttachedRigidbody()});
  }
  void Contact(const char* kind, const Collision& c) {
    events.push_back({kind,
                      c.gameObject()->Name(),
                      Now(),
                      {c.contacts.begin(), c.contacts.end()},
                      c.impulse,
                      c.relativeVelocity,
                      c.rigidbody});
  }
};

}  // namespace engine::test
