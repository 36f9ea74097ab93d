#pragma once
// The renderer's arithmetic, kept apart from GL so that tests can check it: how a
// collider becomes unit primitives placed by model matrices, the normal matrix, the
// default colours by layer, linear fog, and writing pixels out as PNG.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/camera/Matrix4x4.h"
#include "engine/core/Math.h"

namespace engine {

class Collider;
class ShapeRenderer;

enum class PrimitiveKind { Box, Sphere, Capsule, Cylinder, Mesh };

// One unit primitive (see Mesh.h) and where it goes in the world.
struct PrimitiveDraw {
  PrimitiveKind kind = PrimitiveKind::Box;
  Matrix4x4 model = Matrix4x4::Identity();
  // Capsules: how far each round end slides from y = +-1, as the straight part's half
  // length in radii (0: a ball). 1 leaves any other mesh as it is.
  float stretch = 1;
};

namespace render_math {

// What kind of collider it is, found once (a type test) so that a frame need not ask.
// Nothing for a collider of no known shape.
std::optional<PrimitiveKind> ColliderKind(const Collider& collider);
// The primitive that shows `collider` (of that kind) at its Transform's current world
// pose: a box, a sphere, a capsule (one mesh, however long), a mesh collider as its own
// triangles (kind Mesh, model in the object's local units).
PrimitiveDraw ColliderPrimitive(const Collider& collider, PrimitiveKind kind);
// The one primitive a ShapeRenderer draws, in world space: the unit box, the unit-radius
// ball or the unit-radius, unit-high closed cylinder scaled to its size.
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
