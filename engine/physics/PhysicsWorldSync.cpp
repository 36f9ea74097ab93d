// Keeping the Bullet world in step with the components: building and removing its
// objects when colliders, bodies and joints change, moving it to the Transforms
// before a step and the Transforms to it after.
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsDetail.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using namespace physics_detail;

// --- world upkeep ---

void Physics::Detach(Collider& c) {
  if (!c.placed_) return;
  Rigidbody* rb = c.attached_;
  if (c.objectInWorld_) RemoveOwnObject(c);
  if (rb != nullptr) {
    // A solid is part of its body's shape, so the body leaves the world before that shape can
    // change and is marked for a rebuild. A follower has an object of its own and leaves the body
    // as it is.
    if (!c.asFollower_) {
      EraseItem(rb->solids_, &c);
      RemoveBodyFromWorld(*rb);
      rb->needsBuild_ = true;
    } else {
      EraseItem(rb->followers_, &c);
    }
  }
  c.attached_ = nullptr;
  c.placed_ = false;
  // Marked as unplaced and dirty, a collider still registered is given a new place by the next
  // FlushNow.
  c.dirty_ = true;
  dirty_ = true;
}

void Physics::RemoveOwnObject(Collider& c) {
  if (!c.objectInWorld_) return;
  world_->world->removeCollisionObject(c.object_.get());
  c.objectInWorld_ = false;
}

void Physics::RemoveBodyFromWorld(Rigidbody& rb) {
  if (!rb.inWorld_) return;
  // A Bullet constraint holds references to its two bodies, so joints are taken out before the
  // body. Marking them dirty makes the flush build them again once it is back.
  for (Joint* j : joints_)
    if (j->inWorld_ && (j->builtSelf_ == &rb || j->builtConnected_ == &rb)) {
      RemoveJoint(*j);
      j->dirty_ = true;
    }
  world_->world->removeRigidBody(rb.body_.get());
  rb.inWorld_ = false;
  dirty_ = true;
}

void Physics::RemoveJoint(Joint& j) {
  if (j.inWorld_) {
    world_->world->removeConstraint(j.constraint_.get());
    j.inWorld_ = false;
  }
  // Destroyed after it has left the world, which holds a plain pointer to it. Clearing the built
  // bodies keeps RemoveBodyFromWorld from matching this joint.
  j.constraint_.reset();
  j.builtSelf_ = nullptr;
  j.builtConnected_ = nullptr;
}

void Physics::EnsureShape(Collider& c, Vector3 scale) {
  if (c.shape_ && !c.shapeDirty_ && c.shapeScale_ == scale) return;
  // This frees the old shape, so an object using it must be out of the world by now. BuildBody and
  // BuildOwnObject both remove theirs first.
  c.shape_.reset();
  c.shape_ = c.CreateShape(scale);
  // Lets a Bullet shape be traced back to its collider.
  c.shape_->setUserPointer(&c);
  c.shapeScale_ = scale;
  c.shapeDirty_ = false;
}

void Physics::RefreshInfo(Collider& c) {
  ObjectInfo& i = *c.info_;
  // Starts from defaults so that no flag survives from an earlier role of the collider.
  i = ObjectInfo{};
  i.single = &c;
  i.trigger = c.asTrigger_;
  i.bodyId = c.attached_ != nullptr ? c.attached_->InstanceId() : 0;
  i.dynamic = c.attached_ != nullptr && !c.attached_->isKinematic_;
  int layer = ClampLayer(c.layer_);
  i.layerBits = 1u << layer;
  i.collideMask = layerMatrix_[layer];
  i.ignores = c.ignoreCount_ > 0;
}

void Physics::RefreshInfo(Rigidbody& rb) {
  ObjectInfo& i = *rb.info_;
  i = ObjectInfo{};
  i.body = &rb;
  i.bodyId = rb.InstanceId();
  i.compound = rb.solids_.size() > 1;
  // A single collider is named directly. With several, the child index of a contact has to pick
  // one out of solids_.
  i.single = rb.solids_.size() == 1 ? rb.solids_[0] : nullptr;
  i.empty = rb.solids_.empty();
  i.dynamic = !rb.isKinematic_;
  for (const Collider* c : rb.solids_) {
    int layer = ClampLayer(c->layer_);
    i.layerBits |= 1u << layer;
    i.collideMask |= layerMatrix_[layer];
    i.ignores = i.ignores || c->ignoreCount_ > 0;
  }
}

