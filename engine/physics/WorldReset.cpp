// Physics::ResetWorld: the same objects in a new Bullet world.
#include <utility>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsDetail.h"

namespace engine {

// Moves the objects and joints into a fresh Bullet world in their old order, which matters because
// the solver's results depend on it. Does nothing during a step, when the old world is still in
// use.
void Physics::ResetWorld() {
  if (inStep_) return;
  btDiscreteDynamicsWorld& old = *world_->world;
  struct Entry {
    btCollisionObject* object;
    int group, mask;
  };
  std::vector<Entry> objects;
  objects.reserve(static_cast<size_t>(old.getNumCollisionObjects()));
  for (int i = 0; i < old.getNumCollisionObjects(); ++i) {
    btCollisionObject* o = old.getCollisionObjectArray()[i];
    const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    // Group and mask are stored in the broadphase proxy, which goes when the object is removed, so
    // they are read beforehand. An object without a proxy gets Bullet's default group and a mask
    // that accepts all groups.
    objects.push_back({o, proxy != nullptr ? proxy->m_collisionFilterGroup : 1, proxy != nullptr ? proxy->m_collisionFilterMask : -1});
  }
  std::vector<std::pair<btTypedConstraint*, bool>> constraints;
  for (int i = 0; i < old.getNumConstraints(); ++i) {
    btTypedConstraint* c = old.getConstraint(i);
    // Bodies a joint links skip each other only when it was added so.
    const bool skipLinked = !c->getRigidBodyA().checkCollideWithOverride(&c->getRigidBodyB());
    constraints.emplace_back(c, skipLinked);
  }
  // Joints leave before the bodies they point to. Going from the back takes the last entry each
  // time, so no other entry changes place.
  for (auto it = constraints.rbegin(); it != constraints.rend(); ++it) old.removeConstraint(it->first);
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) old.removeCollisionObject(it->object);

  auto fresh = std::make_unique<physics_detail::World>(this);
  fresh->bodyByObject = std::move(world_->bodyByObject);
  fresh->ignoredPairs = std::move(world_->ignoredPairs);
  btDiscreteDynamicsWorld& w = *fresh->world;
  w.setGravity(old.getGravity());
  w.setInternalTickCallback(&Physics::PreTick, this, true);
  w.setInternalTickCallback(&Physics::PostTick, this, false);
  for (const Entry& e : objects) {
    if (btRigidBody* body = btRigidBody::upcast(e.object)) {
      // Adding a body gives it the world's gravity; keep the one it had.
      const btVector3 gravity = body->getGravity();
      w.addRigidBody(body, e.group, e.mask);
      body->setGravity(gravity);
    } else {
      w.addCollisionObject(e.object, e.group, e.mask);
    }
  }
  // Joints come last, when the bodies they link are in the new world.
  for (const auto& [c, skipLinked] : constraints) w.addConstraint(c, skipLinked);
  // The old world is destroyed here, by now emptied of objects and joints.
  world_ = std::move(fresh);
}

}  // namespace engine
