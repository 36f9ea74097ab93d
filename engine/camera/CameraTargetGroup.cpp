/*
 * Keeps a list of weighted transforms, filled from scene data or by calls, and reduces it to a
 * centre and enclosing shapes. The shape queries cache nothing: each call reads the members'
 * current positions and skips those that fail Counts, so changes show at once. LateUpdate prunes
 * the list first, then moves the group's own transform to the centre.
 */
#include "engine/camera/CameraTargetGroup.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/data/SceneFile.h"

namespace engine {

template <class F>
void CameraTargetGroup::DeclareFields(F& f) {
  // Shapes and number types are checked for the whole array before the list is replaced, so a bad
  // weight in the last entry leaves the previous members in place. A target that fails to read is
  // found only later, when the list has already been replaced.
  f.Custom("members", [](CameraTargetGroup& g, const Json::Value& in, FieldContext& ctx) {
    if (!in.is_array()) return false;
    for (const auto& e : in) {
      if (!e.is_object()) return false;
      if (e.contains("weight") && !e["weight"].is_number()) return false;
      if (e.contains("radius") && !e["radius"].is_number()) return false;
    }
    // The targets resolve once the whole tree exists, into these very elements: the
    // list is sized here and not touched again before that.
    g.members_.assign(in.size(), Target{});
    for (size_t i = 0; i < in.size(); ++i) {
      const auto& e = in[i];
      Target& m = g.members_[i];
      if (e.contains("weight")) m.weight = std::max(0.0f, e["weight"].get<float>());
      if (e.contains("radius")) m.radius = std::max(0.0f, e["radius"].get<float>());
      if (e.contains("target") && !FieldCodec<Ref<Transform>>::Read(e["target"], m.target, ctx)) return false;
    }
    return true;
  });
}

template void CameraTargetGroup::DeclareFields(FieldList<CameraTargetGroup>&);
KA_REGISTER_COMPONENT(CameraTargetGroup)

void CameraTargetGroup::AddMember(Transform* t, float weight, float radius) {
  if (t == nullptr) {
    Log::Warning("CameraTargetGroup.AddMember: no transform given");
    return;
  }
  // Pruning shifts indices, so it has to come before FindMember; the index found below then stays
  // valid for the update.
  PruneDeadMembers();
  weight = std::max(0.0f, weight);
  radius = std::max(0.0f, radius);
  int index = FindMember(t);
  if (index >= 0) {
    members_[static_cast<size_t>(index)].weight = weight;
    members_[static_cast<size_t>(index)].radius = radius;
    return;
  }
  members_.push_back(Target{t, weight, radius});
}

bool CameraTargetGroup::RemoveMember(Transform* t) {
  int index = FindMember(t);
  if (index < 0) return false;
  members_.erase(members_.begin() + index);
  return true;
}

int CameraTargetGroup::FindMember(const Transform* t) const {
  // Without this a null argument could match a member whose reference yields null.
  if (t == nullptr) return -1;
  for (size_t i = 0; i < members_.size(); ++i)
    if (members_[i].target.Get() == t) return static_cast<int>(i);
  return -1;
}

int CameraTargetGroup::PruneDeadMembers() {
  return static_cast<int>(std::erase_if(members_, [](const Target& m) { return !m.target; }));
}

bool CameraTargetGroup::IsEmpty() const {
  return std::none_of(members_.begin(), members_.end(), Counts);
}

Vector3 CameraTargetGroup::Center() const {
  Vector3 sum;
  float weights = 0;
  for (const Target& m : members_) {
    if (!Counts(m)) continue;
    // Weights 3 and 1 at x = 0 and x = 4 sum to 4 over a total weight of 4, giving a centre at x =
    // 1.
    sum += m.target->Position() * m.weight;
    weights += m.weight;
  }
  return weights > 0 ? sum / weights : transform().Position();
}

float CameraTargetGroup::RadiusAround(Vector3 point) const {
  float r = 0;
  for (const Target& m : members_)
    if (Counts(m)) r = std::max(r, Vector3::Distance(m.target->Position(), point) + m.radius);
  return r;
}

CameraTargetGroup::Sphere CameraTargetGroup::BoundingSphere() const {
  Vector3 c = Center();
  // Centred on the weighted mean, so it can be larger than the tightest sphere.
  return {c, RadiusAround(c)};
}

CameraTargetGroup::Box CameraTargetGroup::BoundingBox() const {
  bool any = false;
  Vector3 lo, hi;
  for (const Target& m : members_) {
    if (!Counts(m)) continue;
    Vector3 p = m.target->Position();
    Vector3 r{m.radius, m.radius, m.radius};
    // The first counted member seeds both corners; growing from zero vectors would pull the world
    // origin into the box.
    if (!any) {
      lo = p - r;
      hi = p + r;
      any = true;
      continue;
    }
    lo = {std::min(lo.x, p.x - m.radius), std::min(lo.y, p.y - m.radius), std::min(lo.z, p.z - m.radius)};
    hi = {std::max(hi.x, p.x + m.radius), std::max(hi.y, p.y + m.radius), std::max(hi.z, p.z + m.radius)};
  }
  if (!any) return {transform().Position(), {}};
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void CameraTargetGroup::LateUpdate() {
  PruneDeadMembers();
  if (!IsEmpty()) transform().SetPosition(Center());
}

}  // namespace engine
