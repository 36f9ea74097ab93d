#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/data/SceneFile.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

class Panel : public Component {
  KA_COMPONENT(Panel)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("speed", &Panel::speed);
    f("label", &Panel::label);
    f("tint", &Panel::tint);
    f("spinner", &Panel::spinner);
    f("buddy", &Panel::buddy);
    f("points", &Panel::points);
  }
  void Awake() override { spinnerSetAtAwake = static_cast<bool>(spinner); }

  float speed = 1;
  std::string label = "none";
  Color tint;
  Ref<GameObject> spinner;
  Ref<Panel> buddy;
  std::vector<Vector3> points;
  bool spinnerSetAtAwake = false;
};
KA_REGISTER_COMPONENT(Panel)

class SceneFileTest : public test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    InstallSceneFileLoader(E().Scenes());
  }
  void TearDown() override {
    Resources::ClearCache();
    CoreTest::TearDown();
  }
  GameObject* Load(const std::string& name) {
    E().Scenes().LoadScene(name);
    RunFrames(1);
    return nullptr;
  }
};

TEST_F(SceneFileTest, BuildsTreeFieldsAndReferences) {
  Resources::AddText("Scenes/T.scene", R"({"objects": [
    {"name": "Canvas", "layer": "UI", "position": [1, 2, 3],
     "components": [{"type": "Panel", "fields": {"speed": 2.5, "label": "hi", "tint": "#ff000080",
                     "spinner": "Canvas/Spinner", "buddy": "Other", "points": [[1,0,0],[0,1,0]]}}],
     "children": [{"name": "Spinner", "active": false}]},
    {"name": "Other", "components": [{"type": "Panel"}]}
  ]})");
  Load("T");
  GameObject* canvas = E().FindGameObject("Canvas");
  ASSERT_NE(canvas, nullptr);
  auto* p = canvas->GetComponent<Panel>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(canvas->Layer(), 5);
  EXPECT_EQ(canvas->transform().Position(), Vector3(1, 2, 3));
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
  EXPECT_EQ(p->label, "hi");
  EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_TRUE(p->spinnerSetAtAwake) << "references are set before Awake";
  ASSERT_TRUE(p->spinner);
  EXPECT_FALSE(p->spinner->ActiveSelf());
  EXPECT_EQ(p->buddy.Get(), E().FindGameObject("Other")->GetComponent<Panel>());
  EXPECT_EQ(p->points.size(), 2u);
}

TEST_F(SceneFileTest, BadPiecesAreNamedAndTheRestLoads) {
  Resources::AddText("Scenes/Bad.scene", R"({"objects": [
    {"name": "A", "components": [{"type": "Nope"}, {"type": "Panel", "fields": {"speed": "fast", "label": "ok", "zzz": 1}}]},
    {"name": "B", "position": "here", "components": [{"type": "Panel", "fields": {"spinner": "Missing/Path"}}]},
    {"name": "C"}
  ]})");
  LogCapture log;
  Load("Bad");
  EXPECT_EQ(log.CountContaining("scene file 'Scenes/Bad.scene.json': object 'A': unknown component type 'Nope'"), 1);
  EXPECT_EQ(log.CountContaining("object 'A': Panel.speed: wrong type of value"), 1);
  EXPECT_EQ(log.CountContaining("object 'A': Panel.zzz: unknown field"), 1);
  EXPECT_EQ(log.CountContaining("object 'B': bad position"), 1);
  EXPECT_EQ(log.CountContaining("no object at path 'Missing/Path'"), 1);
  auto* a = E().FindGameObject("A")->GetComponent<Panel>();
  EXPECT_FLOAT_EQ(a->speed, 1.0f) << "an unreadable field keeps its default";
  EXPECT_EQ(a->label, "ok");
  EXPECT_NE(E().FindGameObject("C"), nullptr);
}

TEST_F(SceneFileTest, MalformedFileIsAnEmptySceneWithAnError) {
  Resources::AddText("Scenes/Broken.scene", "{ not json");
  LogCapture log;
  Load("Broken");
  EXPECT_EQ(log.Count(LogLevel::Error, "scene file 'Scenes/Broken.scene.json': not a JSON object"), 1);
  ASSERT_NE(E().Scenes().GetSceneByName("Broken"), nullptr);
  EXPECT_EQ(E().Scenes().GetSceneByName("Broken")->RootCount(), 0);
}

TEST_F(SceneFileTest, TemplateVariantsOverrideOnlyWhatDiffers) {
  Resources::AddText("Fighter.prefab", R"({"root": {"name": "Fighter", "components": [{"type": "Panel", "fields": {"label": "base", "speed": 3}}],
    "children": [{"name": "Hat", "components": [{"type": "Panel", "fields": {"label": "hat"}}]}]}})");
  Resources::AddText("Red.prefab", R"({"base": "Fighter", "name": "Red", "overrides": [
    {"path": "", "components": [{"type": "Panel", "fields": {"label": "red"}}]},
    {"path": "Hat", "active": false}]})");
  auto red = LoadPrefab("Red");
  ASSERT_TRUE(red);
  GameObject* g = Instantiate(red);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Name(), "Red");
  EXPECT_EQ(g->GetComponent<Panel>()->label, "red");
  EXPECT_FLOAT_EQ(g->GetComponent<Panel>()->speed, 3.0f) << "fields the variant does not set come from the base";
  Transform* hat = g->transform().Find("Hat");
  ASSERT_NE(hat, nullptr);
  EXPECT_FALSE(hat->gameObject().ActiveSelf());
  // Each instance is its own tree.
  GameObject* g2 = Instantiate(red);
  EXPECT_NE(g2, g);
  EXPECT_EQ(LoadPrefab("Fighter")->root["components"][0]["fields"]["label"], "base");
}

TEST_F(SceneFileTest, MissingTemplateIsNullAndMissingBaseIsAnError) {
  EXPECT_EQ(LoadPrefab("Nothing/Here"), nullptr);
  EXPECT_EQ(Instantiate(LoadPrefab("Nothing/Here")), nullptr);
  Resources::AddText("Orphan.prefab", R"({"base": "Gone"})");
  LogCapture log;
  EXPECT_EQ(LoadPrefab("Orphan"), nullptr);
  EXPECT_EQ(log.CountContaining("template file 'Orphan.prefab.json'"), 1);
}

TEST(ResourcesTest, PathsStayInsideTheAssetsFolder) {
  EXPECT_TRUE(Resources::Resolve("../CMakeLists", {".txt"}).empty());
  EXPECT_TRUE(Resources::Resolve("/etc/passwd", {""}).empty());
  EXPECT_FALSE(Resources::LoadText("Texts/NamesList").value_or("").empty());
  EXPECT_FALSE(Resources::LoadText("Texts/NoSuchList").has_value());
}

}  // namespace
