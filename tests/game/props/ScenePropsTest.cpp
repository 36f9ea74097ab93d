/*
 * Checks that an environment hands its look to the scene: the lens and pose of a switched-off
 * template camera, the template light's colour and direction, and the fog fields. Tests build
 * their objects in an empty scene, run frames where Start or per-frame work is needed, then
 * compare the result with the template's numbers. The depth switch, cursor and billboard are
 * checked together against one main camera. The last test leaves the handmade environment and
 * holds the real arena prefabs to the same rules.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/camera/Camera.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/data/Json.h"
#include "engine/data/SceneFile.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/items/ItemDefine.h"
#include "game/props/BillboardObject.h"
#include "game/props/CustomCursor.h"
#include "game/props/EnableDepth.h"
#include "game/props/EnvironmentSettings.h"
#include "game/props/Light.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::Quaternion;
using engine::Vector3;

// An environment object as an arena carries it, with its templates switched off.
constexpr const char* kEnvironment = R"({
  "name": "Environment",
  "components": [{"type": "EnvironmentSettings", "fields": {
      "fog": true, "fogColor": "#334455ff", "fogMode": "ExponentialSquared",
      "fogStart": 12, "fogEnd": 34, "fogDensity": 0.05,
      "overrideCanmeraSettings": true, "overrideLightSettings": true}}],
  "children": [
    {"name": "Templates", "active": false, "children": [
      {"name": "CameraConfig", "position": [1, 9, -8], "rotation": [48, 10, 0],
       "components": [{"type": "Camera", "fields": {"fieldOfView": 44, "nearClipPlane": 0.5, "farClipPlane": 80,
                                                     "clearFlags": "SolidColor", "backgroundColor": "#102030ff"}}]},
      {"name": "LightConfig", "rotation": [60, -30, 0],
       "components": [{"type": "Light", "fields": {"color": "#ffeeccff", "intensity": 1.2}}]}]}]})";

class ScenePropsTest : public engine::test::RuntimeTest {
 protected:
  // The base set-up comes first because the engine it prepares is used right after. The registered
  // scene builds nothing, so a test starts without a main camera, which one of them relies on.
  void SetUp() override {
    RuntimeTest::SetUp();
    E().Scenes().RegisterScene("Stage", [](engine::Scene&) {});
    E().Scenes().LoadScene("Stage");
    RunFrames(1);
  }
  // The starting position differs from the template's (1, 9, -8), so both a copied pose and an
  // untouched one can be told apart.
  engine::Camera* MakeCamera(const char* name, bool main) {
    engine::GameObject* g = engine::GameObject::Create(name);
    if (main) g->SetTag(engine::Camera::kMainCameraTag);
    g->transform().SetPosition({0, 3, -3});
    return g->AddComponent<engine::Camera>();
  }
  // Returns null when the prefab can't be instantiated or lacks the component, so callers assert
  // on it first. The camera switch is set before the next frame, in time for Start. The fixture
  // owns the prefab, and a second call frees the previous one.
  EnvironmentSettings* MakeEnvironment(bool overrideCamera = true) {
    prefab_ = std::make_unique<engine::Prefab>(engine::Prefab{"Environment", *engine::Json::Parse(kEnvironment)});
    engine::GameObject* g = engine::Instantiate(prefab_.get());
    auto* env = g != nullptr ? g->GetComponent<EnvironmentSettings>() : nullptr;
    if (env != nullptr) env->overrideCanmeraSettings = overrideCamera;
    return env;
  }
  // Compares the lens and background but not the pose, which callers check separately.
  static void ExpectSameLens(const engine::Camera& a, const engine::Camera& b) {
    EXPECT_FLOAT_EQ(a.FieldOfView(), b.FieldOfView());
    EXPECT_FLOAT_EQ(a.NearClipPlane(), b.NearClipPlane());
    EXPECT_FLOAT_EQ(a.FarClipPlane(), b.FarClipPlane());
    EXPECT_EQ(a.ClearFlags(), b.ClearFlags());
    EXPECT_EQ(a.BackgroundColor(), b.BackgroundColor());
  }
  std::unique_ptr<engine::Prefab> prefab_;
};

TEST_F(ScenePropsTest, TheSwitchedOffTemplateCameraIsFoundAndCopiedToTheMainCamera) {
  // Untagged, so it isn't the main camera and should keep its own lens until it is named
  // explicitly.
  engine::Camera* other = MakeCamera("Minimap", false);
  engine::Camera* main = MakeCamera("Main Camera", true);
  // Made after both cameras, so the main camera is already there when Start looks for it.
  EnvironmentSettings* env = MakeEnvironment();
  ASSERT_NE(env, nullptr);
  RunFrames(1);  // Start
  const engine::Camera* config = env->cameraConfig.Get();
  ASSERT_NE(config, nullptr) << "found although its object is inactive";
  EXPECT_EQ(config->gameObject().Name(), "CameraConfig");
  EXPECT_FALSE(config->gameObject().ActiveInHierarchy()) << "the template itself never draws";
  EXPECT_NE(engine::Camera::Main(), config);

  ExpectSameLens(*main, *config);
  // Equal lenses alone would also pass if both cameras still held the default of 60; the
  // template's own 44 rules that out.
  EXPECT_FLOAT_EQ(main->FieldOfView(), 44);
  EXPECT_NEAR(Vector3::Distance(main->transform().Position(), {1, 9, -8}), 0, 1e-4f);
  EXPECT_NEAR(Quaternion::Angle(main->transform().LocalRotation(), Quaternion::Euler(48, 10, 0)), 0, 0.01f);
  EXPECT_FLOAT_EQ(other->FieldOfView(), 60) << "only the main camera takes the settings";

  // Asked for another camera, that one takes them.
  env->ApplyCameraSettings(other);
  ExpectSameLens(*other, *config);
}

TEST_F(ScenePropsTest, WithoutATargetCameraOrWithTheSwitchOffNothingChanges) {
  EnvironmentSettings* env = MakeEnvironment();
  ASSERT_NE(env, nullptr);
  // The template is a camera too, but being inactive it must not count as the main one, or the
  // settings would have a target here.
  ASSERT_EQ(engine::Camera::Main(), nullptr);
  RunFrames(1);  // Start: no main camera and none given
  env->ApplyCameraSettings(nullptr);
  const engine::Camera* config = env->cameraConfig.Get();
  ASSERT_NE(config, nullptr);
  EXPECT_FLOAT_EQ(config->FieldOfView(), 44) << "the template stays as it is";
  EXPECT_NEAR(Vector3::Distance(config->transform().Position(), {1, 9, -8}), 0, 1e-4f);

  // The first environment still has its switch on but has already started. The defaults expected
  // below therefore also show that it doesn't apply itself to a camera that turns up later.
  engine::Camera* main = MakeCamera("Main Camera", true);
  EnvironmentSettings* off = MakeEnvironment(false);
  RunFrames(1);
  // With the switch off, neither Start nor a direct call naming the camera may change it.
  off->ApplyCameraSettings(main);
  EXPECT_FLOAT_EQ(main->FieldOfView(), 60);
  EXPECT_EQ(main->ClearFlags(), engine::CameraClearFlags::Skybox);
  EXPECT_NEAR(Vector3::Distance(main->transform().Position(), {0, 3, -3}), 0, 1e-4f);
}

// No frame runs in this test, so the values and the light template have to be available from
// direct calls, without waiting for Start.
TEST_F(ScenePropsTest, FogFieldsReachTheRenderersFogAndTheLightTemplateOnlyWhenAsked) {
  EnvironmentSettings* env = MakeEnvironment();
  ASSERT_NE(env, nullptr);
  engine::FogSettings fog;  // the renderer's defaults
  env->ApplyFog(fog);
  EXPECT_TRUE(fog.enabled);
  EXPECT_EQ(fog.mode, engine::FogMode::ExponentialSquared);
  EXPECT_FLOAT_EQ(fog.start, 12);
  EXPECT_FLOAT_EQ(fog.end, 34);
  EXPECT_FLOAT_EQ(fog.density, 0.05f);
  EXPECT_NEAR(fog.color.b, 0x55 / 255.0f, 1e-4f);
  EXPECT_FALSE(fog.useBackgroundColor) << "the arena's own fog colour is used";
  // The same fog struct is passed on purpose: it still holds 12, 34 and 0.05, so a field the
  // second call failed to write would show up below.
  engine::GameObject::Create("Plain")->AddComponent<EnvironmentSettings>()->ApplyFog(fog);
  EXPECT_FALSE(fog.enabled) << "an environment without fog turns it off";
  EXPECT_EQ(fog.mode, engine::FogMode::Linear);
  EXPECT_FLOAT_EQ(fog.start, 50);
  EXPECT_FLOAT_EQ(fog.end, 200);
  EXPECT_FLOAT_EQ(fog.density, 0.004f);

  auto* sun = engine::GameObject::Create("Sun")->AddComponent<Light>();
  // The switched-off call goes first, while the light is still white; after a successful copy an
  // ignored switch could not be noticed.
  env->overrideLightSettings = false;
  env->ApplyLightSettings(sun);
  EXPECT_EQ(sun->color, engine::Color::White());
  env->overrideLightSettings = true;
  env->ApplyLightSettings(nullptr);  // no light given: nothing to do
  env->ApplyLightSettings(sun);
  ASSERT_NE(env->lightConfig.Get(), nullptr);
  EXPECT_FLOAT_EQ(sun->intensity, 1.2f);
  // The template's blue is cc, 204 of 255, so 0.8 is expected.
  EXPECT_NEAR(sun->color.b, 0xcc / 255.0f, 1e-4f);
  EXPECT_NEAR(Quaternion::Angle(sun->transform().LocalRotation(), Quaternion::Euler(60, -30, 0)), 0, 0.01f);
  const engine::LightSettings lit = sun->ToSettings(engine::LightSettings{});
  EXPECT_NEAR(Vector3::Distance(lit.direction, sun->transform().Forward()), 0, 1e-5f);
  // Intensity is multiplied into the colour: red ff is 1.0, times 1.2 gives 1.2, and the result is
  // not clamped to 1.
  EXPECT_FLOAT_EQ(lit.color.r, 1.2f);
}

TEST_F(ScenePropsTest, DepthCursorAndBillboard) {
  engine::Camera* main = MakeCamera("Main Camera", true);
  main->transform().SetRotation(Quaternion::Euler(50, 20, 0));
  main->gameObject().AddComponent<EnableDepth>();
  auto* sign = engine::GameObject::Create("Sign")->AddComponent<BillboardObject>();
  // The billboard has its camera as soon as it is added, before a frame has run, so the main
  // camera has to exist first.
  EXPECT_EQ(sign->cam.Get(), main);

  engine::GameObject* canvas = engine::GameObject::Create("Overlay");
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::RectTransform>();
  engine::GameObject* arrow = engine::GameObject::Create("Arrow", &canvas->transform());
  auto* arrowRect = arrow->AddComponent<engine::RectTransform>();
  // Both anchors sit in the lower left corner, so the anchored position counts from there as the
  // pointer does. With centred anchors the pointer used below, the middle of the screen, would
  // come out as zero.
  arrowRect->SetAnchorMin({0, 0});
  arrowRect->SetAnchorMax({0, 0});
  engine::GameObject* holder = engine::GameObject::Create("Cursor");
  // Kept inactive while the component is added, so that Awake waits until the sprite has been
  // assigned and can hide it.
  holder->SetActive(false);
  auto* cursor = holder->AddComponent<CustomCursor>();
  cursor->customCursor = &arrow->transform();
  holder->SetActive(true);  // created on an active object: Awake now
  EXPECT_FALSE(arrow->ActiveSelf()) << "the sprite starts hidden";

  engine::Screen::SetSize(540, 960);
  engine::Input::Current()->SetControlValue("<Mouse>/position", engine::Vector2{270, 480});
  RunFrames(2);
  EXPECT_TRUE(main->DepthTexture());
  EXPECT_NEAR(Quaternion::Angle(sign->transform().Rotation(), main->transform().Rotation()), 0, 0.01f);
  EXPECT_FALSE(arrow->ActiveSelf()) << "following the pointer never shows it";
  // Anchored positions are in canvas units, and the scale turns them into pixels: at a scale of
  // 0.5, 540 units would be the expected 270.
  const float scale = canvas->GetComponent<engine::Canvas>()->ScaleFactor();
  EXPECT_NEAR(arrowRect->AnchoredPosition().x * scale, 270, 0.5f);
  EXPECT_NEAR(arrowRect->AnchoredPosition().y * scale, 480, 0.5f);

  // The camera goes: the billboard keeps the last rotation it had.
  const Quaternion before = sign->transform().Rotation();
  engine::Object::Destroy(&main->gameObject());
  // The billboard has to get through frames in which its camera no longer exists.
  RunFrames(2);
  EXPECT_NEAR(Quaternion::Angle(sign->transform().Rotation(), before), 0, 0.01f);
}

TEST_F(ScenePropsTest, EveryArenaSetsItsLookWithoutDrawingItsTemplates) {
  const auto arenas = ItemDefine::Load("ArenaItem");
  ASSERT_TRUE(arenas);
  // An empty list would let the loop below pass without checking an arena.
  ASSERT_FALSE(arenas->list.empty());
  for (const std::string& id : arenas->list) {
    SCOPED_TRACE(id);
    engine::GameObject* arena = engine::Instantiate(engine::LoadPrefab(arenas->prefabFolder + "/" + id));
    ASSERT_NE(arena, nullptr);
    // Inactive objects are included, so a second environment hidden under a switched-off parent
    // would be counted as well.
    const auto environments = arena->GetComponentsInChildren<EnvironmentSettings>(true);
    ASSERT_EQ(environments.size(), 1u);
    const EnvironmentSettings& env = *environments.front();
    EXPECT_TRUE(env.fog);
    EXPECT_LT(env.fogStart, env.fogEnd);
    for (const auto* camera : arena->GetComponentsInChildren<engine::Camera>(true))
      EXPECT_FALSE(camera->gameObject().ActiveInHierarchy()) << "an arena's camera is a template, never a second view";
    // Counts active lights, unlike the searches above, so a light under a switched-off template
    // parent is left out.
    EXPECT_EQ(arena->GetComponentsInChildren<Light>(false).size(), 1u) << "one sun per arena";
    // Removed, with a frame run afterwards, before the next arena is built, so that arenas don't
    // pile up in the scene.
    engine::Object::Destroy(arena);
    RunFrames(1);
  }
}

}  // namespace
