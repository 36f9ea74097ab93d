// The picture checks place UI objects by reading the scene files themselves; these
// tests hold that reading to the engine's own layout, so that a check looks where the
// renderer draws.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/data/Resources.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"
#include "tests/app/png_check/SceneLookup.h"
#include "tests/support/TestWorld.h"

namespace {

using png_check::ContentFiles;
using png_check::ScreenBox;

// Every rule of the layout in one small scene: stretched and point anchors, a pivot off
// centre, negative size deltas, nesting, local scales (a number and a vector), an
// object without a rectangle in between, and a second canvas that follows the height.
const char* kLayoutScene = R"({"objects": [
  {"name": "Wide", "layer": "UI", "components": [
     {"type": "Canvas"}, {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1]}}],
   "children": [
     {"name": "Corner", "components": [{"type": "RectTransform", "fields": {
        "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0], "anchoredPosition": [-40, 60], "sizeDelta": [300, 120]}},
        {"type": "Image", "fields": {"color": "#3fa34dff"}}],
      "children": [
        {"name": "Inset", "components": [{"type": "RectTransform", "fields": {
           "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -30], "anchoredPosition": [5, 0]}}]}]},
     {"name": "Band", "scale": [1.5, 0.5, 1], "components": [{"type": "RectTransform", "fields": {
        "anchorMin": [0, 0.25], "anchorMax": [1, 0.5], "pivot": [0.2, 0.8]}}],
      "children": [
        {"name": "Plain", "children": [
           {"name": "Dot", "scale": 2, "components": [{"type": "RectTransform", "fields": {
              "anchorMin": [0.1, 0.9], "anchorMax": [0.1, 0.9], "sizeDelta": [40, 40]}},
              {"type": "Text", "fields": {"text": "x"}}]}]}]},
     {"name": "Default", "components": [{"type": "RectTransform"}]}]},
  {"name": "Tall", "layer": "UI", "components": [
     {"type": "Canvas", "fields": {"matchWidthOrHeight": 1, "referenceResolution": [720, 1280]}},
     {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1]}}],
   "children": [
     {"name": "Top", "components": [{"type": "RectTransform", "fields": {
        "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "anchoredPosition": [0, -50], "sizeDelta": [400, 100]}}]}]}
]})";

struct Screen {
  int width, height;
};
// The first two screens have the 9:16 shape of both canvases' reference sizes, so scaling by width
// or by height agrees there (540/720 and 960/1280 are both 0.75 for Tall). The other two tell the
// axes apart: at 1200x800 Wide scales by 1200/1080, about 1.11, while Tall scales by 800/1280 =
// 0.625.
const Screen kScreens[] = {{540, 960}, {1080, 1920}, {600, 1200}, {1200, 800}};

// ScreenBox holds two corners and the engine's Rect a corner and a size, so the far edges are
// compared with origin plus size. Both have their origin at the bottom left, so y needs no flip.
// The hundredth of a pixel leaves room for rounding only.
void ExpectSameRect(const ScreenBox& got, const engine::Rect& want, const std::string& what) {
  EXPECT_NEAR(got.x0, want.x, 0.01) << what;
  EXPECT_NEAR(got.y0, want.y, 0.01) << what;
  EXPECT_NEAR(got.x1, want.x + want.width, 0.01) << what;
  EXPECT_NEAR(got.y1, want.y + want.height, 0.01) << what;
}

// Builds the name path from the object upwards, putting each parent in front: "Dot", "Plain/Dot",
// "Band/Plain/Dot", "Wide/Band/Plain/Dot". This must stay the form that RectOf takes, because
// Compare hands the same string to both sides.
std::string PathOf(const engine::GameObject& g) {
  std::string path = g.Name();
  for (const engine::Transform* t = g.transform().Parent(); t != nullptr; t = t->Parent())
    path = t->gameObject().Name() + "/" + path;
  return path;
}

class SceneLookupTest : public engine::test::RuntimeTest {
 protected:
  // The rectangle the engine lays out for the object at `path`, on a screen of this size.
  void Compare(ContentFiles& files, const std::string& file, const std::vector<std::string>& paths) {
    for (const Screen& s : kScreens) {
      // No frame runs between this and ScreenRect below, so the comparison relies on the engine
      // working from the size just set. The last size in kScreens stays in force after Compare
      // returns.
      engine::Screen::SetSize(s.width, s.height);
      for (const auto& path : paths) {
        const std::string what = file + ":" + path + " at " + std::to_string(s.width) + "x" + std::to_string(s.height);
        engine::GameObject* g = Find(path);
        // The ASSERT macros return from Compare alone, which is why it returns void; they also
        // keep the pointers and the optional below from being used when empty.
        ASSERT_NE(g, nullptr) << what;
        auto* rt = g->GetComponent<engine::RectTransform>();
        ASSERT_NE(rt, nullptr) << what;
        std::string error;
        auto box = files.RectOf(file, path, s.width, s.height, error);
        ASSERT_TRUE(box.has_value()) << what << ": " << error;
        ExpectSameRect(*box, engine::UiLayout::ScreenRect(*rt), what);
      }
    }
  }
  // Looks through the scenes loaded at the moment, so a scene has to be loaded before its paths
  // are compared. Null when no object has the path.
  engine::GameObject* Find(const std::string& path) {
    engine::GameObject* found = nullptr;
    for (engine::Scene* scene : E().Scenes().AllScenes())
      for (engine::GameObject* root : scene->GetRootGameObjects())
        root->VisitTree(true, [&](const engine::GameObject& g) {
          if (PathOf(g) == path) found = const_cast<engine::GameObject*>(&g);
          return found == nullptr;
        });
    return found;
  }
};

TEST_F(SceneLookupTest, RectanglesAreWhereTheEngineLaysThemOut) {
  engine::test::TempDir assets;
  std::filesystem::create_directories(assets.Path() / "Scenes");
  // The same text goes to both readers: this copy on disk for ContentFiles, the one in Resources
  // for the engine. The temporary stream closes at the end of the statement, so the file is
  // complete before it is read.
  std::ofstream(assets.Path() / "Scenes" / "Layout.scene.json") << kLayoutScene;
  engine::Resources::AddText("Scenes/Layout.scene", kLayoutScene);
  E().Scenes().LoadScene("Layout");
  RunFrames(1);
  ContentFiles files(assets.Path());
  // Wide/Corner at 540x960, for example: the scale is 0.5 and the canvas 1080x1920 units. The
  // anchor (1080, 0) moved by (-40, 60) puts the bottom right pivot at (1040, 60), so the box
  // spans 740..1040 by 60..180 units, or 370..520 by 30..90 pixels.
  Compare(files, "Scenes/Layout", {"Wide/Corner", "Wide/Corner/Inset", "Wide/Band", "Wide/Band/Plain/Dot", "Wide/Default", "Tall/Top"});
}

// The objects the screenshot checks look at, in the game's own scenes.
TEST_F(SceneLookupTest, TheScreensCheckedAreLaidOutAsTheirFilesSay) {
  ContentFiles files(KA_ASSETS_DIR);
  E().Scenes().LoadScene("Home");
  RunFrames(2);
  Compare(files, "Scenes/Home.scene.json", {"Home/StartButton", "Home/Cards/Card0", "Home/NameField"});
  // RectOf reads whichever file it is given, but Find needs the objects in the engine, so the
  // scene loaded here and the file named below must change together.
  E().Scenes().LoadScene("Result");
  RunFrames(2);
  Compare(files, "Scenes/Result.scene.json",
          {"Result/ContinueButton", "Result/WinGroup/Title", "Result/WinGroup/OutfitBar", "Result/LoseGroup/Title"});
}

TEST_F(SceneLookupTest, ColoursComeFromGraphicsAndFieldsAndVariantsFallBackToTheirBase) {
  engine::test::TempDir assets;
  std::filesystem::create_directories(assets.Path() / "Scenes");
  std::filesystem::create_directories(assets.Path() / "Looks");
  std::ofstream(assets.Path() / "Scenes" / "Layout.scene.json") << kLayoutScene;
  std::ofstream(assets.Path() / "Looks" / "base.prefab.json")
      << R"({"root": {"name": "Base", "components": [{"type": "Look", "fields": {"skin": "#102030", "shirt": "#405060"}}]}})";
  // The variant overrides the shirt alone. Shirt is set in both files with different values, which
  // shows that the override wins, and skin only in the base, which shows the fallback.
  std::ofstream(assets.Path() / "Looks" / "variant.prefab.json")
      << R"({"base": "Looks/base", "overrides": [{"path": "", "components": [{"type": "Look", "fields": {"shirt": "#ff0080"}}]}]})";
  ContentFiles files(assets.Path());
  struct Case {
    std::string file, path, field;
    std::optional<std::string> want;  // "#rrggbb", or none when it must not be found
  };
  const Case cases[] = {
      {"Scenes/Layout", "Wide/Corner", "", "#3fa34d"},
      {"Scenes/Layout", "Wide/Band/Plain/Dot", "", "#ffffff"},  // a graphic without a colour is white
      {"Scenes/Layout", "Wide/Band", "", std::nullopt},          // no graphic
      {"Scenes/Layout", "Wide/Nothing", "", std::nullopt},
      {"Looks/variant", "", "Look.shirt", "#ff0080"},  // the variant's own
      {"Looks/variant", "", "Look.skin", "#102030"},   // from the base
      {"Looks/variant", "", "Look.shoes", std::nullopt},
      {"Looks/variant", "", "shirt", std::nullopt},  // not Component.field
      {"Looks/missing", "", "Look.skin", std::nullopt},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so that a message left by an earlier miss cannot satisfy the check that
    // this one explained itself.
    std::string error;
    auto got = files.ColorOf(c.file, c.path, c.field, error);
    const std::string what = c.file + ":" + c.path + ":" + c.field;
    if (!c.want) {
      EXPECT_FALSE(got.has_value()) << what;
      EXPECT_FALSE(error.empty()) << what;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << what << ": " << error;
    // The expected text goes through ParseColor too, so both sides are 0..1 per channel. One step
    // of a channel is 1/255, about 0.004, far above the tolerance. Alpha is not compared: the
    // scene's "#3fa34dff" is held to "#3fa34d" by its three colour channels.
    auto want = png_check::ParseColor(nlohmann::json(*c.want));
    EXPECT_NEAR(got->r, want->r, 1e-9) << what;
    EXPECT_NEAR(got->g, want->g, 1e-9) << what;
    EXPECT_NEAR(got->b, want->b, 1e-9) << what;
  }
}

}  // namespace
