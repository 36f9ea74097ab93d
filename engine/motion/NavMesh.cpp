/*
 * Turns the static colliders of an arena into a Detour navigation mesh and answers nearest-point,
 * path and straight-line queries on it. Collider shapes become world-space triangles, which
 * BuildFromTriangles takes through Recast's voxel, region, contour and polygon stages into a
 * single Detour tile owned by the NavMesh. The queries snap their starting points to a polygon
 * through FindNearest before they ask Detour for more. One static slot shares ownership of the
 * current mesh; NavMeshSurface builds in Start, publishes the result there and withdraws it in
 * OnDestroy. A failed build logs a warning and gives null.
 */
#include "engine/motion/NavMesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {

// Detour can be configured with 64-bit references. FindNearest hands its result out as uint32_t
// and CalculatePath compares those with dtPolyRef, so a wider type would be cut short; this stops
// the build instead.
static_assert(std::is_same_v<dtPolyRef, uint32_t>, "NavMesh keeps polygon references as 32-bit values");

// Bounds both the polygon corridor and the corner list in CalculatePath, whose buffers live on the
// stack. A route through more polygons is cut off and comes back as partial.
constexpr int kMaxPathPolys = 256;
// Size of Detour's search node pool. A search that runs out of nodes still returns its best route
// so far, which CalculatePath reports as partial.
constexpr int kMaxQueryNodes = 2048;
constexpr unsigned short kWalkFlag = 1;

std::shared_ptr<NavMesh>& CurrentSlot() {
  static std::shared_ptr<NavMesh> current;
  return current;
}

// Registers the reset once, however often SetCurrent runs. Without it the slot would keep its mesh
// alive past the engine's static reset.
void EnsureStaticReset() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  Engine::AddStaticReset([] { CurrentSlot().reset(); });
}

// Ids start at 1 and are taken only by builds that succeed, so two built meshes never share one.
// Atomic, so concurrent builds still draw different ids.
std::atomic<uint64_t> g_nextId{1};

// Recast's walkable test takes cross(v1 - v0, v2 - v0) as the face normal.
Vector3 FaceNormal(Vector3 a, Vector3 b, Vector3 c) { return Vector3::Cross(b - a, c - a); }

// Swaps two corners when the winding faces away from `outward`. For an unrotated box the top face
// starts as corners 2, 3, 7, whose normal points down, so it is stored as 2, 7, 3. A floor wound
// downward would not count as walkable.
void AddTriangle(std::vector<int>& indices, const std::vector<Vector3>& vertices, int a, int b, int c, Vector3 outward) {
  if (Vector3::Dot(FaceNormal(vertices[a], vertices[b], vertices[c]), outward) < 0) std::swap(b, c);
  indices.insert(indices.end(), {a, b, c});
}

