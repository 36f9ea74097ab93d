#include "engine/physics/Physics.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>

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

namespace {

Physics* g_current = nullptr;

// Touching surfaces use the average of their friction and bounciness.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

struct SavedGlobals {
  btShapePairCallback childPair = nullptr;
  btShapePairCallback compoundPair = nullptr;
  CalculateCombinedCallback friction = nullptr;
  CalculateCombinedCallback restitution = nullptr;
};
SavedGlobals g_saved;

// What a caller's result list is given at once: a ball among fighters meets a few dozen limbs.
constexpr size_t kResultRoom = 32;

int ClampLayer(int layer) { return layer >= 0 && layer < 32 ? layer : 0; }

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

// Offset of a collider's shape from its object's origin, in world units.
btTransform CenterOffset(const Collider& c, Vector3 scale) {
  return btTransform(btQuaternion::getIdentity(), ToBt(Vector3::Scale(scale, c.Center())));
}

}  // namespace

// --- the Bullet objects ---

namespace physics_detail {

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
  const ObjectInfo* a = InfoOf(static_cast<btCollisionObject*>(proxy0->m_clientObject));
  const ObjectInfo* b = InfoOf(static_cast<btCollisionObject*>(proxy1->m_clientObject));
  if (a == nullptr || b == nullptr) return false;
  return physics_->ShouldPair(*a, *b);
}

World::World(Physics* physics) {
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  filter = std::make_unique<PairFilter>(physics);
  world->getPairCache()->setOverlapFilterCallback(filter.get());
  // Only moving objects need their boxes refreshed each step; static ones are
  // refreshed when we move them.
  world->setForceUpdateAllAabbs(false);
  btContactSolverInfo& info = world->getSolverInfo();
  info.m_numIterations = 10;
  info.m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
  queryShape = std::make_unique<btSphereShape>(btScalar(1));
  queryObject = std::make_unique<btCollisionObject>();
  queryObject->setCollisionShape(queryShape.get());
}

World::~World() {
  for (int i = world->getNumConstraints() - 1; i >= 0; --i) world->removeConstraint(world->getConstraint(i));
  for (int i = world->getNumCollisionObjects() - 1; i >= 0; --i)
    world->removeCollisionObject(world->getCollisionObjectArray()[i]);
  world.reset();
  solver.reset();
  broadphase.reset();
  dispatcher.reset();
  config.reset();
}

}  // namespace physics_detail

// --- module lifetime ---

Physics* Physics::Current() { return g_current; }

Physics::Physics() : world_(std::make_unique<physics_detail::World>(this)), notices_(std::make_unique<Notices>()) {
  std::fill(std::begin(layerMatrix_), std::end(layerMatrix_), kAllLayers);
  previous_ = g_current;
  g_current = this;
  if (previous_ == nullptr) {
    g_saved = {gCompoundChildShapePairCallback, gCompoundCompoundChildShapePairCallback,
               gCalculateCombinedFrictionCallback, gCalculateCombinedRestitutionCallback};
  }
  gCompoundChildShapePairCallback = &Physics::ChildPairCallback;
  gCompoundCompoundChildShapePairCallback = &Physics::ChildPairCallback;
  gCalculateCombinedFrictionCallback = &AverageFriction;
  gCalculateCombinedRestitutionCallback = &AverageRestitution;

  btDiscreteDynamicsWorld& w = *world_->world;
  w.setGravity(ToBt(gravity_));
  w.setInternalTickCallback(&Physics::PreTick, this, true);
  w.setInternalTickCallback(&Physics::PostTick, this, false);

  // Components that woke before the module was added.
  if (Engine* e = Engine::Current()) {
    for (Rigidbody* rb : e->FindObjectsOfType<Rigidbody>())
      if (rb->IsActiveAndEnabled()) Register(*rb);
    for (Collider* c : e->FindObjectsOfType<Collider>())
      if (c->IsActiveAndEnabled()) Register(*c);
    for (Joint* j : e->FindObjectsOfType<Joint>())
      if (j->IsActiveAndEnabled()) Register(*j);
  }
}

Physics::~Physics() {
  // Scenes are normally torn down first; let go of whatever is still registered.
  while (!joints_.empty()) Unregister(*joints_.back());
  while (!colliders_.empty()) Unregister(*colliders_.back());
  while (!bodies_.empty()) Unregister(*bodies_.back());
  world_.reset();
  if (g_current == this) g_current = previous_;
  if (g_current == nullptr) {
    gCompoundChildShapePairCallback = g_saved.childPair;
    gCompoundCompoundChildShapePairCallback = g_saved.compoundPair;
    gCalculateCombinedFrictionCallback = g_saved.friction;
    gCalculateCombinedRestitutionCallback = g_saved.restitution;
  }
}

btDiscreteDynamicsWorld& Physics::NativeWorld() { return *world_->world; }

int Physics::BodyCount() const {
  int n = 0;
  for (const Rigidbody* rb : bodies_) n += rb->inWorld_ ? 1 : 0;
  return n;
}

int Physics::CollisionObjectCount() const { return world_->world->getNumCollisionObjects(); }

void Physics::SetGravity(Vector3 gravity) {
  gravity_ = gravity;
  world_->world->setGravity(ToBt(gravity));
  for (Rigidbody* rb : bodies_) {
    rb->ApplyGravity();
    if (rb->body_) rb->body_->activate();
  }
}

