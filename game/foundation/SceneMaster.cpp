/*
 * Queues scene changes, performs at most one per Update, and controls a loading panel kept across
 * scene loads. Requests enter sceneActions stamped with the current frame; Update takes the front
 * one once a later frame has come and hands it to Perform. Awake creates the panel from a prefab,
 * and without it the loading and shield methods do nothing. ShowLoading sets a time that
 * FixedUpdate runs down.
 */
#include "game/foundation/SceneMaster.h"

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/data/SceneFile.h"
#include "engine/tween/Tween.h"

KA_REGISTER_COMPONENT(LoadingPanel)

const char* SceneName(SceneID id) {
  switch (id) {
    case SceneID::Main: return "Main";
    case SceneID::Gameplay: return "Gameplay";
    case SceneID::Home: return "Home";
    case SceneID::Result: return "Result";
    case SceneID::RewardSkin: return "RewardSkin";
    case SceneID::RewardArena: return "RewardArena";
    case SceneID::ChestRoom: return "ChestRoom";
    case SceneID::Settings: return "Settings";
    case SceneID::Shop: return "Shop";
  }
  return "";
}

// --- LoadingPanel ---

void LoadingPanel::Awake() { instance_ = this; }

// The reference is cleared only if it still points here, so destroying an older panel leaves a
// newer one registered.
void LoadingPanel::OnDestroy() {
  if (instance_.Get() == this) instance_ = nullptr;
}

// Picks the height in density-independent pixels, with 160 dpi as density 1, then converts back. A
// screen 1080 pixels wide at 480 dpi has density 3 and is 360 dp wide, so the strip is 50 * 3 =
// 150 pixels. Exactly 720 dp still gets 50.
float LoadingPanel::BannerShieldHeight(int screenWidthPixels, float dpi) {
  float density = dpi / 160.0f;
  float widthDp = static_cast<float>(screenWidthPixels) / density;
  float heightDp = widthDp > 720.0f ? 90.0f : 50.0f;
  return heightDp * density;
}

void LoadingPanel::ShowBannerShield() {
  engine::RectTransform* rect = bannerShield.Get();
  if (rect == nullptr) return;
  engine::Vector2 size = rect->SizeDelta();
  size.y = BannerShieldHeight(engine::Screen::Width(), engine::Screen::Dpi());
  rect->SetSizeDelta(size);
  rect->gameObject().SetActive(true);
}

// --- SceneMaster ---

void SceneMaster::Awake() {
  auto prefab = engine::LoadPrefab("LoadingPanel");
  engine::GameObject* panel = engine::Instantiate(prefab);
  if (panel == nullptr) return;
  engine::DontDestroyOnLoad(panel);
  loadingPanel = panel->GetComponent<LoadingPanel>();
  // Made awake so that it registers itself, then hidden until ShowLoading.
  panel->SetActive(false);
}

void SceneMaster::Enqueue(SceneActionType type, SceneID scene) {
  sceneActions.push_back({type, scene, engine::Time::FrameCount()});
}

void SceneMaster::Update() {
  // Only actions asked for in an earlier frame: the result must not depend on whether
  // the caller's Update ran before or after this one.
  if (sceneActions.empty() || sceneActions.front().frame >= engine::Time::FrameCount()) return;
  // Copied out before the pop, because Perform takes a reference and the queue's own element is
  // gone by then.
  cachedAction = sceneActions.front();
  sceneActions.pop_front();
  Perform(cachedAction);
}

void SceneMaster::Perform(const SceneAction& action) {
  auto& scenes = engine::Scenes();
  const std::string name = SceneName(action.sceneID);
  switch (action.type) {
    case SceneActionType::Open:
      scenes.LoadScene(name, engine::LoadSceneMode::Additive);
      break;
    case SceneActionType::Close:
      // Opening does not check whether the scene is already loaded, so every scene of this name is
      // closed, not just the first.
      for (int i = 0; i < scenes.SceneCount(); ++i) {
        engine::Scene* s = scenes.GetSceneAt(i);
        if (s != nullptr && s->Name() == name) scenes.UnloadSceneAsync(s);
      }
      break;
    case SceneActionType::Reload:
      scenes.LoadScene(name, engine::LoadSceneMode::Single);
      break;
  }
}

void SceneMaster::ShowLoading(float time, bool useShield) {
  LoadingPanel* panel = loadingPanel.Get();
  if (panel == nullptr) return;
  panel->gameObject().SetActive(true);
  if (auto* spinner = panel->loadingObject.Get()) spinner->SetActive(!useShield);
  if (auto* shield = panel->shieldObject.Get()) shield->SetActive(useShield);
  if (auto* group = panel->CanvasGroup.Get()) {
    // A tween still running on the group could overwrite the alpha set next.
    engine::Tweening::Kill(group);
    group->SetAlpha(1.0f);
  }
  // A repeated call replaces the time left; it does not add to it.
  showLoadingTime = time;
}

void SceneMaster::HideLoading() {
  if (LoadingPanel* panel = loadingPanel.Get()) panel->gameObject().SetActive(false);
}

void SceneMaster::ShowBannerShield() {
  if (LoadingPanel* panel = loadingPanel.Get()) panel->ShowBannerShield();
}

void SceneMaster::FixedUpdate() {
  LoadingPanel* panel = loadingPanel.Get();
  if (panel == nullptr || !panel->gameObject().ActiveSelf()) return;
  showLoadingTime -= engine::Time::FixedDeltaTime();
  // Time running out hides the spinner and the shield but leaves the panel active; HideLoading is
  // what deactivates it and thereby stops this countdown.
  if (showLoadingTime < 0) {
    if (auto* spinner = panel->loadingObject.Get()) spinner->SetActive(false);
    if (auto* shield = panel->shieldObject.Get()) shield->SetActive(false);
  }
}
