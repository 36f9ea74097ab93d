/*
 * Keeps a shared list of enabled cameras, holds the lens settings, and turns points between world,
 * viewport and screen. Scene fields and code go through mostly the same setters, whose clamps keep
 * the later divisions by field of view, size and pixels away from zero. Aspect, PixelOrigin,
 * PixelWidth and PixelHeight decide between the screen share and the render target, and the
 * conversions build on them, so both cases follow one path. OnEnable and OnDisable maintain the
 * list that Main and AllCameras search.
 */
#include "engine/camera/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/camera/EnumField.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/data/SceneFile.h"

namespace engine {

namespace {

// Enabled cameras in the order they were enabled. Entries of cameras that are gone read
// as null and are skipped (and dropped when the next camera is enabled).
std::vector<Ref<Camera>>& EnabledCameras() {
  static std::vector<Ref<Camera>> cameras;
  return cameras;
}

void DropDead(std::vector<Ref<Camera>>& cameras) {
  std::erase_if(cameras, [](const Ref<Camera>& c) { return !c; });
}

// Keeps a division finite for points on the camera's plane.
float SafeDepth(float z) {
  // The sign survives, so a point just behind the plane stays on the behind side; exactly zero
  // counts as in front.
  constexpr float kTiny = 1e-7f;
  if (std::fabs(z) >= kTiny) return z;
  return z < 0 ? -kTiny : kTiny;
}

}  // namespace

template <class F>
void Camera::DeclareFields(F& f) {
  // These entries name setters rather than fields, so a value from a scene file is clamped just
  // like one set from code.
  f.Property("fieldOfView", &Camera::SetFieldOfView)
      .Property("nearClipPlane", &Camera::SetNearClipPlane)
      .Property("farClipPlane", &Camera::SetFarClipPlane)
      .Property("orthographic", &Camera::SetOrthographic)
      .Property("orthographicSize", &Camera::SetOrthographicSize)
      .Property("backgroundColor", &Camera::SetBackgroundColor)
      .Property("depth", &Camera::SetDepth)
      .Property("depthTexture", &Camera::SetDepthTexture)
      .Property("targetTexture", &Camera::SetTargetTexture)
      .Property("targetSize", &Camera::SetTargetSize);
  f.Custom("clearFlags", [](Camera& c, const Json::Value& in, FieldContext&) {
    return camera_detail::ReadEnum(in, c.clearFlags_,
                                   {{"Skybox", CameraClearFlags::Skybox},
                                    {"SolidColor", CameraClearFlags::SolidColor},
                                    {"Depth", CameraClearFlags::Depth},
                                    {"Nothing", CameraClearFlags::Nothing}});
  });
  f.Custom("rect", [](Camera& c, const Json::Value& in, FieldContext&) {
    // Anything but four numbers is refused before the camera is touched, so the old rect stays.
    if (!in.is_array() || in.size() != 4) return false;
    for (const auto& v : in)
      if (!v.is_number()) return false;
    c.SetRect({in[0].get<float>(), in[1].get<float>(), in[2].get<float>(), in[3].get<float>()});
    return true;
  });
  f.Custom("cullingMask", [](Camera& c, const Json::Value& in, FieldContext&) {
    if (in.is_number_integer()) {
      // Going through int64_t lets both -1 and 4294967295 arrive as a mask with all 32 bits set.
      c.SetCullingMask(static_cast<uint32_t>(in.get<int64_t>()));
      return true;
    }
    if (!in.is_array()) return false;
    // An unknown name is logged and skipped while the other names still count. Layers 0 and 5 give
    // 1 + 32 = 33; an empty list gives 0, a camera that sees no layer.
    uint32_t mask = 0;
    for (const auto& name : in) {
      int layer = name.is_string() ? Layers::NameToLayer(name.get<std::string>()) : -1;
      if (layer < 0) {
        Log::Error("Camera.cullingMask: unknown layer " + name.dump());
        continue;
      }
      mask |= 1u << layer;
    }
    c.SetCullingMask(mask);
    return true;
  });
}

template void Camera::DeclareFields(FieldList<Camera>&);
KA_REGISTER_COMPONENT(Camera)

Camera* Camera::Main() {
  // One pass serves both answers: a tagged camera returns at once, while the first usable one is
  // remembered in case no tag turns up.
  Camera* firstEnabled = nullptr;
  for (const Ref<Camera>& ref : EnabledCameras()) {
    Camera* c = ref.Get();
    if (c == nullptr || !c->IsActiveAndEnabled()) continue;
    if (c->gameObject().CompareTag(kMainCameraTag)) return c;
    if (firstEnabled == nullptr) firstEnabled = c;
  }
  return firstEnabled;
}

int Camera::AllCamerasCount() {
  int n = 0;
  for (const Ref<Camera>& ref : EnabledCameras())
    if (ref && ref->IsActiveAndEnabled()) ++n;
  return n;
}

// Applies the same filter as AllCamerasCount, so indices 0 to count - 1 find a camera. A negative
// index never reaches zero and gives null, as does one past the end.
Camera* Camera::AllCameras(int index) {
  for (const Ref<Camera>& ref : EnabledCameras()) {
    Camera* c = ref.Get();
    if (c == nullptr || !c->IsActiveAndEnabled()) continue;
    if (index-- == 0) return c;
  }
  return nullptr;
}

void Camera::OnEnable() {
  auto& cameras = EnabledCameras();
  DropDead(cameras);
  // The search keeps a camera from being listed twice. One that was disabled has left the list, so
  // enabling it again puts it last, which can change what Main falls back to.
  if (std::find(cameras.begin(), cameras.end(), Ref<Camera>(this)) == cameras.end()) cameras.emplace_back(this);
}

void Camera::OnDisable() {
  auto& cameras = EnabledCameras();
  std::erase_if(cameras, [this](const Ref<Camera>& c) { return c.Get() == this || !c; });
}

// Below 180 degrees the tangent of the half angle stays finite and positive, and the lower bound
// keeps it from being a zero divisor.
void Camera::SetFieldOfView(float degrees) { fieldOfView_ = std::clamp(degrees, 1e-3f, 179.0f); }
void Camera::SetNearClipPlane(float distance) { nearClipPlane_ = std::max(distance, 1e-4f); }
// Stored unchecked, so near and far can be set in either order; ProjectionMatrix settles a
// conflict between them.
void Camera::SetFarClipPlane(float distance) { farClipPlane_ = distance; }
void Camera::SetOrthographicSize(float size) { orthographicSize_ = std::max(size, 1e-4f); }

// The origin is clamped first because the room left for the size depends on it: x = 0.75 with
// width 0.5 ends as width 0.25. With x = 1 the width becomes 0, which Aspect and PixelWidth
// handle.
void Camera::SetRect(ViewportRect r) {
  r.x = std::clamp(r.x, 0.0f, 1.0f);
  r.y = std::clamp(r.y, 0.0f, 1.0f);
  r.width = std::clamp(r.width, 0.0f, 1.0f - r.x);
  r.height = std::clamp(r.height, 0.0f, 1.0f - r.y);
  rect_ = r;
}

Vector2 Camera::PixelOrigin() const {
  if (!targetTexture_.empty()) return {};
  return {rect_.x * static_cast<float>(Screen::Width()), rect_.y * static_cast<float>(Screen::Height())};
}

void Camera::SetTargetSize(Vector2 pixels) {
  // Kept to what every GL 3.3 / GLES 3.0 device can allocate.
  targetSize_ = {std::clamp(std::round(pixels.x), 1.0f, 4096.0f), std::clamp(std::round(pixels.y), 1.0f, 4096.0f)};
}

int Camera::PixelWidth() const {
  if (!targetTexture_.empty()) return static_cast<int>(targetSize_.x);
  // At least one pixel, since the screen conversions divide by this even when the screen or rect
  // is empty.
  return std::max(static_cast<int>(std::lround(static_cast<float>(Screen::Width()) * rect_.width)), 1);
}
int Camera::PixelHeight() const {
  if (!targetTexture_.empty()) return static_cast<int>(targetSize_.y);
  return std::max(static_cast<int>(std::lround(static_cast<float>(Screen::Height()) * rect_.height)), 1);
}

// Uses the unrounded share of the screen: half the width of 1920 x 1080 gives 960 / 1080, about
// 0.89.
float Camera::Aspect() const {
  if (!targetTexture_.empty()) return targetSize_.x / targetSize_.y;
  if (Screen::Width() <= 0 || Screen::Height() <= 0 || rect_.width <= 0 || rect_.height <= 0) return 1.0f;
  return static_cast<float>(Screen::Width()) * rect_.width / (static_cast<float>(Screen::Height()) * rect_.height);
}

Matrix4x4 Camera::ViewMatrix() const {
  const Transform& t = transform();
  // The rightmost factor acts first: the position is taken away, then the rotation undone. A point
  // 5 units ahead has z = 5 here and -5 after the flip below.
  Matrix4x4 toCamera = Matrix4x4::Rotate(t.Rotation().Inverse()) * Matrix4x4::Translate(-t.Position());
  return Matrix4x4::Scale({1, 1, -1}) * toCamera;
}

Matrix4x4 Camera::ProjectionMatrix() const {
  // Keeps the depth range from collapsing or reversing: near 0.3 with far 0.1 gives a far plane at
  // 0.301.
  float zFar = std::max(farClipPlane_, nearClipPlane_ + 1e-3f);
  float aspect = Aspect();
  if (orthographic_) {
    float h = orthographicSize_, w = h * aspect;
    return Matrix4x4::Ortho(-w, w, -h, h, nearClipPlane_, zFar);
  }
  return Matrix4x4::Perspective(fieldOfView_, aspect, nearClipPlane_, zFar);
}

// Divides the camera-space offset by the half extent of the view at that depth. With a 90 degree
// field and aspect 2, local (4, 1, 4) gives x = 0.5 + 0.5 * 4 / 8 = 0.75 and y = 0.625. The
// returned z is the untouched depth, so callers can tell a point behind the camera, whose x and y
// come out mirrored in perspective, by its negative z.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Transform& t = transform();
  Vector3 local = t.Rotation().Inverse() * (world - t.Position());
  float aspect = Aspect();
  if (orthographic_) {
    return {0.5f + 0.5f * local.x / (orthographicSize_ * aspect), 0.5f + 0.5f * local.y / orthographicSize_, local.z};
  }
  float tanHalf = std::tan(fieldOfView_ * kDeg2Rad * 0.5f);
  float z = SafeDepth(local.z);
  return {0.5f + 0.5f * local.x / (z * tanHalf * aspect), 0.5f + 0.5f * local.y / (z * tanHalf), local.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 v = WorldToViewportPoint(world);
  return {PixelOrigin().x + v.x * static_cast<float>(PixelWidth()),
          PixelOrigin().y + v.y * static_cast<float>(PixelHeight()), v.z};
}

// Runs WorldToViewportPoint backwards: (0.75, 0.625, 4) with that same lens returns to local (4,
// 1, 4). In perspective a z of 0 gives the camera's own position whatever x and y are.
Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
  const Transform& t = transform();
  float aspect = Aspect();
  float sx = viewport.x * 2.0f - 1.0f, sy = viewport.y * 2.0f - 1.0f;
  Vector3 local;
  if (orthographic_) {
    local = {sx * orthographicSize_ * aspect, sy * orthographicSize_, viewport.z};
  } else {
    float tanHalf = std::tan(fieldOfView_ * kDeg2Rad * 0.5f);
    local = {sx * tanHalf * aspect * viewport.z, sy * tanHalf * viewport.z, viewport.z};
  }
  return t.Position() + t.Rotation() * local;
}

// Must use the same origin and rounded pixel sizes as WorldToScreenPoint, or a round trip would
// drift.
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  return ViewportToWorldPoint(
      {(screen.x - PixelOrigin().x) / static_cast<float>(PixelWidth()),
       (screen.y - PixelOrigin().y) / static_cast<float>(PixelHeight()), screen.z});
}

Ray Camera::ViewportPointToRay(Vector2 viewport) const {
  // The near distance is kept above zero, so in perspective the origin is apart from the camera's
  // position and their difference has a direction to normalize.
  Vector3 origin = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane_});
  if (orthographic_) return {origin, transform().Forward().Normalized()};
  return {origin, (origin - transform().Position()).Normalized()};
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
  return ViewportPointToRay(
      {(screen.x - PixelOrigin().x) / static_cast<float>(PixelWidth()),
       (screen.y - PixelOrigin().y) / static_cast<float>(PixelHeight())});
}

}  // namespace engine
