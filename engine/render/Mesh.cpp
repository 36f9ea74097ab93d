/*
 * Builds indexed triangle lists on the CPU, each vertex carrying a position and a normal. The
 * round shapes raise too small a segment or ring count to a usable minimum, walk the angle phi
 * around the y axis to place vertices, then connect neighbours by computed index. Vertices are
 * repeated wherever two surfaces need different normals. FromTriangles instead takes outside data,
 * so it filters out what it cannot draw.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>

namespace engine::meshes {

MeshData Box() {
  MeshData m;
  // Each face: its normal and two axes spanning it.
  struct Face {
    Vector3 n, u, v;
  };
  const Face faces[6] = {
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Face& f : faces) {
    auto base = static_cast<uint32_t>(m.vertices.size());
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Corners run over -1..1 along both axes, and the half brings the face to -0.5..0.5. For the
    // +x face, corner (-1, -1) gives (1, -1, -1) * 0.5 = (0.5, -0.5, -0.5).
    for (const auto& c : corners) m.vertices.push_back({(f.n + f.u * c[0] + f.v * c[1]) * 0.5f, f.n});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  return m;
}

MeshData Sphere(int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  MeshData m;
  for (int r = 0; r <= rings; ++r) {
    float theta = kPi * static_cast<float>(r) / static_cast<float>(rings);  // from the top pole
    // Runs to `segments` inclusive: the last column repeats the first one's place, so the index
    // loop can use s + 1 without wrapping round.
    for (int s = 0; s <= segments; ++s) {
      float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      Vector3 p{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      m.vertices.push_back({p, p.Normalized()});
    }
  }
  // Each row holds segments + 1 vertices. With 16 segments, row 2, column 3 is vertex 2 * 17 + 3 =
  // 37.
  auto at = [segments](int r, int s) { return static_cast<uint32_t>(r * (segments + 1) + s); };
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      // The pole rows collapse to a point: one triangle per quad there.
      if (r != 0) m.indices.insert(m.indices.end(), {at(r, s), at(r, s + 1), at(r + 1, s)});
      if (r != rings - 1) m.indices.insert(m.indices.end(), {at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)});
    }
  }
  return m;
}

MeshData Cylinder(int segments) {
  segments = std::max(segments, 3);
  MeshData m;
  // Top and bottom vertices alternate, so column s owns indices 2s and 2s + 1, and the next column
  // is 2 further on.
  for (int s = 0; s <= segments; ++s) {
    float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
    Vector3 n{std::cos(phi), 0, std::sin(phi)};
    m.vertices.push_back({{n.x, 0.5f, n.z}, n});
    m.vertices.push_back({{n.x, -0.5f, n.z}, n});
  }
  for (int s = 0; s < segments; ++s) {
    auto a = static_cast<uint32_t>(2 * s);
    m.indices.insert(m.indices.end(), {a, a + 2, a + 1, a + 2, a + 3, a + 1});
  }
  // The caps get rim vertices of their own, because the side's normals point outwards and a cap's
  // point along y. With 16 segments the side fills 0..33, the top cap has its centre at 34 and its
  // rim at 35..50, and the bottom centre is 51.
  for (float side : {1.0f, -1.0f}) {
    const auto centre = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({{0, 0.5f * side, 0}, {0, side, 0}});
    for (int s = 0; s < segments; ++s) {
      float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      m.vertices.push_back({{std::cos(phi), 0.5f * side, std::sin(phi)}, {0, side, 0}});
    }
    for (int s = 0; s < segments; ++s) {
      auto a = centre + 1 + static_cast<uint32_t>(s);
      // The rim has no repeated vertex, so the modulo joins the last segment back to the first.
      auto b = centre + 1 + static_cast<uint32_t>((s + 1) % segments);
      m.indices.insert(m.indices.end(), {centre, b, a});
    }
  }
  return m;
}

MeshData Capsule(int segments, int rings) {
  segments = std::max(segments, 3);
  // An odd count would leave no row exactly on the equator to split at: 5 becomes 6, and zero or
  // less becomes 2.
  rings = std::max(rings + rings % 2, 2);
  MeshData m;
  // Rows from the top pole down; the equator comes twice, once for each end, and the
  // band between the two copies is the straight side.
  const int half = rings / 2;
  int rows = 0;
  // `r` picks the latitude and `end` the y offset of the round end. Rows must be added from top to
  // bottom, since the indices below go by the order of adding and not by `r`.
  auto addRow = [&](int r, float end) {
    float theta = kPi * static_cast<float>(r) / static_cast<float>(rings);
    for (int s = 0; s <= segments; ++s) {
      float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      Vector3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
      if (r == half) n.y = 0;  // exactly flat, so the side's normals have no tilt
      m.vertices.push_back({n + Vector3{0, end, 0}, n.Normalized()});
    }
    ++rows;
  };
  for (int r = 0; r <= half; ++r) addRow(r, 1.0f);
  for (int r = half; r <= rings; ++r) addRow(r, -1.0f);
  auto at = [segments](int r, int s) { return static_cast<uint32_t>(r * (segments + 1) + s); };
  // The doubled equator makes rings + 2 rows, so 10 rings give 12 rows and 11 bands. The first and
  // last bands touch a pole and get one triangle per segment; the others, the straight side
  // included, get two.
  for (int r = 0; r + 1 < rows; ++r) {
    for (int s = 0; s < segments; ++s) {
      if (r != 0) m.indices.insert(m.indices.end(), {at(r, s), at(r, s + 1), at(r + 1, s)});
      if (r + 1 != rows - 1) m.indices.insert(m.indices.end(), {at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)});
    }
  }
  return m;
}

MeshData Disc(int segments) {
  segments = std::max(segments, 3);
  MeshData m;
  m.vertices.push_back({{0, 0, 0}, {0, 1, 0}});
  for (int s = 0; s < segments; ++s) {
    float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
    m.vertices.push_back({{std::cos(phi), 0, std::sin(phi)}, {0, 1, 0}});
  }
  for (int s = 0; s < segments; ++s) {
    auto a = static_cast<uint32_t>(1 + s);
    auto b = static_cast<uint32_t>(1 + (s + 1) % segments);
    // Taking the next rim vertex before the current one turns the triangle towards +y, in line
    // with the normals. With 24 segments the last triangle is 0, 1, 24.
    m.indices.insert(m.indices.end(), {0u, b, a});
  }
  return m;
}

MeshData FromTriangles(const std::vector<Vector3>& vertices, const std::vector<int>& indices) {
  MeshData m;
  const int count = static_cast<int>(vertices.size());
  // Adding 2 to `i` rather than subtracting from the unsigned size keeps an empty list from
  // wrapping round. One or two leftover indices at the end are ignored.
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    int a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
    Vector3 pa = vertices[a], pb = vertices[b], pc = vertices[c];
    Vector3 n = Vector3::Cross(pb - pa, pc - pa);
    // The cross product is twice the triangle's area long, so this drops areas below about 5e-11,
    // where the direction would be mostly rounding error.
    if (n.SqrMagnitude() < 1e-20f) continue;
    n = n.Normalized();
    // A normal that comes back as zero is dropped as well, since MeshVertex promises unit length.
    if (n.SqrMagnitude() == 0) continue;
    auto base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({pa, n});
    m.vertices.push_back({pb, n});
    m.vertices.push_back({pc, n});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
  }
  return m;
}

}  // namespace engine::meshes
