/*
 * Works out what the renderer draws without touching GL: model matrices, normal matrices, colours,
 * fog and PNG files. A collider is classified once by ColliderKind, and that kind then steers
 * ColliderPrimitive, while a ShapeRenderer goes straight to ShapePrimitive. Both return a
 * primitive whose matrix scales a unit mesh to size, and NormalMatrix derives the matching
 * transform for normals. The functions share no mutable state.
 */
#include "engine/render/RenderMath.h"

#include "engine/render/ShapeRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"

// Only this file writes PNGs; keeping the functions static avoids clashing with any
// other copy of stb that ends up in the same link.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine::render_math {
namespace {

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float Axis(Vector3 v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
// Smallest size a shape is given. A flat or empty one then keeps an invertible size matrix, and
// the capsule's division by its radius is never by zero.
constexpr float kMinExtent = 1e-4f;

}  // namespace

// The casts also match classes derived from these four. Cylinder is never returned, as only
// ShapePrimitive produces it.
std::optional<PrimitiveKind> ColliderKind(const Collider& collider) {
  if (dynamic_cast<const BoxCollider*>(&collider) != nullptr) return PrimitiveKind::Box;
  if (dynamic_cast<const SphereCollider*>(&collider) != nullptr) return PrimitiveKind::Sphere;
  if (dynamic_cast<const CapsuleCollider*>(&collider) != nullptr) return PrimitiveKind::Capsule;
  if (dynamic_cast<const MeshCollider*>(&collider) != nullptr) return PrimitiveKind::Mesh;
  return std::nullopt;
}

// `kind` must be what ColliderKind gave for this same collider: the static_casts below trust it
// and check nothing.
PrimitiveDraw ColliderPrimitive(const Collider& collider, PrimitiveKind kind) {
  const Transform& t = collider.transform();
  // The signed scale places the centre, so a mirrored object moves it to the other side: centre x
  // = 1 under scale -2 lands at -2. Sizes use the absolute scale `s`.
  Vector3 scale = t.LossyScale();
  Vector3 s = Abs(scale);
  // The collider's own frame: the object's position and rotation, moved by the scaled
  // centre; shapes are sized in world units inside it.
  Matrix4x4 frame = Matrix4x4::TRS(t.Position(), t.Rotation(), Vector3::One()) *
                    Matrix4x4::Translate(Vector3::Scale(collider.Center(), scale));
  switch (kind) {
    case PrimitiveKind::Box: {
      const auto& box = static_cast<const BoxCollider&>(collider);
      Vector3 size = Abs(Vector3::Scale(box.Size(), scale));
      size = {std::max(size.x, kMinExtent), std::max(size.y, kMinExtent), std::max(size.z, kMinExtent)};
      return {PrimitiveKind::Box, frame * Matrix4x4::Scale(size)};
    }
    case PrimitiveKind::Sphere: {
      const auto& sphere = static_cast<const SphereCollider&>(collider);
      // The largest axis scales the radius, so a sphere stays round under uneven scale: radius 0.5
      // under (1, 3, 2) becomes 1.5.
      float r = std::max(std::fabs(sphere.Radius()) * std::max({s.x, s.y, s.z}), kMinExtent);
      return {PrimitiveKind::Sphere, frame * Matrix4x4::Scale({r, r, r})};
    }
    case PrimitiveKind::Capsule: {
      const auto& capsule = static_cast<const CapsuleCollider&>(collider);
      int axis = std::clamp(capsule.Direction(), 0, 2);
      // Only the two axes across the capsule widen it, and the larger one wins; the axis along it
      // affects the length alone.
      float across = 0;
      for (int k = 0; k < 3; ++k)
        if (k != axis) across = std::max(across, Axis(s, k));
      float r = std::max(std::fabs(capsule.Radius()) * across, kMinExtent);
      // Height counts the round ends, so one radius comes off each half. Height 2 and radius 0.5
      // along y under scale (1, 2, 1) give r = 0.5 and half = 2 * 2 * 0.5 - 0.5 = 1.5, a stretch
      // of 3. A height shorter than the two ends clamps to 0, a ball.
      float half = std::max(0.0f, std::fabs(capsule.Height()) * Axis(s, axis) * 0.5f - r);
      Vector3 dir = axis == 0 ? Vector3::Right() : (axis == 1 ? Vector3::Up() : Vector3::Forward());
      // The mesh runs along y; turn it onto the capsule's axis.
      Matrix4x4 along = frame * Matrix4x4::Rotate(Quaternion::FromToRotation(Vector3::Up(), dir));
      // The scale is even so that the ends stay round; the length travels separately as the
      // stretch, measured in radii.
      return {PrimitiveKind::Capsule, along * Matrix4x4::Scale({r, r, r}), half / r};
    }
    case PrimitiveKind::Mesh:
    case PrimitiveKind::Cylinder:
      break;
  }
  // The triangles are in local units, so they take the full signed scale, mirroring included. No
  // minimum size applies here: a zero scale gives a singular matrix, for which NormalMatrix
  // returns identity.
  return {PrimitiveKind::Mesh, frame * Matrix4x4::Scale(scale)};
}

PrimitiveDraw ShapePrimitive(const ShapeRenderer& shape) {
  const Transform& t = shape.transform();
  // Unlike a collider's frame, this one includes the object's scale, so centre and size are in
  // local units and an uneven scale can turn a sphere into an ellipsoid.
  const Matrix4x4 frame = Matrix4x4::TRS(t.Position(), t.Rotation(), t.LossyScale()) * Matrix4x4::Translate(shape.Center());
  const Vector3 size = Abs(shape.Size());
  const Vector3 s{std::max(size.x, kMinExtent), std::max(size.y, kMinExtent), std::max(size.z, kMinExtent)};
  switch (shape.GetShape()) {
    case ShapeRenderer::Shape::Sphere:
      return {PrimitiveKind::Sphere, frame * Matrix4x4::Scale(s * 0.5f)};
    case ShapeRenderer::Shape::Cylinder:
      // The unit cylinder is 2 across but only 1 high, so width and depth are halved and height is
      // not: size (2, 3, 2) scales by (1, 3, 1).
      return {PrimitiveKind::Cylinder, frame * Matrix4x4::Scale({s.x * 0.5f, s.y, s.z * 0.5f})};
    case ShapeRenderer::Shape::Box:
      break;
  }
  return {PrimitiveKind::Box, frame * Matrix4x4::Scale(s)};
}

std::array<float, 9> NormalMatrix(const Matrix4x4& model) {
  // Inverse transpose of the 3x3 = cofactor matrix / determinant.
  auto a = [&](int r, int c) { return model(r, c); };
  // The cofactors' alternating signs are already folded into the order of the products, so nothing
  // is negated later.
  float c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
  float c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
  float c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
  float c10 = a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2);
  float c11 = a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0);
  float c12 = a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1);
  float c20 = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1);
  float c21 = a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2);
  float c22 = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
  float det = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
  // Guards the division below; a collapsed model has no inverse.
  if (std::fabs(det) < 1e-20f) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float inv = 1.0f / det;
  // Element (row r, column c) of the inverse transpose is cofactor(r, c) / det;
  // stored column-major.
  return {c00 * inv, c10 * inv, c20 * inv, c01 * inv, c11 * inv, c21 * inv, c02 * inv, c12 * inv, c22 * inv};
}

