/*
 * Plans a list of corners over the current mesh and uses it up from the front as the object moves.
 * SetDestination snaps the target and hands it to Plan, which replaces the corners only on
 * success; UpdatePath later trims them and plans again toward the last one. Steering and distance
 * queries read whatever corners are left.
 */
#include "engine/motion/NavMeshAgent.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {

float PlanarDistance(Vector3 a, Vector3 b) {
  float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

bool NavMeshAgent::IsOnNavMesh() const {
  NavMesh* mesh = NavMesh::Current();
  if (mesh == nullptr) return false;
  Vector3 position = transform().Position();
  NavMeshHit hit;
  if (!mesh->SamplePosition(position, mesh->AgentQueryExtents(), hit)) return false;
  // The mesh stops one agent radius short of walls; a body leaning on one is still on it.
  const NavMeshSettings& s = mesh->Settings();
  // The query box reaches two radii, so this narrows it: with the defaults 0.4 + 0.1 = 0.5 m, and
  // a body 0.7 m off is found by the box but refused here.
  return PlanarDistance(position, hit.position) <= s.agentRadius + s.cellSize;
}

bool NavMeshAgent::SetDestination(Vector3 target) {
  NavMesh* mesh = NavMesh::Current();
  if (mesh == nullptr || !IsOnNavMesh()) return false;
  NavMeshHit hit;
  Vector3 box{destinationTolerance_, mesh->Settings().agentHeight, destinationTolerance_};
  // The corners of the box lie 1.41 tolerances away; the planar test cuts it back to a circle.
  if (!mesh->SamplePosition(target, box, hit) || PlanarDistance(target, hit.position) > destinationTolerance_)
    return false;
  if (!Plan(transform().Position(), hit.position, *mesh)) return false;
  destination_ = target;
  hasPath_ = true;
  return true;
}

bool NavMeshAgent::Plan(Vector3 from, Vector3 target, const NavMesh& mesh) {
  if (!mesh.CalculatePath(from, target, plan_) || plan_.corners.empty()) return false;
  corners_.swap(plan_.corners);
  partial_ = plan_.partial;
  meshId_ = mesh.Id();
  plannedAt_ = Time::TimeSinceStart();
  DropReachedCorners();
  return true;
}

void NavMeshAgent::ResetPath() {
  hasPath_ = false;
  partial_ = false;
  corners_.clear();
}

void NavMeshAgent::DropReachedCorners() {
  Vector3 position = transform().Position();
  // The last corner stays even when reached, so a path keeps an end to measure and re-plan to.
  size_t reached = 0;
  while (reached + 1 < corners_.size() && PlanarDistance(position, corners_[reached]) < kCornerReach) ++reached;
  if (reached > 0) corners_.erase(corners_.begin(), corners_.begin() + static_cast<std::ptrdiff_t>(reached));
}

Vector3 NavMeshAgent::SteeringTarget() const {
  return hasPath_ && !corners_.empty() ? corners_.front() : transform().Position();
}

float NavMeshAgent::RemainingDistance() const {
  if (!hasPath_ || corners_.empty()) return 0;
  float total = PlanarDistance(transform().Position(), corners_.front());
  for (size_t i = 1; i < corners_.size(); ++i) total += PlanarDistance(corners_[i - 1], corners_[i]);
  return total;
}

void NavMeshAgent::UpdatePath() {
  if (!hasPath_) return;
  NavMesh* mesh = NavMesh::Current();
  if (mesh == nullptr) {
    // The arena went away with its mesh.
    ResetPath();
    return;
  }
  bool stale = mesh->Id() != meshId_;
  bool due = Time::TimeSinceStart() - plannedAt_ >= repathInterval_;
  if ((stale || due) && !corners_.empty()) {
    Vector3 end = corners_.back();
    // On an unchanged mesh a failed re-plan keeps the old corners; corners from a replaced mesh
    // are dropped.
    if (!Plan(transform().Position(), end, *mesh) && stale) {
      ResetPath();
      return;
    }
    // Stamped after a failure too, so the next try waits a full interval.
    plannedAt_ = Time::TimeSinceStart();
  }
  DropReachedCorners();
}

}  // namespace engine