// --- layers and ignore pairs ---

void Physics::SetLayerCollision(int layerA, int layerB, bool collides) {
  if (layerA < 0 || layerA >= 32 || layerB < 0 || layerB >= 32) {
    Log::Error("SetLayerCollision: layers must be between 0 and 31");
    return;
  }
  uint32_t before = layerMatrix_[layerA];
  uint32_t otherBefore = layerMatrix_[layerB];
  if (collides) {
    layerMatrix_[layerA] |= 1u << layerB;
    layerMatrix_[layerB] |= 1u << layerA;
  } else {
    layerMatrix_[layerA] &= ~(1u << layerB);
    layerMatrix_[layerB] &= ~(1u << layerA);
  }
  if (before == layerMatrix_[layerA] && otherBefore == layerMatrix_[layerB]) return;
  // Pairs are decided when objects first meet: put every object back so that
  // existing pairs are decided again.
  for (Collider* c : colliders_) ColliderChanged(*c);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) const {
  if (layerA < 0 || layerA >= 32 || layerB < 0 || layerB >= 32) return false;
  return (layerMatrix_[layerA] & (1u << layerB)) == 0;
}

uint32_t Physics::GetLayerCollisionMask(int layer) const { return layer >= 0 && layer < 32 ? layerMatrix_[layer] : 0; }

void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
  if (a == nullptr || b == nullptr || a == b) return;
  PairKey key = PairKey::Of(a->InstanceId(), b->InstanceId());
  auto& set = world_->ignoredPairs;
  if (ignore) {
    if (!set.insert(key).second) return;
    ++a->ignoreCount_;
    ++b->ignoreCount_;
  } else {
    if (set.erase(key) == 0) return;
    --a->ignoreCount_;
    --b->ignoreCount_;
  }
  if (a->registered_) ColliderChanged(*a);
  if (b->registered_) ColliderChanged(*b);
}

bool Physics::GetIgnoreCollision(const Collider* a, const Collider* b) const {
  if (a == nullptr || b == nullptr) return false;
  return IsIgnoredPair(*a, *b);
}

bool Physics::IsIgnoredPair(const Collider& a, const Collider& b) const {
  if (a.ignoreCount_ <= 0 || b.ignoreCount_ <= 0) return false;
  return world_->ignoredPairs.count(PairKey::Of(a.InstanceId(), b.InstanceId())) != 0;
}

void Physics::ForgetIgnores(Collider& c) {
  if (c.ignoreCount_ <= 0) return;
  const uint64_t id = c.InstanceId();
  auto& set = world_->ignoredPairs;
  for (auto it = set.begin(); it != set.end();) {
    if (it->lo == id || it->hi == id)
      it = set.erase(it);
    else
      ++it;
  }
  c.ignoreCount_ = 0;
}

bool Physics::CollidersMayTouch(const Collider& a, const Collider& b) const {
  if ((layerMatrix_[ClampLayer(a.layer_)] & (1u << ClampLayer(b.layer_))) == 0) return false;
  return !IsIgnoredPair(a, b);
}

bool Physics::ShouldPair(const ObjectInfo& a, const ObjectInfo& b) const {
  if (a.empty || b.empty) return false;
  if (a.bodyId != 0 && a.bodyId == b.bodyId) return false;
  if (a.trigger || b.trigger) {
    // A trigger needs a body on one side; two static triggers never meet.
    if (a.bodyId == 0 && b.bodyId == 0) return false;
  } else if (!a.dynamic && !b.dynamic) {
    return false;  // static and kinematic solids do not push each other
  }
  if ((a.layerBits & b.collideMask) == 0) return false;
  // Compound bodies decide child by child (ChildPairCallback).
  if ((a.ignores || b.ignores) && !a.compound && !b.compound && a.single != nullptr && b.single != nullptr &&
      IsIgnoredPair(*a.single, *b.single))
    return false;
  return true;
}

bool Physics::ChildPairCallback(const btCollisionShape* a, const btCollisionShape* b) {
  const auto* ca = static_cast<const Collider*>(a->getUserPointer());
  const auto* cb = static_cast<const Collider*>(b->getUserPointer());
  if (ca == nullptr || cb == nullptr || g_current == nullptr) return true;
  return g_current->CollidersMayTouch(*ca, *cb);
}

Collider* Physics::ColliderOf(const btCollisionObject* object, int childIndex) const {
  const ObjectInfo* info = InfoOf(object);
  if (info == nullptr) return nullptr;
  if (info->compound) {
    if (info->body == nullptr || childIndex < 0 || childIndex >= static_cast<int>(info->body->solids_.size()))
      return nullptr;
    return info->body->solids_[static_cast<size_t>(childIndex)];
  }
  return info->single;
}

Collider* Physics::ColliderOfShape(const btCollisionObject* object, const btCollisionShape* shape,
                                   int childIndex) const {
  if (shape != nullptr && shape->getUserPointer() != nullptr) return static_cast<Collider*>(shape->getUserPointer());
  return ColliderOf(object, childIndex);
}

// --- registration ---

