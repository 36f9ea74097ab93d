#pragma once
// A body's path on the current navigation mesh. The agent only plans and keeps track of
// progress; whoever moves the body (NavigationCharacter) reads SteeringTarget() and
// RemainingDistance(). Distances are measured in the ground plane, so the body's origin
// may sit at its feet or at its middle.
//
// While it has a path the agent drops the corners its object has reached, and
// re-plans from where it stands every RepathInterval seconds (a shove off the path is
// corrected) and whenever a different mesh becomes current.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/motion/NavMesh.h"

namespace engine {

class NavMeshAgent final : public Component {
  KA_COMPONENT(NavMeshAgent)

 public:
  static constexpr float kDefaultStoppingDistance = 0.5f;
  // How far off the mesh (in the ground plane) a destination may lie and still be taken,
  // snapped onto the mesh.
  static constexpr float kDefaultDestinationTolerance = 1.0f;
  static constexpr float kDefaultRepathInterval = 0.5f;
  // A corner closer than this counts as reached.
  static constexpr float kCornerReach = 0.2f;

  float StoppingDistance() const { return stoppingDistance_; }
  void SetStoppingDistance(float d) { stoppingDistance_ = std::max(0.0f, d); }
  float DestinationTolerance() const { return destinationTolerance_; }
  void SetDestinationTolerance(float d) { destinationTolerance_ = std::max(0.0f, d); }
  float RepathInterval() const { return repathInterval_; }
  void SetRepathInterval(float seconds) { repathInterval_ = std::max(0.0f, seconds); }

  // There is a current mesh and this object stands on it.
  bool IsOnNavMesh() const;
  // Plans a path to `target`. False, with the old path kept, when the agent is off the
  // mesh, the target is off the mesh, or no path exists. A target that cannot be fully
  // reached is accepted: the path ends at the nearest reachable point (IsPathPartial).
  bool SetDestination(Vector3 target);
  void ResetPath();
  bool HasPath() const { return hasPath_; }
  bool IsPathPartial() const { return partial_; }
  // The destination as asked for, and as snapped onto the mesh.
  Vector3 Destination() const { return destination_; }
  Vector3 PathEnd() const { return corners_.empty() ? destination_ : corners_.back(); }
  // The corners still ahead, the next one first.
  const std::vector<Vector3>& Corners() const { return corners_; }
  // The next corner; the object's position without a path.
  Vector3 SteeringTarget() const;
  // Along the remaining corners from the object's position; 0 without a path.
  float RemainingDistance() const;

  // Drops reached corners and re-plans when due. Safe to call more than once a frame.
  void UpdatePath();

  void Update() override { UpdatePath(); }

 private:
  bool Plan(Vector3 from, Vector3 target, const NavMesh& mesh);
  void DropReachedCorners();

  float stoppingDistance_ = kDefaultStoppingDistance;
  float destinationTolerance_ = kDefaultDestinationTolerance;
  float repathInterval_ = kDefaultRepathInterval;
  bool hasPath_ = false;
  bool partial_ = false;
  Vector3 destination_{};
  std::vector<Vector3> corners_;
  NavMeshPath plan_;  // the last re-plan's working list, kept for its room
  uint64_t meshId_ = 0;
  double plannedAt_ = 0;
};

}  // namespace engine
