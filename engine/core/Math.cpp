/*
 * Holds the longer rotation and smoothing routines behind the value types. Rotations are handled
 * as unit quaternions, with a matrix built only inside LookRotation. Inputs that would divide by
 * zero or leave the domain of asin and acos are caught by thresholds and clamps. RotateTowards
 * builds on Angle and Slerp; nothing here keeps state, and SmoothDamp leaves its velocity with the
 * caller.
 */
#include "engine/core/Math.h"

namespace engine {

Vector3 Quaternion::EulerAngles() const {
  // Inverse of Euler(): q = Ry * Rx * Rz.
  Quaternion q = Normalized();
  float sinx = 2.0f * (q.w * q.x - q.y * q.z);
  // Rounding can push the sine just past 1, where asin gives NaN.
  sinx = std::clamp(sinx, -1.0f, 1.0f);
  float ex = std::asin(sinx);
  float ey, ez;
  if (std::fabs(sinx) < 0.9999f) {
    ey = std::atan2(2.0f * (q.w * q.y + q.x * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    ez = std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
  } else {
    // Near a pitch of 90 degrees up or down, yaw and roll turn about the same axis and only their
    // combination is known. All of it goes to yaw, and roll is set to 0.
    ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    ez = 0;
  }
  // fmod keeps the sign, so -30 becomes 330.
  auto wrap = [](float deg) {
    deg = std::fmod(deg, 360.0f);
    return deg < 0 ? deg + 360.0f : deg;
  };
  return {wrap(ex * kRad2Deg), wrap(ey * kRad2Deg), wrap(ez * kRad2Deg)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.Normalized();
  if (f.SqrMagnitude() < 1e-10f) return {};
  Vector3 r = Vector3::Cross(up, f);
  // Here up is parallel to forward, as when looking straight up with the default up; +z then
  // stands in for it.
  if (r.SqrMagnitude() < 1e-10f) r = Vector3::Cross(Vector3::Forward(), f);
  r = r.Normalized();
  Vector3 u = Vector3::Cross(f, r);
  // Columns r, u, f form the rotation matrix.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  // Each branch divides by four times the component it takes as largest, which keeps s away from
  // 0. Facing -z with up +y gives a trace of -1 and m11 = 1, so s = 4 and q = (0, 1, 0, 0), a half
  // turn about y.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation; flipping b takes the shorter way round.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // For nearly equal rotations sin(th) approaches 0, so a normalized straight blend replaces the
  // division.
  if (d > 0.9995f) {
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                      a.w + (b.w - a.w) * t}
        .Normalized();
  }
  float th = std::acos(d);
  float s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  return 2.0f * std::acos(std::min(d, 1.0f)) * kRad2Deg;
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle < 1e-4f) return to;
  // With 90 degrees to go and maxDegrees 30, t is 1/3; the cap at 1 prevents overshoot.
  return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 a = from.Normalized(), b = to.Normalized();
  float d = Vector3::Dot(a, b);
  if (d > 0.99999f) return {};
  // For opposite vectors the cross product vanishes, so any axis perpendicular to a serves for the
  // half turn.
  if (d < -0.99999f) {
    Vector3 axis = Vector3::Cross(Vector3::Right(), a);
    if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::Up(), a);
    return AngleAxis(180.0f, axis);
  }
  Vector3 c = Vector3::Cross(a, b);
  // The sum encodes half the angle without trigonometry: +x to +y gives (0, 0, 1, 1), normalized
  // to 90 degrees about z.
  return Quaternion{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * exp;
  float out = target + (change + temp) * exp;
  // True when the step reached or passed the target from the side it started on; it then lands
  // exactly there and the velocity becomes 0.
  if ((target - current > 0.0f) == (out > target)) {
    out = target;
    velocity = deltaTime > 0 ? (out - target) / deltaTime : 0.0f;
  }
  return out;
}

float Mathf::DeltaAngle(float current, float target) {
  // From 350 to 10 the difference is -340, which becomes +20, the short way round.
  float d = std::fmod(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return d;
}

}  // namespace engine
