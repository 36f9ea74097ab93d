#include "engine/camera/CameraComponents.h"

#include "engine/camera/Camera.h"
#include "engine/camera/CameraConfiner2D.h"
#include "engine/camera/CameraRig.h"
#include "engine/camera/CameraTargetGroup.h"
#include "engine/data/SceneFile.h"

namespace engine {

void RegisterCameraComponents() {
  // Each field list is instantiated in its component's own source file.
  ComponentRegistry::Register<Camera>();
  ComponentRegistry::Register<CameraTargetGroup>();
  ComponentRegistry::Register<BoundingShape2D>();
  ComponentRegistry::Register<CameraConfiner2D>();
  ComponentRegistry::Register<CameraRig>();
}

}  // namespace engine