void Physics::Flush() {
  // While this count is above zero, queries see the world as the last step left it and pending
  // changes wait.
  if (asOfLastStep_ > 0) return;
  // Re-parenting and layer changes decide which body a collider rides on and what it
  // meets; nothing tells the world of them but these counts.
  const uint64_t structure = Transform::ParentChanges() + GameObject::LayerChanges();
  if (!dirty_ && structure == seenStructure_) return;
  // Returns before the count is stored: a change noticed during a step is thus still seen as new
  // by the next Flush.
  if (inStep_ || flushing_) return;
  seenStructure_ = structure;
  FlushNow();
}

void Physics::FlushNow() {
  if (inStep_ || flushing_) return;
  // Guards against a nested flush, which would walk and change the same lists.
  flushing_ = true;
  // 1. Every collider to its container: a body's compound, a body's trigger rider, or
  //    a static object of its own. Re-parenting and layer changes show up here.
  for (Collider* c : colliders_) {
    Rigidbody* owner = FindOwner(*c);
    int layer = c->gameObject().Layer();
    // Filtering works on whole objects, so a solid on another layer than its body cannot join the
    // body's shape. It gets an object of its own that follows the body, as a trigger does.
    bool follower = owner != nullptr && (c->isTrigger_ || owner->gameObject().Layer() != layer);
    bool changed = c->dirty_ || !c->placed_ || owner != c->attached_ || c->isTrigger_ != c->asTrigger_ ||
                   layer != c->layer_ || follower != c->asFollower_;
    if (!changed) continue;
    // Meshes collide as triangles when static and as hulls on a body.
    if ((owner != nullptr) != (c->attached_ != nullptr) || !c->placed_) c->shapeDirty_ = true;
    // Must run before the fields below are overwritten: it uses the old attached_ and asFollower_
    // to find the list and object to leave.
    Detach(*c);
    c->layer_ = layer;
    c->asTrigger_ = c->isTrigger_;
    c->asFollower_ = follower;
    c->attached_ = owner;
    // Detach has just set this flag, so it is cleared after it and not before.
    c->dirty_ = false;
    c->placed_ = true;
    if (owner != nullptr) {
      if (!c->asFollower_) {
        // Kept in creation order, which makes the child order of the compound independent of the
        // order in which colliders were attached.
        InsertById(owner->solids_, c);
        RemoveBodyFromWorld(*owner);
        owner->needsBuild_ = true;
      } else {
        InsertById(owner->followers_, c);
      }
    }
  }
  // 2. Bodies whose colliders or settings changed.
  for (Rigidbody* rb : bodies_)
    if (rb->needsBuild_) BuildBody(*rb);
  // 3. Static colliders and triggers, once their bodies are in place.
  for (Collider* c : colliders_)
    if (c->placed_ && (c->attached_ == nullptr || c->asFollower_) && !c->objectInWorld_) BuildOwnObject(*c);
  // 4. Joints whose bodies came (back) into the world.
  for (Joint* j : joints_)
    if (j->dirty_) BuildJoint(*j);
  flushing_ = false;
  // Cleared last, because Detach and RemoveBodyFromWorld set it again during the flush. A joint
  // that could not be built keeps its own flag and is tried at the next flush.
  dirty_ = false;
}

