/*
 * Each SteeringVector call checks for arrival, asks GoalPoint for the next point to head for, and
 * then probes the physics world for obstacles on the way there. The path corners and the previous
 * answer carry over between calls, so results depend on the calls before. Without a mesh or a path
 * the goal is the destination itself, and without physics the goal direction is returned unprobed.
 */
#include "engine/motion/SteeringSensor.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/motion/NavMesh.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {

Vector3 Planar(Vector3 v) { return {v.x, 0, v.z}; }

float PlanarDistance(Vector3 a, Vector3 b) { return Planar(a - b).Magnitude(); }

constexpr float kFanDegrees[] = {30, -30, 60, -60, 90, -90};

}  // namespace

// Marks the path dirty even for an unchanged destination, so calling this before each query forces
// a re-plan each time while a mesh is in use.
void SteeringSensor::SetDestination(Vector3 destination) {
  destination_ = destination;
  hasDestination_ = true;
  pathDirty_ = true;
}

void SteeringSensor::ClearDestination() {
  hasDestination_ = false;
  corners_.clear();
  // Forgotten so that the old heading does not bias the choice on the next trip.
  previous_ = {};
}

Vector3 SteeringSensor::OriginPosition() const {
  Transform* origin = Origin();
  return origin != nullptr ? origin->Position() : transform().Position();
}

uint32_t SteeringSensor::ObstacleLayers() const {
  if (obstacleLayersSet_) return obstacleLayers_;
  Transform* origin = Origin();
  const GameObject& from = origin != nullptr ? origin->gameObject() : gameObject();
  uint32_t mask = kDefaultRaycastLayers;
  if (Rigidbody* rb = from.GetComponentInParent<Rigidbody>()) {
    int layer = rb->gameObject().Layer();
    // The range test keeps the shift defined for a 32-bit mask. The whole layer is removed, so
    // other objects on it are not obstacles either.
    if (layer >= 0 && layer < 32) mask &= ~(1u << layer);
  }
  return mask;
}

Vector3 SteeringSensor::GoalPoint(Vector3 position) {
  NavMesh* mesh = useNavMesh_ ? NavMesh::Current() : nullptr;
  if (mesh == nullptr) {
    corners_.clear();
    return destination_;
  }
  double now = Time::TimeSinceStart();
  if (pathDirty_ || mesh->Id() != pathMeshId_ || now - plannedAt_ >= repathInterval_) {
    // Room for a long path once, so that re-plans never allocate.
    if (plan_.corners.capacity() < kPathRoom) plan_.corners.reserve(kPathRoom);
    if (corners_.capacity() < kPathRoom) corners_.reserve(kPathRoom);
    if (mesh->CalculatePath(position, destination_, plan_)) {
      corners_.swap(plan_.corners);
    } else {
      corners_.clear();  // off the mesh, or the destination is: head straight for it
    }
    pathMeshId_ = mesh->Id();
    // Set even when planning failed, so a failure is retried after the interval and not on each
    // query.
    plannedAt_ = now;
    pathDirty_ = false;
  }
  // All corners may be dropped here, the last one too; the destination then takes over as the
  // goal.
  size_t reached = 0;
  while (reached < corners_.size() && PlanarDistance(position, corners_[reached]) < kCornerReach) ++reached;
  corners_.erase(corners_.begin(), corners_.begin() + static_cast<std::ptrdiff_t>(reached));
  return corners_.empty() ? destination_ : corners_.front();
}

Vector3 SteeringSensor::SteeringVector() {
  if (!hasDestination_) return {};
  Vector3 position = OriginPosition();
  Vector3 toDestination = Planar(destination_ - position);
  if (toDestination.Magnitude() <= arriveDistance_) {
    previous_ = {};
    lastGoal_ = destination_;
    return {};
  }
  Vector3 goal = GoalPoint(position);
  Vector3 toGoal = Planar(goal - position);
  if (toGoal.SqrMagnitude() < 1e-6f) {
    goal = destination_;
    toGoal = toDestination;
  }
  lastGoal_ = goal;
  Vector3 g = toGoal.Normalized();
  Physics* physics = Physics::Current();
  // Capped at the goal so that things behind it do not count as obstacles.
  float reach = std::min(probeDistance_, toGoal.Magnitude());
  if (physics == nullptr || reach <= 0 || probeRadius_ <= 0) {
    previous_ = g;
    return g;
  }

  Vector3 from = position + Vector3::Up() * probeHeight_;
  uint32_t mask = ObstacleLayers();
  auto nearness = [&](Vector3 dir) {
    auto hit = physics->SphereCast(from, probeRadius_, dir, reach, mask, QueryTriggerInteraction::Ignore);
    // With a reach of 2 m, a hit at 0.5 m gives 0.75; a hit right at the full reach counts as
    // clear.
    return hit ? Mathf::Clamp01(1.0f - hit->distance / reach) : 0.0f;
  };
  float ahead = nearness(g);
  if (ahead <= 0) {
    previous_ = g;
    return g;
  }
  Vector3 best = g;
  // If the hit ahead has nearness 0.75 and the previous answer was also g, this is 1 - 0.75 + 0.1
  // = 0.35. A clear direction at 30 degrees scores 0.87 + 0.09 = 0.95 and wins.
  float bestScore = 1.0f - avoidanceWeight_ * ahead + kStickiness * Vector3::Dot(g, previous_);
  for (float degrees : kFanDegrees) {
    Vector3 d = (Quaternion::AngleAxis(degrees, Vector3::Up()) * g).Normalized();
    float score = Vector3::Dot(d, g) - avoidanceWeight_ * nearness(d) + kStickiness * Vector3::Dot(d, previous_);
    // Strictly greater, so on a tie the earlier candidate stays: straight ahead first, then the
    // order of the fan.
    if (score > bestScore) {
      bestScore = score;
      best = d;
    }
  }
  previous_ = best;
  return best;
}

}  // namespace engine
