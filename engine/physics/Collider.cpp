/*
 * Holds the shape settings of the box, sphere, capsule and mesh colliders and turns them into
 * Bullet shapes, volumes, world bounds and closest points. Setters ignore unchanged values, except
 * SetMesh, and tell the physics world about a change only while physics_ is set; changes of
 * geometry go through ShapeChanged, which also marks the shape dirty. The base class works out the
 * world pose and centre, and the subclasses answer in a frame that is centred and rotated but
 * keeps world lengths, with the scale passed in separately.
 */
#include "engine/physics/Collider.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsDetail.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

using namespace physics_detail;

namespace {

// Applied to scales and sizes so that mirrored (negative) ones still give positive extents.
Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float MaxComponent(Vector3 v) { return std::max({v.x, v.y, v.z}); }
float AxisComponent(Vector3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
Vector3 AxisVector(int axis) { return axis == 0 ? Vector3::Right() : axis == 1 ? Vector3::Up() : Vector3::Forward(); }
// Floor for half extents and radii, so a zero size or scale still yields a shape with some
// thickness.
constexpr float kMinExtent = 1e-4f;

Vector3 ClosestOnSegment(Vector3 a, Vector3 b, Vector3 p) {
  Vector3 ab = b - a;
  float len2 = ab.SqrMagnitude();
  // A segment of zero length gives t = 0 and so returns a; a capsule as short as its own diameter
  // relies on this.
  float t = len2 > 0 ? std::clamp(Vector3::Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return a + ab * t;
}

// Closest point of triangle abc to p (Ericson, Real-Time Collision Detection 5.1.5).
Vector3 ClosestOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c) {
  Vector3 ab = b - a, ac = c - a, ap = p - a;
  float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
  // The tests go through the corners and edges in turn, and each returns as soon as p is known to
  // lie nearest to that feature. The interior case at the end depends on all of them having
  // failed.
  if (d1 <= 0 && d2 <= 0) return a;
  Vector3 bp = p - b;
  float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  float vc = d1 * d4 - d3 * d2;
  // vc, vb and va are the unnormalised weights of c, b and a; one that is zero or less means p
  // projects onto or beyond the opposite edge.
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  Vector3 cp = p - c;
  float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // For a = (0,0,0), b = (1,0,0), c = (0,1,0) and p = (0.25,0.25,1), va = 0.5 and vb = vc = 0.25.
  // The sum is 1 and the result is (0.25,0.25,0).
  float denom = 1.0f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

}  // namespace

// --- plain values ---

GameObject* Collision::gameObject() const { return collider != nullptr ? &collider->gameObject() : nullptr; }
Transform* Collision::transform() const { return collider != nullptr ? &collider->transform() : nullptr; }
Transform* RaycastHit::transform() const { return collider != nullptr ? &collider->transform() : nullptr; }

// --- Collider ---

Collider::Collider() : info_(std::make_unique<ObjectInfo>()), localInBody_(std::make_unique<BtTransform>()) {}

// Unregisters a collider that is still registered, so the physics world is not left pointing at a
// destroyed object.
Collider::~Collider() {
  if (physics_ != nullptr) physics_->Unregister(*this);
}

// Trigger, centre and material changes leave shapeDirty_ alone, because none of them alters the
// geometry that CreateShape builds.
void Collider::SetIsTrigger(bool trigger) {
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  if (physics_ != nullptr) physics_->ColliderChanged(*this);
}

void Collider::SetCenter(Vector3 center) {
  if (center_ == center) return;
  center_ = center;
  if (physics_ != nullptr) physics_->ColliderChanged(*this);
}

void Collider::SetMaterial(PhysicsMaterial material) {
  if (material_ == material) return;
  material_ = material;
  if (physics_ != nullptr) physics_->ColliderChanged(*this);
}

void Collider::ShapeChanged() {
  // Marked before the call so that ColliderChanged can already see it. On an unregistered collider
  // the mark simply stays set.
  shapeDirty_ = true;
  if (physics_ != nullptr) physics_->ColliderChanged(*this);
}

// A registered collider asks the physics world for its owner. Otherwise the search starts at this
// object and climbs, and the nearest active and enabled Rigidbody wins; disabled ones are passed
// over.
Rigidbody* Collider::AttachedRigidbody() const {
  if (physics_ != nullptr) return physics_->FindOwner(*this);
  for (const Transform* t = &transform(); t != nullptr; t = t->Parent())
    for (const auto& comp : t->gameObject().Components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb != nullptr && rb->IsActiveAndEnabled()) return rb;
  return nullptr;
}

engine::Bounds Collider::Bounds() const {
  if (!IsActiveAndEnabled()) return {};
  Pose p = WorldPose(transform());
  // The centre is scaled per axis, then rotated, then moved: with position (5,0,0), scale (2,1,1),
  // no rotation and centre (1,0,0) it lands at (7,0,0).
  Vector3 c = p.position + p.rotation * Vector3::Scale(p.scale, center_);
  return WorldBounds(c, p.rotation, p.scale);
}

Vector3 Collider::ClosestPoint(Vector3 position) const {
  Pose p = WorldPose(transform());
  Vector3 c = p.position + p.rotation * Vector3::Scale(p.scale, center_);
  // Rotation and offset are undone but scale is not. Dividing by an uneven scale would distort
  // distances and could pick the wrong nearest point.
  Vector3 local = p.rotation.Inverse() * (position - c);
  return c + p.rotation * LocalClosestPoint(p.scale, local);
}

void Collider::OnEnable() {
  if (Physics* p = Physics::Current()) p->Register(*this);
}

// Uses the world stored in physics_, not the current one, which may have changed or gone since
// OnEnable.
void Collider::OnDisable() {
  if (physics_ != nullptr) physics_->Unregister(*this);
}

// Goes through the current world because a collider may be destroyed while it is not registered
// and physics_ is null.
void Collider::OnDestroy() {
  if (Physics* p = Physics::Current()) p->ForgetIgnores(*this);
}

// --- BoxCollider ---

void BoxCollider::SetSize(Vector3 size) {
  if (size_ == size) return;
  size_ = size;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(Vector3 scale) const {
  // Bullet boxes take half extents. A wall 0.1 thick has a half extent of 0.05 and so a margin of
  // 0.01; from a smallest half extent of 0.2 upward the margin is 0.04.
  Vector3 half = Abs(Vector3::Scale(size_, scale)) * 0.5f;
  half = {std::max(half.x, kMinExtent), std::max(half.y, kMinExtent), std::max(half.z, kMinExtent)};
  auto box = std::make_unique<btBoxShape>(ToBt(half));
  // Bullet keeps the margin inside the box; thin boxes need a thinner one.
  box->setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.2f));
  return box;
}

float BoxCollider::Volume(Vector3 scale) const {
  Vector3 s = Abs(Vector3::Scale(size_, scale));
  return s.x * s.y * s.z;
}

engine::Bounds BoxCollider::WorldBounds(Vector3 center, Quaternion rotation, Vector3 scale) const {
  Vector3 half = Abs(Vector3::Scale(size_, scale)) * 0.5f;
  // Each rotated half axis adds its absolute reach along x, y and z, which gives the tightest
  // upright box. A cube of size 2 turned 45 degrees about y reaches 0.71 + 0.71 = 1.41 along x and
  // z.
  Vector3 e = Abs(rotation * Vector3::Right()) * half.x + Abs(rotation * Vector3::Up()) * half.y +
              Abs(rotation * Vector3::Forward()) * half.z;
  return {center, e};
}

// A point inside the box clamps to itself.
Vector3 BoxCollider::LocalClosestPoint(Vector3 scale, Vector3 p) const {
  Vector3 half = Abs(Vector3::Scale(size_, scale)) * 0.5f;
  return {std::clamp(p.x, -half.x, half.x), std::clamp(p.y, -half.y, half.y), std::clamp(p.z, -half.z, half.z)};
}

// --- SphereCollider ---

void SphereCollider::SetRadius(float radius) {
  if (radius_ == radius) return;
  radius_ = radius;
  ShapeChanged();
}

// The largest axis scale is used so the shape stays a sphere: radius 0.5 under scale (1,3,2)
// becomes 1.5.
float SphereCollider::ScaledRadius(Vector3 scale) const {
  return std::max(std::fabs(radius_) * MaxComponent(Abs(scale)), kMinExtent);
}

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(Vector3 scale) const {
  return std::make_unique<btSphereShape>(ScaledRadius(scale));
}

float SphereCollider::Volume(Vector3 scale) const {
  float r = ScaledRadius(scale);
  return 4.0f / 3.0f * kPi * r * r * r;
}

engine::Bounds SphereCollider::WorldBounds(Vector3 center, Quaternion, Vector3 scale) const {
  float r = ScaledRadius(scale);
  return {center, {r, r, r}};
}

Vector3 SphereCollider::LocalClosestPoint(Vector3 scale, Vector3 p) const {
  float r = ScaledRadius(scale);
  float d = p.Magnitude();
  // The division is reached only when d exceeds r, which is at least kMinExtent, so d cannot be
  // zero.
  return d <= r ? p : p * (r / d);
}

// --- CapsuleCollider ---

void CapsuleCollider::SetRadius(float radius) {
  if (radius_ == radius) return;
  radius_ = radius;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  if (height_ == height) return;
  height_ = height;
  ShapeChanged();
}

// An invalid axis is logged and the old direction kept; the other methods count on the value being
// 0, 1 or 2.
void CapsuleCollider::SetDirection(int axis) {
  if (axis < 0 || axis > 2) {
    Log::Error("CapsuleCollider direction must be 0 (x), 1 (y) or 2 (z)");
    return;
  }
  if (direction_ == axis) return;
  direction_ = axis;
  ShapeChanged();
}

// The height covers both caps, while halfSegment runs from the middle to a cap's centre. For a y
// capsule of radius 0.5 and height 2 under scale (1,2,3), the radius is 1.5, the length 4 and
// halfSegment 2 - 1.5 = 0.5. A height below the diameter gives 0, which makes a sphere.
void CapsuleCollider::Scaled(Vector3 scale, float& radius, float& halfSegment) const {
  Vector3 s = Abs(scale);
  float across = 0;
  for (int k = 0; k < 3; ++k)
    if (k != direction_) across = std::max(across, AxisComponent(s, k));
  radius = std::max(std::fabs(radius_) * across, kMinExtent);
  float length = std::fabs(height_) * AxisComponent(s, direction_);
  halfSegment = std::max(0.0f, length * 0.5f - radius);
}

std::unique_ptr<btCollisionShape> CapsuleCollider::CreateShape(Vector3 scale) const {
  float r, h;
  Scaled(scale, r, h);
  // Bullet's capsule height is the distance between the cap centres, hence 2 * h and not the full
  // height.
  switch (direction_) {
    case 0:
      return std::make_unique<btCapsuleShapeX>(r, 2 * h);
    case 2:
      return std::make_unique<btCapsuleShapeZ>(r, 2 * h);
    default:
      return std::make_unique<btCapsuleShape>(r, 2 * h);
  }
}

float CapsuleCollider::Volume(Vector3 scale) const {
  float r, h;
  Scaled(scale, r, h);
  // A cylinder between the cap centres plus the two caps, which together make one sphere.
  return kPi * r * r * (2 * h) + 4.0f / 3.0f * kPi * r * r * r;
}

engine::Bounds CapsuleCollider::WorldBounds(Vector3 center, Quaternion rotation, Vector3 scale) const {
  float r, h;
  Scaled(scale, r, h);
  // The extents of the rotated segment, grown by the radius on each axis below.
  Vector3 a = Abs(rotation * AxisVector(direction_)) * h;
  return {center, a + Vector3{r, r, r}};
}

Vector3 CapsuleCollider::LocalClosestPoint(Vector3 scale, Vector3 p) const {
  float r, h;
  Scaled(scale, r, h);
  Vector3 axis = AxisVector(direction_);
  Vector3 q = ClosestOnSegment(axis * -h, axis * h, p);
  Vector3 d = p - q;
  float len = d.Magnitude();
  return len <= r ? p : q + d * (r / len);
}

// --- MeshCollider ---

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

// Leftover indices are cut off, so 7 become 6. One index out of range discards all triangles but
// keeps the vertices, which are enough for a hull. The checks must run before the moves, since
// they read the parameters.
void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> indices) {
  if (indices.size() % 3 != 0) {
    Log::Error("MeshCollider on '" + gameObject().Name() + "': index count is not a multiple of 3");
    indices.resize(indices.size() - indices.size() % 3);
  }
  for (int i : indices)
    if (i < 0 || static_cast<size_t>(i) >= vertices.size()) {
      Log::Error("MeshCollider on '" + gameObject().Name() + "': index out of range");
      indices.clear();
      break;
    }
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  ShapeChanged();
}