void Physics::BuildBody(Rigidbody& rb) {
  RemoveBodyFromWorld(rb);
  btDiscreteDynamicsWorld& w = *world_->world;
  Pose bp = WorldPose(rb.transform());
  btTransform objT = RigidOf(bp);
  btTransform objInv = objT.inverse();

  rb.compound_.reset();
  for (Collider* c : rb.solids_) {
    Pose cp = WorldPose(c->transform());
    EnsureShape(*c, cp.scale);
    // The shape's pose as seen from the body's object. With the body at (10,0,0), the collider at
    // (10,2,0), centre (0,0.5,0), no rotation and scale 1, this is (0,2.5,0).
    c->localInBody_->t = objInv * (RigidOf(cp) * CenterOffset(*c, cp.scale));
  }

  btCollisionShape* shape = nullptr;
  btTransform com = btTransform::getIdentity();
  btVector3 unitInertia(1, 1, 1);
  const size_t n = rb.solids_.size();
  if (n == 0) {
    // Bullet needs some shape on a body. One without solids still moves and can carry joints, with
    // a small made-up inertia.
    if (!rb.emptyShape_) rb.emptyShape_ = std::make_unique<btEmptyShape>();
    shape = rb.emptyShape_.get();
    unitInertia = btVector3(0.1f, 0.1f, 0.1f);
  } else if (n == 1) {
    Collider* c = rb.solids_[0];
    shape = c->shape_.get();
    // With one collider the body's frame is laid onto the shape itself, so no compound is needed
    // to hold an offset.
    com = c->localInBody_->t;
    shape->calculateLocalInertia(1, unitInertia);
  } else {
    rb.compound_ = std::make_unique<btCompoundShape>(true, static_cast<int>(n));
    std::vector<btScalar> masses(n);
    double total = 0;
    for (size_t i = 0; i < n; ++i) {
      Collider* c = rb.solids_[i];
      // Mass is shared out by volume, and the floor keeps the total above zero for the division
      // below. Volumes 3 and 1 give shares of 0.75 and 0.25.
      float v = std::max(c->Volume(c->shapeScale_), 1e-9f);
      masses[i] = v;
      total += v;
      rb.compound_->addChildShape(c->localInBody_->t, c->shape_.get());
    }
    for (auto& m : masses) m = static_cast<btScalar>(m / total);
    // Yields the centre of mass, axes in which the inertia is diagonal, and that inertia for a
    // total mass of 1.
    rb.compound_->calculatePrincipalAxisTransform(masses.data(), com, unitInertia);
    btTransform comInv = com.inverse();
    // Bullet takes a body's origin as its centre of mass, so the children are shifted to be
    // relative to it. The bounds are left alone in the loop and computed once afterwards.
    for (size_t i = 0; i < n; ++i)
      rb.compound_->updateChildTransform(static_cast<int>(i), comInv * rb.solids_[i]->localInBody_->t, false);
    rb.compound_->recalculateLocalAabb();
    shape = rb.compound_.get();
  }
  // Bullet reads an inertia of zero as an axis that cannot turn. The negated test replaces NaN as
  // well.
  for (int k = 0; k < 3; ++k)
    if (!(unitInertia[k] > 0)) unitInertia[k] = 1e-6f;
  rb.unitInertia_ = FromBt(unitInertia);
  // Leads from the object's frame to the centre of mass frame Bullet simulates. The inverse brings
  // results back to the Transform in WriteBack.
  rb.comLocal_->t = com;
  rb.comLocalInv_->t = com.inverse();

  // The Bullet body outlives rebuilds, so its velocity carries over when just the shape changes.
  const bool created = !rb.body_;
  if (created) {
    btRigidBody::btRigidBodyConstructionInfo info(rb.SimulatedMass(), nullptr, shape, unitInertia * rb.SimulatedMass());
    rb.body_ = std::make_unique<btRigidBody>(info);
  }
  btRigidBody* body = rb.body_.get();
  body->setCollisionShape(shape);
  body->setUserPointer(rb.info_.get());
  body->setSleepingThresholds(0.1f, 0.1f);
  rb.ApplyMass();
  rb.ApplyDamping();
  rb.ApplyFactors();
  rb.ApplyGravity();
  rb.ApplyMaterial();
  btTransform comWorld = objT * com;
  body->setWorldTransform(comWorld);
  // Bullet derives a kinematic body's velocity from the gap between this pose and the world pose.
  // Setting both alike means that being rebuilt does not count as moving.
  body->setInterpolationWorldTransform(comWorld);
  body->setInterpolationLinearVelocity(btVector3(0, 0, 0));
  body->setInterpolationAngularVelocity(btVector3(0, 0, 0));
  if (created) {
    // Velocity, force and torque given before the Bullet body existed are handed over once; the
    // pending ones are then cleared so that they are not applied twice.
    body->setLinearVelocity(ToBt(rb.velocity_));
    body->setAngularVelocity(ToBt(rb.angularVelocity_));
    if (!(rb.pendingForce_ == Vector3{})) body->applyCentralForce(ToBt(rb.pendingForce_));
    if (!(rb.pendingTorque_ == Vector3{})) body->applyTorque(ToBt(rb.pendingTorque_));
    rb.pendingForce_ = {};
    rb.pendingTorque_ = {};
  } else if (rb.builtKinematic_ != rb.isKinematic_) {
    // Switching between kinematic and dynamic drops the velocity, which belonged to the other way
    // of moving.
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
  }
  // The world inertia depends on the rotation, so it follows the new world transform.
  body->updateInertiaTensor();
  if (rb.isKinematic_) {
    body->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    // DISABLE_DEACTIVATION stays in force against a plain activate call. A body that was kinematic
    // needs the forced state, or it would never sleep again.
    if (body->getActivationState() == DISABLE_DEACTIVATION && rb.builtKinematic_)
      body->forceActivationState(ACTIVE_TAG);
    body->activate(true);
  }
  rb.builtKinematic_ = rb.isKinematic_;
  // Filled in before the body is added, as adding it may already ask for pairs. Group 1 and mask
  // -1 exclude nothing by themselves: layers are kept in this record.
  RefreshInfo(rb);
  w.addRigidBody(body, 1, -1);
  rb.inWorld_ = true;
  rb.needsBuild_ = false;
  rb.everBuilt_ = true;
  // The Transform pose this build used. SyncBodies compares against it and so does not take the
  // rebuild for a move.
  rb.snapPos_ = bp.position;
  rb.snapRot_ = bp.rotation;
  rb.snapScale_ = bp.scale;
  rb.depth_ = bp.depth;
  writeOrderDirty_ = true;
  // Joints on this body were taken out with it and wait, dirty, for the flush.
  for (Collider* f : rb.followers_) RefreshInfo(*f);
}

