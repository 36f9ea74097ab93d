// Ray, sphere-sweep and overlap queries against the world as of the last step.
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsDetail.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using namespace physics_detail;

namespace {

// What a caller's result list is given at once: a ball among fighters meets a few dozen limbs.
constexpr size_t kResultRoom = 64;

}  // namespace

// --- queries ---

bool Physics::HitsTriggers(QueryTriggerInteraction q) const {
  // A query's own choice comes before the world-wide setting, which is read for UseGlobal.
  switch (q) {
    case QueryTriggerInteraction::Ignore:
      return false;
    case QueryTriggerInteraction::Collide:
      return true;
    case QueryTriggerInteraction::UseGlobal:
      break;
  }
  return queriesHitTriggers_;
}

void Physics::CastRay(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask, bool triggers, bool all,
                      std::optional<RaycastHit>& closest, std::vector<RaycastHit>* hits) {
  Vector3 dir = direction.Normalized();
  // Written as a negated comparison so that a NaN distance is refused along with zero and negative
  // ones. The results are then left untouched.
  if (dir.SqrMagnitude() == 0 || !(maxDistance > 0)) return;
  // Rays without an end stop at 10 km: far beyond any arena, near enough for floats.
  const float length = std::isfinite(maxDistance) ? maxDistance : 10000.0f;
  // Pending changes to colliders and bodies go into the world first, or the ray would meet the old
  // set.
  Flush();

  struct Callback : btCollisionWorld::RayResultCallback {
    const Physics* physics;
    uint32_t mask;
    bool triggers, all;
    Vector3 origin, dir;
    float length;
    std::optional<RaycastHit>* closest;
    std::vector<RaycastHit>* hits;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
      // A coarse test of the whole object before its shape is looked at. addSingleResult repeats
      // layer and trigger for the collider that was really hit.
      const ObjectInfo* info = InfoOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
      return info != nullptr && !info->empty && (info->layerBits & mask) != 0 && (triggers || !info->trigger);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      // For a compound this index names the child. A plain convex shape comes without shape info,
      // and -1 stands for no child.
      int child = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
      Collider* c = physics->ColliderOf(r.m_collisionObject, child);
      // Refusing a hit returns the fraction unchanged, so the ray is not shortened and what lies
      // behind can still be found.
      if (c == nullptr || (mask & (1u << ClampLayer(c->layer_))) == 0 || (!triggers && c->asTrigger_))
        return m_closestHitFraction;
      btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                            : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      RaycastHit h;
      // The direction has unit length, so the fraction of the ray is also a distance: 0.25 of a 40
      // unit ray is 10.
      h.distance = r.m_hitFraction * length;
      h.point = origin + dir * h.distance;
      h.normal = FromBt(normal).Normalized();
      h.collider = c;
      h.rigidbody = c->attached_;
      // When collecting all hits the closest fraction stays at its start value. Lowering it would
      // make Bullet skip whatever lies farther away.
      if (all) {
        hits->push_back(h);
        return m_closestHitFraction;
      }
      *closest = h;
      // Shortens the ray to this hit. Bullet then passes on nearer ones alone, so the last hit
      // written is the closest.
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      return r.m_hitFraction;
    }
  } cb;
  cb.physics = this;
  cb.mask = layerMask;
  cb.triggers = triggers;
  cb.all = all;
  cb.origin = origin;
  cb.dir = dir;
  cb.length = length;
  cb.closest = &closest;
  cb.hits = hits;
  world_->world->rayTest(ToBt(origin), ToBt(origin + dir * length), cb);
}

std::optional<RaycastHit> Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                                           QueryTriggerInteraction triggers) {
  std::optional<RaycastHit> hit;
  CastRay(origin, direction, maxDistance, layerMask, HitsTriggers(triggers), false, hit, nullptr);
  return hit;
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                                            QueryTriggerInteraction triggers) {
  // CastRay takes this by reference, but with all set it writes to the list instead.
  std::optional<RaycastHit> unused;
  std::vector<RaycastHit> hits;
  CastRay(origin, direction, maxDistance, layerMask, HitsTriggers(triggers), true, unused, &hits);
  // Bullet reports hits in the order of its tree, not by distance. Equal distances fall back to
  // creation order to make the result repeatable.
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.collider->InstanceId() < b.collider->InstanceId();
  });
  return hits;
}

