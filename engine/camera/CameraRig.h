#pragma once
// Frames a target group from a fixed direction, as a portrait phone game wants it: the
// camera looks down at the group from behind and above (pitch and yaw of its view), at
// the centre of the group clamped by an optional confiner, from the distance at which
// the group fits the view.
//
// Each LateUpdate (after everything has moved) the rig:
//   1. takes the group's weighted centre and clamps it into the confiner's shape: the
//      goal of the focus point;
//   2. moves its focus point toward that goal (exponential damping) and clamps it again;
//   3. with the view's rotation fixed and the focus point at the middle of the screen,
//      finds the least distance at which every counted member's sphere (its radius
//      plus FramingPadding, in world units) lies inside the view, for the lens and the
//      screen's aspect: the tightest such framing, filling the frame in the limiting
//      direction (on a portrait phone usually across). Clamped to [MinDistance,
//      MaxDistance]; the distance is damped toward it like the focus point. An
//      orthographic camera gets its size fitted (and damped) instead, and the distance
//      only keeps the members past the near plane;
//   4. with ConfineView() and a confiner shape, keeps the whole picture on the arena:
//      the ground the view's four corners look at (where their rays meet the shape's
//      plane) stays inside the shape. That caps the distance at what fits the shape
//      and moves the focus in from the edges, so the sky or the void past an arena's
//      walls never shows. When the cap (or MaxDistance) leaves the group too wide to
//      frame, the heaviest member (the player) is kept in view and the focus leans
//      toward it; the others may then leave the picture;
//   5. writes position and rotation into CameraTransform(): the transform given, else
//      the rig's own. The lens (field of view, aspect, orthographic) comes from the
//      Camera on that object; without one the rig assumes 60 degrees and the screen.
//
// Damping is the time, in seconds of game time, to cover 99 % of a jump; steps of any
// length compose to the same curve, so the motion does not depend on the frame rate.
// 0 snaps. The first update after the rig starts (or after SnapToTarget) snaps too.
// With no group or an empty one the camera stays where it is. No allocation per frame.
#include "engine/camera/CameraTargetGroup.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Camera;
class CameraConfiner2D;
class Transform;

class CameraRig final : public Component {
  KA_COMPONENT(CameraRig)

 public:
  static constexpr float kDefaultPitch = 55.0f;
  // ln(100): after one damping time 1 % of a jump is left.
  static constexpr float kDampingResidualLog = 4.60517019f;
  // A confined view may move in to this share of its distance to keep the lead in view.
  static constexpr float kLeadZoomLimit = 0.6f;

  // Fields: targetGroup, confiner, cameraTransform (object paths), pitch, yaw,
  // framingPadding, minDistance, maxDistance, damping, confineView.
  template <class F>
  static void DeclareFields(F& f);

  // Keep the group on an object of its own: it moves its transform to its centre.
  CameraTargetGroup* TargetGroup() const { return targetGroup_.Get(); }
  void SetTargetGroup(CameraTargetGroup* group) { targetGroup_ = group; }
  // When none is set, the rig takes the one on its own object (if any) when it starts.
  // A disabled confiner is skipped.
  CameraConfiner2D* Confiner() const { return confiner_.Get(); }
  void SetConfiner(CameraConfiner2D* confiner) { confiner_ = confiner; }
  // The transform the pose goes to: the one set, else the rig's own.
  Transform* CameraTransform() const;
  void SetCameraTransform(Transform* t) { cameraTransform_ = t; }
  // The Camera on CameraTransform()'s object, or null.
  Camera* TargetCamera() const;

  // The view's angle below the horizon and its heading, in degrees. Yaw 0 looks
  // toward +z, so the camera stands on the -z side of what it looks at.
  float Pitch() const { return pitch_; }
  void SetPitch(float degrees) { pitch_ = degrees; }
  float Yaw() const { return yaw_; }
  void SetYaw(float degrees) { yaw_ = degrees; }
  Quaternion ViewRotation() const { return Quaternion::Euler(pitch_, yaw_, 0); }
  float FramingPadding() const { return framingPadding_; }
  void SetFramingPadding(float worldUnits) { framingPadding_ = worldUnits; }
  float MinDistance() const { return minDistance_; }
  void SetMinDistance(float d) { minDistance_ = d; }
  float MaxDistance() const { return maxDistance_; }
  void SetMaxDistance(float d) { maxDistance_ = d; }
  float Damping() const { return damping_; }
  void SetDamping(float seconds) { damping_ = seconds < 0 ? 0 : seconds; }
  // Keep the whole view inside the confiner's shape, not just the focus point (a
  // perspective lens looking down only; a polygon counts by its bounding rectangle).
  bool ConfineView() const { return confineView_; }
  void SetConfineView(bool on) { confineView_ = on; }
  // The farthest the camera may stand with the whole view inside the shape; infinity
  // when nothing limits it (no shape, view not confined, or a view reaching the horizon).
  float ViewFitDistance() const;
  // Where the four corners of the view meet the shape's plane for a camera `distance`
  // back from `focus` with the rig's rotation and the current lens; false when the view
  // is not confined or a corner never meets the plane.
  bool ViewFootprint(Vector3 focus, float distance, Vector3 (&corners)[4]) const;