void Physics::BuildOwnObject(Collider& c) {
  // The object leaves the world before EnsureShape may free the shape it uses.
  RemoveOwnObject(c);
  Pose cp = WorldPose(c.transform());
  EnsureShape(c, cp.scale);
  if (!c.object_) c.object_ = std::make_unique<btCollisionObject>();
  btCollisionObject* o = c.object_.get();
  o->setCollisionShape(c.shape_.get());
  o->setUserPointer(c.info_.get());
  btTransform shapeWorld = RigidOf(cp) * CenterOffset(c, cp.scale);
  // A trigger's contacts are still found, but the solver does not push anything apart because of
  // them.
  int flags = c.asTrigger_ ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
  if (c.attached_ != nullptr) {
    // A trigger or a held solid riding on a body: moved with its Transform every step.
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    o->setCollisionFlags(flags);
    o->forceActivationState(DISABLE_DEACTIVATION);
    Pose bp = WorldPose(c.attached_->transform());
    c.localInBody_->t = RigidOf(bp).inverse() * shapeWorld;
  } else {
    flags |= btCollisionObject::CF_STATIC_OBJECT;
    o->setCollisionFlags(flags);
    // Starts asleep so that it does not keep resting bodies busy; SyncStatics wakes it when it
    // moves.
    o->forceActivationState(ISLAND_SLEEPING);
    c.snapPos_ = cp.position;
    c.snapRot_ = cp.rotation;
  }
  o->setFriction(c.material_.dynamicFriction);
  o->setRestitution(c.material_.bounciness);
  o->setWorldTransform(shapeWorld);
  o->setInterpolationWorldTransform(shapeWorld);
  RefreshInfo(c);
  world_->world->addCollisionObject(o, 1, -1);
  c.objectInWorld_ = true;
}

void Physics::PlaceFollowers(Rigidbody& rb) {
  if (!rb.inWorld_ || rb.followers_.empty()) return;
  // The object's pose according to the simulation, taken back from the centre of mass. It can be
  // ahead of the Transform, which supplies just the relative offset below: an offset of 1 with the
  // body simulated at x = 5 puts the follower at 6.
  btTransform objW = rb.body_->getWorldTransform() * rb.comLocalInv_->t;
  const btTransform bodyInv = RigidOf(WorldPose(rb.transform())).inverse();
  for (Collider* f : rb.followers_) {
    if (!f->objectInWorld_) continue;
    // Where its Transform is now, relative to the body: a collider under an animated
    // bone (a weapon in the hand) moves against its body from step to step.
    Pose cp = WorldPose(f->transform());
    f->localInBody_->t = bodyInv * (RigidOf(cp) * CenterOffset(*f, cp.scale));
    btTransform w = objW * f->localInBody_->t;
    f->object_->setWorldTransform(w);
    f->object_->setInterpolationWorldTransform(w);
    // The pose was set directly, so the broadphase has to be told, or it would look for pairs at
    // the old place.
    world_->world->updateSingleAabb(f->object_.get());
  }
}

