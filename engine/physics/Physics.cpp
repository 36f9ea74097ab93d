/*
 * Owns the Bullet world and keeps it in line with the registered colliders, bodies and joints.
 * Registering or changing a component mostly just sets dirty flags; the Bullet objects are rebuilt
 * later, when Flush runs at the start of a step or of SyncTransforms. Whether two objects meet is
 * decided twice: ShouldPair filters whole objects in the broadphase, and ChildPairCallback filters
 * the child shapes of compounds. Both read the same layer matrix and ignored-pair set, so changing
 * either marks the affected colliders dirty to have their pairs decided again. Bullet's collision
 * hooks are process-wide globals, which the constructor takes over and the destructor gives back.
 */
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

// The newest living Physics. Bullet's child-pair hook is a plain function pointer with no user
// data, so ChildPairCallback can reach the layer matrix only through this.
Physics* g_current = nullptr;

// Touching surfaces use the average of their friction and bounciness.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  // Friction 0.8 against 0 gives 0.4 here, where Bullet's own rule multiplies the two and would
  // give 0.
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

// Bullet's global hooks as they were before the first Physics took them over, to be put back when
// the last one goes.
struct SavedGlobals {
  btShapePairCallback childPair = nullptr;
  btShapePairCallback compoundPair = nullptr;
  CalculateCombinedCallback friction = nullptr;
  CalculateCombinedCallback restitution = nullptr;
};
SavedGlobals g_saved;

}  // namespace


// --- the Bullet objects ---

namespace physics_detail {

// Replaces Bullet's own group and mask test. An object without an ObjectInfo is not one of ours to
// judge and pairs with nothing.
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
  // Constraints are solved in a fixed order, not shuffled. Shuffling would break the promise that
  // the same scene steps to identical results.
  info.m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
  queryShape = std::make_unique<btSphereShape>(btScalar(1));
  queryObject = std::make_unique<btCollisionObject>();
  queryObject->setCollisionShape(queryShape.get());
}

// Constraints point at bodies, so they go before the objects. Both loops run backwards because
// each removal shrinks the array being walked. The world then goes before the solver, broadphase,
// dispatcher and configuration, since it holds raw pointers to them.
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
  // Room for a crowded brawl's contacts from the first step: the lists only grow when a
  // step has more than any before it, which would be in the middle of a fight.
  notices_->contacts.reserve(2048);
  notices_->pairs.reserve(512);
  notices_->previous.reserve(512);
  notices_->scratch.reserve(64);
  // Every layer collides with every layer at first, so the matrix starts out symmetric.
  // SetLayerCollision keeps it so by changing both rows together.
  std::fill(std::begin(layerMatrix_), std::end(layerMatrix_), kAllLayers);
  previous_ = g_current;
  g_current = this;
  // Only the first instance saves the hooks. A second one would find this class's own functions
  // there and later restore those in place of the originals.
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
  // The last argument picks the moment: true runs before the solver, false after it. Both calls
  // also set the world's user info, which PreTick and PostTick cast back to Physics, so both must
  // pass the same pointer.
  w.setInternalTickCallback(&Physics::PreTick, this, true);
  w.setInternalTickCallback(&Physics::PostTick, this, false);

  // Components that woke before the module was added.
  if (Engine* e = Engine::Current()) {
    // The order of these three loops does not matter: Register only lists a component and marks
    // it, and owners are looked up when the world is flushed.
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
  // While an outer instance is still alive the hooks stay in place, because it relies on them too.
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
  // A registered body may not be in the Bullet world yet, for example before its first flush, so
  // the list's size would count too many.
  for (const Rigidbody* rb : bodies_) n += rb->inWorld_ ? 1 : 0;
  return n;
}

int Physics::CollisionObjectCount() const { return world_->world->getNumCollisionObjects(); }

void Physics::SetGravity(Vector3 gravity) {
  gravity_ = gravity;
  world_->world->setGravity(ToBt(gravity));
  for (Rigidbody* rb : bodies_) {
    rb->ApplyGravity();
    // Bullet does not move sleeping bodies, so one at rest would ignore the new gravity until
    // something woke it.
    if (rb->body_) rb->body_->activate();
  }
}

// --- layers and ignore pairs ---

void Physics::SetLayerCollision(int layerA, int layerB, bool collides) {
  if (layerA < 0 || layerA >= 32 || layerB < 0 || layerB >= 32) {
    Log::Error("SetLayerCollision: layers must be between 0 and 31");
    return;
  }
  // Both rows are remembered so that a call that changes nothing skips re-adding every collider.
  // SetLayerCollision(3, 5, false) clears bit 5 of row 3 and bit 3 of row 5; with equal layers
  // both lines touch the same bit, which does no harm.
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
    // Ignoring a pair twice must not raise the counts twice, since a single un-ignore takes them
    // down by only one.
    if (!set.insert(key).second) return;
    ++a->ignoreCount_;
    ++b->ignoreCount_;
  } else {
    if (set.erase(key) == 0) return;
    --a->ignoreCount_;
    --b->ignoreCount_;
  }
  // An unregistered collider needs no mark here: Register marks it dirty, and the pair is already
  // in the set by then.
  if (a->registered_) ColliderChanged(*a);
  if (b->registered_) ColliderChanged(*b);
}

