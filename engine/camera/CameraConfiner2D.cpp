/*
 * Tests and clamps world points against a flat outline. Corners and points are both reduced to 2D
 * coordinates in the shape's plane, where Contains counts edge crossings and ClosestPoint searches
 * the edges for the nearest spot. CameraConfiner2D passes its point on to the shape it refers to,
 * or leaves it alone when there is none.
 */
#include "engine/camera/CameraConfiner2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/camera/EnumField.h"
#include "engine/core/Transform.h"
#include "engine/data/SceneFile.h"

namespace engine {

namespace {

// The shape's plane in world space: origin and orthonormal axes.
struct PlaneFrame {
  // The axes come from rotation alone, so 2D lengths are world units; the object's scale enters
  // only through WorldCorner.
  Vector3 origin, ex, ey;
  Vector2 To2D(Vector3 world) const {
    Vector3 d = world - origin;
    return {Vector3::Dot(d, ex), Vector3::Dot(d, ey)};
  }
};

PlaneFrame FrameOf(const Transform& t) {
  Quaternion q = t.Rotation();
  return {t.Position(), (q * Vector3::Right()).Normalized(), (q * Vector3::Up()).Normalized()};
}

Vector2 ClosestOnSegment(Vector2 p, Vector2 a, Vector2 b) {
  Vector2 ab = b - a;
  float len2 = ab.SqrMagnitude();
  // Two equal corners make an edge without length, which would divide by zero below.
  if (len2 <= 0) return a;
  // The clamp stops at the ends: from (0, 0) to (4, 0), the point (6, 3) gives 24 / 16 = 1.5, cut
  // to 1, so the answer is (4, 0).
  float t = std::clamp(Vector2::Dot(p - a, ab) / len2, 0.0f, 1.0f);
  return a + ab * t;
}

}  // namespace

template <class F>
void BoundingShape2D::DeclareFields(F& f) {
  f.Custom("shapeType", [](BoundingShape2D& s, const Json::Value& in, FieldContext&) {
    return camera_detail::ReadEnum(
        in, s.shapeType_, {{"Rectangle", BoundingShapeType::Rectangle}, {"Polygon", BoundingShapeType::Polygon}});
  });
  f("size", &BoundingShape2D::size_);
  f("offset", &BoundingShape2D::offset_);
  f("points", &BoundingShape2D::points_);
}

template <class F>
void CameraConfiner2D::DeclareFields(F& f) {
  f("boundingShape2D", &CameraConfiner2D::boundingShape2D_);
}

template void BoundingShape2D::DeclareFields(FieldList<BoundingShape2D>&);
KA_REGISTER_COMPONENT(BoundingShape2D)
template void CameraConfiner2D::DeclareFields(FieldList<CameraConfiner2D>&);
KA_REGISTER_COMPONENT(CameraConfiner2D)

int BoundingShape2D::CornerCount() const {
  return shapeType_ == BoundingShapeType::Rectangle ? 4 : static_cast<int>(points_.size());
}

// Does not check the index; WorldCorner does so first. Rectangle corners go around the outline,
// because callers join consecutive corners into edges.
Vector2 BoundingShape2D::LocalCorner(int index) const {
  if (shapeType_ == BoundingShapeType::Polygon) return points_[static_cast<size_t>(index)];
  Vector2 h = size_ * 0.5f;
  switch (index) {
    case 0: return {offset_.x - h.x, offset_.y - h.y};
    case 1: return {offset_.x + h.x, offset_.y - h.y};
    case 2: return {offset_.x + h.x, offset_.y + h.y};
    default: return {offset_.x - h.x, offset_.y + h.y};
  }
}

Vector3 BoundingShape2D::WorldCorner(int index) const {
  if (index < 0 || index >= CornerCount()) return transform().Position();
  Vector2 c = LocalCorner(index);
  return transform().TransformPoint({c.x, c.y, 0});
}

bool BoundingShape2D::Contains(Vector3 world) const {
  int n = CornerCount();
  if (n == 0) return false;
  PlaneFrame frame = FrameOf(transform());
  Vector2 p = frame.To2D(world);
  // Even-odd crossings of a ray toward +u; a point on an edge counts as inside.
  constexpr float kOnEdge = 1e-5f;
  bool inside = false;
  // Starting from the last corner makes the first edge the one that closes the outline.
  Vector2 a = frame.To2D(WorldCorner(n - 1));
  for (int i = 0; i < n; ++i) {
    Vector2 b = frame.To2D(WorldCorner(i));
    if ((ClosestOnSegment(p, a, b) - p).SqrMagnitude() <= kOnEdge * kOnEdge) return true;
    // Counts an edge only when its ends lie on different sides of the point's height. This skips
    // level edges, so the division is never by zero, and counts a shared corner correctly. In a
    // square from (0, 0) to (4, 4), the point (1, 2) crosses only the right edge, at u = 4, and is
    // inside.
    if ((a.y > p.y) != (b.y > p.y)) {
      float u = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (p.x < u) inside = !inside;
    }
    a = b;
  }
  return inside;
}

Vector3 BoundingShape2D::ClosestPoint(Vector3 world) const {
  int n = CornerCount();
  if (n == 0 || Contains(world)) return world;
  PlaneFrame frame = FrameOf(transform());
  Vector2 p = frame.To2D(world);
  Vector2 best = p;
  float bestDist = std::numeric_limits<float>::infinity();
  Vector2 a = frame.To2D(WorldCorner(n - 1));
  for (int i = 0; i < n; ++i) {
    Vector2 b = frame.To2D(WorldCorner(i));
    Vector2 c = ClosestOnSegment(p, a, b);
    float d = (c - p).SqrMagnitude();
    if (d < bestDist) {
      bestDist = d;
      best = c;
    }
    a = b;
  }
  // Only the in-plane shift is added to the world point, which preserves its height above the
  // plane.
  Vector2 move = best - p;
  return world + frame.ex * move.x + frame.ey * move.y;
}

Vector3 CameraConfiner2D::Confine(Vector3 point) const {
  const BoundingShape2D* shape = boundingShape2D_.Get();
  return shape == nullptr ? point : shape->ClosestPoint(point);
}

// Agrees with Confine: without a live shape each point counts as inside, just as Confine returns
// it unchanged.
bool CameraConfiner2D::IsInside(Vector3 point) const {
  const BoundingShape2D* shape = boundingShape2D_.Get();
  return shape == nullptr || shape->Contains(point);
}

}  // namespace engine