// A box of world half extents `half` around `centre`, turned by `rotation`; every face
// wound to face outward.
void AddOrientedBox(Vector3 centre, Quaternion rotation, Vector3 half, std::vector<Vector3>& vertices,
                    std::vector<int>& indices) {
  int base = static_cast<int>(vertices.size());
  // The bits of i choose the side on each axis: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5
  // (binary 101) is +x, -y, +z. The face table below relies on this numbering.
  for (int i = 0; i < 8; ++i) {
    Vector3 local{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
    vertices.push_back(centre + rotation * local);
  }
  struct Face {
    int a, b, c, d;
    Vector3 axis;
  };
  // Each face lists its corners in order around the edge, so a-b-c and a-c-d split it without
  // overlap. The direction around the edge varies between faces; AddTriangle settles it from the
  // axis.
  static constexpr Face kFaces[] = {
      {0, 2, 6, 4, {-1, 0, 0}}, {1, 3, 7, 5, {1, 0, 0}},  {0, 1, 5, 4, {0, -1, 0}},
      {2, 3, 7, 6, {0, 1, 0}},  {0, 1, 3, 2, {0, 0, -1}}, {4, 5, 7, 6, {0, 0, 1}},
  };
  for (const Face& f : kFaces) {
    Vector3 outward = rotation * f.axis;
    AddTriangle(indices, vertices, base + f.a, base + f.b, base + f.c, outward);
    AddTriangle(indices, vertices, base + f.a, base + f.c, base + f.d, outward);
  }
}

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

float Component(Vector3 v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Appends one collider as world-space triangles. Spheres and capsules are replaced by boxes that
// enclose them, which keeps the triangle count low but gives them flat tops and square corners. A
// collider of another type adds nothing.
void AddCollider(const Collider& collider, std::vector<Vector3>& vertices, std::vector<int>& indices) {
  const Transform& t = collider.transform();
  // Mirrored objects have negative scale; the sign is dropped so that half extents and radii stay
  // positive.
  Vector3 scale = Abs(t.LossyScale());
  Vector3 centre = t.TransformPoint(collider.Center());
  if (auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
    AddOrientedBox(centre, t.Rotation(), Vector3::Scale(Abs(box->Size()) * 0.5f, scale), vertices, indices);
  } else if (auto* mesh = dynamic_cast<const MeshCollider*>(&collider)) {
    const auto& local = mesh->Vertices();
    const auto& tris = mesh->Indices();
    // Indices in the mesh count from its own first vertex, so they are shifted by what earlier
    // colliders already added. A triangle that points outside the mesh's vertices is skipped
    // before the shift, since afterwards it could hit another collider's vertices.
    int base = static_cast<int>(vertices.size());
    int count = static_cast<int>(local.size());
    for (Vector3 v : local) vertices.push_back(t.TransformPoint(collider.Center() + v));
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
      int a = tris[i], b = tris[i + 1], c = tris[i + 2];
      if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
      indices.insert(indices.end(), {base + a, base + b, base + c});
    }
  } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) {
    float r = sphere->Radius() * std::max({scale.x, scale.y, scale.z});
    AddOrientedBox(centre, t.Rotation(), {r, r, r}, vertices, indices);
  } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider)) {
    // The radius scales with the larger of the two axes across the capsule, the height with the
    // axis along it. Radius 0.3, height 1.8, direction y and scale (2, 1, 1) give r = 0.6 and
    // along = 0.9. The half length never drops below r, because a capsule shorter than its
    // diameter is a sphere.
    int axis = std::clamp(capsule->Direction(), 0, 2);
    float across = 0;
    for (int i = 0; i < 3; ++i)
      if (i != axis) across = std::max(across, Component(scale, i));
    float r = capsule->Radius() * across;
    float along = std::max(capsule->Height() * 0.5f * Component(scale, axis), r);
    Vector3 half{r, r, r};
    (axis == 0 ? half.x : (axis == 1 ? half.y : half.z)) = along;
    AddOrientedBox(centre, t.Rotation(), half, vertices, indices);
  }
}

bool IsStaticObstacle(const Collider& c, uint32_t layerMask) {
  if (!c.Enabled() || c.IsTrigger()) return false;
  int layer = c.gameObject().Layer();
  // The range check comes before the shift: shifting a 32-bit value by 32 or more, or by a
  // negative count, is undefined.
  if (layer < 0 || layer >= 32 || (layerMask & (1u << layer)) == 0) return false;
  // Anything that can move (a body anywhere above it, even a disabled one) stays out.
  return c.gameObject().GetComponentInParent<Rigidbody>() == nullptr;
}

