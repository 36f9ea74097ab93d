#pragma once
// Geometry the renderer draws, built on the CPU with no GL in sight so that it can be
// checked in tests. Primitives are unit sized and get their real size from the model
// matrix: the box spans -0.5..0.5, the sphere and the disc have radius 1, the
// cylinder has radius 1 and runs from y = -0.5 to y = 0.5. The capsule has radius 1
// and its round ends centred at y = -1 and y = 1; the lit shader slides each end
// along y to the capsule's own length, so one mesh serves every capsule.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct MeshVertex {
  Vector3 position;
  Vector3 normal;  // unit length
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // three per triangle
  int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
};

namespace meshes {

// Four vertices per face so that each face keeps its own normal: 24 vertices, 12 triangles.
MeshData Box();
// `segments` around the y axis (at least 3), `rings` from pole to pole (at least 2):
// (segments + 1) * (rings + 1) vertices, 2 * segments * (rings - 1) triangles.
MeshData Sphere(int segments = 16, int rings = 10);
// A closed cylinder: its side, 2 * (segments + 1) vertices and 2 * segments
// triangles, then a flat cap at each end (segments + 1 vertices and `segments`
// triangles each), so a thin one (a hat's brim) reads as a solid disc from above.
MeshData Cylinder(int segments = 16);
// The capsule: the sphere of Sphere(segments, rings) cut at its equator (`rings` is
// rounded up to even), its halves pulled apart to y = +-1 and joined by a straight
// side. (segments + 1) * (rings + 2) vertices, 2 * segments * rings triangles.
MeshData Capsule(int segments = 16, int rings = 10);
// A flat disc in the xz plane facing +y (the blob shadow): segments + 1 vertices,
// `segments` triangles.
MeshData Disc(int segments = 24);
// Triangles of a mesh collider, each with its own face normal (three vertices per
// triangle). Out-of-range indices and degenerate triangles are dropped.
MeshData FromTriangles(const std::vector<Vector3>& vertices, const std::vector<int>& indices);

}  // namespace meshes
}  // namespace engine
