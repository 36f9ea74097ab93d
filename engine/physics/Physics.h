#pragma once
// The physics world (Bullet 3, single-threaded sequential impulse solver). Once per
// fixed step, after every component's FixedUpdate, FixedStep:
//   1. brings the world up to date with the components (bodies and colliders that
//      were added, removed, re-parented or changed layer),
//   2. moves kinematic bodies and moved static colliders to their Transforms, and
//      teleports simulated bodies whose Transform game code moved,
//   3. steps the world exactly once by the fixed step (pre-step callbacks run inside),
//   4. writes simulated poses back to the Transforms,
//   5. sends trigger and collision notices (enter / stay / exit) to every component of
//      the objects involved: the collider's object and, when different, its body's.
//      Pairs are sent in creation order of their colliders. Notices go only to active
//      objects; a collider disabled since the last step still gets its pairs ended with
//      an exit, one destroyed since then ends them silently. Listeners may destroy,
//      disable and add objects, colliders and bodies while notices are being sent.
// Triggers meet anything that has a body on at least one side; solids meet when at
// least one side is a non-kinematic body.
// The same scene built the same way steps to bit-identical results.
//
// Layers: an object's layer is its physics layer; a 32 × 32 matrix says which layers
// collide (all by default). Queries take a layer mask (bit n = layer n).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Module.h"
#include "engine/physics/Collision.h"

class btDiscreteDynamicsWorld;
class btDynamicsWorld;
class btCollisionObject;
class btCollisionShape;

namespace engine {

class Collider;
class Rigidbody;
class Joint;
class GameObject;

namespace physics_detail {
struct ObjectInfo;
struct World;
struct Notices;
class PairFilter;
}  // namespace physics_detail

class Physics final : public Module {
 public:
  Physics();
  ~Physics() override;
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // The module of the running engine; null when there is none.
  static Physics* Current();

  void FixedStep(float fixedDeltaTime) override;

  Vector3 Gravity() const { return gravity_; }
  void SetGravity(Vector3 gravity);
  // Whether queries with QueryTriggerInteraction::UseGlobal report triggers (true).
  bool QueriesHitTriggers() const { return queriesHitTriggers_; }
  void SetQueriesHitTriggers(bool hit) { queriesHitTriggers_ = hit; }

  // --- layers ---
  void SetLayerCollision(int layerA, int layerB, bool collides);
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true) { SetLayerCollision(layerA, layerB, !ignore); }
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;
  // The layers that `layer` collides with, as a mask.
  uint32_t GetLayerCollisionMask(int layer) const;

  // Pairs of colliders that never touch, whatever their layers. Kept until one of
  // the two is destroyed.
  void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
  bool GetIgnoreCollision(const Collider* a, const Collider* b) const;

  // Queries made while one of these lives see the world exactly as the last step left
  // it: nothing pending is pushed in first. For readers that must not change what the
  // simulation does, such as the renderer's shadows: a push at drawing time would make a
  // fight that is drawn play differently from the same fight headless.
  class AsOfLastStep {
   public:
    explicit AsOfLastStep(Physics& physics) : physics_(physics) { ++physics_.asOfLastStep_; }
    ~AsOfLastStep() { --physics_.asOfLastStep_; }
    AsOfLastStep(const AsOfLastStep&) = delete;
    AsOfLastStep& operator=(const AsOfLastStep&) = delete;

   private:
    Physics& physics_;
  };