void Physics::Register(Collider& c) {
  if (c.registered_) return;
  c.registered_ = true;
  c.physics_ = this;
  c.dirty_ = true;
  c.placed_ = false;
  InsertById(colliders_, &c);
  dirty_ = true;
}

void Physics::Unregister(Collider& c) {
  if (!c.registered_) return;
  Detach(c);
  EraseItem(colliders_, &c);
  c.registered_ = false;
  c.physics_ = nullptr;
  dirty_ = true;
}

void Physics::Register(Rigidbody& rb) {
  if (rb.registered_) return;
  auto [it, inserted] = world_->bodyByObject.emplace(&rb.gameObject(), &rb);
  (void)it;
  if (!inserted) {
    Log::Warning("'" + rb.gameObject().Name() + "' has more than one Rigidbody; only the first one is simulated");
    return;
  }
  rb.registered_ = true;
  rb.physics_ = this;
  rb.needsBuild_ = true;
  InsertById(bodies_, &rb);
  writeOrderDirty_ = true;
  dirty_ = true;
}

void Physics::Unregister(Rigidbody& rb) {
  if (!rb.registered_) return;
  RemoveBodyFromWorld(rb);
  // Its colliders go static or to the next body up the tree at the next flush.
  while (!rb.solids_.empty()) Detach(*rb.solids_.back());
  while (!rb.followers_.empty()) Detach(*rb.followers_.back());
  auto it = world_->bodyByObject.find(&rb.gameObject());
  if (it != world_->bodyByObject.end() && it->second == &rb) world_->bodyByObject.erase(it);
  for (Joint* j : joints_)
    if (j->builtSelf_ == &rb || j->builtConnected_ == &rb) {
      RemoveJoint(*j);
      j->dirty_ = true;
    }
  EraseItem(bodies_, &rb);
  EraseItem(writeOrder_, &rb);
  rb.registered_ = false;
  rb.physics_ = nullptr;
  dirty_ = true;
}

void Physics::Register(Joint& j) {
  if (j.registered_) return;
  j.registered_ = true;
  j.physics_ = this;
  j.dirty_ = true;
  InsertById(joints_, &j);
  dirty_ = true;
}

void Physics::Unregister(Joint& j) {
  if (!j.registered_) return;
  RemoveJoint(j);
  EraseItem(joints_, &j);
  j.registered_ = false;
  j.physics_ = nullptr;
}

void Physics::ColliderChanged(Collider& c) {
  c.dirty_ = true;
  dirty_ = true;
}

void Physics::BodyChanged(Rigidbody& rb) {
  rb.needsBuild_ = true;
  dirty_ = true;
}

void Physics::JointChanged(Joint& j) {
  j.dirty_ = true;
  dirty_ = true;
}

Rigidbody* Physics::FindOwner(const Collider& c) const {
  const auto& map = world_->bodyByObject;
  if (map.empty()) return nullptr;
  for (const Transform* t = &c.transform(); t != nullptr; t = t->Parent()) {
    auto it = map.find(&t->gameObject());
    if (it != map.end()) return it->second;
  }
  return nullptr;
}

// --- world upkeep ---