// Owns the intermediate Recast objects so that each early return in BuildFromTriangles frees
// whatever exists by then. Recast's free functions accept null for stages not reached.
struct RecastParts {
  rcHeightfield* hf = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* cset = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  ~RecastParts() {
    rcFreeHeightField(hf);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

std::shared_ptr<NavMesh> Fail(const std::string& why) {
  Log::Warning("NavMesh: " + why);
  return nullptr;
}

float PlanarDistance(Vector3 a, Vector3 b) {
  float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

// Sums the 3D distances between neighbouring corners, so climbs count too. Corners (0,0,0),
// (3,0,4), (3,0,10) give 5 + 6 = 11; an empty or one-corner path gives 0.
float NavMeshPath::Length() const {
  float total = 0;
  for (size_t i = 1; i < corners.size(); ++i) total += Vector3::Distance(corners[i - 1], corners[i]);
  return total;
}

// The query refers to the mesh, so it goes first. Either may still be null when a build stopped
// halfway; Detour's free functions accept that.
NavMesh::~NavMesh() {
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
}

void NavMesh::CollectTriangles(GameObject* arenaRoot, const NavMeshSettings& settings, std::vector<Vector3>& vertices,
                               std::vector<int>& indices) {
  std::vector<Collider*> colliders;
  // A null root means every root object of all loaded scenes. Without a current engine nothing is
  // collected, and Build then fails on the empty index list.
  if (arenaRoot != nullptr) {
    colliders = arenaRoot->GetComponentsInChildren<Collider>();
  } else if (Engine* e = Engine::Current()) {
    for (Scene* s : e->Scenes().AllScenes())
      for (GameObject* root : s->GetRootGameObjects())
        for (Collider* c : root->GetComponentsInChildren<Collider>()) colliders.push_back(c);
  }
  for (Collider* c : colliders)
    if (IsStaticObstacle(*c, settings.layerMask)) AddCollider(*c, vertices, indices);
}

std::shared_ptr<NavMesh> NavMesh::Build(GameObject* arenaRoot, const NavMeshSettings& settings) {
  std::vector<Vector3> vertices;
  std::vector<int> indices;
  CollectTriangles(arenaRoot, settings, vertices, indices);
  if (indices.empty())
    return Fail("no static colliders under " + (arenaRoot != nullptr ? "\"" + arenaRoot->Name() + "\"" : std::string("the loaded scenes")));
  return BuildFromTriangles(vertices, indices, settings);
}

std::shared_ptr<NavMesh> NavMesh::BuildFromTriangles(std::span<const Vector3> vertices, std::span<const int> indices,
                                                     const NavMeshSettings& s) {
  if (s.cellSize <= 0 || s.cellHeight <= 0 || s.agentHeight <= 0 || s.agentRadius < 0)
    return Fail("bad settings (cell size, cell height and agent height must be positive)");
  const int nv = static_cast<int>(vertices.size());
  std::vector<float> verts;
  verts.reserve(vertices.size() * 3);
  for (Vector3 v : vertices) verts.insert(verts.end(), {v.x, v.y, v.z});
  std::vector<int> tris;
  tris.reserve(indices.size());
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    int a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a < 0 || b < 0 || c < 0 || a >= nv || b >= nv || c >= nv) continue;
    tris.insert(tris.end(), {a, b, c});
  }
  const int nt = static_cast<int>(tris.size() / 3);
  if (nt == 0) return Fail("no triangles to build from");

  rcConfig cfg;
  std::memset(&cfg, 0, sizeof(cfg));
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Recast wants whole cells, rounded here to the cautious side: clearance and radius up, climb
  // down. With cells of 0.25, height 1.8 becomes 8 cells, radius 0.3 becomes 2 and climb 0.4
  // becomes 1.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
  cfg.maxSimplificationError = s.edgeMaxError;
  // Region areas are given in square world units and become cell counts: 2 at cell size 0.25 is 2
  // / 0.0625 = 32 cells.
  cfg.minRegionArea = static_cast<int>(s.minRegionArea / (s.cellSize * s.cellSize));
  cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea / (s.cellSize * s.cellSize));
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : s.cellSize * s.detailSampleDistance;
  cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;
  rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
  // Head room above the highest surface, so its spans get their clearance.
  cfg.bmax[1] += s.agentHeight;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (cfg.width <= 0 || cfg.height <= 0) return Fail("the geometry has no extent in the ground plane");
  // Widened to 64 bits before multiplying, since the product of two large int sizes could overflow
  // and slip under the limit.
  if (static_cast<int64_t>(cfg.width) * cfg.height > int64_t{4096} * 4096)
    return Fail("the arena is too large for one tile at this cell size");