  // --- queries (they see the world as of the last step, plus bodies and colliders
  // added since; SyncTransforms() first to see Transforms moved since) ---
  std::optional<RaycastHit> Raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                                    uint32_t layerMask = kDefaultRaycastLayers,
                                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every hit along the ray, nearest first.
  std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                                     uint32_t layerMask = kDefaultRaycastLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // A ball of `radius` swept along the ray; the first collider it touches.
  std::optional<RaycastHit> SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance = kInfinity,
                                       uint32_t layerMask = kDefaultRaycastLayers,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Colliders overlapping the ball, each once, in creation order.
  std::vector<Collider*> OverlapSphere(Vector3 center, float radius, uint32_t layerMask = kAllLayers,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // The same into the caller's list (cleared first), which keeps its room from one
  // query to the next: queries made every step allocate nothing.
  void OverlapSphere(Vector3 center, float radius, std::vector<Collider*>& results, uint32_t layerMask = kAllLayers,
                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  bool CheckSphere(Vector3 center, float radius, uint32_t layerMask = kAllLayers,
                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Pushes Transforms moved since the last step into the world now (static colliders,
  // kinematic and teleported bodies), as the next step would.
  void SyncTransforms();

  // Called inside every step, before the solver (drives) or after it (state machines
  // that must tick with the simulation). Ids are never 0.
  int AddPreStepCallback(std::function<void(float dt)> callback);
  void RemovePreStepCallback(int id);
  int AddPostStepCallback(std::function<void(float dt)> callback);
  void RemovePostStepCallback(int id);

  // The Bullet world (for modules that add their own constraints).
  btDiscreteDynamicsWorld& NativeWorld();
  // Bodies and static / trigger objects in the world.
  int BodyCount() const;
  int CollisionObjectCount() const;
  bool InStep() const { return inStep_; }
  // A fresh Bullet world holding what the old one held, in the same order. Bullet's
  // broadphase numbers every object it ever saw and its tree keeps the shape of its
  // history, so a match started after a reset steps the same however many came before.
  // Not during a step.
  void ResetWorld();

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class Joint;
  friend class physics_detail::PairFilter;

  struct StepCallback {
    int id;
    std::function<void(float)> fn;
    bool alive;
  };

  // --- registration (component lifecycle) ---
  void Register(Collider& c);
  void Unregister(Collider& c);
  void Register(Rigidbody& rb);
  void Unregister(Rigidbody& rb);
  void Register(Joint& j);
  void Unregister(Joint& j);
  void ColliderChanged(Collider& c);
  void BodyChanged(Rigidbody& rb);
  void JointChanged(Joint& j);
  void ForgetIgnores(Collider& c);
  Rigidbody* FindOwner(const Collider& c) const;

  // --- world upkeep ---
  // Brings the world up to date when something changed: a component said so, or
  // some object changed parent or layer since the last flush. FlushNow looks at every
  // collider regardless.
  void Flush();
  void FlushNow();
  void Detach(Collider& c);
  void BuildBody(Rigidbody& rb);
  void BuildOwnObject(Collider& c);
  void BuildJoint(Joint& j);
  void RemoveBodyFromWorld(Rigidbody& rb);
  void RemoveOwnObject(Collider& c);
  void RemoveJoint(Joint& j);
  void EnsureShape(Collider& c, Vector3 scale);
  void RefreshInfo(Collider& c);
  void RefreshInfo(Rigidbody& rb);
  void PlaceFollowers(Rigidbody& rb);
  void SyncStatics();
  void SyncBodies();
  void WriteBack();
  void SortWriteOrder();
  void CheckBrokenJoints();
  void CollectContacts();
  void DeliverNotices();
  bool ShouldPair(const physics_detail::ObjectInfo& a, const physics_detail::ObjectInfo& b) const;
  bool CollidersMayTouch(const Collider& a, const Collider& b) const;
  bool IsIgnoredPair(const Collider& a, const Collider& b) const;
  Collider* ColliderOf(const btCollisionObject* object, int childIndex) const;
  Collider* ColliderOfShape(const btCollisionObject* object, const btCollisionShape* shape, int childIndex) const;
  bool HitsTriggers(QueryTriggerInteraction q) const;
  static void PreTick(btDynamicsWorld* world, float dt);
  static void PostTick(btDynamicsWorld* world, float dt);
  static void RunCallbacks(std::vector<std::unique_ptr<StepCallback>>& list, float dt);
  void CompactCallbacks();
  void Teleport(Rigidbody& rb);
  void CastRay(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask, bool triggers, bool all,
               std::optional<RaycastHit>& closest, std::vector<RaycastHit>* hits);
  static bool ChildPairCallback(const btCollisionShape* a, const btCollisionShape* b);

  std::unique_ptr<physics_detail::World> world_;
  std::unique_ptr<physics_detail::Notices> notices_;
  Physics* previous_ = nullptr;
  Vector3 gravity_{0, -9.81f, 0};
  bool queriesHitTriggers_ = true;
  uint32_t layerMatrix_[32];

  // Registered components, each list by creation order.
  std::vector<Collider*> colliders_;
  std::vector<Rigidbody*> bodies_;
  std::vector<Joint*> joints_;
  std::vector<Rigidbody*> writeOrder_;  // parents before children
  bool writeOrderDirty_ = true;

  std::vector<std::unique_ptr<StepCallback>> preStep_, postStep_;
  int nextCallbackId_ = 1;
  bool callbacksDirty_ = false;

  bool dirty_ = true;
  uint64_t seenStructure_ = 0;  // parent and layer changes as of the last flush
  bool inStep_ = false;
  bool flushing_ = false;
  int asOfLastStep_ = 0;
  std::vector<Collider*> checkScratch_;  // CheckSphere's results
};

}  // namespace engine