void MeshCollider::SetConvex(bool convex) {
  if (convex_ == convex) return;
  convex_ = convex;
  ShapeChanged();
}

// Bullet's BVH triangle mesh is meant for static geometry, so a mesh on a body becomes a convex
// hull even when convex is not set.
bool MeshCollider::UseHull() const { return convex_ || OnBody(); }

std::unique_ptr<btCollisionShape> MeshCollider::CreateShape(Vector3 scale) const {
  if (UseHull()) {
    if (vertices_.empty()) return std::make_unique<btEmptyShape>();
    auto hull = std::make_unique<btConvexHullShape>();
    // Passing false skips the bounds update for each point; recalcLocalAabb does it once after the
    // loop.
    for (Vector3 v : vertices_) hull->addPoint(ToBt(Vector3::Scale(v, scale)), false);
    hull->recalcLocalAabb();
    hull->setMargin(0.01f);
    return hull;
  }
  if (indices_.empty()) return std::make_unique<btEmptyShape>();
  // Bullet's index and vertex array keeps pointers to these buffers and does not copy them. They
  // are members so that they outlive this call, and must stay unmoved while the shape is in use.
  // Fill them completely before taking data().
  scaledVertices_.clear();
  for (Vector3 v : vertices_) {
    Vector3 s = Vector3::Scale(v, scale);
    scaledVertices_.insert(scaledVertices_.end(), {s.x, s.y, s.z});
  }
  // A separate copy, so that SetMesh can replace indices_ without touching the memory a built
  // shape reads.
  meshIndices_ = indices_;
  meshInterface_ = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(meshIndices_.size() / 3), meshIndices_.data(), static_cast<int>(3 * sizeof(int)),
      static_cast<int>(vertices_.size()), scaledVertices_.data(), static_cast<int>(3 * sizeof(float)));
  return std::make_unique<btBvhTriangleMeshShape>(meshInterface_.get(), true, true);
}

