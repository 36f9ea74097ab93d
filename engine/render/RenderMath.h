#pragma once
// The renderer's arithmetic, kept apart from GL so that tests can check it: how a
// collider becomes unit primitives placed by model matrices, the normal matrix, the
// default colours by layer, linear fog, and writing pixels out as PNG.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/camera/Matrix4x4.h"
#include "engine/core/Math.h"

namespace engine {

class Collider;
class ShapeRenderer;

enum class PrimitiveKind { Box, Sphere, Cylinder, Mesh };

// One unit primitive (see Mesh.h) and where it goes in the world.
struct PrimitiveDraw {
  PrimitiveKind kind = PrimitiveKind::Box;
  Matrix4x4 model = Matrix4x4::Identity();
};

namespace render_math {

// The primitives that show `collider` at its Transform's current world pose: a box,
// a sphere, a capsule as a cylinder and two spheres (one sphere when it is a ball), a
// mesh collider as its own triangles (kind Mesh, model in the object's local units).
// Empty for a collider of no known shape.
std::vector<PrimitiveDraw> ColliderPrimitives(const Collider& collider);
// The one primitive a ShapeRenderer draws, in world space: the unit box, the unit-radius
// ball or the unit-radius, unit-high cylinder scaled to its size.
PrimitiveDraw ShapePrimitive(const ShapeRenderer& shape);

// Inverse transpose of the upper 3x3, column-major, for carrying normals through a
// model matrix that may scale unevenly. Identity when the matrix is singular.
std::array<float, 9> NormalMatrix(const Matrix4x4& model);

// The colour a collider gets when nobody says otherwise, from its layer's name:
// ground and walls light, fighters warm, weapons and bullets dark, pick-ups bright.
Color DefaultLayerColor(std::string_view layerName);

// How much of the surface's own colour survives at `distance` (1 before `start`,
// 0 beyond `end`, linear between); the shader does the same sum.
float LinearFogFactor(float distance, float start, float end);

// RGBA8 rows as glReadPixels gives them (bottom row first) to a PNG (top row first).
bool WritePng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& bottomUpRgba);

}  // namespace render_math
}  // namespace engine