void Physics::BuildJoint(Joint& j) {
  // A broken joint is not built again; clearing the flag stops the flush from trying.
  if (j.broken_) {
    j.dirty_ = false;
    return;
  }
  RemoveJoint(j);
  auto it = world_->bodyByObject.find(&j.gameObject());
  Rigidbody* self = it != world_->bodyByObject.end() ? it->second : nullptr;
  if (self == nullptr) {
    // The joint is tried again at later flushes, so the warning is limited to one per joint.
    if (!j.warned_) Log::Warning("The joint on '" + j.gameObject().Name() + "' needs a Rigidbody on its object");
    j.warned_ = true;
    return;  // stays dirty: built once the body is there
  }
  if (!self->inWorld_) return;
  Rigidbody* conn = j.connected_.Get();
  // Leaves the joint dirty too: it waits until the connected body is registered and in the world.
  if (conn != nullptr && (!conn->registered_ || !conn->inWorld_)) return;
  if (conn == self) {
    if (!j.warned_) Log::Warning("The joint on '" + j.gameObject().Name() + "' is connected to its own body");
    j.warned_ = true;
    return;
  }
  // The frames are kept across rebuilds, so that a joint rebuilt in mid-motion keeps its first
  // rest pose and does not take the bent one as new. Another connected body renews the connected
  // side alone.
  if (!j.framesValid_ || j.framesFor_ != conn) {
    Pose sp = WorldPose(self->transform());
    if (!j.framesValid_) {
      Vector3 x = j.axis_.Normalized();
      // A zero axis falls back to the right vector, as the frame below needs a unit x.
      if (x.SqrMagnitude() < 1e-12f) x = Vector3::Right();
      Vector3 y = Vector3::ProjectOnPlane(j.SecondaryAxisLocal(), x).Normalized();
      // A secondary axis parallel to x leaves nothing after the projection. With x = (0,1,0) and
      // secondary (0,2,0) up fails as well, and forward gives the y axis.
      if (y.SqrMagnitude() < 1e-12f) {
        y = Vector3::ProjectOnPlane(Vector3::Up(), x).Normalized();
        if (y.SqrMagnitude() < 1e-12f) y = Vector3::ProjectOnPlane(Vector3::Forward(), x).Normalized();
      }
      Vector3 z = Vector3::Cross(x, y);
      // Bullet takes the matrix row by row, so the three axes end up as its columns.
      btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
      j.frameInSelf_->t = btTransform(basis, ToBt(Vector3::Scale(sp.scale, j.anchor_)));
    }
    btTransform jointWorld = RigidOf(sp) * j.frameInSelf_->t;
    if (conn != nullptr) {
      Pose cp = WorldPose(conn->transform());
      // Both frames describe the same place in the world at this moment, so the joint starts
      // without any error to correct.
      j.frameInConnected_->t = RigidOf(cp).inverse() * jointWorld;
      j.connectedAnchor_ = conn->transform().InverseTransformPoint(FromBt(jointWorld.getOrigin()));
    } else {
      // Without a connected body the other side is the world, and its frame is the world pose
      // itself.
      j.frameInConnected_->t = jointWorld;
      j.connectedAnchor_ = FromBt(jointWorld.getOrigin());
    }
    j.framesFor_ = conn;
    j.framesValid_ = true;
  }
  // Constraints work from the centre of mass, while the stored frames are relative to the objects.
  // Converting here lets the stored ones survive a change of the centre.
  BtTransform frameB{self->comLocalInv_->t * j.frameInSelf_->t};
  BtTransform frameA{conn != nullptr ? conn->comLocalInv_->t * j.frameInConnected_->t : j.frameInConnected_->t};
  // The connected body is A and the joint's own body is B; the frames have to be passed in the
  // same order. Bullet's shared fixed body stands in for the world.
  btRigidBody& rbA = conn != nullptr ? *conn->body_ : btTypedConstraint::getFixedBody();
  j.constraint_ = j.CreateConstraint(rbA, *self->body_, frameA, frameB);
  j.ApplySettings(*j.constraint_);
  float limit = std::min(j.breakForce_, j.breakTorque_);
  // Bullet compares an impulse per step, so the force is multiplied by the step time: a limit of
  // 500 at a step of 0.02 s would be 10. The lower of the two limits decides, and an infinite one
  // means unbreakable.
  j.constraint_->setBreakingImpulseThreshold(std::isfinite(limit) ? limit * Engine::kFixedDeltaTime : SIMD_INFINITY);
  // Bullet's argument switches collision between the linked bodies off, hence the negation.
  world_->world->addConstraint(j.constraint_.get(), !j.enableCollision_);
  j.inWorld_ = true;
  j.dirty_ = false;
  j.builtSelf_ = self;
  j.builtConnected_ = conn;
}

