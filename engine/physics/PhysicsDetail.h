#pragma once
// Inside the physics module only: the Bullet objects behind Physics and the records
// its components share with it.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"

namespace engine {
class Collider;
class Rigidbody;
class Joint;
class Physics;
class GameObject;
}  // namespace engine

namespace engine::physics_detail {

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

struct BtTransform {
  btTransform t = btTransform::getIdentity();
};

// What the world knows of one of its collision objects (its user pointer).
struct ObjectInfo {
  Collider* single = nullptr;  // the collider of a static / trigger object or a one-collider body
  Rigidbody* body = nullptr;   // set on a body's own object (compound children are its solids)
  uint64_t bodyId = 0;         // the Rigidbody it is or rides on; 0 = static
  uint32_t layerBits = 0;      // layers of its colliders
  uint32_t collideMask = 0;    // layers those collide with
  bool compound = false;
  bool trigger = false;
  bool dynamic = false;  // a non-kinematic body, or a trigger riding on one
  bool empty = false;    // a body without solid colliders: touches nothing
  bool ignores = false;  // a collider of it is in an ignore pair
};

inline ObjectInfo* InfoOf(const btCollisionObject* o) {
  return o == nullptr ? nullptr : static_cast<ObjectInfo*>(o->getUserPointer());
}

// World pose of a Transform (kept by the Transform between moves).
struct Pose {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale;
  int depth = 0;
};
inline Pose WorldPose(const Transform& t) { return {t.Position(), t.Rotation(), t.LossyScale(), t.Depth()}; }
inline btTransform RigidOf(const Pose& p) { return btTransform(ToBt(p.rotation), ToBt(p.position)); }

inline int ClampLayer(int layer) { return layer >= 0 && layer < 32 ? layer : 0; }

// Offset of a collider's shape from its object's origin, in world units.
inline btTransform CenterOffset(const Collider& c, Vector3 scale) {
  return btTransform(btQuaternion::getIdentity(), ToBt(Vector3::Scale(scale, c.Center())));
}

// The registered lists are kept in creation order.
template <class T>
void InsertById(std::vector<T*>& list, T* item) {
  auto it = std::lower_bound(list.begin(), list.end(), item,
                             [](const T* a, const T* b) { return a->InstanceId() < b->InstanceId(); });
  if (it == list.end() || *it != item) list.insert(it, item);
}
template <class T>
void EraseItem(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

// Two colliders by creation order: lo < hi.
struct PairKey {
  uint64_t lo = 0, hi = 0;
  static PairKey Of(uint64_t a, uint64_t b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }
  bool operator==(const PairKey&) const = default;
  bool operator<(const PairKey& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
};
struct PairKeyHash {
  size_t operator()(const PairKey& k) const { return std::hash<uint64_t>()(k.lo * 0x9E3779B97F4A7C15ull ^ k.hi); }
};

struct World;

class PairFilter : public btOverlapFilterCallback {
 public:
  explicit PairFilter(Physics* physics) : physics_(physics) {}
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;

 private:
  Physics* physics_;
};

struct World {
  explicit World(Physics* physics);
  ~World();

  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::unique_ptr<PairFilter> filter;

  // Registered (enabled) bodies by their object: looked up, never walked.
  std::unordered_map<const GameObject*, Rigidbody*> bodyByObject;
  std::unordered_set<PairKey, PairKeyHash> ignoredPairs;

  // Reused by the sphere queries.
  std::unique_ptr<btSphereShape> queryShape;
  std::unique_ptr<btCollisionObject> queryObject;
};

// One contact point as collected after a step, seen from the lower collider (a).
struct ContactRecord {
  PairKey key;
  uint32_t seq = 0;
  Collider* a = nullptr;
  Collider* b = nullptr;
  bool trigger = false;
  Vector3 point;
  Vector3 normalOnA;  // from b towards a
  float separation = 0;
  Vector3 impulseOnA;
};

struct PairRecord {
  PairKey key;
  Ref<Collider> a, b;
  bool trigger = false;
  uint32_t first = 0, count = 0;  // into Notices::contacts
  Vector3 impulseOnA;
};

struct Notices {
  std::vector<ContactRecord> contacts;
  std::vector<PairRecord> pairs, previous;
  std::vector<ContactPoint> scratch;
  std::vector<Ref<Joint>> broken;
  std::vector<float> brokenForces;
};

}  // namespace engine::physics_detail
