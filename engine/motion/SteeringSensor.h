#pragma once
// Turns a destination into a walking direction that goes around what is in the way.
//
// The goal direction is the straight line to the destination or, when a navigation mesh
// is current, to the next corner of a path over it (re-planned when the destination or
// the mesh changes and every RepathInterval seconds), so walls are rounded the way the
// mesh says. On top of that, a ball of ProbeRadius is swept through the physics world
// along the goal direction, reaching ProbeDistance (no further than the goal). When
// nothing is hit that direction is the answer: one cast per query in open ground. When
// something is, six more directions (±30°, ±60°, ±90°) are swept and the one scoring
// best wins: alignment with the goal, minus AvoidanceWeight × how near the hit is
// (0 clear .. 1 touching), plus a small bonus for staying close to the previous answer so
// the choice does not flicker between the two sides of an obstacle.
//
// The answer is a unit vector in the ground plane, or zero once the sensor is within
// ArriveDistance of the destination (in the ground plane) or has no destination.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/motion/NavMesh.h"

namespace engine {

class Transform;

class SteeringSensor final : public Component {
  KA_COMPONENT(SteeringSensor)

 public:
  static constexpr float kDefaultArriveDistance = 0.2f;
  static constexpr float kDefaultProbeDistance = 2.0f;
  static constexpr float kDefaultProbeRadius = 0.3f;
  // Above the origin (a fighter's feet): clear of the floor, at the height of what blocks.
  static constexpr float kDefaultProbeHeight = 0.6f;
  static constexpr float kDefaultAvoidanceWeight = 1.0f;
  static constexpr float kDefaultRepathInterval = 0.5f;
  static constexpr float kStickiness = 0.1f;
  static constexpr float kCornerReach = 0.3f;

  void SetDestination(Vector3 destination);
  Vector3 Destination() const { return destination_; }
  bool HasDestination() const { return hasDestination_; }
  void ClearDestination();

  // See the top of this file. Not const: it keeps the path and the previous answer.
  Vector3 SteeringVector();

  // Where the sensor measures from: `origin`'s position, or this object's when null.
  Transform* Origin() const { return origin_.Get(); }
  void SetOrigin(Transform* origin) { origin_ = origin; }
  Vector3 OriginPosition() const;

  // Layers that count as obstacles. Unless set: every raycast layer but that of the
  // Rigidbody the sensor (or its origin) rides on, so a fighter never avoids itself.
  uint32_t ObstacleLayers() const;
  void SetObstacleLayers(uint32_t mask) {
    obstacleLayers_ = mask;
    obstacleLayersSet_ = true;
  }
  void ResetObstacleLayers() { obstacleLayersSet_ = false; }

  bool UseNavMesh() const { return useNavMesh_; }
  void SetUseNavMesh(bool use) { useNavMesh_ = use; }
  float ArriveDistance() const { return arriveDistance_; }
  void SetArriveDistance(float d) { arriveDistance_ = std::max(0.0f, d); }
  float ProbeDistance() const { return probeDistance_; }
  void SetProbeDistance(float d) { probeDistance_ = std::max(0.0f, d); }
  float ProbeRadius() const { return probeRadius_; }
  void SetProbeRadius(float r) { probeRadius_ = std::max(0.0f, r); }
  float ProbeHeight() const { return probeHeight_; }
  void SetProbeHeight(float h) { probeHeight_ = h; }
  float AvoidanceWeight() const { return avoidanceWeight_; }
  void SetAvoidanceWeight(float w) { avoidanceWeight_ = std::max(0.0f, w); }
  float RepathInterval() const { return repathInterval_; }
  void SetRepathInterval(float seconds) { repathInterval_ = std::max(0.0f, seconds); }

  // The point the last query steered toward (the next corner or the destination).
  Vector3 LastGoal() const { return lastGoal_; }

 private:
  Vector3 GoalPoint(Vector3 position);

  Vector3 destination_{};
  bool hasDestination_ = false;
  Ref<Transform> origin_;
  uint32_t obstacleLayers_ = 0;
  bool obstacleLayersSet_ = false;
  bool useNavMesh_ = true;
  float arriveDistance_ = kDefaultArriveDistance;
  float probeDistance_ = kDefaultProbeDistance;
  float probeRadius_ = kDefaultProbeRadius;
  float probeHeight_ = kDefaultProbeHeight;
  float avoidanceWeight_ = kDefaultAvoidanceWeight;
  float repathInterval_ = kDefaultRepathInterval;

  std::vector<Vector3> corners_;
  NavMeshPath plan_;  // the last re-plan's working list, kept for its room
  static constexpr size_t kPathRoom = 64;
  uint64_t pathMeshId_ = 0;
  double plannedAt_ = 0;
  bool pathDirty_ = true;
  Vector3 previous_{};
  Vector3 lastGoal_{};
};

}  // namespace engine