void Physics::Detach(Collider& c) {
  if (!c.placed_) return;
  Rigidbody* rb = c.attached_;
  if (c.objectInWorld_) RemoveOwnObject(c);
  if (rb != nullptr) {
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
  j.constraint_.reset();
  j.builtSelf_ = nullptr;
  j.builtConnected_ = nullptr;
}

void Physics::EnsureShape(Collider& c, Vector3 scale) {
  if (c.shape_ && !c.shapeDirty_ && c.shapeScale_ == scale) return;
  c.shape_.reset();
  c.shape_ = c.CreateShape(scale);
  c.shape_->setUserPointer(&c);
  c.shapeScale_ = scale;
  c.shapeDirty_ = false;
}

void Physics::RefreshInfo(Collider& c) {
  ObjectInfo& i = *c.info_;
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
  // Re-parenting and layer changes decide which body a collider rides on and what it
  // meets; nothing tells the world of them but these counts.
  const uint64_t structure = Transform::ParentChanges() + GameObject::LayerChanges();
  if (!dirty_ && structure == seenStructure_) return;
  if (inStep_ || flushing_) return;
  seenStructure_ = structure;
  FlushNow();
}

void Physics::FlushNow() {
  if (inStep_ || flushing_) return;
  flushing_ = true;
  // 1. Every collider to its container: a body's compound, a body's trigger rider, or
  //    a static object of its own. Re-parenting and layer changes show up here.
  for (Collider* c : colliders_) {
    Rigidbody* owner = FindOwner(*c);
    int layer = c->gameObject().Layer();
    bool follower = owner != nullptr && (c->isTrigger_ || owner->gameObject().Layer() != layer);
    bool changed = c->dirty_ || !c->placed_ || owner != c->attached_ || c->isTrigger_ != c->asTrigger_ ||
                   layer != c->layer_ || follower != c->asFollower_;
    if (!changed) continue;
    // Meshes collide as triangles when static and as hulls on a body.
    if ((owner != nullptr) != (c->attached_ != nullptr) || !c->placed_) c->shapeDirty_ = true;
    Detach(*c);
    c->layer_ = layer;
    c->asTrigger_ = c->isTrigger_;
    c->asFollower_ = follower;
    c->attached_ = owner;
    c->dirty_ = false;
    c->placed_ = true;
    if (owner != nullptr) {
      if (!c->asFollower_) {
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
    c->localInBody_->t = objInv * (RigidOf(cp) * CenterOffset(*c, cp.scale));
  }

  btCollisionShape* shape = nullptr;
  btTransform com = btTransform::getIdentity();
  btVector3 unitInertia(1, 1, 1);
  const size_t n = rb.solids_.size();
  if (n == 0) {
    if (!rb.emptyShape_) rb.emptyShape_ = std::make_unique<btEmptyShape>();
    shape = rb.emptyShape_.get();
    unitInertia = btVector3(0.1f, 0.1f, 0.1f);
  } else if (n == 1) {
    Collider* c = rb.solids_[0];
    shape = c->shape_.get();
    com = c->localInBody_->t;
    shape->calculateLocalInertia(1, unitInertia);
  } else {
    rb.compound_ = std::make_unique<btCompoundShape>(true, static_cast<int>(n));
    std::vector<btScalar> masses(n);
    double total = 0;
    for (size_t i = 0; i < n; ++i) {
      Collider* c = rb.solids_[i];
      float v = std::max(c->Volume(c->shapeScale_), 1e-9f);
      masses[i] = v;
      total += v;
      rb.compound_->addChildShape(c->localInBody_->t, c->shape_.get());
    }
    for (auto& m : masses) m = static_cast<btScalar>(m / total);
    rb.compound_->calculatePrincipalAxisTransform(masses.data(), com, unitInertia);
    btTransform comInv = com.inverse();
    for (size_t i = 0; i < n; ++i)
      rb.compound_->updateChildTransform(static_cast<int>(i), comInv * rb.solids_[i]->localInBody_->t, false);
    rb.compound_->recalculateLocalAabb();
    shape = rb.compound_.get();
  }
  for (int k = 0; k < 3; ++k)
    if (!(unitInertia[k] > 0)) unitInertia[k] = 1e-6f;
  rb.unitInertia_ = FromBt(unitInertia);
  rb.comLocal_->t = com;
  rb.comLocalInv_->t = com.inverse();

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
  body->setInterpolationWorldTransform(comWorld);
  body->setInterpolationLinearVelocity(btVector3(0, 0, 0));
  body->setInterpolationAngularVelocity(btVector3(0, 0, 0));
  if (created) {
    body->setLinearVelocity(ToBt(rb.velocity_));
    body->setAngularVelocity(ToBt(rb.angularVelocity_));
    if (!(rb.pendingForce_ == Vector3{})) body->applyCentralForce(ToBt(rb.pendingForce_));
    if (!(rb.pendingTorque_ == Vector3{})) body->applyTorque(ToBt(rb.pendingTorque_));
    rb.pendingForce_ = {};
    rb.pendingTorque_ = {};
  } else if (rb.builtKinematic_ != rb.isKinematic_) {
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
  }
  body->updateInertiaTensor();
  if (rb.isKinematic_) {
    body->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    if (body->getActivationState() == DISABLE_DEACTIVATION && rb.builtKinematic_)
      body->forceActivationState(ACTIVE_TAG);
    body->activate(true);
  }
  rb.builtKinematic_ = rb.isKinematic_;
  RefreshInfo(rb);
  w.addRigidBody(body, 1, -1);
  rb.inWorld_ = true;
  rb.needsBuild_ = false;
  rb.everBuilt_ = true;
  rb.snapPos_ = bp.position;
  rb.snapRot_ = bp.rotation;
  rb.snapScale_ = bp.scale;
  rb.depth_ = bp.depth;
  writeOrderDirty_ = true;
  // Joints on this body were taken out with it and wait, dirty, for the flush.
  for (Collider* f : rb.followers_) RefreshInfo(*f);
}

void Physics::BuildOwnObject(Collider& c) {
  RemoveOwnObject(c);
  Pose cp = WorldPose(c.transform());
  EnsureShape(c, cp.scale);
  if (!c.object_) c.object_ = std::make_unique<btCollisionObject>();
  btCollisionObject* o = c.object_.get();
  o->setCollisionShape(c.shape_.get());
  o->setUserPointer(c.info_.get());
  btTransform shapeWorld = RigidOf(cp) * CenterOffset(c, cp.scale);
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
    world_->world->updateSingleAabb(f->object_.get());
  }
}

void Physics::BuildJoint(Joint& j) {
  if (j.broken_) {
    j.dirty_ = false;
    return;
  }
  RemoveJoint(j);
  auto it = world_->bodyByObject.find(&j.gameObject());
  Rigidbody* self = it != world_->bodyByObject.end() ? it->second : nullptr;
  if (self == nullptr) {
    if (!j.warned_) Log::Warning("The joint on '" + j.gameObject().Name() + "' needs a Rigidbody on its object");
    j.warned_ = true;
    return;  // stays dirty: built once the body is there
  }
  if (!self->inWorld_) return;
  Rigidbody* conn = j.connected_.Get();
  if (conn != nullptr && (!conn->registered_ || !conn->inWorld_)) return;
  if (conn == self) {
    if (!j.warned_) Log::Warning("The joint on '" + j.gameObject().Name() + "' is connected to its own body");
    j.warned_ = true;
    return;
  }
  if (!j.framesValid_ || j.framesFor_ != conn) {
    Pose sp = WorldPose(self->transform());
    if (!j.framesValid_) {
      Vector3 x = j.axis_.Normalized();
      if (x.SqrMagnitude() < 1e-12f) x = Vector3::Right();
      Vector3 y = Vector3::ProjectOnPlane(j.SecondaryAxisLocal(), x).Normalized();
      if (y.SqrMagnitude() < 1e-12f) {
        y = Vector3::ProjectOnPlane(Vector3::Up(), x).Normalized();
        if (y.SqrMagnitude() < 1e-12f) y = Vector3::ProjectOnPlane(Vector3::Forward(), x).Normalized();
      }
      Vector3 z = Vector3::Cross(x, y);
      btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
      j.frameInSelf_->t = btTransform(basis, ToBt(Vector3::Scale(sp.scale, j.anchor_)));
    }
    btTransform jointWorld = RigidOf(sp) * j.frameInSelf_->t;
    if (conn != nullptr) {
      Pose cp = WorldPose(conn->transform());
      j.frameInConnected_->t = RigidOf(cp).inverse() * jointWorld;
      j.connectedAnchor_ = conn->transform().InverseTransformPoint(FromBt(jointWorld.getOrigin()));
    } else {
      j.frameInConnected_->t = jointWorld;
      j.connectedAnchor_ = FromBt(jointWorld.getOrigin());
    }
    j.framesFor_ = conn;
    j.framesValid_ = true;
  }
  BtTransform frameB{self->comLocalInv_->t * j.frameInSelf_->t};
  BtTransform frameA{conn != nullptr ? conn->comLocalInv_->t * j.frameInConnected_->t : j.frameInConnected_->t};
  btRigidBody& rbA = conn != nullptr ? *conn->body_ : btTypedConstraint::getFixedBody();
  j.constraint_ = j.CreateConstraint(rbA, *self->body_, frameA, frameB);
  j.ApplySettings(*j.constraint_);
  float limit = std::min(j.breakForce_, j.breakTorque_);
  j.constraint_->setBreakingImpulseThreshold(std::isfinite(limit) ? limit * Engine::kFixedDeltaTime : SIMD_INFINITY);
  world_->world->addConstraint(j.constraint_.get(), !j.enableCollision_);
  j.inWorld_ = true;
  j.dirty_ = false;
  j.builtSelf_ = self;
  j.builtConnected_ = conn;
}

// --- the step ---

void Physics::FixedStep(float dt) {
  Flush();
  SyncStatics();
  SyncBodies();
  inStep_ = true;
  world_->world->stepSimulation(dt, 0);
  inStep_ = false;
  WriteBack();
  CheckBrokenJoints();
  CollectContacts();
  DeliverNotices();
  if (callbacksDirty_) CompactCallbacks();
}

void Physics::SyncTransforms() {
  Flush();
  SyncStatics();
  SyncBodies();
}

void Physics::SyncStatics() {
  btDiscreteDynamicsWorld& w = *world_->world;
  for (Collider* c : colliders_) {
    if (!c->objectInWorld_ || c->attached_ != nullptr) continue;
    Pose p = WorldPose(c->transform());
    if (!(p.scale == c->shapeScale_)) {
      c->shapeDirty_ = true;
      BuildOwnObject(*c);
      continue;
    }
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
      rb->snapScale_ = p.scale;
      for (Collider* c : rb->solids_) c->dirty_ = true;
      for (Collider* c : rb->followers_) c->dirty_ = true;
      dirty_ = true;
    }
    const btTransform& com = rb->comLocal_->t;
    if (rb->isKinematic_) {
      Vector3 pos = rb->hasMovePosition_ ? rb->movePosition_ : p.position;
      Quaternion rot = rb->hasMoveRotation_ ? rb->moveRotation_ : p.rotation;
      // Bullet takes the kinematic velocity from the move over the step.
      body->setWorldTransform(btTransform(ToBt(rot), ToBt(pos)) * com);
    } else {
      bool moved = !(p.position == rb->snapPos_) || !(p.rotation == rb->snapRot_);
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
        rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
      }
      btVector3 av = body->getAngularVelocity();
      btScalar maxAv = std::max(0.0f, rb->maxAngularVelocity_);
      if (av.length2() > maxAv * maxAv) body->setAngularVelocity(av * (maxAv / av.length()));
    }
    rb->prevVelocity_ = FromBt(body->getLinearVelocity());
    rb->prevAngularVelocity_ = FromBt(body->getAngularVelocity());
    rb->prevCenter_ = FromBt(body->getWorldTransform().getOrigin());
    PlaceFollowers(*rb);
  }
}