  rcContext ctx(false);
  RecastParts parts;
  parts.hf = rcAllocHeightfield();
  if (parts.hf == nullptr ||
      !rcCreateHeightfield(&ctx, *parts.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return Fail("out of memory for the heightfield");
  // Zero is Recast's null area. Triangles that are too steep or face down keep it, yet are still
  // rasterised, so they block the space they fill.
  std::vector<unsigned char> areas(static_cast<size_t>(nt), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *parts.hf, cfg.walkableClimb))
    return Fail("rasterising failed");
  // The order matters: this pass can make low steps walkable again, and the next two then remove
  // spans beside drops or without head room.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *parts.hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *parts.hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *parts.hf);

  parts.chf = rcAllocCompactHeightfield();
  if (parts.chf == nullptr ||
      !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *parts.hf, *parts.chf))
    return Fail("compacting the heightfield failed");
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *parts.chf)) return Fail("eroding by the agent radius failed");
  // Watershed region building reads this distance field, so it has to exist first.
  if (!rcBuildDistanceField(&ctx, *parts.chf)) return Fail("building the distance field failed");
  if (!rcBuildRegions(&ctx, *parts.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    return Fail("building regions failed");
  parts.cset = rcAllocContourSet();
  if (parts.cset == nullptr ||
      !rcBuildContours(&ctx, *parts.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *parts.cset))
    return Fail("building contours failed");
  parts.pmesh = rcAllocPolyMesh();
  if (parts.pmesh == nullptr || !rcBuildPolyMesh(&ctx, *parts.cset, cfg.maxVertsPerPoly, *parts.pmesh))
    return Fail("building polygons failed");
  parts.dmesh = rcAllocPolyMeshDetail();
  if (parts.dmesh == nullptr ||
      !rcBuildPolyMeshDetail(&ctx, *parts.pmesh, *parts.chf, cfg.detailSampleDist, cfg.detailSampleMaxError,
                             *parts.dmesh))
    return Fail("building the height detail failed");
  rcPolyMesh& pm = *parts.pmesh;
  if (pm.npolys == 0) return Fail("nothing walkable");
  // A default dtQueryFilter accepts only polygons with at least one flag set, so without kWalkFlag
  // the queries would find nothing. The walkable area id is remapped to 0.
  for (int i = 0; i < pm.npolys; ++i) {
    if (pm.areas[i] == RC_WALKABLE_AREA) pm.areas[i] = 0;
    pm.flags[i] = kWalkFlag;
  }

  dtNavMeshCreateParams params;
  std::memset(&params, 0, sizeof(params));
  params.verts = pm.verts;
  params.vertCount = pm.nverts;
  params.polys = pm.polys;
  params.polyAreas = pm.areas;
  params.polyFlags = pm.flags;
  params.polyCount = pm.npolys;
  params.nvp = pm.nvp;
  params.detailMeshes = parts.dmesh->meshes;
  params.detailVerts = parts.dmesh->verts;
  params.detailVertsCount = parts.dmesh->nverts;
  params.detailTris = parts.dmesh->tris;
  params.detailTriCount = parts.dmesh->ntris;
  // Detour takes the agent's sizes in world units, unlike the cell counts in cfg.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  rcVcopy(params.bmin, pm.bmin);
  rcVcopy(params.bmax, pm.bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) return Fail("creating the Detour data failed");

  std::shared_ptr<NavMesh> out(new NavMesh());
  out->mesh_ = dtAllocNavMesh();
  if (out->mesh_ == nullptr) {
    dtFree(data);
    return Fail("out of memory for the Detour mesh");
  }
  // DT_TILE_FREE_DATA passes ownership of the buffer to the mesh, but only when init succeeds;
  // until then it must be freed here. Later failures leave it to the NavMesh destructor.
  if (dtStatusFailed(out->mesh_->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);
    return Fail("initialising the Detour mesh failed");
  }
  out->query_ = dtAllocNavMeshQuery();
  if (out->query_ == nullptr || dtStatusFailed(out->query_->init(out->mesh_, kMaxQueryNodes)))
    return Fail("initialising the Detour query failed");
  out->settings_ = s;
  out->id_ = g_nextId++;
  out->polygonCount_ = pm.npolys;
  out->bounds_ = Bounds::FromMinMax({pm.bmin[0], pm.bmin[1], pm.bmin[2]}, {pm.bmax[0], pm.bmax[1], pm.bmax[2]});
  return out;
}

NavMesh* NavMesh::Current() { return CurrentSlot().get(); }
std::shared_ptr<NavMesh> NavMesh::CurrentShared() { return CurrentSlot(); }

void NavMesh::SetCurrent(std::shared_ptr<NavMesh> mesh) {
  EnsureStaticReset();
  CurrentSlot() = std::move(mesh);
}

void NavMesh::ClearCurrent() { CurrentSlot().reset(); }

// Search box for snapping an agent to the mesh. Polygons end about one radius short of walls, so a
// body pressed against one stands off the mesh; two radii sideways still reach it. The two-cell
// minimum covers very small radii.
Vector3 NavMesh::AgentQueryExtents() const {
  float across = std::max(2.0f * settings_.agentRadius, 2.0f * settings_.cellSize);
  return {across, settings_.agentHeight, across};
}

bool NavMesh::FindNearest(Vector3 p, Vector3 halfExtents, uint32_t& ref, Vector3& nearest) const {
  dtQueryFilter filter;
  const float centre[3] = {p.x, p.y, p.z};
  const float ext[3] = {std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z)};
  float pt[3] = {p.x, p.y, p.z};
  dtPolyRef found = 0;
  // Detour reports success even when the box holds no polygon and leaves the reference at 0, so
  // both are checked. The outputs are written only on success.
  if (dtStatusFailed(query_->findNearestPoly(centre, ext, &filter, &found, pt)) || found == 0) return false;
  ref = found;
  nearest = {pt[0], pt[1], pt[2]};
  return true;
}

