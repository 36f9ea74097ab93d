#include "engine/camera/CameraRig.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraConfiner2D.h"
#include "engine/camera/CameraTargetGroup.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/data/SceneFile.h"

namespace engine {

template <class F>
void CameraRig::DeclareFields(F& f) {
  f("targetGroup", &CameraRig::targetGroup_);
  f("confiner", &CameraRig::confiner_);
  f("cameraTransform", &CameraRig::cameraTransform_);
  f("pitch", &CameraRig::pitch_);
  f("yaw", &CameraRig::yaw_);
  f("framingPadding", &CameraRig::framingPadding_);
  f("minDistance", &CameraRig::minDistance_);
  f("maxDistance", &CameraRig::maxDistance_);
  f.Property("damping", &CameraRig::SetDamping);
  f("confineView", &CameraRig::confineView_);
}

template void CameraRig::DeclareFields(FieldList<CameraRig>&);
KA_REGISTER_COMPONENT(CameraRig)

Transform* CameraRig::CameraTransform() const {
  Transform* t = cameraTransform_.Get();
  return t != nullptr ? t : &transform();
}

Camera* CameraRig::TargetCamera() const { return CameraTransform()->gameObject().GetComponent<Camera>(); }

void CameraRig::Start() {
  if (!confiner_) confiner_ = gameObject().GetComponent<CameraConfiner2D>();
}

void CameraRig::LateUpdate() {
  AdvanceShake(Time::UnscaledDeltaTime());
  UpdateRig(Time::DeltaTime());
}

void CameraRig::Shake(float amplitude, float seconds) {
  if (!(amplitude > 0) || !(seconds > 0) || amplitude <= ShakeAmplitude()) return;
  shakeAmplitude_ = amplitude;
  shakeSeconds_ = seconds;
  shakeLeft_ = seconds;
}

float CameraRig::ShakeAmplitude() const {
  if (shakeLeft_ <= 0 || shakeSeconds_ <= 0) return 0;
  float left = shakeLeft_ / shakeSeconds_;
  return shakeAmplitude_ * left * left;  // eases out: most of it in the first moments
}

void CameraRig::AdvanceShake(float realSeconds) {
  if (shakeLeft_ <= 0) return;
  shakeLeft_ = std::max(0.0f, shakeLeft_ - std::max(realSeconds, 0.0f));
  shakeClock_ += std::max(realSeconds, 0.0f);
}

bool CameraRig::GoalFocusPoint(Vector3& out) const {
  const CameraTargetGroup* group = targetGroup_.Get();
  if (group == nullptr || group->IsEmpty()) return false;
  Vector3 goal = group->Center();
  const CameraConfiner2D* confiner = confiner_.Get();
  if (confiner != nullptr && confiner->IsActiveAndEnabled()) goal = confiner->Confine(goal);
  out = goal;
  return true;
}

void CameraRig::UpdateRig(float deltaTime) {
  Vector3 goal;
  if (!GoalFocusPoint(goal)) return;
  // The share of the remaining gap covered in this step: exp composes, so two half
  // steps cover exactly what one whole step does.
  float t = 1.0f;
  if (hasPose_ && damping_ > 0) t = 1.0f - std::exp(-kDampingResidualLog * std::max(deltaTime, 0.0f) / damping_);

  Lens lens = CurrentLens();
  const CameraConfiner2D* confiner = confiner_.Get();
  const bool confined = confiner != nullptr && confiner->IsActiveAndEnabled();
  if (confineView_ && !lens.orthographic) {
    const Footprint footprint = MeasureFootprint(lens);
    float goalDistance = 0;
    bool overhangs = false;
    goal = FrameGoal(lens, footprint, goal, goalDistance, overhangs);
    focus_ = hasPose_ ? Vector3::Lerp(focus_, goal, t) : goal;
    distance_ = hasPose_ ? Mathf::LerpUnclamped(distance_, goalDistance, t) : goalDistance;
    if (footprint.valid && !overhangs) {
      // Damped or not, the picture itself never leaves the shape.
      distance_ = std::min(distance_, FitDistance(footprint, Vector3::Dot(focus_ - footprint.origin, footprint.normal)));
      focus_ = ConfineFootprint(footprint, focus_, distance_);
    } else if (confined && !footprint.valid) {
      focus_ = confiner->Confine(focus_);
    }
    hasPose_ = true;
    WritePose();
    return;
  }

  focus_ = hasPose_ ? Vector3::Lerp(focus_, goal, t) : goal;
  // The damped path between two confined points may cut across a concave outline.
  if (confined) focus_ = confiner->Confine(focus_);

  float distance = 0, orthoSize = 0;
  RequiredFraming(lens, focus_, distance, orthoSize);
  distance = std::clamp(distance, minDistance_, std::max(minDistance_, maxDistance_));
  distance_ = hasPose_ ? Mathf::LerpUnclamped(distance_, distance, t) : distance;
  orthoSize_ = hasPose_ ? Mathf::LerpUnclamped(orthoSize_, orthoSize, t) : orthoSize;
  hasPose_ = true;

  if (lens.orthographic) {
    if (Camera* cam = TargetCamera()) cam->SetOrthographicSize(orthoSize_);
  }
  WritePose();
}

void CameraRig::WritePose() {
  Quaternion rot = ViewRotation();
  Transform* target = CameraTransform();
  Vector3 position = focus_ - (rot * Vector3::Forward()) * distance_;
  if (float a = ShakeAmplitude(); a > 0) {
    // Two sines of unrelated frequencies: a wobble that never repeats within a shake.
    float x = std::sin(shakeClock_ * 53.0f), y = std::sin(shakeClock_ * 71.0f + 1.7f);
    position += (rot * Vector3::Right()) * (a * x) + (rot * Vector3::Up()) * (a * y);
  }
  target->SetPosition(position);
  target->SetRotation(rot);
}

const CameraTargetGroup::Target* CameraRig::Lead() const {
  const CameraTargetGroup::Target* lead = nullptr;
  for (const CameraTargetGroup::Target& m : targetGroup_->Members())
    if (CameraTargetGroup::Counts(m) && (lead == nullptr || m.weight > lead->weight)) lead = &m;
  return lead;
}

Vector3 CameraRig::FrameGoal(const Lens& lens, const Footprint& footprint, Vector3 centre, float& distance,
                             bool& overhangs) const {
  overhangs = false;
  float need = 0, unusedSize = 0;
  RequiredFraming(lens, centre, need, unusedSize);
  float cap = std::max(minDistance_, maxDistance_);
  // A picture that stays on the arena beats a minimum distance: better close than the sky.
  if (footprint.valid) cap = std::min(cap, FitDistance(footprint, Vector3::Dot(centre - footprint.origin, footprint.normal)));
  auto place = [&](float d) {
    Vector3 g = need > d ? LeanTowardLead(lens, centre, d) : centre;
    return footprint.valid ? ConfineFootprint(footprint, g, d) : g;
  };
  distance = std::clamp(need, std::min(minDistance_, cap), cap);
  Vector3 goal = place(distance);
  const CameraTargetGroup::Target* lead = Lead();
  if (lead == nullptr) return goal;
  const Vector3 at = lead->target->Position();
  // Against a wall the lead's whole sphere cannot be in a picture that stops at the
  // wall; its middle can.
  const float seenRadius = std::min(lead->radius, 0.25f);
  auto leadSeen = [&](float d) { return InView(lens, place(d), d, at, seenRadius); };
  if (leadSeen(distance)) return goal;
  // Kept off the arena's edge, the view can miss a lead standing in a near corner (the
  // picture narrows toward its bottom): closer in, it fits better. The farthest that
  // does, down to a little closer than asked; past that the lead wins over the edge and
  // the picture overhangs the arena a little rather than lose the player.
  float lo = distance * kLeadZoomLimit, hi = distance;
  if (leadSeen(lo)) {
    for (int i = 0; i < 10; ++i) {
      float mid = (lo + hi) * 0.5f;
      (leadSeen(mid) ? lo : hi) = mid;
    }
  }
  distance = lo;
  goal = place(lo);
  if (InView(lens, goal, lo, at, seenRadius)) return goal;
  float tLo = 0, tHi = 1;
  for (int i = 0; i < 12; ++i) {
    float mid = (tLo + tHi) * 0.5f;
    (InView(lens, Vector3::Lerp(goal, at, mid), lo, at, seenRadius) ? tHi : tLo) = mid;
  }
  overhangs = true;
  return Vector3::Lerp(goal, at, tHi);
}

Vector3 CameraRig::LeanTowardLead(const Lens& lens, Vector3 goal, float distance) const {
  const CameraTargetGroup::Target* lead = Lead();
  if (lead == nullptr) return goal;
  const Vector3 at = lead->target->Position();
  const float r = lead->radius + std::max(framingPadding_, 0.0f);
  if (InView(lens, goal, distance, at, r)) return goal;
  // The least lean that brings the lead in: halving twelve times is finer than a pixel.
  float lo = 0, hi = 1;
  for (int i = 0; i < 12; ++i) {
    float mid = (lo + hi) * 0.5f;
    (InView(lens, Vector3::Lerp(goal, at, mid), distance, at, r) ? hi : lo) = mid;
  }
  return Vector3::Lerp(goal, at, hi);
}

bool CameraRig::InView(const Lens& lens, Vector3 focus, float distance, Vector3 world, float radius) const {
  Vector3 local = ViewRotation().Inverse() * (world - focus);
  float depth = local.z + distance;
  return depth >= lens.nearClip + radius && depth * lens.sinHalfH - std::fabs(local.x) * lens.cosHalfH >= radius &&
         depth * lens.sinHalfV - std::fabs(local.y) * lens.cosHalfV >= radius;
}

CameraRig::Footprint CameraRig::MeasureFootprint(const Lens& lens) const {
  Footprint fp;
  const CameraConfiner2D* confiner = confiner_.Get();
  const BoundingShape2D* shape = confiner != nullptr && confiner->IsActiveAndEnabled() ? confiner->BoundingShape() : nullptr;
  if (shape == nullptr || shape->CornerCount() < 3) return fp;
  const Transform& st = shape->transform();
  const Quaternion sq = st.Rotation();
  fp.origin = st.Position();
  fp.ex = (sq * Vector3::Right()).Normalized();
  fp.ey = (sq * Vector3::Up()).Normalized();
  fp.normal = (sq * Vector3::Forward()).Normalized();
  auto to2D = [&fp](Vector3 v) { return Vector2{Vector3::Dot(v, fp.ex), Vector3::Dot(v, fp.ey)}; };
  for (int i = 0; i < shape->CornerCount(); ++i) {
    Vector2 c = to2D(shape->WorldCorner(i) - fp.origin);
    fp.lo = i == 0 ? c : Vector2{std::min(fp.lo.x, c.x), std::min(fp.lo.y, c.y)};
    fp.hi = i == 0 ? c : Vector2{std::max(fp.hi.x, c.x), std::max(fp.hi.y, c.y)};
  }
  // A corner ray from a camera `d` back from a focus point `h` above the plane meets
  // it at (focus' foot) + d * k + h * a: both fixed for a fixed rotation and lens.
  const Quaternion rot = ViewRotation();
  const Vector3 fwd = rot * Vector3::Forward();
  const float fn = Vector3::Dot(fwd, fp.normal);
  const float tanV = lens.sinHalfV / lens.cosHalfV, tanH = lens.sinHalfH / lens.cosHalfH;
  constexpr float kGrazing = 1e-3f;
  const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; ++i) {
    Vector3 dir = rot * Vector3{signs[i][0] * tanH, signs[i][1] * tanV, 1};
    float dn = Vector3::Dot(dir, fp.normal);
    // A corner looking along or away from the plane sees to the horizon: nothing fits.
    if (std::fabs(dn) < kGrazing || fn / dn <= kGrazing) return Footprint{};
    fp.k[i] = to2D(dir * (fn / dn) - fwd);
    fp.a[i] = to2D(fp.normal - dir / dn);
  }
  fp.valid = true;
  return fp;
}