// This is the volume of the box around the scaled vertices, an upper bound for the mesh itself. A
// flat mesh lying in an axis plane gives 0.
float MeshCollider::Volume(Vector3 scale) const {
  if (vertices_.empty()) return 0;
  Vector3 lo = Vector3::Scale(vertices_[0], scale), hi = lo;
  for (Vector3 v : vertices_) {
    Vector3 s = Vector3::Scale(v, scale);
    lo = {std::min(lo.x, s.x), std::min(lo.y, s.y), std::min(lo.z, s.z)};
    hi = {std::max(hi.x, s.x), std::max(hi.y, s.y), std::max(hi.z, s.z)};
  }
  Vector3 d = hi - lo;
  return d.x * d.y * d.z;
}

// Rotates each vertex before taking the extremes, which fits closer than rotating a local box.
// Vertices that no triangle uses count too.
engine::Bounds MeshCollider::WorldBounds(Vector3 center, Quaternion rotation, Vector3 scale) const {
  if (vertices_.empty()) return {center, {}};
  Vector3 first = center + rotation * Vector3::Scale(vertices_[0], scale);
  Vector3 lo = first, hi = first;
  for (Vector3 v : vertices_) {
    Vector3 w = center + rotation * Vector3::Scale(v, scale);
    lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
    hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
  }
  return engine::Bounds::FromMinMax(lo, hi);
}

// Tries every triangle, so the cost grows with the mesh. The result lies on the surface even for a
// point inside a closed mesh, unlike the other shapes, which return such a point unchanged.
// Without triangles p itself comes back.
Vector3 MeshCollider::LocalClosestPoint(Vector3 scale, Vector3 p) const {
  if (indices_.empty()) return p;
  Vector3 best = p;
  float bestDist = kInfinity;
  for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
    // The subscripts are unchecked here because SetMesh has already rejected indices outside the
    // vertex list.
    Vector3 a = Vector3::Scale(vertices_[static_cast<size_t>(indices_[i])], scale);
    Vector3 b = Vector3::Scale(vertices_[static_cast<size_t>(indices_[i + 1])], scale);
    Vector3 c = Vector3::Scale(vertices_[static_cast<size_t>(indices_[i + 2])], scale);
    Vector3 q = ClosestOnTriangle(p, a, b, c);
    float d = (q - p).SqrMagnitude();
    if (d < bestDist) {
      bestDist = d;
      best = q;
    }
  }
  return best;
}

}  // namespace engine