void Physics::Teleport(Rigidbody& rb) {
  if (!rb.inWorld_) return;
  Pose p = WorldPose(rb.transform());
  btTransform t = RigidOf(p) * rb.comLocal_->t;
  rb.body_->setWorldTransform(t);
  rb.body_->setInterpolationWorldTransform(t);
  if (!rb.isKinematic_) rb.body_->activate(true);
  world_->world->updateSingleAabb(rb.body_.get());
  rb.snapPos_ = p.position;
  rb.snapRot_ = p.rotation;
  PlaceFollowers(rb);
}

void Physics::SortWriteOrder() {
  writeOrder_.assign(bodies_.begin(), bodies_.end());
  std::sort(writeOrder_.begin(), writeOrder_.end(), [](const Rigidbody* a, const Rigidbody* b) {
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
      if (rb->hasMovePosition_) t.SetPosition(rb->movePosition_);
      if (rb->hasMoveRotation_) t.SetRotation(rb->moveRotation_);
      rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
      continue;
    }
    btTransform obj = rb->body_->getWorldTransform() * rb->comLocalInv_->t;
    t.SetPosition(FromBt(obj.getOrigin()));
    t.SetRotation(FromBt(obj.getRotation()));
  }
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
    if (!j->inWorld_ || j->constraint_->isEnabled()) continue;
    float force = std::min(j->breakForce_, j->breakTorque_);
    RemoveJoint(*j);
    j->broken_ = true;
    j->dirty_ = false;
    n.broken.emplace_back(j);
    n.brokenForces.push_back(force);
  }
  for (size_t i = 0; i < n.broken.size(); ++i) {
    Joint* j = n.broken[i].Get();
    if (j == nullptr) continue;
    if (j->onBreak_) j->onBreak_(n.brokenForces[i]);
    if (Joint* still = n.broken[i].Get()) Object::Destroy(still);
  }
}