float CameraRig::FitDistance(const Footprint& fp, float height) {
  float best = std::numeric_limits<float>::infinity();
  for (int axis = 0; axis < 2; ++axis) {
    float kLo = 0, kHi = 0, aLo = 0, aHi = 0;
    for (int i = 0; i < 4; ++i) {
      float k = axis == 0 ? fp.k[i].x : fp.k[i].y, a = (axis == 0 ? fp.a[i].x : fp.a[i].y) * height;
      kLo = i == 0 ? k : std::min(kLo, k);
      kHi = i == 0 ? k : std::max(kHi, k);
      aLo = i == 0 ? a : std::min(aLo, a);
      aHi = i == 0 ? a : std::max(aHi, a);
    }
    float room = (axis == 0 ? fp.hi.x - fp.lo.x : fp.hi.y - fp.lo.y) - (aHi - aLo);
    if (kHi - kLo > 1e-6f) best = std::min(best, std::max(room, 0.0f) / (kHi - kLo));
  }
  return best;
}

Vector3 CameraRig::ConfineFootprint(const Footprint& fp, Vector3 focus, float distance) {
  const Vector3 rel = focus - fp.origin;
  const float h = Vector3::Dot(rel, fp.normal);
  const Vector2 at{Vector3::Dot(rel, fp.ex), Vector3::Dot(rel, fp.ey)};
  Vector2 moved = at;
  for (int axis = 0; axis < 2; ++axis) {
    float offLo = 0, offHi = 0;
    for (int i = 0; i < 4; ++i) {
      Vector2 off = fp.k[i] * distance + fp.a[i] * h;
      float o = axis == 0 ? off.x : off.y;
      offLo = i == 0 ? o : std::min(offLo, o);
      offHi = i == 0 ? o : std::max(offHi, o);
    }
    const float lo = (axis == 0 ? fp.lo.x : fp.lo.y) - offLo, hi = (axis == 0 ? fp.hi.x : fp.hi.y) - offHi;
    float& v = axis == 0 ? moved.x : moved.y;
    // Wider than the shape (a minimum distance won): centred, it overhangs evenly.
    v = lo <= hi ? std::clamp(v, lo, hi) : (lo + hi) * 0.5f;
  }
  return focus + fp.ex * (moved.x - at.x) + fp.ey * (moved.y - at.y);
}