// Names must match exactly, case included; any other name, the empty one too, gets the light grey
// at the end.
Color DefaultLayerColor(std::string_view layerName) {
  if (layerName == "Ground") return {0.84f, 0.82f, 0.76f, 1};
  if (layerName == "Wall") return {0.78f, 0.80f, 0.84f, 1};
  if (layerName == "Character" || layerName == "Ragdoll") return {0.95f, 0.55f, 0.25f, 1};
  if (layerName == "Weapon") return {0.35f, 0.30f, 0.28f, 1};
  if (layerName == "Bullet") return {0.15f, 0.15f, 0.15f, 1};
  if (layerName == "Pickup") return {1.00f, 0.82f, 0.20f, 1};
  if (layerName == "Water") return {0.30f, 0.55f, 0.85f, 1};
  return {0.80f, 0.80f, 0.80f, 1};
}

float LinearFogFactor(float distance, float start, float end) {
  // An empty or reversed range would divide by zero or flip the ramp, so the fog becomes a hard
  // step at `start`.
  if (end <= start) return distance < start ? 1.0f : 0.0f;
  // With start 10 and end 30, distance 15 keeps (30 - 15) / 20 = 0.75 of the surface colour.
  return std::clamp((end - distance) / (end - start), 0.0f, 1.0f);
}

bool WritePng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& bottomUpRgba) {
  // Widening before multiplying keeps large sizes from overflowing int. A buffer longer than
  // needed is accepted and its excess ignored.
  if (width <= 0 || height <= 0 || bottomUpRgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    return false;
  const size_t stride = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> topDown(stride * static_cast<size_t>(height));
  // Flips the rows: in a picture 3 high, output row 0 is input row 2.
  for (int y = 0; y < height; ++y)
    std::copy_n(bottomUpRgba.data() + static_cast<size_t>(height - 1 - y) * stride, stride,
                topDown.data() + static_cast<size_t>(y) * stride);
  std::string name = path.string();
  return stbi_write_png(name.c_str(), width, height, 4, topDown.data(), static_cast<int>(stride)) != 0;
}

}  // namespace engine::render_math