bool NavMesh::SamplePosition(Vector3 source, float maxDistance, NavMeshHit& hit) const {
  hit = {};
  // Rejected here because FindNearest takes absolute extents and would treat -1 as 1.
  if (maxDistance < 0) return false;
  uint32_t ref;
  Vector3 nearest;
  if (!FindNearest(source, {maxDistance, maxDistance, maxDistance}, ref, nearest)) return false;
  float d = Vector3::Distance(source, nearest);
  // The search covers a box, not a sphere: with maxDistance 1 it can find a point offset by (0.8,
  // 0, 0.8), which is 1.13 away and is refused. The small margin absorbs rounding.
  if (d > maxDistance + 1e-4f) return false;
  hit = {nearest, Vector3::Up(), d, true};
  return true;
}

bool NavMesh::SamplePosition(Vector3 source, Vector3 halfExtents, NavMeshHit& hit) const {
  hit = {};
  uint32_t ref;
  Vector3 nearest;
  if (!FindNearest(source, halfExtents, ref, nearest)) return false;
  hit = {nearest, Vector3::Up(), Vector3::Distance(source, nearest), true};
  return true;
}

// Snaps both ends, finds a corridor of polygons, then pulls it straight into corners. Returns true
// for a partial path as well, so callers that need to arrive must check `partial`. When it returns
// false, the corners are empty.
bool NavMesh::CalculatePath(Vector3 from, Vector3 to, NavMeshPath& path) const {
  // The caller's list keeps its room: fighters re-plan every fraction of a second.
  path.corners.clear();
  path.partial = false;
  Vector3 ext = AgentQueryExtents();
  uint32_t startRef, endRef;
  Vector3 start, end;
  if (!FindNearest(from, ext, startRef, start) || !FindNearest(to, ext, endRef, end)) return false;
  dtQueryFilter filter;
  const float startPt[3] = {start.x, start.y, start.z};
  float endPt[3] = {end.x, end.y, end.z};
  dtPolyRef polys[kMaxPathPolys];
  int count = 0;
  dtStatus status = query_->findPath(startRef, endRef, startPt, endPt, &filter, polys, &count, kMaxPathPolys);
  if (dtStatusFailed(status) || count == 0) return false;
  // When the goal can't be reached, Detour's corridor ends at the polygon nearest to it. The end
  // point moves onto that polygon, so the last corner lies on ground the path does reach.
  path.partial = polys[count - 1] != endRef;
  if (path.partial) {
    float closest[3];
    if (dtStatusSucceed(query_->closestPointOnPoly(polys[count - 1], endPt, closest, nullptr)))
      std::copy(closest, closest + 3, endPt);
  }
  float straight[kMaxPathPolys * 3];
  int corners = 0;
  status = query_->findStraightPath(startPt, endPt, polys, count, straight, nullptr, nullptr, &corners, kMaxPathPolys);
  if (dtStatusFailed(status) || corners == 0) return false;
  path.corners.reserve(static_cast<size_t>(corners));
  for (int i = 0; i < corners; ++i) path.corners.push_back({straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]});
  return true;
}

