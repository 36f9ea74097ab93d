#pragma once
// Colliders give an object a shape in the physics world. Colliders on an object with
// a Rigidbody, or below one in the tree, move with that body (several of them form one
// compound body); colliders with no Rigidbody above them are static and follow their
// Transform when it is moved. A trigger collider does not push anything and reports
// OnTriggerEnter / Stay / Exit instead of collision notices. Sizes are in the object's
// local units and scale with the Transform.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Collision.h"

class btCollisionShape;
class btCollisionObject;
class btTriangleIndexVertexArray;

namespace engine {

class Physics;
class Rigidbody;

namespace physics_detail {
struct ObjectInfo;
struct BtTransform;
}  // namespace physics_detail

class Collider : public Component {
 public:
  ~Collider() override;

  bool IsTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);
  // Offset of the shape from the object's origin, in local units.
  Vector3 Center() const { return center_; }
  void SetCenter(Vector3 center);
  const PhysicsMaterial& Material() const { return material_; }
  void SetMaterial(PhysicsMaterial material);

  // The body this collider moves with: the nearest enabled Rigidbody on this object or
  // above it; null for a static collider.
  Rigidbody* AttachedRigidbody() const;

  // World-space box around the shape at the Transform's current pose; empty (zero
  // size at the origin) while the collider is disabled or inactive.
  engine::Bounds Bounds() const;
  // The point of the shape nearest to `position` (the position itself when inside).
  Vector3 ClosestPoint(Vector3 position) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  Collider();
  // The shape for the current settings with the object's world scale applied, in the
  // collider's own frame (centred on Center()).
  virtual std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) const = 0;
  // Relative volume, for spreading a body's mass over several colliders.
  virtual float Volume(Vector3 scale) const = 0;
  // World box of the shape centred at `center` with the object's rotation and scale.
  virtual engine::Bounds WorldBounds(Vector3 center, Quaternion rotation, Vector3 scale) const = 0;
  // Closest point of the shape to p, both in the collider's own frame (origin at the
  // scaled Center(), axes of the object, world units).
  virtual Vector3 LocalClosestPoint(Vector3 scale, Vector3 p) const = 0;
  // For shapes that depend on whether the collider rides on a body.
  bool OnBody() const { return attached_ != nullptr; }
  // Settings that change the shape went stale.
  void ShapeChanged();

 private:
  friend class Physics;
  friend class Rigidbody;

  bool isTrigger_ = false;
  Vector3 center_{};
  PhysicsMaterial material_{};

  // World state, kept by Physics.
  Physics* physics_ = nullptr;
  std::unique_ptr<btCollisionShape> shape_;
  std::unique_ptr<btCollisionObject> object_;  // own object: static or trigger
  std::unique_ptr<physics_detail::ObjectInfo> info_;
  std::unique_ptr<physics_detail::BtTransform> localInBody_;  // shape frame in the body object's frame
  Vector3 shapeScale_{};
  Rigidbody* attached_ = nullptr;  // the body it is part of or follows
  int layer_ = -1;
  int ignoreCount_ = 0;  // pairs in the ignore list that name this collider
  bool registered_ = false;
  bool asTrigger_ = false;  // trigger-ness as the world has it
  // A collider on a body that is not part of the body's shape: a trigger, or a solid on
  // another layer than its body (a held weapon). It is an object of its own that
  // follows its Transform, so that it keeps its own layer and its animated pose.
  bool asFollower_ = false;
  bool dirty_ = true;       // needs (re)placing at the next flush
  bool shapeDirty_ = true;
  bool placed_ = false;  // in a body or in the world as its own object
  bool objectInWorld_ = false;
  Vector3 snapPos_{};
  Quaternion snapRot_{};
};

// A box of `size` (local units) around Center().
class BoxCollider final : public Collider {
  KA_COMPONENT(BoxCollider)

 public:
  Vector3 Size() const { return size_; }
  void SetSize(Vector3 size);

 protected:
  std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) const override;
  float Volume(Vector3 scale) const override;
  engine::Bounds WorldBounds(Vector3 center, Quaternion rotation, Vector3 scale) const override;
  Vector3 LocalClosestPoint(Vector3 scale, Vector3 p) const override;

 private:
  Vector3 size_{1, 1, 1};
};

// A ball; its radius scales with the largest axis of the object's scale.
class SphereCollider final : public Collider {
  KA_COMPONENT(SphereCollider)

 public:
  float Radius() const { return radius_; }
  void SetRadius(float radius);

 protected:
  std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) const override;
  float Volume(Vector3 scale) const override;
  engine::Bounds WorldBounds(Vector3 center, Quaternion rotation, Vector3 scale) const override;
  Vector3 LocalClosestPoint(Vector3 scale, Vector3 p) const override;

 private:
  float ScaledRadius(Vector3 scale) const;
  float radius_ = 0.5f;
};

// A capsule along local x (0), y (1, the default) or z (2). Height is the whole
// length including the rounded ends; a height below twice the radius is a ball.
class CapsuleCollider final : public Collider {
  KA_COMPONENT(CapsuleCollider)

 public:
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  float Height() const { return height_; }
  void SetHeight(float height);
  int Direction() const { return direction_; }
  void SetDirection(int axis);

 protected:
  std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) const override;
  float Volume(Vector3 scale) const override;
  engine::Bounds WorldBounds(Vector3 center, Quaternion rotation, Vector3 scale) const override;
  Vector3 LocalClosestPoint(Vector3 scale, Vector3 p) const override;

 private:
  // Scaled radius and half the length of the straight part.
  void Scaled(Vector3 scale, float& radius, float& halfSegment) const;
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

// A triangle mesh from vertex and index arrays (three indices per triangle, local
// units). Static meshes collide as triangles; on a Rigidbody, or with SetConvex(true),
// the mesh collides as the convex hull of its vertices.
class MeshCollider final : public Collider {
  KA_COMPONENT(MeshCollider)

 public:
  MeshCollider();
  ~MeshCollider() override;
  void SetMesh(std::vector<Vector3> vertices, std::vector<int> indices);
  const std::vector<Vector3>& Vertices() const { return vertices_; }
  const std::vector<int>& Indices() const { return indices_; }
  bool Convex() const { return convex_; }
  void SetConvex(bool convex);

 protected:
  std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) const override;
  float Volume(Vector3 scale) const override;
  engine::Bounds WorldBounds(Vector3 center, Quaternion rotation, Vector3 scale) const override;
  Vector3 LocalClosestPoint(Vector3 scale, Vector3 p) const override;

 private:
  bool UseHull() const;
  std::vector<Vector3> vertices_;
  std::vector<int> indices_;
  bool convex_ = false;
  // The triangle mesh shape reads these in place.
  mutable std::vector<float> scaledVertices_;
  mutable std::vector<int> meshIndices_;
  mutable std::unique_ptr<btTriangleIndexVertexArray> meshInterface_;
};

}  // namespace engine