// --- notices ---

void Physics::CollectContacts() {
  Notices& n = *notices_;
  n.contacts.clear();
  btDispatcher* d = world_->world->getDispatcher();
  const int manifolds = d->getNumManifolds();
  uint32_t seq = 0;
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const btCollisionObject* oa = m->getBody0();
    const btCollisionObject* ob = m->getBody1();
    if (InfoOf(oa) == nullptr || InfoOf(ob) == nullptr) continue;
    for (int p = 0; p < points; ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      Collider* ca = ColliderOf(oa, pt.m_index0);
      Collider* cb = ColliderOf(ob, pt.m_index1);
      if (ca == nullptr || cb == nullptr || ca == cb) continue;
      const bool trigger = ca->asTrigger_ || cb->asTrigger_;
      const btScalar dist = pt.getDistance();
      // Touching: overlapping, or (solids) held apart by the solver in this step.
      if (trigger ? dist > 0 : (dist > 0 && pt.m_appliedImpulse <= 0)) continue;
      Vector3 normal = FromBt(pt.m_normalWorldOnB);
      Vector3 impulse =
          FromBt(pt.m_normalWorldOnB * pt.m_appliedImpulse + pt.m_lateralFrictionDir1 * pt.m_appliedImpulseLateral1 +
                 pt.m_lateralFrictionDir2 * pt.m_appliedImpulseLateral2);
      ContactRecord r;
      r.key = PairKey::Of(ca->InstanceId(), cb->InstanceId());
      r.seq = seq++;
      r.trigger = trigger;
      r.point = FromBt((pt.m_positionWorldOnA + pt.m_positionWorldOnB) * btScalar(0.5));
      r.separation = dist;
      if (ca->InstanceId() < cb->InstanceId()) {
        r.a = ca;
        r.b = cb;
        r.normalOnA = normal;
        r.impulseOnA = impulse;
      } else {
        r.a = cb;
        r.b = ca;
        r.normalOnA = -normal;
        r.impulseOnA = -impulse;
      }
      n.contacts.push_back(r);
    }
  }
  std::sort(n.contacts.begin(), n.contacts.end(), [](const ContactRecord& x, const ContactRecord& y) {
    if (!(x.key == y.key)) return x.key < y.key;
    return x.seq < y.seq;
  });
  n.pairs.clear();
  for (uint32_t i = 0; i < n.contacts.size();) {
    const ContactRecord& r = n.contacts[i];
    PairRecord pr;
    pr.key = r.key;
    pr.a = r.a;
    pr.b = r.b;
    pr.trigger = r.trigger;
    pr.first = i;
    uint32_t k = i;
    while (k < n.contacts.size() && n.contacts[k].key == r.key) {
      pr.impulseOnA += n.contacts[k].impulseOnA;
      ++k;
    }
    pr.count = k - i;
    n.pairs.push_back(pr);
    i = k;
  }
}

namespace {

enum class Phase { Enter, Stay, Exit };

// Every component of `object` that listens to this kind of notice, while the object
// stays active. Index walk: a notice may add components.
template <class F>
void SendToObject(GameObject& object, Component::FrameCall kind, F&& call) {
  const size_t count = object.Components().size();
  for (size_t i = 0; i < count && i < object.Components().size(); ++i) {
    if (!object.ActiveInHierarchy()) return;
    Component& c = *object.Components()[i];
    if (c.HasWork(kind)) call(c);
  }
}

bool AnyListens(const GameObject& object, Component::FrameCall kind) {
  for (const auto& c : object.Components())
    if (c->HasWork(kind)) return true;
  return false;
}

// Whether a notice to this collider would reach anyone: its object, or its body's.
bool ColliderListens(const Collider& c, const Rigidbody* body, Component::FrameCall kind) {
  if (AnyListens(c.gameObject(), kind)) return true;
  return body != nullptr && &body->gameObject() != &c.gameObject() && AnyListens(body->gameObject(), kind);
}

}  // namespace