  // The current (damped) state; meaningful once HasPose().
  bool HasPose() const { return hasPose_; }
  Vector3 FocusPoint() const { return focus_; }
  // From the focus point back to the camera.
  float Distance() const { return distance_; }
  // Where the focus point is heading: the group's centre, confined. False (and `out`
  // untouched) with no group or an empty one.
  bool GoalFocusPoint(Vector3& out) const;

  // One step of `deltaTime` seconds; LateUpdate calls it with Time::DeltaTime().
  void UpdateRig(float deltaTime);
  // Jumps straight to the goal pose now (after a teleport or a cut).
  void SnapToTarget();

  // Shakes the view, as when a heavy blow lands: the camera wobbles across its own right
  // and up axes by up to `amplitude` world units, fading out over `seconds`. The fade
  // runs on real time, so a hit-stop that all but stops the game still shows the shake.
  // A stronger shake replaces a weaker one that is still running; a weaker one is
  // dropped. The wobble is a fixed curve, not a random draw, so shaking never changes
  // what the match's random generator deals next.
  void Shake(float amplitude, float seconds);
  // What is left of the current shake's amplitude (0 when still).
  float ShakeAmplitude() const;
  // Moves the shake on by `realSeconds`; LateUpdate calls it with the unscaled delta.
  void AdvanceShake(float realSeconds);

  void Start() override;
  void LateUpdate() override;

 private:
  struct Lens {
    bool orthographic;
    float sinHalfV, cosHalfV, sinHalfH, cosHalfH, nearClip, aspect;
  };
  Lens CurrentLens() const;
  // The distance (and orthographic size) that frames every member around `focus`.
  void RequiredFraming(const Lens& lens, Vector3 focus, float& distance, float& orthoSize) const;
  // Whether a sphere at `world` lies in the view from `focus` at `distance`.
  bool InView(const Lens& lens, Vector3 focus, float distance, Vector3 world, float radius) const;
  // The heaviest counted member (the first of equals), or null.
  const CameraTargetGroup::Target* Lead() const;
  void WritePose();
  // `goal` moved toward the heaviest member just enough to bring it into the view.
  Vector3 LeanTowardLead(const Lens& lens, Vector3 goal, float distance) const;
  // The view's footprint in the shape's plane, per unit of distance (k) and per unit
  // of the focus's height above the plane (a), in the plane's own 2D frame.
  struct Footprint {
    bool valid = false;
    Vector3 origin, ex, ey, normal;
    Vector2 k[4], a[4];
    Vector2 lo, hi;  // the shape's bounding rectangle in the same frame
  };
  Footprint MeasureFootprint(const Lens& lens) const;
  static float FitDistance(const Footprint& fp, float height);
  // The goal focus and distance for the group centred at `centre` in a confined view;
  // `overhangs` when keeping the lead in view took the picture past the shape.
  Vector3 FrameGoal(const Lens& lens, const Footprint& footprint, Vector3 centre, float& distance,
                    bool& overhangs) const;
  // Moves `focus` (in the shape's plane) so the footprint at `distance` is inside.
  static Vector3 ConfineFootprint(const Footprint& fp, Vector3 focus, float distance);

  Ref<CameraTargetGroup> targetGroup_;
  Ref<CameraConfiner2D> confiner_;
  Ref<Transform> cameraTransform_;
  float pitch_ = kDefaultPitch;
  float yaw_ = 0.0f;
  float framingPadding_ = 0.5f;
  float minDistance_ = 4.0f;
  float maxDistance_ = 80.0f;
  float damping_ = 0.6f;
  bool confineView_ = false;

  bool hasPose_ = false;
  Vector3 focus_;
  float distance_ = 0;
  float orthoSize_ = 0;

  float shakeAmplitude_ = 0;
  float shakeSeconds_ = 0;
  float shakeLeft_ = 0;
  float shakeClock_ = 0;
};

}  // namespace engine
