// Renders the pictures that the outfit cards, the unlock bars and the reward screens
// show: every outfit standing on a floor, seen from the front, and every arena from
// above, each drawn by the game's own renderer and written as
// <assets>/<prefabFolder>/Preview/<id>.png of each catalogue (the catalogues' own rule).
//
// It needs a display: `xvfb-run -a build/tools/gen_previews assets` (see tools/README.md).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Runtime.h"
#include "game/items/ItemDefine.h"
#include "game/match/FighterLook.h"
#include "game/match/Level.h"

namespace {

constexpr int kSize = 256;
// The card colour of the home screen, so a picture sits on its card without a seam.
constexpr engine::Color kBackground{0.17f, 0.23f, 0.33f, 1};

engine::Camera& MakeCamera(engine::Vector3 position, engine::Vector3 euler, float fov) {
  engine::GameObject* g = engine::GameObject::Create("PreviewCamera");
  g->transform().SetPosition(position);
  g->transform().SetRotation(engine::Quaternion::Euler(euler.x, euler.y, euler.z));
  engine::Camera* camera = g->AddComponent<engine::Camera>();
  camera->SetFieldOfView(fov);
  camera->SetClearFlags(engine::CameraClearFlags::SolidColor);
  camera->SetBackgroundColor(kBackground);
  return *camera;
}

bool Shoot(engine::Engine& engine, const std::filesystem::path& out, int settleFrames) {
  engine.RunFrames(settleFrames);
  engine::Renderer* renderer = engine::Renderer::Current();
  std::filesystem::create_directories(out.parent_path());
  if (renderer == nullptr || !renderer->CapturePng(out)) {
    std::fprintf(stderr, "gen_previews: could not write %s\n", out.string().c_str());
    return false;
  }
  std::printf("%s\n", out.string().c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_previews <assets folder>\n");
    return 2;
  }
  const std::filesystem::path assets = argv[1];
  const std::filesystem::path data = std::filesystem::temp_directory_path() / "knockabout-previews";
  std::filesystem::remove_all(data);
  engine::RuntimeConfig config;
  config.engine.headless = false;
  // The fixed clock makes every run draw the same pictures, byte for byte.
  config.engine.fixedClock = true;
  config.engine.dataDir = data;
  config.assetsDir = assets;
  config.windowTitle = "Knockabout previews";
  config.windowWidth = kSize;
  config.windowHeight = kSize;
  engine::Runtime runtime(config);
  engine::Engine& engine = runtime.GetEngine();
  if (engine.Headless() || engine::Renderer::Current() == nullptr) {
    std::fprintf(stderr, "gen_previews: needs a display (try xvfb-run -a)\n");
    return 1;
  }
  engine.Scenes().RegisterScene("Previews", [](engine::Scene&) {});
  engine.Scenes().LoadScene("Previews");
  engine.RunFrames(1);
  FighterLook::Install();
  engine::Renderer::Current()->Settings().fog.enabled = false;
  bool ok = true;

  // Outfits: the fighter on a floor, in its guard pose, from the front and a little above.
  {
    engine::GameObject* floor = engine::GameObject::Create("Floor");
    floor->SetLayer(engine::Layers::NameToLayer("Ground"));
    auto* box = floor->AddComponent<engine::BoxCollider>();
    box->SetSize({6, 0.2f, 6});
    box->SetCenter({0, -0.1f, 0});
    engine::Camera& camera = MakeCamera({0, 1.0f, 3.3f}, {3, 180, 0}, 36);
    const auto outfits = ItemDefine::Load("OutfitItem");
    for (const std::string& id : outfits ? outfits->list : std::vector<std::string>{}) {
      engine::GameObject* fighter = engine::Instantiate(engine::LoadPrefab(outfits->prefabFolder + "/" + id));
      if (fighter == nullptr) {
        ok = false;
        continue;
      }
      FighterLook::DressForDisplay(*fighter);
      ok = Shoot(engine, assets / outfits->prefabFolder / "Preview" / (id + ".png"), 45) && ok;
      engine::Object::Destroy(fighter);
      engine.RunFrames(1);
    }
    engine::Object::Destroy(&camera.gameObject());
    engine::Object::Destroy(floor);
    engine.RunFrames(1);
  }

  // Arenas: from above and behind, as the match camera sees them, far enough to take
  // the whole floor in.
  const auto arenas = ItemDefine::Load("ArenaItem");
  for (const std::string& id : arenas ? arenas->list : std::vector<std::string>{}) {
    engine::GameObject* arena = engine::Instantiate(engine::LoadPrefab(arenas->prefabFolder + "/" + id));
    if (arena == nullptr) {
      ok = false;
      continue;
    }
    const Level* level = arena->GetComponentInChildren<Level>(true);
    const float extent = level != nullptr ? std::max(level->Size().x, level->Size().y) : 20.0f;
    engine::Camera& camera = MakeCamera({0, extent * 0.95f, -extent * 0.8f}, {50, 0, 0}, 50);
    ok = Shoot(engine, assets / arenas->prefabFolder / "Preview" / (id + ".png"), 2) && ok;
    engine::Object::Destroy(&camera.gameObject());
    engine::Object::Destroy(arena);
    engine.RunFrames(1);
  }
  engine.Quit();
  return ok ? 0 : 1;
}
