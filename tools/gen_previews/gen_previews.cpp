// Renders the pictures that the outfit cards, the unlock bars and the reward screens
// show: every outfit standing on a floor, seen from the front, and every arena from
// above, each drawn by the game's own renderer and saved by the game's own capture
// tool (CaptureSkin), then copied to <assets>/<prefabFolder>/Preview/<id>.png of each
// catalogue (the catalogues' own rule).
//
// It needs a display: `xvfb-run -a build/tools/gen_previews assets` (see tools/README.md).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/data/ImageData.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/Collider.h"
#include "engine/render/RenderMath.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Runtime.h"
#include "game/devtools/CaptureSkin.h"
#include "game/items/ItemDefine.h"
#include "game/match/FighterLook.h"
#include "game/match/Level.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSize = 256;
constexpr const char* kTarget = "Preview";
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
  camera->SetTargetTexture(kTarget);
  camera->SetTargetSize({kSize, kSize});
  return *camera;
}

// The capture object; its children are added switched off, so that nothing of them
// wakes before the capture shows it alone.
struct Shoot {
  engine::GameObject* root;
  engine::GameObject* staging;
  CaptureSkin* capture;
};

Shoot StartShoot(const char* name, const std::string& savePath, engine::Camera& camera) {
  engine::GameObject* staging = engine::GameObject::Create(std::string(name) + "Staging");
  staging->SetActive(false);
  engine::GameObject* root = engine::GameObject::Create(name);
  auto* capture = root->AddComponent<CaptureSkin>();
  capture->savePath = savePath;
  capture->cam = &camera;
  return {root, staging, capture};
}

engine::GameObject* AddSubject(Shoot& shoot, const std::shared_ptr<const engine::Prefab>& prefab,
                               const std::string& id) {
  engine::GameObject* g = engine::Instantiate(prefab, &shoot.staging->transform());
  if (g == nullptr) return nullptr;
  g->SetName(id);
  g->SetActive(false);
  g->transform().SetParent(&shoot.root->transform(), false);
  return g;
}

// Runs frames until the capture is done; false when it stopped short.
bool Finish(engine::Engine& engine, const Shoot& shoot, int subjects) {
  for (int frame = 0; frame < 60 * 10 * (subjects + 1) && !shoot.capture->Finished(); ++frame) engine.RunFrames(1);
  const bool ok = shoot.capture->Finished() && shoot.capture->Written() == subjects;
  engine::Object::Destroy(shoot.root);
  engine::Object::Destroy(shoot.staging);
  engine.RunFrames(1);
  return ok;
}

// Copies a captured picture into the assets, opaque: the preview camera clears to an
// opaque colour, but blending a blob shadow into a render texture lowers its alpha,
// and a card would show through there.
bool CopyOut(const fs::path& from, const fs::path& to) {
  const auto image = engine::ImageData::LoadPng(from);
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  bool ok = image != nullptr;
  if (ok) {
    const size_t row = static_cast<size_t>(image->width) * 4;
    std::vector<uint8_t> bottomUp(image->rgba.size());
    for (int y = 0; y < image->height; ++y)
      std::copy_n(image->rgba.data() + static_cast<size_t>(image->height - 1 - y) * row, row,
                  bottomUp.data() + static_cast<size_t>(y) * row);
    for (size_t i = 3; i < bottomUp.size(); i += 4) bottomUp[i] = 255;
    ok = engine::render_math::WritePng(to, image->width, image->height, bottomUp);
  }
  if (!ok) {
    std::fprintf(stderr, "gen_previews: could not write %s\n", to.string().c_str());
    return false;
  }
  std::printf("%s\n", to.string().c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_previews <assets folder>\n");
    return 2;
  }
  const fs::path assets = argv[1];
  const fs::path data = fs::temp_directory_path() / "knockabout-previews";
  fs::remove_all(data);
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
  // The main camera, which the arenas' environments set up as for a match; the
  // pictures come from the preview camera alone.
  engine::GameObject* main = engine::GameObject::Create("Main Camera");
  main->SetTag(engine::Camera::kMainCameraTag);
  main->AddComponent<engine::Camera>();
  bool ok = true;

  // Outfits: the fighter on a floor, in its guard pose, from the front and a little above.
  const auto outfits = ItemDefine::Load("OutfitItem");
  if (outfits && !outfits->list.empty()) {
    engine::GameObject* floor = engine::GameObject::Create("Floor");
    floor->SetLayer(engine::Layers::NameToLayer("Ground"));
    auto* box = floor->AddComponent<engine::BoxCollider>();
    box->SetSize({6, 0.2f, 6});
    box->SetCenter({0, -0.1f, 0});
    engine::Camera& camera = MakeCamera({0, 1.0f, 3.3f}, {3, 180, 0}, 36);
    Shoot shoot = StartShoot("Wardrobe", "previews/outfits", camera);
    int subjects = 0;
    for (const std::string& id : outfits->list) {
      engine::GameObject* fighter = AddSubject(shoot, engine::LoadPrefab(outfits->prefabFolder + "/" + id), id);
      if (fighter == nullptr) {
        ok = false;
        continue;
      }
      FighterLook::DressForDisplay(*fighter);
      ++subjects;
    }
    ok = Finish(engine, shoot, subjects) && ok;
    for (const std::string& id : outfits->list)
      ok = CopyOut(data / "previews" / "outfits" / (id + ".png"), assets / outfits->prefabFolder / "Preview" / (id + ".png")) && ok;
    engine::Object::Destroy(&camera.gameObject());
    engine::Object::Destroy(floor);
    engine.RunFrames(1);
  }

  // Arenas: from above and behind, as the match camera sees them, far enough to take
  // the whole floor in. The camera stays put and each arena is placed before it; each
  // is lit and fogged by its own environment, as in a match.
  const auto arenas = ItemDefine::Load("ArenaItem");
  if (arenas && !arenas->list.empty()) {
    engine::Camera& camera = MakeCamera({0, 0, 0}, {50, 0, 0}, 50);
    Shoot shoot = StartShoot("Arenas", "previews/arenas", camera);
    int subjects = 0;
    for (const std::string& id : arenas->list) {
      engine::GameObject* arena = AddSubject(shoot, engine::LoadPrefab(arenas->prefabFolder + "/" + id), id);
      if (arena == nullptr) {
        ok = false;
        continue;
      }
      const Level* level = arena->GetComponentInChildren<Level>(true);
      const float extent = level != nullptr ? std::max(level->Size().x, level->Size().y) : 20.0f;
      arena->transform().SetPosition({0, -extent * 0.95f, extent * 0.8f});
      ++subjects;
    }
    ok = Finish(engine, shoot, subjects) && ok;
    for (const std::string& id : arenas->list)
      ok = CopyOut(data / "previews" / "arenas" / (id + ".png"), assets / arenas->prefabFolder / "Preview" / (id + ".png")) && ok;
    engine::Object::Destroy(&camera.gameObject());
  }
  engine.Quit();
  return ok ? 0 : 1;
}
