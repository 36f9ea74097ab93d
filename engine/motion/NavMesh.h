#pragma once
// The navigation mesh of the loaded arena, built with Recast from the arena's static
// colliders and queried with Detour. Static means: enabled, not a trigger, and with no
// Rigidbody on its object or above it. Boxes and meshes are taken as they are (a mesh's
// triangles face the side their winding says; only faces pointing up can be walked);
// static spheres and capsules are walled off by the box around them.
//
// One mesh is current per process (the arena that is loaded); NavMeshSurface on the
// arena root builds it in Start and clears it when the arena goes. Agents and steering
// sensors read NavMesh::Current() and re-plan when it changes (a new Id()).
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Collision.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace engine {

class GameObject;

struct NavMeshSettings {
  // The walking body.
  float agentRadius = 0.4f;
  float agentHeight = 1.8f;
  float agentMaxClimb = 0.3f;
  float agentMaxSlope = 45.0f;  // degrees
  // Voxel size: horizontal cells and vertical steps.
  float cellSize = 0.1f;
  float cellHeight = 0.05f;
  // Islands smaller than this (square metres) are dropped; regions below the merge
  // area are joined to their neighbours.
  float minRegionArea = 0.5f;
  float mergeRegionArea = 4.0f;
  // Contour simplification: longest edge (metres, 0 = any) and largest deviation (cells).
  float edgeMaxLength = 12.0f;
  float edgeMaxError = 1.3f;
  // Height detail: sample spacing in cells, largest height error in cell heights.
  float detailSampleDistance = 6.0f;
  float detailSampleMaxError = 1.0f;
  // Colliders on these layers take part.
  uint32_t layerMask = kAllLayers;
};

struct NavMeshHit {
  Vector3 position;  // on the mesh
  Vector3 normal;    // Raycast: the wall's normal, else up
  float distance = 0;
  bool hit = false;
};

struct NavMeshPath {
  // From the start point to the end point (both snapped onto the mesh).
  std::vector<Vector3> corners;
  // The end could not be reached: the path ends at the reachable point nearest to it.
  bool partial = false;
  float Length() const;
};

class NavMesh {
 public:
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // From the static colliders under `arenaRoot` (active objects only); with a null root,
  // from those of every loaded scene. Null (and a warning) when nothing is walkable.
  static std::shared_ptr<NavMesh> Build(GameObject* arenaRoot, const NavMeshSettings& settings = {});
  // From world-space triangles (three indices each).
  static std::shared_ptr<NavMesh> BuildFromTriangles(std::span<const Vector3> vertices, std::span<const int> indices,
                                                     const NavMeshSettings& settings = {});
  // The world-space triangles Build would feed to Recast (for tools and tests).
  static void CollectTriangles(GameObject* arenaRoot, const NavMeshSettings& settings, std::vector<Vector3>& vertices,
                               std::vector<int>& indices);

  // The process-wide mesh of the loaded arena; null when none. Cleared when an engine starts.
  static NavMesh* Current();
  static std::shared_ptr<NavMesh> CurrentShared();
  static void SetCurrent(std::shared_ptr<NavMesh> mesh);
  static void ClearCurrent();

  const NavMeshSettings& Settings() const { return settings_; }
  // Unique for every mesh built in the process.
  uint64_t Id() const { return id_; }
  int PolygonCount() const { return polygonCount_; }
  Bounds GetBounds() const { return bounds_; }

  // The mesh point nearest to `source` within `maxDistance`; false when there is none.
  bool SamplePosition(Vector3 source, float maxDistance, NavMeshHit& hit) const;
  // The same within a box of the given half extents around `source`.
  bool SamplePosition(Vector3 source, Vector3 halfExtents, NavMeshHit& hit) const;
  // Both ends are first snapped onto the mesh within AgentQueryExtents(); false when
  // either is off the mesh. A destination that cannot be reached gives a partial path.
  // `path` is filled in place (its corner list is reused).
  bool CalculatePath(Vector3 from, Vector3 to, NavMeshPath& path) const;
  // Walks the mesh surface from `from` toward `to` (in the ground plane). True when the
  // walk is blocked before `to` (`hit` tells where, with the wall's normal); false when
  // `to` is reached. A start off the mesh is blocked at once.
  bool Raycast(Vector3 from, Vector3 to, NavMeshHit& hit) const;
  // Half extents of the box a body's position is looked up in: two radii across, one
  // height up and down, so a body leaning on a wall or standing on a step still finds
  // the mesh.
  Vector3 AgentQueryExtents() const;

 private:
  NavMesh() = default;
  bool FindNearest(Vector3 p, Vector3 halfExtents, uint32_t& ref, Vector3& nearest) const;

  NavMeshSettings settings_;
  uint64_t id_ = 0;
  int polygonCount_ = 0;
  Bounds bounds_{};
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
};

// On an arena's root: builds the arena's navigation mesh in Start, makes it current,
// and clears it when destroyed (if it is still the current one).
class NavMeshSurface final : public Component {
  KA_COMPONENT(NavMeshSurface)

 public:
  const NavMeshSettings& Settings() const { return settings_; }
  void SetSettings(const NavMeshSettings& settings) { settings_ = settings; }
  // Builds from this object's tree now and makes the result current; false when nothing
  // could be built (the current mesh is then cleared if it was ours).
  bool BuildNavMesh();
  void RemoveData();
  const std::shared_ptr<NavMesh>& Data() const { return data_; }

  void Start() override;
  void OnDestroy() override;

 private:
  NavMeshSettings settings_;
  std::shared_ptr<NavMesh> data_;
};

}  // namespace engine