bool CameraRig::ViewFootprint(Vector3 focus, float distance, Vector3 (&corners)[4]) const {
  if (!confineView_) return false;
  const Lens lens = CurrentLens();
  if (lens.orthographic) return false;
  const Footprint fp = MeasureFootprint(lens);
  if (!fp.valid) return false;
  const Vector3 rel = focus - fp.origin;
  const float h = Vector3::Dot(rel, fp.normal);
  const Vector3 foot = focus - fp.normal * h;
  for (int i = 0; i < 4; ++i) {
    Vector2 off = fp.k[i] * distance + fp.a[i] * h;
    corners[i] = foot + fp.ex * off.x + fp.ey * off.y;
  }
  return true;
}

float CameraRig::ViewFitDistance() const {
  if (!confineView_) return std::numeric_limits<float>::infinity();
  const Lens lens = CurrentLens();
  if (lens.orthographic) return std::numeric_limits<float>::infinity();
  const Footprint fp = MeasureFootprint(lens);
  if (!fp.valid) return std::numeric_limits<float>::infinity();
  return FitDistance(fp, hasPose_ ? Vector3::Dot(focus_ - fp.origin, fp.normal) : 0.0f);
}

void CameraRig::SnapToTarget() {
  hasPose_ = false;
  UpdateRig(0);
}