// Returns true when the way is blocked and false when `to` is reached. A start with no polygon
// nearby counts as blocked at `from` with distance 0.
bool NavMesh::Raycast(Vector3 from, Vector3 to, NavMeshHit& hit) const {
  hit = {from, Vector3::Up(), 0, true};
  uint32_t startRef;
  Vector3 start;
  if (!FindNearest(from, AgentQueryExtents(), startRef, start)) return true;
  dtQueryFilter filter;
  const float startPt[3] = {start.x, start.y, start.z};
  const float endPt[3] = {to.x, to.y, to.z};
  float t = 0;
  float normal[3] = {0, 0, 0};
  int visited = 0;
  dtStatus status = query_->raycast(startRef, startPt, endPt, &filter, &t, normal, nullptr, &visited, 0);
  if (dtStatusFailed(status)) {
    hit.position = start;
    return true;
  }
  // Detour's mark for a ray that met no wall. Otherwise t is the fraction travelled: from x = 0
  // toward x = 8 with t = 0.25, the hit is at x = 2, distance 2.
  if (t == FLT_MAX) {
    hit = {to, Vector3::Up(), PlanarDistance(start, to), false};
    return false;
  }
  Vector3 at = start + (to - start) * t;
  hit = {at, Vector3{normal[0], normal[1], normal[2]}, PlanarDistance(start, at), true};
  return true;
}

// Publishes the new mesh on success. On failure it clears the slot only if this surface's previous
// mesh is still there, so a mesh set by someone else stays. `old` keeps the previous mesh alive
// for that comparison.
bool NavMeshSurface::BuildNavMesh() {
  std::shared_ptr<NavMesh> old = data_;
  data_ = NavMesh::Build(&gameObject(), settings_);
  if (data_) {
    NavMesh::SetCurrent(data_);
  } else if (old && NavMesh::CurrentShared() == old) {
    NavMesh::ClearCurrent();
  }
  return data_ != nullptr;
}

// Other holders of the shared pointer keep the mesh alive after this; only the slot and this
// surface let go.
void NavMeshSurface::RemoveData() {
  if (data_ && NavMesh::CurrentShared() == data_) NavMesh::ClearCurrent();
  data_.reset();
}

void NavMeshSurface::Start() { BuildNavMesh(); }
void NavMeshSurface::OnDestroy() { RemoveData(); }

}  // namespace engine
