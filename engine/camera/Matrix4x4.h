#pragma once
// A 4x4 float matrix in the layout OpenGL takes as is: column-major storage
// (m[column * 4 + row]) acting on column vectors, p' = M * p. Cameras hand their view
// and projection to the renderer in this form.
#include <array>

#include "engine/core/Math.h"

namespace engine {

struct Matrix4x4 {
  std::array<float, 16> m{};  // all zero

  static constexpr Matrix4x4 Identity() {
    Matrix4x4 r;
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
    return r;
  }

  constexpr float& operator()(int row, int column) { return m[column * 4 + row]; }
  constexpr float operator()(int row, int column) const { return m[column * 4 + row]; }
  const float* Data() const { return m.data(); }
  constexpr bool operator==(const Matrix4x4&) const = default;

  Matrix4x4 operator*(const Matrix4x4& o) const;
  // The full projective transform, divided by w (a point on the w = 0 plane maps to
  // infinity, as it should).
  Vector3 MultiplyPoint(Vector3 p) const;
  // Rotation, scale and translation only: the bottom row is taken as (0, 0, 0, 1).
  Vector3 MultiplyPoint3x4(Vector3 p) const;
  // The upper 3x3 only (no translation).
  Vector3 MultiplyVector(Vector3 v) const;
  Matrix4x4 Transposed() const;
  // The general inverse; the zero matrix when this one is singular.
  Matrix4x4 Inverse() const;

  static Matrix4x4 Translate(Vector3 t);
  static Matrix4x4 Rotate(Quaternion q);
  static Matrix4x4 Scale(Vector3 s);
  // Translate * Rotate * Scale: how a Transform maps its local space to its parent's.
  static Matrix4x4 TRS(Vector3 t, Quaternion q, Vector3 s);
  // OpenGL's clip space: eye space looks down -z, depth maps to [-1, 1].
  static Matrix4x4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
};

}  // namespace engine
