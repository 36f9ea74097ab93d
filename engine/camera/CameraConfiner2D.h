#pragma once
// Keeps what a camera rig looks at inside a flat area of the world.
//
// BoundingShape2D: a rectangle or polygon drawn in its own object's local x/y plane
// (local z = 0); the object's position, rotation and scale place it in the world.
//   - Rectangle (the default): `size` (default 1 x 1) centred on `offset` (default
//     0, 0), in local units. Left at its defaults it is the unit square around the
//     object's origin, so the object's local scale (x, y) is the rectangle's size.
//   - Polygon: `points` in local x/y, in order around the outline (either winding,
//     convex or not, at least 3).
//
// Authoring an arena: the ground is the world XZ plane, so give the shape's object the
// rotation (90, 0, 0). That turns local +x into world +x and local +y into world +z;
// a local scale of (size.x, size.y, 0) then makes a size.x (along x) by size.y (along
// z) rectangle centred on the object's position. The zero z scale is harmless: the
// shape has no depth.
//
// Points are tested and clamped in the shape's plane: a point is first projected onto
// it along the plane's normal (the object's forward), and the clamped point keeps the
// original distance along that normal. A shape counts while its object is alive,
// active or not.
//
// CameraConfiner2D: on the rig (or anywhere the rig points to); clamps the rig's focus
// point into its bounding shape. Without a shape it lets every point through.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

enum class BoundingShapeType { Rectangle = 0, Polygon = 1 };

class BoundingShape2D final : public Component {
  KA_COMPONENT(BoundingShape2D)

 public:
  // Fields: shapeType ("Rectangle" / "Polygon" or 0 / 1), size, offset, points.
  template <class F>
  static void DeclareFields(F& f);

  BoundingShapeType ShapeType() const { return shapeType_; }
  void SetShapeType(BoundingShapeType type) { shapeType_ = type; }
  Vector2 Size() const { return size_; }
  void SetSize(Vector2 size) { size_ = size; }
  Vector2 Offset() const { return offset_; }
  void SetOffset(Vector2 offset) { offset_ = offset; }
  const std::vector<Vector2>& Points() const { return points_; }
  void SetPoints(std::vector<Vector2> points) { points_ = std::move(points); }

  // How many corners the outline has, and each in world space.
  int CornerCount() const;
  Vector3 WorldCorner(int index) const;
  // Whether the point, projected onto the shape's plane, lies inside (edges included).
  bool Contains(Vector3 world) const;
  // The point itself when inside; otherwise the nearest point of the outline (in the
  // plane, keeping the distance along the normal). An empty polygon returns the point.
  Vector3 ClosestPoint(Vector3 world) const;

 private:
  Vector2 LocalCorner(int index) const;
  BoundingShapeType shapeType_ = BoundingShapeType::Rectangle;
  Vector2 size_{1, 1};
  Vector2 offset_{};
  std::vector<Vector2> points_;
};

class CameraConfiner2D final : public Component {
  KA_COMPONENT(CameraConfiner2D)

 public:
  // Field: boundingShape2D (the path of the object with the BoundingShape2D).
  template <class F>
  static void DeclareFields(F& f);

  BoundingShape2D* BoundingShape() const { return boundingShape2D_.Get(); }
  void SetBoundingShape(BoundingShape2D* shape) { boundingShape2D_ = shape; }

  // `point` clamped into the shape (unchanged without one).
  Vector3 Confine(Vector3 point) const;
  bool IsInside(Vector3 point) const;

 private:
  Ref<BoundingShape2D> boundingShape2D_;
};

}  // namespace engine
