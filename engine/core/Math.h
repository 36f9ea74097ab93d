/*
 * Supplies the vector, quaternion and colour values, plus scalar helpers, that are passed by value
 * and hold no shared state. Angles are in degrees at the interface and turned into radians only
 * around the trigonometric calls. Near-zero lengths fall back to a fixed result instead of
 * dividing: zero for vectors, identity for quaternions. Quaternion rotation assumes unit length,
 * which Normalized restores after blending or rounding. The == operators compare components
 * exactly, so computed floats need a tolerance such as Mathf::Approximately.
 */
#pragma once
// Small value types for positions, rotations and colours. Left-handed, y up, as the
// content is authored: +z is forward, +x is right.
#include <algorithm>
#include <cmath>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

// Starts at (0, 0). Division by a scalar is unchecked, so the caller rules out 0.
struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr bool operator==(const Vector2&) const = default;
  float Magnitude() const { return std::sqrt(x * x + y * y); }
  constexpr float SqrMagnitude() const { return x * x + y * y; }
  // A length of 1e-5 or less gives the zero vector, so callers must not count on a unit result.
  // (3, 4) gives (0.6, 0.8).
  Vector2 Normalized() const {
    float m = Magnitude();
    return m > 1e-5f ? *this / m : Vector2{};
  }
  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
  // Shortens but never lengthens: (3, 4) with max 2.5 is scaled by 0.5 to (1.5, 2), and a vector
  // already within max comes back unchanged.
  static Vector2 ClampMagnitude(Vector2 v, float max) {
    float m = v.Magnitude();
    return m > max && m > 0 ? v * (max / m) : v;
  }
};
// The member operator covers only vector * scalar; this one allows the scalar on the left.
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vector3&) const = default;
  float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
  Vector3 Normalized() const {
    float m = Magnitude();
    return m > 1e-5f ? *this / m : Vector3{};
  }
  static constexpr Vector3 Zero() { return {0, 0, 0}; }
  static constexpr Vector3 One() { return {1, 1, 1}; }
  static constexpr Vector3 Up() { return {0, 1, 0}; }
  static constexpr Vector3 Forward() { return {0, 0, 1}; }
  static constexpr Vector3 Right() { return {1, 0, 0}; }
  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Order matters, since swapping the arguments negates the result. Cross(Up(), Forward()) is
  // Right(), which LookRotation relies on to build its right axis.
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  // Multiplies component by component; it is neither a dot nor a cross product.
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
  // t is not clamped, unlike Mathf::Lerp: t = 1.5 goes half the distance past b.
  static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  // Dividing by the squared length means normal need not be unit length: (1, 2, 3) with normal (0,
  // 2, 0) gives (1, 0, 3). A near-zero normal defines no plane, so v is returned as it is.
  static Vector3 ProjectOnPlane(Vector3 v, Vector3 normal) {
    float sq = normal.SqrMagnitude();
    return sq < 1e-12f ? v : v - normal * (Dot(v, normal) / sq);
  }
  static Vector3 ClampMagnitude(Vector3 v, float max) {
    float m = v.Magnitude();
    return m > max && m > 0 ? v * (max / m) : v;
  }
  // Unsigned angle in degrees.
  static float Angle(Vector3 a, Vector3 b) {
    float d = std::sqrt(a.SqrMagnitude() * b.SqrMagnitude());
    // An angle to a zero vector is undefined; 0 is returned instead of dividing by it.
    if (d < 1e-15f) return 0;
    // Rounding can take the cosine of parallel vectors slightly past 1, and acos would then give
    // NaN.
    return std::acos(std::clamp(Dot(a, b) / d, -1.0f, 1.0f)) * kRad2Deg;
  }
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

// A rotation with the vector part in x, y, z and the scalar part in w; the default is identity. q
// and -q turn things the same way yet compare unequal with ==, so compare rotations through Angle.
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Quaternion&) const = default;
  static constexpr Quaternion Identity() { return {}; }

  // a * b applies b first and then a, and swapping them generally gives another rotation.
  constexpr Quaternion operator*(Quaternion q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
            w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  // Gives the same result as q * v * inverse(q) with fewer multiplications, for unit quaternions
  // only. A 90 degree turn about y takes +z to +x: t is about (1.414, 0, 0), t * w adds (1, 0, 0)
  // and the last cross product cancels the original z.
  Vector3 operator*(Vector3 v) const {
    Vector3 u{x, y, z};
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
  }
  constexpr Quaternion Inverse() const { return {-x, -y, -z, w}; }  // unit quaternions only
  // Falls back to identity, not to all zeros, so that the result is still a usable rotation.
  Quaternion Normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    return m > 1e-9f ? Quaternion{x / m, y / m, z / m, w / m} : Quaternion{};
  }
  static Quaternion AngleAxis(float degrees, Vector3 axis) {
    Vector3 a = axis.Normalized();
    // A quaternion stores half the angle: 90 degrees about y gives y and w of about 0.707 each.
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
  }
  // Rotation by z, then x, then y (degrees), the order the content uses.
  static Quaternion Euler(float ex, float ey, float ez) {
    // The rightmost factor acts first, hence z, x, y. EulerAngles undoes exactly this product, so
    // the two must change together.
    return AngleAxis(ey, Vector3::Up()) * AngleAxis(ex, Vector3::Right()) * AngleAxis(ez, Vector3::Forward());
  }
  static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
  Vector3 EulerAngles() const;
  // Rotation whose forward (+z) is `forward` and whose up is as close to `up` as possible.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);
  static float Angle(Quaternion a, Quaternion b);
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
};

// Channels are plain floats that are not clamped to 0..1. The default is opaque white, and leaving
// out alpha means opaque.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Blue() { return {0, 0, 1, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  // Alpha is blended like the other channels and t is not clamped, so a t outside 0..1 can give
  // channels outside that range.
  static constexpr Color Lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  }
};

namespace Mathf {
inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Stops at the ends: Lerp(0, 10, 1.5) is 10, where LerpUnclamped gives 15.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Lands exactly on the target instead of stepping past it: from 0 to 10 with maxDelta 3 the values
// are 3, 6, 9, 10. maxDelta is a distance per call, so scale a speed by the frame time first.
inline float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
// The tolerance grows with the larger magnitude but stays at least 1e-6, so values near zero can
// still match: around 1000 it is about 0.001.
inline bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}
// Exponential approach toward target; `smoothTime` is roughly the time to get there.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);
// Signed turn in degrees from current to target, between -180 and 180; the inputs may lie any
// number of full turns apart.
float DeltaAngle(float current, float target);
}  // namespace Mathf

}  // namespace engine