void Physics::DeliverNotices() {
  Notices& n = *notices_;

  // The point velocity of a collider's body at the start of the step.
  auto velocityAt = [](const Collider& c, Vector3 point) -> Vector3 {
    const Rigidbody* rb = c.attached_;
    if (rb == nullptr || !rb->inWorld_) return {};
    if (rb->isKinematic_) {
      const btRigidBody* b = rb->body_.get();
      Vector3 r = point - FromBt(b->getWorldTransform().getOrigin());
      return FromBt(b->getLinearVelocity()) + Vector3::Cross(FromBt(b->getAngularVelocity()), r);
    }
    return rb->prevVelocity_ + Vector3::Cross(rb->prevAngularVelocity_, point - rb->prevCenter_);
  };

  // A notice reaches the collider's object and, when it rides on a body elsewhere in
  // the tree, the body's object too.
  auto sendToColliderAndBody = [](Collider& self, Component::FrameCall kind, const auto& call) {
    GameObject& g = self.gameObject();
    Rigidbody* rb = self.attached_;
    GameObject* bodyObject = rb != nullptr ? &rb->gameObject() : nullptr;
    SendToObject(g, kind, call);
    if (bodyObject != nullptr && bodyObject != &g) SendToObject(*bodyObject, kind, call);
  };

  auto sendTrigger = [&sendToColliderAndBody](Phase phase, Collider& self, Collider& other) {
    auto call = [&](Component& comp) {
      switch (phase) {
        case Phase::Enter:
          comp.OnTriggerEnter(other);
          break;
        case Phase::Stay:
          comp.OnTriggerStay(other);
          break;
        case Phase::Exit:
          comp.OnTriggerExit(other);
          break;
      }
    };
    sendToColliderAndBody(self, Component::kTriggerCalls, call);
  };

  auto sendCollision = [&sendToColliderAndBody](Phase phase, Collider& self, const Collision& collision) {
    auto call = [&](Component& comp) {
      switch (phase) {
        case Phase::Enter:
          comp.OnCollisionEnter(collision);
          break;
        case Phase::Stay:
          comp.OnCollisionStay(collision);
          break;
        case Phase::Exit:
          comp.OnCollisionExit(collision);
          break;
      }
    };
    sendToColliderAndBody(self, Component::kCollisionCalls, call);
  };

  auto deliver = [&](Phase phase, const PairRecord& pr) {
    Collider* a = pr.a.Get();
    Collider* b = pr.b.Get();
    if (a == nullptr || b == nullptr) return;
    if (pr.trigger) {
      sendTrigger(phase, *a, *b);
      if ((a = pr.a.Get()) == nullptr || (b = pr.b.Get()) == nullptr) return;
      sendTrigger(phase, *b, *a);
      return;
    }
    Vector3 relative;  // b's velocity minus a's
    if (phase != Phase::Exit && pr.count > 0) {
      Vector3 p = n.contacts[pr.first].point;
      relative = velocityAt(*b, p) - velocityAt(*a, p);
    }
    for (int side = 0; side < 2; ++side) {
      Collider* self = side == 0 ? pr.a.Get() : pr.b.Get();
      Collider* other = side == 0 ? pr.b.Get() : pr.a.Get();
      if (self == nullptr || other == nullptr) return;
      if (!ColliderListens(*self, self->attached_, Component::kCollisionCalls)) continue;
      const float sign = side == 0 ? 1.0f : -1.0f;
      n.scratch.clear();
      if (phase != Phase::Exit) {
        for (uint32_t k = pr.first; k < pr.first + pr.count; ++k) {
          const ContactRecord& r = n.contacts[k];
          n.scratch.push_back({r.point, r.normalOnA * sign, r.separation, self, other});
        }
      }
      Collision collision;
      collision.collider = other;
      collision.rigidbody = other->attached_;
      collision.contacts = std::span<const ContactPoint>(n.scratch.data(), n.scratch.size());
      if (phase != Phase::Exit) {
        collision.impulse = pr.impulseOnA * sign;
        collision.relativeVelocity = relative * sign;
      }
      sendCollision(phase, *self, collision);
    }
  };

  size_t i = 0, j = 0;
  const auto& prev = n.previous;
  const auto& cur = n.pairs;
  while (i < prev.size() || j < cur.size()) {
    if (j == cur.size() || (i < prev.size() && prev[i].key < cur[j].key)) {
      deliver(Phase::Exit, prev[i++]);
    } else if (i == prev.size() || cur[j].key < prev[i].key) {
      deliver(Phase::Enter, cur[j++]);
    } else {
      if (prev[i].trigger != cur[j].trigger) {
        deliver(Phase::Exit, prev[i]);
        deliver(Phase::Enter, cur[j]);
      } else {
        deliver(Phase::Stay, cur[j]);
      }
      ++i;
      ++j;
    }
  }
  std::swap(n.previous, n.pairs);
}

// --- step callbacks ---

int Physics::AddPreStepCallback(std::function<void(float)> callback) {
  int id = nextCallbackId_++;
  preStep_.push_back(std::make_unique<StepCallback>(StepCallback{id, std::move(callback), true}));
  return id;
}