CameraRig::Lens CameraRig::CurrentLens() const {
  const Camera* cam = TargetCamera();
  float aspect = 1.0f;
  if (cam != nullptr) {
    aspect = cam->Aspect();
  } else if (Screen::Width() > 0 && Screen::Height() > 0) {
    aspect = static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height());
  }
  float halfV = (cam != nullptr ? cam->FieldOfView() : 60.0f) * kDeg2Rad * 0.5f;
  float halfH = std::atan(std::tan(halfV) * aspect);
  return {cam != nullptr && cam->Orthographic(),
          std::sin(halfV),
          std::cos(halfV),
          std::sin(halfH),
          std::cos(halfH),
          cam != nullptr ? cam->NearClipPlane() : 0.3f,
          aspect};
}

void CameraRig::RequiredFraming(const Lens& lens, Vector3 focus, float& distance, float& orthoSize) const {
  // In the view's frame, with the camera `d` back from the focus point, a member at
  // (x, y, z) from the focus sits at depth z + d. Its sphere clears the left and right
  // planes of the view when (z + d) sin(h) - |x| cos(h) >= r, h being half the
  // horizontal field; likewise above and below. Each member thus asks for a least d.
  Quaternion toView = ViewRotation().Inverse();
  float padding = std::max(framingPadding_, 0.0f);
  float need = 0, size = 0;
  bool any = false;
  for (const CameraTargetGroup::Target& m : targetGroup_->Members()) {
    if (!CameraTargetGroup::Counts(m)) continue;
    Vector3 local = toView * (m.target->Position() - focus);
    float r = m.radius + padding;
    float d = lens.nearClip + r - local.z;  // in front of the near plane
    if (lens.orthographic) {
      size = std::max({size, std::fabs(local.y) + r, (std::fabs(local.x) + r) / lens.aspect});
    } else {
      d = std::max({d, (r + std::fabs(local.x) * lens.cosHalfH) / lens.sinHalfH - local.z,
                    (r + std::fabs(local.y) * lens.cosHalfV) / lens.sinHalfV - local.z});
    }
    need = any ? std::max(need, d) : d;
    any = true;
  }
  // Unclamped: the caller weighs it against the limits.
  distance = need;
  orthoSize = size;
}

}  // namespace engine