void Physics::SyncStatics() {
  btDiscreteDynamicsWorld& w = *world_->world;
  for (Collider* c : colliders_) {
    if (!c->objectInWorld_ || c->attached_ != nullptr) continue;
    Pose p = WorldPose(c->transform());
    // Scale is baked into the shape, so a new one is built; BuildOwnObject also records the new
    // pose.
    if (!(p.scale == c->shapeScale_)) {
      c->shapeDirty_ = true;
      BuildOwnObject(*c);
      continue;
    }
    // An exact comparison, so a static that has not been touched costs no broadphase update.
    if (p.position == c->snapPos_ && p.rotation == c->snapRot_) continue;
    c->snapPos_ = p.position;
    c->snapRot_ = p.rotation;
    btTransform t = RigidOf(p) * CenterOffset(*c, p.scale);
    c->object_->setWorldTransform(t);
    c->object_->setInterpolationWorldTransform(t);
    // A static collider that moves (a bullet, a held weapon) must meet resting bodies
    // too: from now on it counts as awake.
    c->object_->forceActivationState(ACTIVE_TAG);
    w.updateSingleAabb(c->object_.get());
  }
}

void Physics::SyncBodies() {
  btDiscreteDynamicsWorld& w = *world_->world;
  for (Rigidbody* rb : bodies_) {
    if (!rb->inWorld_) continue;
    btRigidBody* body = rb->body_.get();
    Pose p = WorldPose(rb->transform());
    if (p.depth != rb->depth_) {
      rb->depth_ = p.depth;
      writeOrderDirty_ = true;
    }
    // A rescaled body gets its shapes rebuilt at the next step.
    if (!(p.scale == rb->snapScale_)) {
      // Stored at once so that the same rescale is not reported again before the flush has rebuilt
      // the body.
      rb->snapScale_ = p.scale;
      for (Collider* c : rb->solids_) c->dirty_ = true;
      for (Collider* c : rb->followers_) c->dirty_ = true;
      dirty_ = true;
    }
    const btTransform& com = rb->comLocal_->t;
    if (rb->isKinematic_) {
      // A requested move goes before the Transform. The request stays set here because WriteBack
      // still has to write it to the Transform.
      Vector3 pos = rb->hasMovePosition_ ? rb->movePosition_ : p.position;
      Quaternion rot = rb->hasMoveRotation_ ? rb->moveRotation_ : p.rotation;
      // Bullet takes the kinematic velocity from the move over the step.
      body->setWorldTransform(btTransform(ToBt(rot), ToBt(pos)) * com);
    } else {
      bool moved = !(p.position == rb->snapPos_) || !(p.rotation == rb->snapRot_);
      // The Transform was changed from outside since the last write, or a move was asked for. If
      // just a rotation was requested, the position is still the Transform's.
      if (moved || rb->hasMovePosition_ || rb->hasMoveRotation_) {
        Vector3 pos = rb->hasMovePosition_ ? rb->movePosition_ : p.position;
        Quaternion rot = rb->hasMoveRotation_ ? rb->moveRotation_ : p.rotation;
        btTransform t = btTransform(ToBt(rot), ToBt(pos)) * com;
        body->setWorldTransform(t);
        body->setInterpolationWorldTransform(t);
        body->activate(true);
        w.updateSingleAabb(body);
        rb->snapPos_ = p.position;
        rb->snapRot_ = p.rotation;
        // Used up here, unlike for a kinematic body: after the step the simulated pose is written
        // back instead.
        rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
      }
      btVector3 av = body->getAngularVelocity();
      btScalar maxAv = std::max(0.0f, rb->maxAngularVelocity_);
      // Scales the spin down and keeps its axis: (0,0,20) with a limit of 7 becomes (0,0,7). A
      // body without spin never gets here, so length is not zero.
      if (av.length2() > maxAv * maxAv) body->setAngularVelocity(av * (maxAv / av.length()));
    }
    // The state before the solver runs, which DeliverNotices uses for relative velocities.
    rb->prevVelocity_ = FromBt(body->getLinearVelocity());
    rb->prevAngularVelocity_ = FromBt(body->getAngularVelocity());
    rb->prevCenter_ = FromBt(body->getWorldTransform().getOrigin());
    // Comes after the body has its pose for this step, since followers are placed from it.
    PlaceFollowers(*rb);
  }
}