int Physics::AddPostStepCallback(std::function<void(float)> callback) {
  int id = nextCallbackId_++;
  postStep_.push_back(std::make_unique<StepCallback>(StepCallback{id, std::move(callback), true}));
  return id;
}

void Physics::RemovePreStepCallback(int id) {
  for (auto& c : preStep_)
    if (c->id == id) c->alive = false;
  callbacksDirty_ = true;
  if (!inStep_) CompactCallbacks();
}

void Physics::RemovePostStepCallback(int id) {
  for (auto& c : postStep_)
    if (c->id == id) c->alive = false;
  callbacksDirty_ = true;
  if (!inStep_) CompactCallbacks();
}

void Physics::CompactCallbacks() {
  auto dead = [](const std::unique_ptr<StepCallback>& c) { return !c->alive; };
  preStep_.erase(std::remove_if(preStep_.begin(), preStep_.end(), dead), preStep_.end());
  postStep_.erase(std::remove_if(postStep_.begin(), postStep_.end(), dead), postStep_.end());
  callbacksDirty_ = false;
}

void Physics::RunCallbacks(std::vector<std::unique_ptr<StepCallback>>& list, float dt) {
  // Index walk: a callback may add callbacks (they run from the next step on).
  const size_t count = list.size();
  for (size_t i = 0; i < count && i < list.size(); ++i) {
    StepCallback* c = list[i].get();
    if (c->alive && c->fn) c->fn(dt);
  }
}

void Physics::PreTick(btDynamicsWorld* world, float dt) {
  auto* self = static_cast<Physics*>(world->getWorldUserInfo());
  RunCallbacks(self->preStep_, dt);
}

void Physics::PostTick(btDynamicsWorld* world, float dt) {
  auto* self = static_cast<Physics*>(world->getWorldUserInfo());
  RunCallbacks(self->postStep_, dt);
}

// --- queries ---

bool Physics::HitsTriggers(QueryTriggerInteraction q) const {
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
  if (dir.SqrMagnitude() == 0 || !(maxDistance > 0)) return;
  // Rays without an end stop at 10 km: far beyond any arena, near enough for floats.
  const float length = std::isfinite(maxDistance) ? maxDistance : 10000.0f;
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
      const ObjectInfo* info = InfoOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
      return info != nullptr && !info->empty && (info->layerBits & mask) != 0 && (triggers || !info->trigger);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      int child = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
      Collider* c = physics->ColliderOf(r.m_collisionObject, child);
      if (c == nullptr || (mask & (1u << ClampLayer(c->layer_))) == 0 || (!triggers && c->asTrigger_))
        return m_closestHitFraction;
      btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                            : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      RaycastHit h;
      h.distance = r.m_hitFraction * length;
      h.point = origin + dir * h.distance;
      h.normal = FromBt(normal).Normalized();
      h.collider = c;
      h.rigidbody = c->attached_;
      if (all) {
        hits->push_back(h);
        return m_closestHitFraction;
      }
      *closest = h;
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
  std::optional<RaycastHit> unused;
  std::vector<RaycastHit> hits;
  CastRay(origin, direction, maxDistance, layerMask, HitsTriggers(triggers), true, unused, &hits);
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.collider->InstanceId() < b.collider->InstanceId();
  });
  return hits;
}

std::optional<RaycastHit> Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                                              uint32_t layerMask, QueryTriggerInteraction triggers) {
  Vector3 dir = direction.Normalized();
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
      if (hit && r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
      int child = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
      Collider* c = physics->ColliderOf(r.m_hitCollisionObject, child);
      if (c == nullptr || (mask & (1u << ClampLayer(c->layer_))) == 0 || (!triggers && c->asTrigger_))
        return m_closestHitFraction;
      btVector3 normal = normalInWorldSpace
                             ? r.m_hitNormalLocal
                             : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      RaycastHit h;
      h.distance = r.m_hitFraction * length;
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
  out.clear();
  if (out.capacity() < kResultRoom) out.reserve(kResultRoom);
  if (!(radius >= 0)) return;
  Flush();
  physics_detail::World& w = *world_;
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
      if (cp.getDistance() > 0) return 0;
      const bool firstIsQuery = w0->getCollisionObject() == query;
      const btCollisionObjectWrapper* other = firstIsQuery ? w1 : w0;
      int index = firstIsQuery ? index1 : index0;
      Collider* c = physics->ColliderOfShape(other->getCollisionObject(), other->getCollisionShape(), index);
      if (c == nullptr || (mask & (1u << ClampLayer(c->layer_))) == 0 || (!triggers && c->asTrigger_)) return 0;
      out->push_back(c);
      return 0;
    }
  } cb;
  cb.physics = this;
  cb.query = w.queryObject.get();
  cb.mask = layerMask;
  cb.triggers = HitsTriggers(triggers);
  cb.out = &out;
  w.world->contactTest(w.queryObject.get(), cb);
  std::sort(out.begin(), out.end(),
            [](const Collider* a, const Collider* b) { return a->InstanceId() < b->InstanceId(); });
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

bool Physics::CheckSphere(Vector3 center, float radius, uint32_t layerMask, QueryTriggerInteraction triggers) {
  OverlapSphere(center, radius, checkScratch_, layerMask, triggers);
  return !checkScratch_.empty();
}

}  // namespace engine
