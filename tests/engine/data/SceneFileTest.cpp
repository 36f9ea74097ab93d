/*
 * Stores JSON scenes and templates as text in Resources, loads them by name, and checks the
 * objects that were built and the messages that were logged. Panel and Counter are the components
 * the texts ask for. Beside the hand-written tests, a table of malformed pieces runs through one
 * shared body, which wants an error naming the right file and an intact neighbour. A LogCapture
 * has to exist before the load whose messages it counts. The fixture installs the scene file
 * loader for each test and clears the resource cache afterwards.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/data/SceneFile.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Has fields of different kinds for the loader to fill: number, string, colour, reference to an
// object, reference to a component and list of vectors. The defaults matter, as a field that
// cannot be read keeps its own: speed given as "fast" stays 1.
class Panel : public Component {
  KA_COMPONENT(Panel)

 public:
  // The names given here are the keys under "fields" in the JSON. spinnerSetAtAwake is left out,
  // so a file cannot set it. A key that is not listed, such as zzz below, is reported as unknown.
  template <class F>
  static void DeclareFields(F& f) {
    f("speed", &Panel::speed);
    f("label", &Panel::label);
    f("tint", &Panel::tint);
    f("spinner", &Panel::spinner);
    f("buddy", &Panel::buddy);
    f("points", &Panel::points);
  }
  // Keeps what the reference looked like at Awake; looking at spinner after the load could not
  // tell whether it was set before Awake or later.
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
  // The parameterised cases put different text under the same paths, Scenes/Case.scene and
  // Case.prefab, so nothing cached in one test may serve the next.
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

// Canvas refers to Other, which stands later in the file, so the reference cannot be filled in
// while Canvas is being read; yet it must be there by Awake. The buddy path names an object, and
// the reference ends up holding that object's Panel.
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
  // The last two hex digits are the alpha: 0x80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_TRUE(p->spinnerSetAtAwake) << "references are set before Awake";
  ASSERT_TRUE(p->spinner);
  EXPECT_FALSE(p->spinner->ActiveSelf());
  EXPECT_EQ(p->buddy.Get(), E().FindGameObject("Other")->GetComponent<Panel>());
  EXPECT_EQ(p->points.size(), 2u);
}

// A bad piece costs as little as possible: A loses the unknown component but keeps its Panel, the
// Panel loses speed but keeps label, and C is untouched. Messages give the path with .json added,
// though the text was stored without it.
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

// Text that is not JSON still gives a scene that can be found by name; it has no roots.
TEST_F(SceneFileTest, MalformedFileIsAnEmptySceneWithAnError) {
  Resources::AddText("Scenes/Broken.scene", "{ not json");
  LogCapture log;
  Load("Broken");
  EXPECT_EQ(log.Count(LogLevel::Error, "scene file 'Scenes/Broken.scene.json': not a JSON object"), 1);
  ASSERT_NE(E().Scenes().GetSceneByName("Broken"), nullptr);
  EXPECT_EQ(E().Scenes().GetSceneByName("Broken")->RootCount(), 0);
}

// Red names Fighter as its base and overrides it by path, where the empty path is the root itself.
// Fields are merged one by one, so label becomes "red" while speed stays at the base's 3.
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
  // Merging must not touch the base: if the overrides were written into the loaded Fighter, its
  // label would now read "red".
  EXPECT_EQ(LoadPrefab("Fighter")->root["components"][0]["fields"]["label"], "base");
}

// Instantiate has to accept the null that LoadPrefab returns for an unknown name. A template whose
// base is unknown also gives null, but with an error; the capture starts late so that it counts
// the messages of Orphan alone.
TEST_F(SceneFileTest, MissingTemplateIsNullAndMissingBaseIsAnError) {
  EXPECT_EQ(LoadPrefab("Nothing/Here"), nullptr);
  EXPECT_EQ(Instantiate(LoadPrefab("Nothing/Here")), nullptr);
  Resources::AddText("Orphan.prefab", R"({"base": "Gone"})");
  LogCapture log;
  EXPECT_EQ(LoadPrefab("Orphan"), nullptr);
  EXPECT_EQ(log.CountContaining("template file 'Orphan.prefab.json'"), 1);
}

// A component whose own reader asks nlohmann for an integer whatever the value is.
class Counter : public Component {
  KA_COMPONENT(Counter)

 public:
  int count = 0;
};
// Counter has no DeclareFields, so it is registered by hand, while static objects are initialised
// and before the tests run. For a string such as "x" get<int>() throws instead of returning, which
// is what CustomReaderMeetsTheWrongType feeds it.
const bool kCounterRegistered = [] {
  ComponentRegistry::Register<Counter>([](FieldList<Counter>& f) {
    f.Custom("count", [](Counter& c, const Json::Value& in, FieldContext&) {
      c.count = in.get<int>();
      return true;
    });
  });
  return true;
}();

// Nested("[", "", "]", 3) gives [[[]]]; loops keep this flat even for 50000 levels.
std::string Nested(const std::string& open, const std::string& inner, const std::string& close, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += open;
  out += inner;
  for (int i = 0; i < times; ++i) out += close;
  return out;
}

// A malformed piece of a scene or template file, beside pieces that are fine.
struct MalformedCase {
  std::string label;
  // Resource path (without ".json") and text; the first is the file under test.
  std::vector<std::pair<std::string, std::string>> files;
  // The error must name this file; the object at `sibling` must still be built: in a
  // scene a root name, in a template a path below the instance's root.
  std::string file;
  std::string sibling;
  bool isScene = false;  // the file under test is "Scenes/Case", else the template "Case"
  std::string expect;    // a fragment the error naming the file must have, if any
};

MalformedCase Expecting(MalformedCase c, std::string fragment) {
  c.expect = std::move(fragment);
  return c;
}

std::ostream& operator<<(std::ostream& os, const MalformedCase& c) { return os << c.label; }

// The base that the variant cases override: a root with a component and two children.
const std::pair<std::string, std::string> kBase = {
    "Base.prefab", R"({"root": {"name": "Base", "components": [{"type": "Panel", "fields": {"label": "base"}}],
                                "children": [{"name": "Arm"}, {"name": "Leg"}]}})"};

// A variant of `base` with one bad override before a good one that tags Leg.
MalformedCase Variant(std::string label, std::string badOverride, std::pair<std::string, std::string> base = kBase) {
  std::string baseName = base.first.substr(0, base.first.find('.'));
  // The checks look for Leg, so a base passed in place of kBase must have a child of that name.
  // The bad override is pasted in as it is and must be valid JSON, or the good override after it
  // could not be read either.
  return {label,
          {{"Case.prefab", R"({"base": ")" + baseName + R"(", "overrides": [)" + badOverride +
                               R"(, {"path": "Leg", "tag": "ok"}]})"},
           base},
          "Case.prefab.json",
          "Leg", false, ""};
}

// A scene with one bad root before a good one named Good.
MalformedCase SceneCase(std::string label, std::string badRoot, std::vector<std::pair<std::string, std::string>> more = {}) {
  MalformedCase c{label, {{"Scenes/Case.scene", R"({"objects": [)" + badRoot + R"(, {"name": "Good"}]})"}},
                  "Scenes/Case.scene.json", "Good", true, ""};
  for (auto& f : more) c.files.push_back(f);
  return c;
}

std::vector<MalformedCase> MalformedCases() {
  // Several cases put the bad value in front of the good one, such as the child 5 or the child
  // named 7 before Arm, because a search by name meets it first. The 2000 nested objects are about
  // 4000 JSON levels, as each adds a brace and a bracket, so that text passes the 256 limit as
  // well; the fragment asks for the object limit of 64.
  return {
      Variant("OverrideComponentIsANumber", R"({"path": "", "components": [5]})"),
      Variant("OverrideComponentsIsNotAList", R"({"path": "", "components": 5})"),
      Variant("OverridePathIsANumber", R"({"path": 5, "active": false})"),
      Variant("RemoveIsNotABoolean", R"({"path": "Arm", "remove": "yes"})"),
      Variant("RemoveBesideANonObjectSibling", R"({"path": "Arm", "remove": true})",
              {"Odd.prefab", R"({"root": {"name": "Odd", "children": [5, {"name": "Arm"}, {"name": "Leg"}]}})"}),
      Variant("ChildNamedByANumberBeforeThePath", R"({"path": "Arm", "active": false})",
              {"Odd.prefab", R"({"root": {"name": "Odd", "children": [{"name": 7}, {"name": "Arm"}, {"name": "Leg"}]}})"}),
      Variant("AddChildrenToChildrenThatIsANumber", R"({"path": "Arm", "addChildren": [{"name": "Hand"}]})",
              {"Odd.prefab", R"({"root": {"name": "Odd", "children": [{"name": "Arm", "children": 5}, {"name": "Leg"}]}})"}),
      Variant("MergedFieldsAreANumber", R"({"path": "", "components": [{"type": "Panel", "fields": 5}]})"),
      Variant("MergedIntoFieldsThatAreANumber", R"({"path": "", "components": [{"type": "Panel", "fields": {"label": "x"}}]})",
              {"Odd.prefab", R"({"root": {"name": "Odd", "components": [{"type": "Panel", "fields": 5}],
                                          "children": [{"name": "Leg"}]}})"}),
      Variant("RemoveComponentsIsNotAListOfNames", R"({"path": "", "removeComponents": [5, {"a": 1}]})"),
      Expecting(Variant("OverridesReachTooDeep", R"({"path": "Arm", "addChildren": [)" + Nested("[", "", "]", 300) + "]}"),
                "nested deeper than 256 levels"),
      SceneCase("ChildrenIsANumber", R"({"name": "Bad", "children": 5})"),
      SceneCase("InstanceChildrenOntoTemplateChildrenThatAreANumber",
                R"({"template": "Odd", "children": [{"name": "Extra"}]})",
                {{"Odd.prefab", R"({"root": {"name": "Odd", "children": 5}})"}}),
      SceneCase("InstanceComponentsAreANumberList", R"({"template": "Base", "components": [5, {"type": "Panel", "fields": 5}]})",
                {kBase}),
      SceneCase("MissingTemplateWithANumericName", R"({"template": "Nope", "name": 5})"),
      SceneCase("TemplateIsANumber", R"({"template": 5})"),
      SceneCase("CustomReaderMeetsTheWrongType", R"({"name": "Bad", "components": [{"type": "Counter", "fields": {"count": "x"}}]})"),
      Expecting(SceneCase("TwoThousandNestedChildren", Nested(R"({"name": "N", "children": [)", "{}", "]}", 2000)),
                "nest deeper than 64 levels"),
      Expecting(SceneCase("ArraysFiftyThousandDeep", R"({"name": "Bad", "tag": )" + Nested("[", "", "]", 50000) + "}"),
                "nested deeper than 256 levels"),
      [] {
        // The template file is the malformed one.
        auto c = SceneCase("ArraysFiftyThousandDeepInATemplate", R"({"template": "Deep"})",
                           {{"Deep.prefab", R"({"root": {"name": "Deep", "tag": )" + Nested("[", "", "]", 50000) + "}}"}});
        // SceneCase fills in the scene file, but here the error must name the template that holds
        // the deep arrays.
        c.file = "Deep.prefab.json";
        return Expecting(c, "nested deeper than 256 levels");
      }(),
      // The budget is the whole load's: what was built before it ran out stays.
      Expecting(SceneCase("TemplatesMultiplyPastTheObjectBudget", R"({"name": "Good"}, {"template": "Fan5"})",
                [] {
                  // Five small files stand for a huge scene: Fan1 is 11 objects (itself and 10
                  // leaves), Fan2 is 1 + 10 * 11 = 111, and so on up to 111111 for Fan5. That tree
                  // is 6 levels deep, so the budget of 10000 stops it and not the depth limit.
                  std::vector<std::pair<std::string, std::string>> fans;
                  for (int i = 1; i <= 5; ++i) {
                    std::string kids;
                    for (int k = 0; k < 10; ++k)
                      kids += std::string(k ? "," : "") +
                              (i == 1 ? R"({"name": "Leaf"})" : R"({"template": "Fan)" + std::to_string(i - 1) + R"("})");
                    fans.push_back({"Fan" + std::to_string(i) + ".prefab",
                                    R"({"root": {"name": "Fan)" + std::to_string(i) + R"(", "children": [)" + kids + "]}}"});
                  }
                  return fans;
                }()),
                "more than 10000 objects"),
  };
}

class MalformedFileTest : public SceneFileTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedFileTest, IsLoggedWithItsFileAndTheRestLoads) {
  const MalformedCase& c = GetParam();
  for (const auto& [path, text] : c.files) Resources::AddText(path, text);
  // Compared with its value before the load, so reads counted by earlier tests do not matter. The
  // count must stand still even for Counter, whose reader throws.
  const int uncheckedBefore = UncheckedSceneFileReads();
  LogCapture log;
  if (c.isScene) {
    Load("Case");
    EXPECT_NE(E().FindGameObject(c.sibling), nullptr);
  } else {
    auto prefab = LoadPrefab("Case");
    // A bad override does not make the template unusable, unlike a missing base, for which
    // LoadPrefab returns null.
    ASSERT_TRUE(prefab);
    GameObject* g = Instantiate(prefab);
    ASSERT_NE(g, nullptr);
    Transform* sibling = g->transform().Find(c.sibling);
    ASSERT_NE(sibling, nullptr);
    EXPECT_EQ(sibling->gameObject().Tag(), "ok") << "the good override after the bad one still applies";
  }
  int naming = 0;
  for (const auto& e : log.Entries())
    if (e.level == LogLevel::Error && e.text.find("'" + c.file + "'") != std::string::npos &&
        e.text.find(c.expect) != std::string::npos)
      ++naming;
  EXPECT_GE(naming, 1) << "no error names " << c.file << (c.expect.empty() ? "" : " and says '" + c.expect + "'");
  EXPECT_EQ(UncheckedSceneFileReads(), uncheckedBefore) << "every malformed piece is checked, not caught";
}

// The label becomes part of the test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedFileTest, ::testing::ValuesIn(MalformedCases()),
                         [](const auto& info) { return info.param.label; });

// 1e39 is past the largest float, about 3.4e38. 4294967301 is 2^32 + 5: cut to 32 bits it would
// read as 5, the UI layer, so the check for 0 tells a refusal from a silent wrap.
TEST_F(SceneFileTest, OutOfRangeValuesAreRefusedAndKeepTheirDefaults) {
  Resources::AddText("Scenes/Range.scene", R"({"objects": [
    {"name": "A", "position": [1e39, 0, 0], "scale": 1e39, "layer": 4294967301}]})");
  LogCapture log;
  Load("Range");
  GameObject* a = E().FindGameObject("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->transform().LocalPosition(), Vector3(0, 0, 0));
  EXPECT_EQ(a->transform().LocalScale(), Vector3(1, 1, 1));
  EXPECT_EQ(a->Layer(), 0);
  EXPECT_EQ(log.CountContaining("object 'A': bad position"), 1);
  EXPECT_EQ(log.CountContaining("object 'A': bad scale"), 1);
  EXPECT_EQ(log.CountContaining("object 'A': bad layer"), 1);
}

TEST_F(SceneFileTest, DeepTreesKeepTheirFirstLevels) {
  // 70 levels of objects: the first 64 are built, the rest are one error.
  Resources::AddText("Scenes/Deep.scene", R"({"objects": [)" + Nested(R"({"name": "N", "children": [)", "{}", "]}", 70) + "]}");
  // Arrays inside a component's field 300 deep: the field cannot be read, the object is.
  Resources::AddText("Scenes/DeepField.scene", R"({"objects": [{"name": "F", "components": [{"type": "Panel",
    "fields": {"label": "kept", "points": )" + Nested("[", "", "]", 300) + "}}]}]}");
  LogCapture log;
  Load("Deep");
  // The levels share the name N, so the count comes out right only if the lookup gives the
  // outermost one. 70 objects are about 140 levels of JSON, under 256, so the object limit acts
  // alone here.
  Transform* at = &E().FindGameObject("N")->transform();
  int levels = 1;
  while (at->ChildCount() > 0) {
    at = at->GetChild(0);
    ++levels;
  }
  EXPECT_EQ(levels, 64);
  EXPECT_EQ(log.CountContaining("nest deeper than 64 levels"), 1);
  E().Scenes().LoadScene("DeepField");
  RunFrames(1);
  // The list already sits inside 6 objects and arrays, so its own 300 levels reach 306.
  EXPECT_EQ(log.CountContaining("scene file 'Scenes/DeepField.scene.json': nested deeper than 256 levels"), 1);
  GameObject* f = E().FindGameObject("F");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetComponent<Panel>()->label, "kept");
  EXPECT_EQ(log.CountContaining("Panel.points: wrong type of value"), 1);
}

// Runs without the fixture, so NamesList has to come from the assets themselves. Resolve answers
// with an empty path for a name that climbs out of the folder or starts at the root. LoadText
// tells a missing file by nullopt.
TEST(ResourcesTest, PathsStayInsideTheAssetsFolder) {
  EXPECT_TRUE(Resources::Resolve("../CMakeLists", {".txt"}).empty());
  EXPECT_TRUE(Resources::Resolve("/etc/passwd", {""}).empty());
  EXPECT_FALSE(Resources::LoadText("Texts/NamesList").value_or("").empty());
  EXPECT_FALSE(Resources::LoadText("Texts/NoSuchList").has_value());
}

}  // namespace