std::optional<RaycastHit> Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                                              uint32_t layerMask, QueryTriggerInteraction triggers) {
  Vector3 dir = direction.Normalized();
  // Zero, negative and NaN values all end here as no hit. The radius must be above zero, unlike in
  // OverlapSphere, which takes zero too.
  if (dir.SqrMagnitude() == 0 || !(maxDistance > 0) || !(radius > 0)) return std::nullopt;
  const float length = std::isfinite(maxDistance) ? maxDistance : 10000.0f;
  Flush();

  struct Callback : btCollisionWorld::ConvexResultCallback {
    const Physics* physics;
    uint32_t mask;
    bool triggers;
    float length;
    std::optional<RaycastHit> hit;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const ObjectInfo* info = InfoOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
      return info != nullptr && !info->empty && (info->layerBits & mask) != 0 && (triggers || !info->trigger);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
      // The first hit is taken at whatever fraction it has; after that a hit must be strictly
      // nearer, since one object can report several.
      if (hit && r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
      int child = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
      Collider* c = physics->ColliderOf(r.m_hitCollisionObject, child);
      if (c == nullptr || (mask & (1u << ClampLayer(c->layer_))) == 0 || (!triggers && c->asTrigger_))
        return m_closestHitFraction;
      btVector3 normal = normalInWorldSpace
                             ? r.m_hitNormalLocal
                             : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      RaycastHit h;
      // How far the sphere's centre travels, not how far away the surface is: a sphere of radius
      // 0.5 sent from x = 0 at a wall at x = 10 reports 9.5.
      h.distance = r.m_hitFraction * length;
      // Despite its name Bullet fills this in world space for a sweep, so it is not transformed,
      // while the normal may need turning.
      h.point = FromBt(r.m_hitPointLocal);
      h.normal = FromBt(normal).Normalized();
      h.collider = c;
      h.rigidbody = c->attached_;
      hit = h;
      m_closestHitFraction = r.m_hitFraction;
      return r.m_hitFraction;
    }
  } cb;
  cb.physics = this;
  cb.mask = layerMask;
  cb.triggers = HitsTriggers(triggers);
  cb.length = length;
  btSphereShape sphere(radius);
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * length));
  world_->world->convexSweepTest(&sphere, from, to, cb);
  return cb.hit;
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, uint32_t layerMask,
                                              QueryTriggerInteraction triggers) {
  std::vector<Collider*> out;
  OverlapSphere(center, radius, out, layerMask, triggers);
  return out;
}

void Physics::OverlapSphere(Vector3 center, float radius, std::vector<Collider*>& out, uint32_t layerMask,
                            QueryTriggerInteraction triggers) {
  // Emptied before the radius is checked, so a refused radius leaves an empty list and not the
  // last answer.
  out.clear();
  if (out.capacity() < kResultRoom) out.reserve(kResultRoom);
  if (!(radius >= 0)) return;
  Flush();
  physics_detail::World& w = *world_;
  // The query shape is shared by all sphere queries and gets its radius and place anew each time.
  // A radius of zero is raised to 0.0001 and acts as a point test.
  w.queryShape->setUnscaledRadius(std::max(radius, 1e-4f));
  w.queryObject->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));

  struct Callback : btCollisionWorld::ContactResultCallback {
    const Physics* physics;
    const btCollisionObject* query;
    uint32_t mask;
    bool triggers;
    std::vector<Collider*>* out;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const ObjectInfo* info = InfoOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
      return info != nullptr && !info->empty && (info->layerBits & mask) != 0 && (triggers || !info->trigger);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
      // Bullet also reports points a little apart, within its contact margin; these do not count
      // as overlap.
      if (cp.getDistance() > 0) return 0;
      // The collision algorithm may swap the two objects, so the query sphere can arrive on either
      // side.
      const bool firstIsQuery = w0->getCollisionObject() == query;
      const btCollisionObjectWrapper* other = firstIsQuery ? w1 : w0;
      int index = firstIsQuery ? index1 : index0;
      Collider* c = physics->ColliderOfShape(other->getCollisionObject(), other->getCollisionShape(), index);
      if (c == nullptr || (mask & (1u << ClampLayer(c->layer_))) == 0 || (!triggers && c->asTrigger_)) return 0;
      // A collider reports one point after another: its repeats are dropped here already.
      if (out->empty() || out->back() != c) out->push_back(c);
      return 0;
    }
  } cb;
  cb.physics = this;
  cb.query = w.queryObject.get();
  cb.mask = layerMask;
  cb.triggers = HitsTriggers(triggers);
  cb.out = &out;
  w.world->contactTest(w.queryObject.get(), cb);
  // Repeats can still be interleaved with other colliders. A, B, A is sorted to A, A, B, and
  // unique, which compares neighbours, leaves A, B in creation order.
  std::sort(out.begin(), out.end(),
            [](const Collider* a, const Collider* b) { return a->InstanceId() < b->InstanceId(); });
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

bool Physics::CheckSphere(Vector3 center, float radius, uint32_t layerMask, QueryTriggerInteraction triggers) {
  // A member list is used so that repeated checks reuse its memory; its contents last until the
  // next check.
  OverlapSphere(center, radius, checkScratch_, layerMask, triggers);
  return !checkScratch_.empty();
}

}  // namespace engine
