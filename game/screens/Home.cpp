#include "game/screens/Home.h"

#include "game/foundation/Utils.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/data/SceneFile.h"
#include "engine/render/Renderer.h"
#include "game/foundation/Boot.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SceneMaster.h"
#include "game/items/OutfitItem.h"
#include "game/match/FighterLook.h"

KA_REGISTER_COMPONENT(Home)

void Home::Awake() {
  // A build started straight in the home scene still gets the boot scene.
  if (!GameManager::Initialized()) engine::Scenes().LoadScene(SceneName(SceneID::Main), engine::LoadSceneMode::Additive);
  ShowProfile();

  OutfitItem* outfits = OutfitItem::Instance();
  if (outfits == nullptr) return;
  auto define = outfits->Define();
  if (!define) return;
  const std::vector<std::string>& list = define->list;
  CollectCards();
  const size_t n = std::min(characterCards.size(), list.size());
  const std::string current = outfits->Current();
  engine::GameObject* wrapper = previewWrapper.Get();
  engine::Transform* parent = wrapper != nullptr ? &wrapper->transform() : &transform();
  engine::Ref<Home> self = this;
  for (size_t i = 0; i < n; ++i) {
    const std::string& id = list[i];
    if (CharacterCard* card = characterCards[i].Get()) {
      card->Init(id);
      card->OnClick = [self](const std::string& clicked) {
        if (Home* home = self.Get()) home->OnItemClicked(clicked);
      };
    }
    engine::GameObject* instance = engine::Instantiate(outfits->GetPrefab(id), parent);
    if (instance == nullptr) continue;
    // On display only: no fighter's overlay, and the fighter stands still.
    FighterLook::DressForDisplay(*instance);
    previews.try_emplace(id, instance);
    instance->SetActive(id == current);
  }
}

void Home::Start() {
  // The home screen's fighter is seen up close; fog would only wash it out.
  if (engine::Renderer* renderer = engine::Renderer::Current()) renderer->Settings().fog.enabled = false;
  // The match sets the fighters' colours too, but the home screen can come first.
  FighterLook::Install();
}

void Home::CollectCards() {
  characterCards.clear();
  for (CharacterCard* card : gameObject().GetComponentsInChildren<CharacterCard>()) characterCards.emplace_back(card);
}

void Home::ShowProfile() {
  Profile* profile = Profile::Instance();
  if (profile == nullptr) return;
  if (engine::Text* text = keyText.Get()) text->SetText(std::to_string(profile->KeyAmount()));
  if (engine::Text* text = levelText.Get()) text->SetText("LEVEL " + std::to_string(profile->Level()));
}

void Home::Refresh() {
  ShowProfile();
  OutfitItem* outfits = OutfitItem::Instance();
  if (outfits == nullptr) return;
  auto define = outfits->Define();
  if (!define) return;
  const std::vector<std::string>& list = define->list;
  CollectCards();
  const size_t n = std::min(characterCards.size(), list.size());
  const std::string current = outfits->Current();
  for (size_t i = 0; i < n; ++i) {
    if (CharacterCard* card = characterCards[i].Get()) card->Refresh();
    auto found = previews.find(list[i]);
    if (found == previews.end()) continue;
    if (engine::GameObject* instance = found->second.Get()) instance->SetActive(list[i] == current);
  }
}

void Home::OnItemClicked(const std::string&) { Refresh(); }

void Home::OnStartClicked() {
  SceneMaster* sm = SceneMaster::Instance();
  if (sm == nullptr) return;
  sm->ReloadScene(SceneID::Gameplay);
  sm->CloseScene(SceneID::Home);
}

void Home::OnShopClicked() {
  SceneMaster* sm = SceneMaster::Instance();
  if (sm == nullptr) return;
  sm->ShowLoading(1.5f, true);
  sm->OpenScene(SceneID::Shop);
}

void Home::OnSettingsClicked() {
  if (SceneMaster* sm = SceneMaster::Instance()) sm->OpenScene(SceneID::Settings);
}

// A key won and not spent at the result screen still opens the chest room from here;
// the room closes into a fresh match, as it does after a result.
void Home::OnKeysClicked() {
  const Profile* profile = Profile::Instance();
  if (profile == nullptr || profile->KeyAmount() <= 0) {
    tolvark::Utils::Toast(kNoKeyHint);
    return;
  }
  SceneMaster* sm = SceneMaster::Instance();
  if (sm == nullptr) return;
  sm->ShowLoading(kChestRoomLoadingSeconds, false);
  sm->OpenScene(SceneID::ChestRoom);
}

bool Home::CallByName(const std::string& method) {
  if (method == "OnStartClicked") OnStartClicked();
  else if (method == "OnShopClicked") OnShopClicked();
  else if (method == "OnSettingsClicked") OnSettingsClicked();
  else if (method == "OnKeysClicked") OnKeysClicked();
  else if (method == "Refresh") Refresh();
  else return false;
  return true;
}
