#pragma once
// Plain values the physics module hands out: contact notices, query hits, bounds,
// and the small enumerations of its API.
#include <cstdint>
#include <limits>
#include <span>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

// Layer masks: bit n stands for layer n.
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr uint32_t kIgnoreRaycastLayerBit = 1u << 2;
// What rays see unless told otherwise: every layer but "Ignore Raycast".
constexpr uint32_t kDefaultRaycastLayers = kAllLayers & ~kIgnoreRaycastLayerBit;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

enum class ForceMode {
  Force,           // continuous, in newtons: mass matters, spread over the step
  Acceleration,    // continuous, mass ignored
  Impulse,         // instant, in newton-seconds: mass matters
  VelocityChange,  // instant, mass ignored
};

// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction {
  UseGlobal,  // Physics::QueriesHitTriggers() (on by default)
  Ignore,
  Collide,
};

// Flags for Rigidbody::SetConstraints; the freezes act on world axes.
enum RigidbodyConstraints : int {
  kConstraintsNone = 0,
  kFreezePositionX = 1 << 1,
  kFreezePositionY = 1 << 2,
  kFreezePositionZ = 1 << 3,
  kFreezeRotationX = 1 << 4,
  kFreezeRotationY = 1 << 5,
  kFreezeRotationZ = 1 << 6,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

// Surface response of a collider. Two touching colliders use the average of their
// values.
struct PhysicsMaterial {
  float dynamicFriction = 0.6f;
  float staticFriction = 0.6f;
  float bounciness = 0.0f;
  bool operator==(const PhysicsMaterial&) const = default;
};

// An axis-aligned box in world space.
struct Bounds {
  Vector3 center;
  Vector3 extents;  // half the size

  Vector3 Size() const { return extents * 2.0f; }
  Vector3 Min() const { return center - extents; }
  Vector3 Max() const { return center + extents; }
  bool Contains(Vector3 p) const {
    Vector3 lo = Min(), hi = Max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  bool Intersects(const Bounds& o) const {
    Vector3 a0 = Min(), a1 = Max(), b0 = o.Min(), b1 = o.Max();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
  }
  static Bounds FromMinMax(Vector3 lo, Vector3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
};

// One point of contact, seen from the collider that receives the notice.
struct ContactPoint {
  Vector3 point;     // world position, midway between the two surfaces
  Vector3 normal;    // points from the other collider towards this one
  float separation;  // distance between the surfaces; negative while they overlap
  Collider* thisCollider;
  Collider* otherCollider;
};

// A collision notice, seen from the object that receives it. Pointers are valid for
// the duration of the notice only; keep a Ref to hold on to anything.
struct Collision {
  Collider* collider = nullptr;            // the other collider
  Rigidbody* rigidbody = nullptr;          // the other collider's body; null when it is static
  std::span<const ContactPoint> contacts;  // empty on exit
  Vector3 impulse;                         // total impulse the solver applied to this side in the step
  Vector3 relativeVelocity;                // other's velocity minus this one's at the first contact, before the step

  GameObject* gameObject() const;
  Transform* transform() const;
  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int index) const { return contacts[static_cast<size_t>(index)]; }
};

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the hit collider's body, null when static

  Transform* transform() const;
};

}  // namespace engine