bool Physics::GetIgnoreCollision(const Collider* a, const Collider* b) const {
  if (a == nullptr || b == nullptr) return false;
  return IsIgnoredPair(*a, *b);
}

bool Physics::IsIgnoredPair(const Collider& a, const Collider& b) const {
  // Ignoring a pair raises the count on both sides, so a zero on either one proves there is no
  // such pair and saves the set lookup. A positive count proves nothing by itself; the set
  // decides.
  if (a.ignoreCount_ <= 0 || b.ignoreCount_ <= 0) return false;
  return world_->ignoredPairs.count(PairKey::Of(a.InstanceId(), b.InstanceId())) != 0;
}

void Physics::ForgetIgnores(Collider& c) {
  if (c.ignoreCount_ <= 0) return;
  const uint64_t id = c.InstanceId();
  auto& set = world_->ignoredPairs;
  // The set is keyed by pair, not by collider, so finding one collider's entries means walking all
  // of it. The early return above spares colliders that never ignored anything.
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

// A bodyId of 0 means the object has no body. Colliders of one body never meet each other,
// triggers included. A kinematic platform and a static floor are both non-dynamic, so they make no
// pair, but a trigger on the platform does meet the floor.
bool Physics::ShouldPair(const ObjectInfo& a, const ObjectInfo& b) const {
  if (a.empty || b.empty) return false;
  if (a.bodyId != 0 && a.bodyId == b.bodyId) return false;
  if (a.trigger || b.trigger) {
    // A trigger needs a body on one side; two static triggers never meet.
    if (a.bodyId == 0 && b.bodyId == 0) return false;
  } else if (!a.dynamic && !b.dynamic) {
    return false;  // static and kinematic solids do not push each other
  }
  // Testing one direction is enough because the layer matrix is symmetric.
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
  // True lets Bullet test the pair as usual, so shapes that carry no collider are not filtered.
  if (ca == nullptr || cb == nullptr || g_current == nullptr) return true;
  return g_current->CollidersMayTouch(*ca, *cb);
}

Collider* Physics::ColliderOf(const btCollisionObject* object, int childIndex) const {
  const ObjectInfo* info = InfoOf(object);
  if (info == nullptr) return nullptr;
  if (info->compound) {
    // The child index is used directly as an index into solids_, so the compound's children must
    // stay in the same order as that list. An index outside it, such as -1, gives null.
    if (info->body == nullptr || childIndex < 0 || childIndex >= static_cast<int>(info->body->solids_.size()))
      return nullptr;
    return info->body->solids_[static_cast<size_t>(childIndex)];
  }
  return info->single;
}

Collider* Physics::ColliderOfShape(const btCollisionObject* object, const btCollisionShape* shape,
                                   int childIndex) const {
  // The shape's own user pointer names its collider directly; the child index is only the
  // fallback.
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
  // Lists are kept in creation order, not registration order, so that walks over them do not
  // depend on when components were enabled.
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
  // The map holds one body per object. A second body fails to insert and stays unregistered, so
  // unregistering it later returns at once and leaves the first one's entry alone.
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
  // Joints built on this body lose their constraint now, before it could outlive the body, but
  // stay registered and dirty so that the next flush looks at them again.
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
  // The constraint is removed on the spot, so unlike the other Unregister calls this one leaves
  // nothing for a flush to do.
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

// Walks up from the collider's own object and takes the first registered body. With bodies on both
// an arm and the torso above it, a collider on the hand below the arm belongs to the arm.
Rigidbody* Physics::FindOwner(const Collider& c) const {
  const auto& map = world_->bodyByObject;
  if (map.empty()) return nullptr;
  for (const Transform* t = &c.transform(); t != nullptr; t = t->Parent()) {
    auto it = map.find(&t->gameObject());
    if (it != map.end()) return it->second;
  }
  return nullptr;
}

// --- the step ---

void Physics::FixedStep(float dt) {
  // Flush comes first because the two syncs move Bullet objects that it may have to build.
  Flush();
  SyncStatics();
  SyncBodies();
  inStep_ = true;
  // With zero substeps Bullet advances by exactly dt in a single tick, without splitting or saving
  // up time, so the step callbacks run once per step.
  world_->world->stepSimulation(dt, 0);
  inStep_ = false;
  WriteBack();
  CheckBrokenJoints();
  CollectContacts();
  // Listeners run after the poses are written back, so the Transforms they read are those of this
  // step.
  DeliverNotices();
  if (callbacksDirty_) CompactCallbacks();
}

void Physics::SyncTransforms() {
  Flush();
  SyncStatics();
  SyncBodies();
}

// --- step callbacks ---

int Physics::AddPreStepCallback(std::function<void(float)> callback) {
  // Both lists draw from one counter, so an id belongs to one list only and the other list's
  // remove function finds nothing for it.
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
  // Only marks the entry. During a step the callback being removed may be the one running, and
  // erasing it would destroy its function mid-call; FixedStep clears it out afterwards.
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
    // Entries are held by unique_ptr, so this pointer stays valid even if the callback adds
    // another and the vector reallocates. The alive test also skips a callback that an earlier one
    // removed in this same step.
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
}  // namespace engine
