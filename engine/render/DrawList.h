#pragma once
// What the cameras may show, kept from frame to frame. Walking every scene for its
// colliders and shapes costs more than drawing them, so the walk runs only when the
// scenes may hold something new (SceneWatch.h). The walk also takes inactive and
// disabled ones, so that switching things on and off needs no new walk; each frame
// then reads only the listed sources: alive, active, their layer, their colour and
// their pose. Nothing here allocates in a frame that needs no walk, once the lists
// have grown to the scene's size.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/camera/Matrix4x4.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/physics/Collision.h"
#include "engine/render/RenderMath.h"
#include "engine/render/SceneWatch.h"

namespace engine {

class Collider;
class MeshCollider;
class ShapeRenderer;
class Joint;
class Rigidbody;

// The meshes every collider and shape of that kind shares, one instanced draw each.
enum class SharedMesh : uint8_t { Box, Sphere, Capsule, Cylinder };
constexpr int kSharedMeshCount = 4;

struct DrawItem {
  Matrix4x4 model;
  Color color;
  float stretch = 1;  // see PrimitiveDraw::stretch
  int layer = 0;
};

// A mesh collider's own triangles: one draw each.
struct MeshDrawItem {
  const MeshCollider* collider = nullptr;  // this frame only
  Matrix4x4 model;
  Color color;
  int layer = 0;
};

// A drawn collider that rides on a moving body, for the blob shadows (BlobShadows.h).
struct ShadowCaster {
  const Rigidbody* body = nullptr;  // this frame only
  Bounds bounds;
};

class DrawList {
 public:
  using ColorProvider = std::function<std::optional<Color>(const Collider&)>;
  struct Options {
    uint32_t hiddenLayers = 0;  // bit n: colliders on layer n are not drawn
    bool drawTriggers = false;
    bool shadows = true;
    const ColorProvider* colors = nullptr;
  };

  // Brings the list up to date with the loaded scenes and gathers this frame's items.
  void Update(const Options& options);

  const std::vector<DrawItem>& Items(SharedMesh mesh) const { return items_[static_cast<size_t>(mesh)]; }
  const std::vector<MeshDrawItem>& MeshItems() const { return meshItems_; }
  const std::vector<ShadowCaster>& Casters() const { return casters_; }
  // The joints of the loaded scenes and the body on each one's own object, as of the
  // last walk (either may have gone since).
  struct JointSource {
    Ref<Joint> joint;
    Ref<Rigidbody> body;
  };
  const std::vector<JointSource>& Joints() const { return joints_; }
  // Layers that hold colliders riding on bodies and no static ones, as of the last
  // walk: a ray looking for the ground need not meet them.
  uint32_t MovingOnlyLayers() const { return movingOnlyLayers_; }
  // Walks so far, for checks: a steady scene makes no new ones.
  int Walks() const { return walks_; }

 private:
  void Walk();

  struct ColliderSource {
    Ref<Collider> collider;
    PrimitiveKind kind;
  };
  std::vector<ColliderSource> colliders_;
  std::vector<Ref<ShapeRenderer>> shapes_;
  std::vector<JointSource> joints_;
  SceneWatch scenes_;
  int walks_ = 0;
  uint32_t movingOnlyLayers_ = 0;

  std::array<std::vector<DrawItem>, kSharedMeshCount> items_;
  std::vector<MeshDrawItem> meshItems_;
  std::vector<ShadowCaster> casters_;
};

}  // namespace engine
