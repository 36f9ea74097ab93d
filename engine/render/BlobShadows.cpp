#include "engine/render/BlobShadows.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {

Bounds Union(const Bounds& a, const Bounds& b) {
  const Vector3 alo = a.Min(), ahi = a.Max(), blo = b.Min(), bhi = b.Max();
  const Vector3 lo{std::min(alo.x, blo.x), std::min(alo.y, blo.y), std::min(alo.z, blo.z)};
  const Vector3 hi{std::max(ahi.x, bhi.x), std::max(ahi.y, bhi.y), std::max(ahi.z, bhi.z)};
  Bounds out;
  out.center = (lo + hi) * 0.5f;
  out.extents = (hi - lo) * 0.5f;
  return out;
}

}  // namespace

int BlobShadows::Find(int i) {
  while (parent_[static_cast<size_t>(i)] != i) {
    parent_[static_cast<size_t>(i)] = parent_[static_cast<size_t>(parent_[static_cast<size_t>(i)])];
    i = parent_[static_cast<size_t>(i)];
  }
  return i;
}

void BlobShadows::Place(const DrawList& list, Physics& physics) {
  shadows_.clear();
  bodies_.clear();
  const std::vector<ShadowCaster>& casters = list.Casters();
  if (casters.empty()) return;
  for (const ShadowCaster& c : casters) bodies_.emplace_back(c.body, 0);
  std::sort(bodies_.begin(), bodies_.end());
  bodies_.erase(std::unique(bodies_.begin(), bodies_.end()), bodies_.end());
  const int count = static_cast<int>(bodies_.size());
  parent_.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) parent_[static_cast<size_t>(i)] = i;
  auto indexOf = [&](const Rigidbody* body) {
    auto it = std::lower_bound(bodies_.begin(), bodies_.end(), std::pair<const Rigidbody*, int>{body, 0});
    return it != bodies_.end() && it->first == body ? static_cast<int>(it - bodies_.begin()) : -1;
  };
  for (const DrawList::JointSource& source : list.Joints()) {
    const Joint* joint = source.joint.Get();
    if (joint == nullptr || !joint->IsActiveAndEnabled()) continue;
    const int a = indexOf(source.body.Get()), b = indexOf(joint->ConnectedBody());
    if (a >= 0 && b >= 0) parent_[static_cast<size_t>(Find(a))] = Find(b);
  }

  // One box per thing, kept at the index of its root body.
  box_.resize(static_cast<size_t>(count));
  firstLayer_.assign(static_cast<size_t>(count), -1);
  for (const ShadowCaster& c : casters) {
    const auto root = static_cast<size_t>(Find(indexOf(c.body)));
    if (firstLayer_[root] < 0) {
      firstLayer_[root] = c.body->gameObject().Layer();
      box_[root] = c.bounds;
    } else {
      box_[root] = Union(box_[root], c.bounds);
    }
  }

  // The ground is static: a ray that skips the layers holding only moving things
  // meets it first, unless a moving thing shares the ground's layer; then all the
  // hits along the ray are looked through.
  const uint32_t mask = kAllLayers & ~list.MovingOnlyLayers();
  // Things in the order of their first casters (the scenes' order), not of the bodies'
  // addresses: where shadows overlap, the order they blend in shows in the last bit.
  for (const ShadowCaster& c : casters) {
    const auto i = static_cast<size_t>(Find(indexOf(c.body)));
    if (firstLayer_[i] < 0) continue;
    const int layer = firstLayer_[i];
    firstLayer_[i] = -1;  // placed
    const Bounds& bounds = box_[i];
    // From the middle of the box: feet resting on the floor reach a little into it,
    // and a ray that starts inside the floor does not see it.
    const Vector3 from = bounds.center;
    const float reach = kReach + bounds.extents.y;
    RaycastHit ground{};
    bool found = false;
    if (std::optional<RaycastHit> hit = physics.Raycast(from, {0, -1, 0}, reach, mask, QueryTriggerInteraction::Ignore)) {
      if (hit->rigidbody == nullptr) {
        ground = *hit;
        found = true;
      } else {
        for (const RaycastHit& h :
             physics.RaycastAll(from, {0, -1, 0}, reach, kAllLayers, QueryTriggerInteraction::Ignore))
          if (h.rigidbody == nullptr) {
            ground = h;
            found = true;
            break;
          }
      }
    }
    if (!found) continue;
    const float rise = std::max(0.0f, bounds.Min().y - ground.point.y);
    const float fade = 1.0f - std::min(rise / kReach, 1.0f);
    // An ellipse over the box, a little wider than it so that the soft rim shows past
    // the feet: long under a weapon lying on the ground, round under a fighter.
    const float grow = kSpread * (0.7f + 0.3f * fade);
    const float rx = std::max(bounds.extents.x, kMinRadius) * grow, rz = std::max(bounds.extents.z, kMinRadius) * grow;
    const Matrix4x4 model = Matrix4x4::Translate(ground.point + ground.normal * 0.01f) *
                            Matrix4x4::Rotate(Quaternion::FromToRotation(Vector3::Up(), ground.normal)) *
                            Matrix4x4::Scale({rx, 1, rz});
    shadows_.push_back({model, kAlpha * fade, layer});
  }
}

}  // namespace engine
