#pragma once
// The camera's lens and what it clears to. The renderer reads these; the rest of the
// game uses the camera to go between the world and the screen.
//
// Conventions. The camera looks along its transform's forward (+z) with its up (+y),
// in the engine's left-handed world. Viewport points run from (0, 0) at the bottom-left
// to (1, 1) at the top-right of the screen; their z is the distance in front of the
// camera, in world units, measured along its forward. Screen points are pixels with the
// same bottom-left origin, over Screen::Width() x Screen::Height(), whose ratio is the
// aspect. The field of view is vertical. ViewMatrix and ProjectionMatrix follow OpenGL
// (eye space looks down -z, clip depth in [-1, 1]).
#include <cstdint>
#include <string>

#include "engine/camera/Matrix4x4.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// The numbers are the ones scene files may use for the field "clearFlags" (names work too).
enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

struct Ray {
  Vector3 origin;
  Vector3 direction;  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// A camera's share of the screen, in fractions of its width and height.
struct ViewportRect {
  float x = 0, y = 0, width = 1, height = 1;
  bool operator==(const ViewportRect&) const = default;
};

class Camera final : public Component {
  KA_COMPONENT(Camera)

 public:
  static constexpr const char* kMainCameraTag = "MainCamera";

  // Fields: fieldOfView, nearClipPlane, farClipPlane, orthographic, orthographicSize,
  // clearFlags ("Skybox", "SolidColor", "Depth", "Nothing" or 1-4), backgroundColor,
  // depth, depthTexture, rect ([x, y, width, height]), cullingMask (layer bits, or a
  // list of layer names), targetTexture, targetSize.
  template <class F>
  static void DeclareFields(F& f);

  // The first enabled camera (in the order they were enabled) whose object is tagged
  // "MainCamera"; else the first enabled camera; else null.
  static Camera* Main();
  // Enabled cameras, in the order they were enabled.
  static int AllCamerasCount();
  static Camera* AllCameras(int index);

  // Vertical, in degrees; kept within (0, 179].
  float FieldOfView() const { return fieldOfView_; }
  void SetFieldOfView(float degrees);
  float NearClipPlane() const { return nearClipPlane_; }
  void SetNearClipPlane(float distance);
  float FarClipPlane() const { return farClipPlane_; }
  void SetFarClipPlane(float distance);
  bool Orthographic() const { return orthographic_; }
  void SetOrthographic(bool orthographic) { orthographic_ = orthographic; }
  // Half the height of the view, in world units, when orthographic.
  float OrthographicSize() const { return orthographicSize_; }
  void SetOrthographicSize(float size);
  CameraClearFlags ClearFlags() const { return clearFlags_; }
  void SetClearFlags(CameraClearFlags flags) { clearFlags_ = flags; }
  Color BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(Color color) { backgroundColor_ = color; }
  // Drawing order among cameras: lower first.
  float Depth() const { return depth_; }
  void SetDepth(float depth) { depth_ = depth; }
  // Whether the renderer also keeps a depth texture of this camera's view.
  bool DepthTexture() const { return depthTexture_; }
  void SetDepthTexture(bool on) { depthTexture_ = on; }
  // The part of the screen this camera draws into, as fractions of the screen (origin
  // bottom left); kept inside the screen. Aspect, pixel sizes and the point
  // conversions all refer to this part.
  ViewportRect Rect() const { return rect_; }
  void SetRect(ViewportRect rect);
  // The layers this camera sees, one bit per layer.
  uint32_t CullingMask() const { return cullingMask_; }
  void SetCullingMask(uint32_t mask) { cullingMask_ = mask; }
  bool Sees(int layer) const { return layer >= 0 && layer < 32 && (cullingMask_ >> layer & 1u) != 0; }
  // A camera with a target draws into the render texture of that name instead of the
  // screen (before the screen's cameras), at TargetSize pixels, and its rect is unused; an image shows it by
  // naming the sprite kRenderTexturePrefix + name. Empty: the screen.
  static constexpr const char* kRenderTexturePrefix = "RenderTexture/";
  const std::string& TargetTexture() const { return targetTexture_; }
  void SetTargetTexture(std::string name) { targetTexture_ = std::move(name); }
  Vector2 TargetSize() const { return targetSize_; }
  void SetTargetSize(Vector2 pixels);

  // Width over height of the screen (1 while the screen has no size).
  float Aspect() const;
  int PixelWidth() const;
  int PixelHeight() const;

  // The lower-left pixel of the camera's view: on the screen, or 0, 0 of its target.
  Vector2 PixelOrigin() const;

  // World to OpenGL eye space: the inverse of the camera's pose (position and
  // rotation; its scale is ignored) with z flipped.
  Matrix4x4 ViewMatrix() const;
  Matrix4x4 ProjectionMatrix() const;

  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  // `viewport.z` (`screen.z`) is the distance in front of the camera.
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  // From the near plane through the point: away from the camera's position when
  // perspective, along its forward when orthographic.
  Ray ViewportPointToRay(Vector2 viewport) const;
  Ray ScreenPointToRay(Vector2 screen) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  float fieldOfView_ = 60.0f;
  float nearClipPlane_ = 0.3f;
  float farClipPlane_ = 1000.0f;
  bool orthographic_ = false;
  float orthographicSize_ = 5.0f;
  CameraClearFlags clearFlags_ = CameraClearFlags::Skybox;
  Color backgroundColor_{0.192f, 0.302f, 0.475f, 0.0f};
  float depth_ = 0.0f;
  bool depthTexture_ = false;
  ViewportRect rect_{};
  uint32_t cullingMask_ = ~0u;
  std::string targetTexture_;
  Vector2 targetSize_{512, 512};
};

}  // namespace engine