void Physics::Teleport(Rigidbody& rb) {
  if (!rb.inWorld_) return;
  Pose p = WorldPose(rb.transform());
  btTransform t = RigidOf(p) * rb.comLocal_->t;
  rb.body_->setWorldTransform(t);
  // Moving both poses together makes this a jump and not a motion, so a kinematic body gains no
  // velocity from it.
  rb.body_->setInterpolationWorldTransform(t);
  if (!rb.isKinematic_) rb.body_->activate(true);
  world_->world->updateSingleAabb(rb.body_.get());
  // Recorded as known, or the next SyncBodies would apply the same move again.
  rb.snapPos_ = p.position;
  rb.snapRot_ = p.rotation;
  PlaceFollowers(rb);
}

void Physics::SortWriteOrder() {
  writeOrder_.assign(bodies_.begin(), bodies_.end());
  std::sort(writeOrder_.begin(), writeOrder_.end(), [](const Rigidbody* a, const Rigidbody* b) {
    // Depth puts a parent before its descendants; the id makes the order among equals repeatable.
    if (a->depth_ != b->depth_) return a->depth_ < b->depth_;
    return a->InstanceId() < b->InstanceId();
  });
  writeOrderDirty_ = false;
}

void Physics::WriteBack() {
  if (writeOrderDirty_) SortWriteOrder();
  // Parents before children: a child's world pose is set after its parent moved.
  for (Rigidbody* rb : writeOrder_) {
    if (!rb->inWorld_) continue;
    Transform& t = rb->transform();
    if (rb->isKinematic_) {
      // The step has carried the body to the requested pose, so its Transform catches up and the
      // request ends.
      if (rb->hasMovePosition_) t.SetPosition(rb->movePosition_);
      if (rb->hasMoveRotation_) t.SetRotation(rb->moveRotation_);
      rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
      continue;
    }
    // The simulated pose is that of the centre of mass; the inverse offset gives the pose of the
    // object's origin.
    btTransform obj = rb->body_->getWorldTransform() * rb->comLocalInv_->t;
    t.SetPosition(FromBt(obj.getOrigin()));
    t.SetRotation(FromBt(obj.getRotation()));
  }
  // A second pass, because writing one body can move others below it in the tree. The pose is read
  // back from the Transform, as SyncBodies compares exactly and a rounding difference would look
  // like a move.
  for (Rigidbody* rb : writeOrder_) {
    if (!rb->inWorld_) continue;
    if (!rb->isKinematic_) {
      Pose p = WorldPose(rb->transform());
      rb->snapPos_ = p.position;
      rb->snapRot_ = p.rotation;
    }
    PlaceFollowers(*rb);
  }
}

void Physics::CheckBrokenJoints() {
  Notices& n = *notices_;
  n.broken.clear();
  n.brokenForces.clear();
  for (Joint* j : joints_) {
    // Bullet disables a constraint whose impulse went over its threshold, so a disabled one in the
    // world is taken as broken.
    if (!j->inWorld_ || j->constraint_->isEnabled()) continue;
    // The limit itself is reported, not a measured force, and it is read before any callback can
    // change it.
    float force = std::min(j->breakForce_, j->breakTorque_);
    RemoveJoint(*j);
    j->broken_ = true;
    j->dirty_ = false;
    // Callbacks wait until this walk is over, as they may add or remove joints and so change
    // joints_.
    n.broken.emplace_back(j);
    n.brokenForces.push_back(force);
  }
  for (size_t i = 0; i < n.broken.size(); ++i) {
    Joint* j = n.broken[i].Get();
    if (j == nullptr) continue;
    if (j->onBreak_) j->onBreak_(n.brokenForces[i]);
    // Looked up again because the callback may have destroyed the joint itself.
    if (Joint* still = n.broken[i].Get()) Object::Destroy(still);
  }
}
}  // namespace engine
