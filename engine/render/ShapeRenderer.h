#pragma once
// A shape that is only seen: a box, a ball or a cylinder drawn by the renderer in its
// colour, with no collider and no body, so it never touches the physics. It rides on its
// object (position, rotation and scale) like any other component: a hat on a head bone.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class ShapeRenderer final : public Component {
  KA_COMPONENT(ShapeRenderer)

 public:
  enum class Shape { Box, Sphere, Cylinder };

  ShapeRenderer::Shape GetShape() const { return shape_; }
  void SetShape(ShapeRenderer::Shape s) { shape_ = s; }
  // The whole size in the object's own units: a box's edges, a ball's diameters (an
  // ellipsoid when they differ), a cylinder's diameters across x and z and its height
  // along y.
  Vector3 Size() const { return size_; }
  void SetSize(Vector3 s) { size_ = s; }
  // Where the shape's middle is, in the object's own units.
  Vector3 Center() const { return center_; }
  void SetCenter(Vector3 c) { center_ = c; }
  engine::Color Color() const { return color_; }
  void SetColor(engine::Color c) { color_ = c; }

 private:
  ShapeRenderer::Shape shape_ = Shape::Box;
  Vector3 size_{1, 1, 1};
  Vector3 center_{};
  engine::Color color_ = engine::Color::White();
};

}  // namespace engine
