#include "engine/camera/CameraRig.h"

#include <algorithm>
#include <cmath>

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

  focus_ = hasPose_ ? Vector3::Lerp(focus_, goal, t) : goal;
  // The damped path between two confined points may cut across a concave outline.
  const CameraConfiner2D* confiner = confiner_.Get();
  if (confiner != nullptr && confiner->IsActiveAndEnabled()) focus_ = confiner->Confine(focus_);

  Lens lens = CurrentLens();
  float distance = 0, orthoSize = 0;
  RequiredFraming(lens, focus_, distance, orthoSize);
  distance_ = hasPose_ ? Mathf::LerpUnclamped(distance_, distance, t) : distance;
  orthoSize_ = hasPose_ ? Mathf::LerpUnclamped(orthoSize_, orthoSize, t) : orthoSize;
  hasPose_ = true;

  if (lens.orthographic) {
    if (Camera* cam = TargetCamera()) cam->SetOrthographicSize(orthoSize_);
  }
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
  distance = std::clamp(need, minDistance_, std::max(minDistance_, maxDistance_));
  orthoSize = size;
}

}  // namespace engine
