// The renderer's geometry and arithmetic, checked without GL; and one picture of a
// small scene, taken only where a window can be opened.
#include <stb_image.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderMath.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/runtime/Runtime.h"
#include "tests/support/TestWorld.h"

namespace engine::test {
namespace {

void ExpectNear(Vector3 a, Vector3 b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

struct MeshCase {
  const char* name;
  MeshData mesh;
  size_t vertices;
  int triangles;
};

TEST(MeshTest, PrimitivesHaveTheirCountsUnitNormalsAndValidIndices) {
  const MeshCase cases[] = {
      {"box", meshes::Box(), 24, 12},
      {"sphere", meshes::Sphere(16, 10), 17 * 11, 2 * 16 * 9},
      {"coarse sphere", meshes::Sphere(3, 2), 4 * 3, 2 * 3 * 1},
      {"cylinder", meshes::Cylinder(16), 68, 64},
      {"capsule", meshes::Capsule(16, 10), 17 * 12, 2 * 16 * 10},
      {"capsule with odd rings", meshes::Capsule(8, 5), 9 * 8, 2 * 8 * 6},
      {"disc", meshes::Disc(24), 25, 24},
  };
  for (const MeshCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.mesh.vertices.size(), c.vertices);
    EXPECT_EQ(c.mesh.TriangleCount(), c.triangles);
    EXPECT_EQ(c.mesh.indices.size() % 3, 0u);
    for (uint32_t i : c.mesh.indices) ASSERT_LT(i, c.mesh.vertices.size());
    for (const MeshVertex& v : c.mesh.vertices) EXPECT_NEAR(v.normal.Magnitude(), 1.0f, 1e-5f);
  }
}

TEST(MeshTest, NormalsPointOutOfTheSolidsAndMatchTheirFaces) {
  for (const MeshData& m : {meshes::Box(), meshes::Sphere(), meshes::Cylinder(), meshes::Capsule()})
    for (const MeshVertex& v : m.vertices) EXPECT_GT(Vector3::Dot(v.normal, v.position), 0.0f);
  // Every box triangle lies in the plane its normal names, half a unit out.
  MeshData box = meshes::Box();
  for (const MeshVertex& v : box.vertices) EXPECT_NEAR(Vector3::Dot(v.normal, v.position), 0.5f, 1e-6f);
  for (const MeshVertex& v : meshes::Sphere().vertices) ExpectNear(v.position, v.normal, 1e-5f);
  // The cylinder's side faces out level; its caps face straight up and down.
  int side = 0, caps = 0;
  for (const MeshVertex& v : meshes::Cylinder().vertices) {
    EXPECT_NEAR(std::fabs(v.position.y), 0.5f, 1e-6f);
    if (v.normal.y == 0.0f) {
      ++side;
    } else {
      ++caps;
      EXPECT_EQ(v.normal, Vector3(0, v.position.y > 0 ? 1.0f : -1.0f, 0));
    }
  }
  EXPECT_EQ(side, 34);
  EXPECT_EQ(caps, 34);
  // Each round end of the capsule is a half ball about y = +-1, never crossing y = 0,
  // which is how the shader tells the ends apart when it slides them.
  for (const MeshVertex& v : meshes::Capsule().vertices) {
    const Vector3 end{0, v.position.y > 0 ? 1.0f : -1.0f, 0};
    EXPECT_GE(std::fabs(v.position.y), 1.0f - 1e-6f);
    ExpectNear(v.position - end, v.normal, 1e-5f);
  }
  for (const MeshVertex& v : meshes::Disc().vertices) EXPECT_EQ(v.normal, Vector3(0, 1, 0));
}

TEST(MeshTest, TrianglesGetFaceNormalsAndBadOnesAreDropped) {
  std::vector<Vector3> v{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {2, 0, 0}};
  // A good one, a degenerate one (three points on a line), one with an index out of
  // range, one with a negative index, and a trailing pair that is no triangle.
  std::vector<int> idx{0, 2, 1, 0, 1, 3, 0, 1, 9, -1, 1, 2, 0, 1};
  MeshData m = meshes::FromTriangles(v, idx);
  ASSERT_EQ(m.TriangleCount(), 1);
  ASSERT_EQ(m.vertices.size(), 3u);
  for (const MeshVertex& mv : m.vertices) ExpectNear(mv.normal, {0, 1, 0});
  // The other winding flips it.
  MeshData flipped = meshes::FromTriangles(v, {0, 1, 2});
  ASSERT_EQ(flipped.TriangleCount(), 1);
  ExpectNear(flipped.vertices[0].normal, {0, -1, 0});
}

TEST(RenderMathTest, NormalMatrixUndoesUnevenScale) {
  // A surface leaning 45 degrees, stretched twice as wide in x, leans less.
  Matrix4x4 model = Matrix4x4::TRS({5, 6, 7}, Quaternion::Identity(), {2, 1, 1});
  auto n = render_math::NormalMatrix(model);
  Vector3 in{1, 1, 0};
  Vector3 out{n[0] * in.x + n[3] * in.y + n[6] * in.z, n[1] * in.x + n[4] * in.y + n[7] * in.z,
              n[2] * in.x + n[5] * in.y + n[8] * in.z};
  ExpectNear(out.Normalized(), Vector3(0.5f, 1, 0).Normalized());
  // A pure rotation keeps normals as the rotation moves them.
  Quaternion q = Quaternion::Euler(30, 40, 50);
  auto r = render_math::NormalMatrix(Matrix4x4::Rotate(q));
  Vector3 z{r[6], r[7], r[8]};
  ExpectNear(z, q * Vector3::Forward());
  // A flattened matrix falls back to identity instead of dividing by zero.
  auto flat = render_math::NormalMatrix(Matrix4x4::Scale({1, 0, 1}));
  EXPECT_EQ(flat, (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(RenderMathTest, LinearFogFactor) {
  struct Case {
    float distance, start, end, expected;
  };
  const Case cases[] = {
      {0, 10, 20, 1}, {10, 10, 20, 1}, {15, 10, 20, 0.5f}, {20, 10, 20, 0}, {500, 10, 20, 0},
      {5, 10, 10, 1}, {15, 10, 10, 0},  // no band at all: a hard edge
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(render_math::LinearFogFactor(c.distance, c.start, c.end), c.expected)
        << c.distance << " in " << c.start << ".." << c.end;
}

float Luma(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

TEST(RenderMathTest, ArenaIsLightAndFightersStandOutFromIt) {
  Color ground = render_math::DefaultLayerColor("Ground");
  Color wall = render_math::DefaultLayerColor("Wall");
  Color fighter = render_math::DefaultLayerColor("Ragdoll");
  EXPECT_GT(Luma(ground), 0.7f);
  EXPECT_GT(Luma(wall), 0.7f);
  EXPECT_EQ(render_math::DefaultLayerColor("Character"), fighter);
  EXPECT_GT(std::fabs(Luma(ground) - Luma(fighter)) + std::fabs(ground.b - fighter.b), 0.3f);
  EXPECT_EQ(render_math::DefaultLayerColor("no such layer"), render_math::DefaultLayerColor(""));
}

TEST(RenderMathTest, PngComesOutTopRowFirst) {
  TempDir dir;
  // 2 x 2, bottom row first as glReadPixels gives it: bottom red, green; top blue, white.
  std::vector<uint8_t> px{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  auto path = dir.Path() / "shot.png";
  ASSERT_TRUE(render_math::WritePng(path, 2, 2, px));
  int w = 0, h = 0, n = 0;
  unsigned char* img = stbi_load(path.string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  std::vector<uint8_t> got(img, img + 16);
  stbi_image_free(img);
  EXPECT_EQ(got, (std::vector<uint8_t>{0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255}));
  // Too few pixels, or no size, writes nothing.
  EXPECT_FALSE(render_math::WritePng(dir.Path() / "short.png", 2, 2, std::vector<uint8_t>(15)));
  EXPECT_FALSE(render_math::WritePng(dir.Path() / "empty.png", 0, 2, px));
  EXPECT_FALSE(render_math::WritePng(dir.Path() / "no-such-folder" / "x.png", 2, 2, px));
}

class ColliderPrimitivesTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    E().AddModule(std::make_unique<Physics>());
  }
  GameObject* Posed(Vector3 position, Quaternion rotation, Vector3 scale) {
    GameObject* g = GameObject::Create("Shape");
    g->transform().SetPosition(position);
    g->transform().SetRotation(rotation);
    g->transform().SetLocalScale(scale);
    return g;
  }
};

TEST_F(ColliderPrimitivesTest, BoxCornersLandWhereTheColliderIs) {
  Quaternion q = Quaternion::Euler(0, 90, 0);
  GameObject* g = Posed({1, 2, 3}, q, {2, 1, 1});
  auto* box = g->AddComponent<BoxCollider>();
  box->SetSize({1, 2, 3});
  box->SetCenter({0.5f, 0, 0});
  ASSERT_EQ(render_math::ColliderKind(*box), PrimitiveKind::Box);
  const PrimitiveDraw draw = render_math::ColliderPrimitive(*box, PrimitiveKind::Box);
  EXPECT_EQ(draw.kind, PrimitiveKind::Box);
  // The unit corner goes to position + rotation * (scaled centre + scaled half size).
  Vector3 expected = Vector3(1, 2, 3) + q * (Vector3(1, 0, 0) + Vector3(1, 1, 1.5f));
  ExpectNear(draw.model.MultiplyPoint3x4({0.5f, 0.5f, 0.5f}), expected);
  // And agrees with the physics' own box around it.
  Bounds b = box->Bounds();
  ExpectNear(draw.model.MultiplyPoint3x4({0, 0, 0}), b.center, 1e-3f);
}

TEST_F(ColliderPrimitivesTest, SphereTakesTheLargestScale) {
  GameObject* g = Posed({0, 1, 0}, Quaternion::Identity(), {1, 3, -2});
  auto* s = g->AddComponent<SphereCollider>();
  s->SetRadius(0.5f);
  ASSERT_EQ(render_math::ColliderKind(*s), PrimitiveKind::Sphere);
  const PrimitiveDraw draw = render_math::ColliderPrimitive(*s, PrimitiveKind::Sphere);
  ExpectNear(draw.model.MultiplyPoint3x4({1, 0, 0}), {1.5f, 1, 0});
  ExpectNear(draw.model.MultiplyPoint3x4({0, 1, 0}), {0, 2.5f, 0});
}

// Where the lit shader puts a capsule mesh vertex: its end slid along y, then the model.
Vector3 PlaceCapsuleVertex(const PrimitiveDraw& draw, Vector3 vertex) {
  vertex.y -= (vertex.y > 0 ? 1.0f : -1.0f) * (1.0f - draw.stretch);
  return draw.model.MultiplyPoint3x4(vertex);
}

TEST_F(ColliderPrimitivesTest, CapsuleIsOneMeshStretchedAlongItsAxis) {
  GameObject* g = Posed({0, 0, 0}, Quaternion::Identity(), {1, 1, 1});
  auto* c = g->AddComponent<CapsuleCollider>();
  c->SetRadius(0.25f);
  c->SetHeight(2);
  c->SetDirection(0);  // along x
  ASSERT_EQ(render_math::ColliderKind(*c), PrimitiveKind::Capsule);
  PrimitiveDraw draw = render_math::ColliderPrimitive(*c, PrimitiveKind::Capsule);
  EXPECT_EQ(draw.kind, PrimitiveKind::Capsule);
  // The round ends' centres at x = +-0.75, their tips at +-1; the side 0.25 out.
  ExpectNear(PlaceCapsuleVertex(draw, {0, 1, 0}), {0.75f, 0, 0});
  ExpectNear(PlaceCapsuleVertex(draw, {0, -1, 0}), {-0.75f, 0, 0});
  EXPECT_NEAR(std::fabs(PlaceCapsuleVertex(draw, {0, 2, 0}).x), 1.0f, 1e-5f);
  EXPECT_NEAR(PlaceCapsuleVertex(draw, {0, 1, 1}).z, 0.25f, 1e-5f);
  // Every vertex of the mesh lands on the capsule's surface.
  for (const MeshVertex& v : meshes::Capsule().vertices) {
    const Vector3 p = PlaceCapsuleVertex(draw, v.position);
    const float along = std::clamp(p.x, -0.75f, 0.75f);
    EXPECT_NEAR(Vector3::Distance(p, {along, 0, 0}), 0.25f, 1e-4f);
  }
  // Too short for a straight part: the ends meet in a ball.
  c->SetHeight(0.4f);
  draw = render_math::ColliderPrimitive(*c, PrimitiveKind::Capsule);
  EXPECT_FLOAT_EQ(draw.stretch, 0.0f);
  ExpectNear(PlaceCapsuleVertex(draw, {0, 2, 0}), {0.25f, 0, 0});
  ExpectNear(PlaceCapsuleVertex(draw, {0, -2, 0}), {-0.25f, 0, 0});
}

TEST_F(ColliderPrimitivesTest, MeshKeepsLocalUnitsUnderTheObjectsScale) {
  GameObject* g = Posed({0, 1, 0}, Quaternion::Identity(), {2, 2, 2});
  auto* m = g->AddComponent<MeshCollider>();
  m->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 1});
  ASSERT_EQ(render_math::ColliderKind(*m), PrimitiveKind::Mesh);
  const PrimitiveDraw draw = render_math::ColliderPrimitive(*m, PrimitiveKind::Mesh);
  EXPECT_EQ(draw.kind, PrimitiveKind::Mesh);
  ExpectNear(draw.model.MultiplyPoint3x4({1, 0, 0}), {2, 1, 0});
}

using CameraOrderTest = ColliderPrimitivesTest;

TEST_F(CameraOrderTest, CamerasDrawByDepthAndTileTheWindowWithoutGaps) {
  auto camera = [](const char* name, float depth, ViewportRect rect) {
    auto* c = GameObject::Create(name)->AddComponent<Camera>();
    c->SetDepth(depth);
    c->SetRect(rect);
    return c;
  };
  Camera* a = camera("a", 2, {0, 0, 0.5f, 1});
  Camera* b = camera("b", -1, {0.5f, 0, 0.5f, 1});
  Camera* c = camera("c", 2, {0, 0, 1, 1});
  Camera* off = camera("off", 0, {0, 0, 1, 1});
  off->SetEnabled(false);
  EXPECT_EQ(Renderer::CamerasInDrawOrder(), (std::vector<Camera*>{b, a, c}));  // equal depths keep their order
  // An odd width: the halves meet on one pixel column, neither overlapping nor apart.
  const auto left = Renderer::ViewportPixels(*a, 201, 100), right = Renderer::ViewportPixels(*b, 201, 100);
  EXPECT_EQ(left[0], 0);
  EXPECT_EQ(left[0] + left[2], right[0]);
  EXPECT_EQ(right[0] + right[2], 201);
  EXPECT_EQ(left[3], 100);
  EXPECT_EQ(Renderer::ViewportPixels(*c, 201, 100), (std::array<int, 4>{0, 0, 201, 100}));
}

// The real thing, where there is a display: a ball in front of the camera over a
// floor comes out in the provider's colour, the sky in the camera's background.
class RendererScreenshotTest : public ::testing::Test {};

TEST_F(RendererScreenshotTest, DrawsTheSceneIntoAPng) {
#ifdef KA_SANITIZED
  // The GL driver is loaded and unloaded behind our back and keeps a few allocations of
  // its own; the leak checker cannot tell them from ours.
  GTEST_SKIP() << "the GL driver's own allocations are not ours to check";
#endif
  TempDir dir;
  RuntimeConfig config;
  config.engine.headless = false;
  config.engine.dataDir = dir.Path();
  config.windowWidth = 160;
  config.windowHeight = 120;
  Runtime runtime(config);
  if (runtime.GetWindow() == nullptr) GTEST_SKIP() << "no display with OpenGL 3.3";
  // A window with a context must come with a working renderer.
  ASSERT_NE(Renderer::Current(), nullptr);
  ASSERT_TRUE(Renderer::Current()->Ready());
  struct FrameRate {
    int saved = Application::TargetFrameRate();
    ~FrameRate() { Application::SetTargetFrameRate(saved); }
  } restore;
  Application::SetTargetFrameRate(100000);  // no waiting between frames
  Renderer& renderer = *Renderer::Current();

  GameObject* cam = GameObject::Create("Main Camera");
  cam->SetTag(Camera::kMainCameraTag);
  cam->transform().SetPosition({0, 1, -5});
  auto* camera = cam->AddComponent<Camera>();
  camera->SetClearFlags(CameraClearFlags::SolidColor);
  camera->SetBackgroundColor({0, 0, 1, 1});
  GameObject* floor = GameObject::Create("Floor");
  floor->transform().SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
  GameObject* ball = GameObject::Create("Ball");
  ball->transform().SetPosition({0, 1, 0});
  auto* ballCollider = ball->AddComponent<SphereCollider>();
  ballCollider->SetRadius(0.8f);
  renderer.Settings().fog.enabled = false;
  renderer.SetColorProvider([ballCollider](const Collider& c) -> std::optional<Color> {
    if (&c == ballCollider) return Color{1, 0, 0, 1};
    return std::nullopt;
  });
  runtime.GetEngine().RunFrames(2);
  EXPECT_EQ(renderer.DrawnPrimitives(), 2);

  auto path = dir.Path() / "shot.png";
  ASSERT_TRUE(renderer.CapturePng(path));
  int w = 0, h = 0, n = 0;
  unsigned char* img = stbi_load(path.string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(img, nullptr);
  auto pixel = [&](int x, int y) {  // from the top-left
    const unsigned char* p = img + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    return std::vector<int>{p[0], p[1], p[2]};
  };
  std::vector<int> centre = pixel(w / 2, h / 2), sky = pixel(w / 2, 1), ground = pixel(w / 2, h - 2);
  stbi_image_free(img);
  EXPECT_GT(centre[0], 100);  // lit red
  EXPECT_LT(centre[1], 40);
  EXPECT_LT(centre[2], 40);
  EXPECT_EQ(sky, (std::vector<int>{0, 0, 255}));
  EXPECT_GT(ground[1], 100);  // the floor's light grey
  EXPECT_GT(ground[0], 100);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

TEST_F(CoreTest, AShapeIsItsUnitPrimitiveScaledToItsSizeOnItsObject) {
  GameObject* parent = GameObject::Create("parent");
  parent->transform().SetPosition({1, 2, 3});
  parent->transform().SetLocalScale({2, 2, 2});
  GameObject* g = GameObject::Create("shape");
  g->transform().SetParent(&parent->transform(), false);
  auto* shape = g->AddComponent<ShapeRenderer>();
  shape->SetCenter({0, 0.5f, 0});
  struct Case {
    ShapeRenderer::Shape shape;
    Vector3 size;
    PrimitiveKind kind;
    Vector3 unitPointMapsTo;  // where the primitive's (1, 1, 1) lands
  };
  // World = (1, 2, 3) + 2 * (centre + scale * p).
  const Case cases[] = {
      {ShapeRenderer::Shape::Box, {1, 2, 3}, PrimitiveKind::Box, {3, 7, 9}},
      {ShapeRenderer::Shape::Sphere, {1, 2, 4}, PrimitiveKind::Sphere, {2, 5, 7}},
      {ShapeRenderer::Shape::Cylinder, {2, 0.5f, 2}, PrimitiveKind::Cylinder, {3, 4, 5}},
  };
  for (const Case& c : cases) {
    shape->SetShape(c.shape);
    shape->SetSize(c.size);
    PrimitiveDraw p = render_math::ShapePrimitive(*shape);
    EXPECT_EQ(p.kind, c.kind);
    ExpectNear(p.model.MultiplyPoint({1, 1, 1}), c.unitPointMapsTo);
  }
}

}  // namespace
}  // namespace engine::test
