// The draw list and the blob shadows, without GL: what a frame would draw, when the
// scenes are walked again, and which moving things cast one shadow each.
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/BlobShadows.h"
#include "engine/render/DrawList.h"
#include "engine/render/ShapeRenderer.h"
#include "tests/support/TestWorld.h"

namespace engine::test {
namespace {

class DrawListTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    physics_ = &E().AddModule(std::make_unique<Physics>());
  }
  // This frame's items, as the renderer would ask.
  void Update() {
    DrawList::Options options;
    options.hiddenLayers = hidden_;
    options.drawTriggers = drawTriggers_;
    options.colors = &colors_;
    list_.Update(options);
  }
  size_t Count(SharedMesh mesh) const { return list_.Items(mesh).size(); }
  GameObject* Floor() {
    GameObject* floor = GameObject::Create("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
    return floor;
  }
  GameObject* Ball(const char* name, Vector3 at, bool kinematic = false) {
    GameObject* g = GameObject::Create(name);
    g->transform().SetPosition(at);
    g->AddComponent<SphereCollider>()->SetRadius(0.25f);
    auto* body = g->AddComponent<Rigidbody>();
    body->SetIsKinematic(kinematic);
    body->SetUseGravity(false);
    return g;
  }

  Physics* physics_ = nullptr;
  DrawList list_;
  uint32_t hidden_ = 0;
  bool drawTriggers_ = false;
  DrawList::ColorProvider colors_;
};

TEST_F(DrawListTest, SwitchingThingsOnAndOffNeedsNoNewWalkButMakingOneDoes) {
  Floor();
  GameObject* hat = GameObject::Create("Hat");
  auto* shape = hat->AddComponent<ShapeRenderer>();
  shape->SetShape(ShapeRenderer::Shape::Cylinder);
  Update();
  EXPECT_EQ(list_.Walks(), 1);
  EXPECT_EQ(Count(SharedMesh::Box), 1u);
  EXPECT_EQ(Count(SharedMesh::Cylinder), 1u);

  struct Step {
    const char* what;
    std::function<void()> change;
    size_t boxes, cylinders;
  };
  GameObject* floor = E().FindGameObject("Floor");
  const Step steps[] = {
      {"collider off", [&] { floor->GetComponent<BoxCollider>()->SetEnabled(false); }, 0, 1},
      {"collider on", [&] { floor->GetComponent<BoxCollider>()->SetEnabled(true); }, 1, 1},
      {"object inactive", [&] { hat->SetActive(false); }, 1, 0},
      {"object active", [&] { hat->SetActive(true); }, 1, 1},
      {"shape clear", [&] { shape->SetColor({1, 1, 1, 0}); }, 1, 0},
      {"onto a hidden layer", [&] { floor->SetLayer(9); hidden_ = 1u << 9; }, 0, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    Update();
    EXPECT_EQ(list_.Walks(), 1);
    EXPECT_EQ(Count(SharedMesh::Box), step.boxes);
    EXPECT_EQ(Count(SharedMesh::Cylinder), step.cylinders);
  }

  // Something new is found at once; something destroyed drops out without a walk.
  GameObject* capsule = GameObject::Create("Capsule");
  capsule->AddComponent<CapsuleCollider>();
  Update();
  EXPECT_EQ(list_.Walks(), 2);
  EXPECT_EQ(Count(SharedMesh::Capsule), 1u);
  Object::Destroy(capsule);
  RunFrames(1);
  Update();
  EXPECT_EQ(Count(SharedMesh::Capsule), 0u);
  Update();
  EXPECT_EQ(list_.Walks(), 2);
}

TEST_F(DrawListTest, ColourComesFromTheProviderWhoseClearColourHidesAndTriggersStayUnseen) {
  GameObject* floor = Floor();
  GameObject* sensor = GameObject::Create("Sensor");
  sensor->AddComponent<SphereCollider>()->SetIsTrigger(true);
  const Color red{1, 0, 0, 1};
  colors_ = [&](const Collider& c) -> std::optional<Color> {
    if (&c.gameObject() == floor) return red;
    return std::nullopt;
  };
  Update();
  ASSERT_EQ(Count(SharedMesh::Box), 1u);
  EXPECT_EQ(list_.Items(SharedMesh::Box)[0].color, red);
  EXPECT_EQ(Count(SharedMesh::Sphere), 0u);
  drawTriggers_ = true;
  Update();
  EXPECT_EQ(Count(SharedMesh::Sphere), 1u);
  // A clear colour hides even a collider on a layer that is shown.
  colors_ = [](const Collider&) -> std::optional<Color> { return Color{1, 1, 1, 0}; };
  Update();
  EXPECT_EQ(Count(SharedMesh::Box), 0u);
  EXPECT_EQ(Count(SharedMesh::Sphere), 0u);
}

TEST_F(DrawListTest, BodiesTiedByJointsCastOneShadowAndFreeOnesTheirOwn) {
  Floor();
  // A chain of three balls tied by joints, a free ball, a kinematic one and a ball
  // whose body is on another layer than its collider (carried, like a held weapon).
  GameObject* a = Ball("a", {0, 1, 0});
  GameObject* b = Ball("b", {0.5f, 1, 0});
  GameObject* c = Ball("c", {1.0f, 1, 0});
  b->AddComponent<FixedJoint>()->SetConnectedBody(a->GetComponent<Rigidbody>());
  c->AddComponent<FixedJoint>()->SetConnectedBody(b->GetComponent<Rigidbody>());
  Ball("free", {5, 1, 0});
  Ball("kinematic", {-5, 1, 0}, true);
  GameObject* carrier = GameObject::Create("carrier");
  carrier->SetLayer(3);
  carrier->transform().SetPosition({0, 1, 5});
  carrier->AddComponent<Rigidbody>()->SetUseGravity(false);
  GameObject* carried = GameObject::Create("carried", &carrier->transform());
  carried->AddComponent<SphereCollider>()->SetRadius(0.25f);
  RunFrames(1);

  BlobShadows shadows;
  auto place = [&] {
    Update();
    shadows.Place(list_, *physics_);
  };
  // The shadow whose middle is nearest to x, or null.
  auto near = [&](float x) -> const BlobShadow* {
    for (const BlobShadow& s : shadows.Shadows())
      if (std::fabs(s.model.MultiplyPoint3x4({0, 0, 0}).x - x) < 0.3f) return &s;
    return nullptr;
  };
  place();
  ASSERT_EQ(shadows.Shadows().size(), 2u);
  ASSERT_NE(near(5), nullptr);
  // The chain's shadow lies on the floor under its middle, wider along the chain.
  ASSERT_NE(near(0.5f), nullptr);
  const BlobShadow& chain = *near(0.5f);
  const Vector3 middle = chain.model.MultiplyPoint3x4({0, 0, 0});
  EXPECT_NEAR(middle.x, 0.5f, 0.05f);
  EXPECT_NEAR(middle.y, 0.01f, 0.02f);
  EXPECT_NEAR(middle.z, 0.0f, 0.05f);
  const float along = Vector3::Distance(chain.model.MultiplyPoint3x4({1, 0, 0}), middle);
  const float across = Vector3::Distance(chain.model.MultiplyPoint3x4({0, 0, 1}), middle);
  EXPECT_GT(along, 0.75f);  // past both ends of the chain
  EXPECT_GT(along, across * 2);
  EXPECT_GT(chain.alpha, 0.0f);

  // Cut the chain: its loose end is a thing of its own.
  c->GetComponent<FixedJoint>()->SetEnabled(false);
  place();
  EXPECT_EQ(shadows.Shadows().size(), 3u);
  EXPECT_NE(near(1.0f), nullptr);
  // A thing higher up casts a fainter shadow; out of reach, none.
  GameObject* free = E().FindGameObject("free");
  const float lowAlpha = near(5)->alpha;
  free->transform().SetPosition({5, 3, 0});
  place();
  ASSERT_NE(near(5), nullptr);
  EXPECT_LT(near(5)->alpha, lowAlpha);
  free->transform().SetPosition({5, BlobShadows::kReach + 2, 0});
  place();
  EXPECT_EQ(near(5), nullptr);
}

}  // namespace
}  // namespace engine::test
