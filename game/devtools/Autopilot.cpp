#include "game/devtools/Autopilot.h"

#include <limits>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/data/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/motion/NavMesh.h"
#include "engine/ui/UiLayout.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SceneMaster.h"
#include "game/items/ChestRoom.h"
#include "game/screens/Leaderboard.h"
#include "game/screens/Missions.h"
#include "game/screens/Rate.h"
#include "game/screens/Shop.h"
#include "game/services/AdsManager.h"
#include "game/extras/Key.h"
#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "engine/ui/Button.h"
#include "game/match/CharacterBase.h"
#include "game/match/Gameplay.h"
#include "game/weapons/Weapon.h"

KA_REGISTER_COMPONENT(Autopilot)

engine::Vector2 Autopilot::StickFor(engine::Vector3 worldDirection, const engine::Transform* camera) {
  engine::Vector3 d = engine::Vector3::ProjectOnPlane(worldDirection, engine::Vector3::Up());
  if (camera == nullptr) return engine::Vector2{d.x, d.z}.Normalized();
  engine::Vector3 forward = engine::Vector3::ProjectOnPlane(camera->Forward(), engine::Vector3::Up()).Normalized();
  engine::Vector3 right = engine::Vector3::Cross(engine::Vector3::Up(), forward);
  return engine::Vector2{engine::Vector3::Dot(d, right), engine::Vector3::Dot(d, forward)}.Normalized();
}

namespace {

// A screen's button and how long the autopilot looks at the screen before pressing it
// (the result screen's bars take 0.65 + 0.95 s to fill and may open a reward screen).
struct ScreenButton {
  SceneID scene;
  const char* path;
  double lookSeconds;
  Autopilot::When when = Autopilot::When::Always;
};
// Rewards usually lie over the result screen, which lies over the match; but what is
// pressed is what a tap reaches, and this order only says which covered button to wait
// on when none can be reached, and which of two reachable ones a player would pick.
constexpr ScreenButton kScreenButtons[] = {
    // Over everything: an advert is closed once its close button shows (a rewarded one
    // only then, so it is watched to the end), and the store's review dialog gets five stars.
    {SceneID::Main, "AdFullScreen/AdClose", 0.5},
    {SceneID::Main, "ReviewDialog/Card/Star5", 1.0},
    {SceneID::RewardSkin, "RewardSkin/ClaimButton", 1.0},
    {SceneID::RewardArena, "RewardArena/ClaimButton", 1.0},
    // A key won: into the chest room, and every chest opened while a key is left.
    {SceneID::Result, "Result/ChestRoomButton", 2.5},
    {SceneID::ChestRoom, "ChestRoom/Chests/Chest1", 0.8, Autopilot::When::ClosedChestAndKey},
    {SceneID::ChestRoom, "ChestRoom/Chests/Chest2", 0.8, Autopilot::When::ClosedChestAndKey},
    {SceneID::ChestRoom, "ChestRoom/Chests/Chest3", 0.8, Autopilot::When::ClosedChestAndKey},
    {SceneID::ChestRoom, "ChestRoom/Chests/Chest4", 0.8, Autopilot::When::ClosedChestAndKey},
    {SceneID::ChestRoom, "ChestRoom/Chests/Chest5", 0.8, Autopilot::When::ClosedChestAndKey},
    {SceneID::ChestRoom, "ChestRoom/Chests/Chest6", 0.8, Autopilot::When::ClosedChestAndKey},
    // Out of keys: one more for a rewarded advert when there is one to watch.
    {SceneID::ChestRoom, "ChestRoom/GetMoreKeyButton", 1.0, Autopilot::When::RewardedReady},
    {SceneID::ChestRoom, "ChestRoom/CloseButton", 1.5},
    {SceneID::Result, "Result/ContinueButton", 2.5},
    {SceneID::Settings, "Settings/Panel/BackButton", 1.0},
    // In the shop: a random outfit while the coins last, then back.
    {SceneID::Shop, "Shop/UnlockButton", 1.0, Autopilot::When::Interactable},
    {SceneID::Shop, "Shop/GetCoinButton", 1.0, Autopilot::When::RewardedForCoins},
    {SceneID::Shop, "Shop/CloseButton", 1.0},
    // The rate prompt: five stars, then submit.
    {SceneID::Home, "Home/RatePanel/Content/Box/Stars/Star4", 1.0, Autopilot::When::StarNotChosen},
    {SceneID::Home, "Home/RatePanel/Content/Box/RateButton", 0.5},
    // Missions: claim what is done, then close; the board: watch the climb, then close.
    // Listed before the home screen's buttons, which the two panels cover.
    {SceneID::Main, "Overlay/Missions/Menu/Box/Row0/ClaimButton", 0.8, Autopilot::When::Interactable},
    {SceneID::Main, "Overlay/Missions/Menu/Box/Row1/ClaimButton", 0.8, Autopilot::When::Interactable},
    {SceneID::Main, "Overlay/Missions/Menu/Box/Row2/ClaimButton", 0.8, Autopilot::When::Interactable},
    {SceneID::Main, "Overlay/Missions/Menu/Box/CloseButton", 1.5},
    {SceneID::Main, "Overlay/Leaderboard/Panel/Box/CloseButton", 1.0, Autopilot::When::NotClimbing},
    {SceneID::Home, "Home/MissionButton", 1.0, Autopilot::When::MissionClaimable},
    {SceneID::Home, "Home/LeaderboardButton", 1.0, Autopilot::When::ClimbWorthSeeing},
    // A look at the settings once per run.
    {SceneID::Home, "Home/SettingsButton", 1.0, Autopilot::When::SettingsNotSeen},
    {SceneID::Home, "Home/StartButton", 1.0},
    // Before a fight: to the shop when an outfit is affordable, home when the rate
    // prompt waits there (the result screen leads straight to the next match).
    {SceneID::Gameplay, "MatchUI/StartPanel/ShopButton", 1.0, Autopilot::When::ShopAffordable},
    {SceneID::Gameplay, "MatchUI/HomeButton", 1.0, Autopilot::When::HomeWanted},
    {SceneID::Gameplay, "MatchUI/StartPanel", 1.0},
};

engine::GameObject* FindInScene(SceneID id, std::string_view path) {
  engine::Scene* scene = engine::Scenes().GetSceneByName(SceneName(id));
  // What the boot scene keeps for the whole run has moved to the persistent scene.
  if (id == SceneID::Main) scene = &engine::Scenes().PersistentScene();
  return scene != nullptr ? scene->FindByPath(path) : nullptr;
}

}  // namespace

bool Autopilot::PressScreens(engine::Input& input) {
  const double now = engine::Time::RealtimeSinceStartup();
  // Several screens may be up at once (the arena reward opens over the outfit reward,
  // both over the result screen), and which lies on top is not the list's order: it is
  // the one a finger would touch. So every open screen's button is tried, and the first
  // that a tap reaches wins; when none does (the loading panel covers them), the first
  // open one is looked at until it comes free.
  const ScreenButton* chosen = nullptr;
  engine::GameObject* button = nullptr;
  engine::Vector2 at{};
  bool reaches = false;
  for (const ScreenButton& screen : kScreenButtons) {
    engine::GameObject* candidate = FindInScene(screen.scene, screen.path);
    if (candidate == nullptr || !candidate->ActiveInHierarchy() || !Wanted(screen.when, *candidate)) continue;
    const engine::RectTransform* rt = candidate->GetComponent<engine::RectTransform>();
    const engine::Vector2 centre = rt != nullptr ? engine::UiLayout::ScreenRect(*rt).Center() : engine::Vector2{};
    const bool candidateReaches = rt != nullptr && engine::UiLayout::TapReaches(centre, *candidate);
    if (chosen == nullptr || candidateReaches) {
      chosen = &screen;
      button = candidate;
      at = centre;
      reaches = candidateReaches;
    }
    if (reaches) break;
  }
  if (chosen == nullptr) {
    lookingAt_ = {};
    lookingReachable_ = false;
    return false;
  }
  // The look starts when the button is seen on top, so a screen gets its whole look
  // once whatever covered it has gone.
  engine::Ref<engine::GameObject> ref(button);
  if (lookingAt_ != ref || (reaches && !lookingReachable_)) lookingSince_ = now;
  lookingAt_ = ref;
  lookingPath_ = chosen->path;
  lookingReachable_ = reaches;
  if (!reaches || holdTaps || now - lookingSince_ < chosen->lookSeconds) return true;
  input.Tap(at);
  lookingSince_ = now;  // one tap per look
  if (chosen->when == When::SettingsNotSeen) settingsSeen_ = true;
  if (chosen->when == When::ClimbWorthSeeing) boardSeen_ = true;
  if (chosen->when == When::RewardedForCoins) coinAdShop_ = button->GetComponentInParent<ShopScene>();
  // Said in the log because it is the one tap that lowers the coins: the kill test
  // allows for it when it compares the saves with the last match line.
  if (chosen->when == When::Interactable && chosen->scene == SceneID::Shop)
    engine::Log::Info("autopilot: buys an outfit for " + std::to_string(ShopScene::UNLOCK_RANDOM_PRICE) + " coins");
  return true;
}

bool Autopilot::Wanted(When when, engine::GameObject& button) const {
  switch (when) {
    case When::Always:
      return true;
    case When::ClosedChestAndKey: {
      const Profile* profile = Profile::InstanceIfAlive();
      const ChestItemView* view = button.GetComponent<ChestItemView>();
      return profile != nullptr && profile->KeyAmount() > 0 && view != nullptr && view->chest() != nullptr &&
             view->chest()->ActiveSelf();
    }
    case When::StarNotChosen: {
      const Rate* rate = button.GetComponentInParent<Rate>();
      return rate != nullptr && rate->result < 4;
    }
    case When::SettingsNotSeen:
      return !settingsSeen_;
    case When::Interactable: {
      const engine::Button* b = button.GetComponent<engine::Button>();
      return b != nullptr && b->Interactable();
    }
    case When::ShopAffordable: {
      const Profile* profile = Profile::InstanceIfAlive();
      return profile != nullptr && profile->Coins() >= ShopScene::UNLOCK_RANDOM_PRICE;
    }
    case When::RatePromptDue:
      return RatePromptDue();
    case When::MissionClaimable:
      return MissionClaimable();
    case When::ClimbWorthSeeing:
      return ClimbWorthSeeing();
    case When::NotClimbing: {
      const Leaderboard* board = Leaderboard::Instance();
      return board == nullptr || !board->Climbing();
    }
    case When::RewardedReady:
    case When::RewardedForCoins: {
      // Asked only once the ad layer has started, so the question never makes a manager.
      if (!ZenobySDK::AdsManager::isInitialized() || !ZenobySDK::AdsManager::Instance()->IsRewardedAdReady()) return false;
      if (when == When::RewardedReady) return true;
      // One advert a shop visit: a player tops up for the outfit in view, not for ever.
      const ShopScene* shop = button.GetComponentInParent<ShopScene>();
      const Profile* profile = Profile::InstanceIfAlive();
      return profile != nullptr && profile->Coins() < ShopScene::UNLOCK_RANDOM_PRICE && shop != nullptr &&
             coinAdShop_.Get() != shop;
    }
    case When::HomeWanted: {
      // Only before the fight: a mission done mid-match waits for the match to end.
      const Gameplay* match = Gameplay::Instance();
      if (match != nullptr && match->CurrentState() != Gameplay::State::WarmUp) return false;
      return RatePromptDue() || MissionClaimable() || ClimbWorthSeeing();
    }
  }
  return false;
}

bool Autopilot::RatePromptDue() const {
  const Profile* profile = Profile::InstanceIfAlive();
  return profile != nullptr && profile->Level() == Rate::kPromptLevel &&
         engine::Prefs::GetInt(Rate::RATE_SHOWED_KEY, -1) < 1;
}

bool Autopilot::MissionClaimable() const {
  Achievement* missions = Achievement::Instance();
  return missions != nullptr && missions->HasNew();
}

// A climb is worth a look the first time in a run, and whenever a drawn "get-ranks"
// mission waits for it; a player does not open the board after every win.
bool Autopilot::ClimbWorthSeeing() const {
  if (!engine::Prefs::HasKey(Leaderboard::SHOWN_RANK_KEY) ||
      engine::Prefs::GetInt(Leaderboard::SHOWN_RANK_KEY) <= Leaderboard::PlayerRank())
    return false;
  if (!boardSeen_) return true;
  const Achievement* missions = Achievement::Instance();
  if (missions == nullptr || !missions->data) return false;
  for (const Mission& m : missions->data->dailyMissions)
    if (m.achievement.id == "get-ranks" && !m.completed) return true;
  return false;
}

void Autopilot::Update() {
  engine::Input* input = engine::Input::Current();
  if (input == nullptr) return;
  if (PressScreens(*input)) {
    Release();
    return;
  }
  Gameplay* match = Gameplay::Instance();
  if (match == nullptr) return;
  CharacterBase* player = match->Player();
  if (!match->IsPlaying() || player == nullptr || !player->character) {
    Release();
    return;
  }
  CustomCharacter* body = player->character.Get();
  const engine::Vector3 at = body->Position();

  // The nearest opponent still on its feet, else any opponent.
  CharacterBase* foe = nullptr;
  float foeDistance = std::numeric_limits<float>::max();
  for (int pass = 0; pass < 2 && foe == nullptr; ++pass)
    for (auto& ref : match->characters) {
      CharacterBase* c = ref.Get();
      if (c == nullptr || c == player || !c->character || (pass == 0 && c->Death())) continue;
      float d = engine::Vector3::Distance(at, c->character->Position());
      if (d < foeDistance) {
        foe = c;
        foeDistance = d;
      }
    }
  engine::Vector3 goal = foe != nullptr ? foe->character->Position() : at;
  RefreshPickUps();
  Weapon* wanted = nullptr;
  if (!player->Holding())
    for (const auto& ref : weapons_) {
      Weapon* w = ref.Get();
      if (w == nullptr || w->IsPickedUp() || IsSkipped(w)) continue;
      float d = engine::Vector3::Distance(at, w->transform().Position());
      if (d < foeDistance * 0.6f) {
        goal = w->transform().Position();
        foeDistance = d;
        wanted = w;
      }
    }
  // A key lying in the arena is worth a detour: a won match with it opens the chest room.
  for (const auto& ref : keys_) {
    const Key* key = ref.Get();
    const engine::GameObject* model = key != nullptr ? key->model.Get() : nullptr;
    if (model == nullptr || !model->ActiveSelf()) continue;
    float d = engine::Vector3::Distance(at, key->transform().Position());
    if (d < foeDistance) {
      goal = key->transform().Position();
      foeDistance = d;
      wanted = nullptr;
    }
  }
  // A player who stands on a weapon that will not come (still locked, say) walks on.
  const double clock = engine::Time::TimeSinceStart();
  if (wanted != nullptr && engine::Vector3::Distance(at, wanted->transform().Position()) < 1.0f) {
    if (wanted != waitingFor_.Get()) {
      waitingFor_ = wanted;
      waitingSince_ = clock;
    } else if (clock - waitingSince_ > kGiveUpSeconds) {
      skipped_.emplace_back(wanted);
      waitingFor_ = nullptr;
    }
  }

  engine::Vector3 toGoal = goal - at;
  bool inRange = foe != nullptr && engine::Vector3::Distance(at, foe->character->Position()) <= player->AttackRange();
  // Close in, but stop pushing into the opponent once it is within reach.
  engine::Vector2 stick = toGoal.Magnitude() > 0.6f && !inRange
                              ? StickFor(Heading(at, goal), body->CameraTransform())
                              : engine::Vector2{};
  input->SetControlValue(kStickPath, stick, InstanceId());
  // A press, then a release, at about the pace a thumb taps (every 0.6 s): a press
  // on every frame would attack far more often than anyone can.
  bool press = inRange && !attackHeld_ && clock - lastPress_ >= kTapInterval;
  if (press) lastPress_ = clock;
  input->SetControlValue(kAttackPath, press ? 1.0f : 0.0f, InstanceId());
  attackHeld_ = press;
}

// Weapons and keys come and go only with the arena and the key spawner, so a look
// around the scene now and then is enough; what lies where is read fresh every frame.
void Autopilot::RefreshPickUps() {
  const double now = engine::Time::RealtimeSinceStartup();
  engine::Ref<Gameplay> match(Gameplay::Instance());
  if (match == pickUpsOf_ && now - pickUpsAt_ < kPickUpLookSeconds) return;
  pickUpsOf_ = match;
  pickUpsAt_ = now;
  weapons_.clear();
  for (Weapon* w : engine::Engine::Current()->FindObjectsOfType<Weapon>()) weapons_.emplace_back(w);
  keys_.clear();
  for (Key* k : engine::Engine::Current()->FindObjectsOfType<Key>()) keys_.emplace_back(k);
}

// Which way to walk toward `goal`: along the arena's navigation mesh, round the
// benches and crates in between, as a player steers round what they can see. The
// route is planned again when the goal has moved or a little time has passed (a
// fighter shoved off it); without a mesh, or with a goal off it, straight ahead.
engine::Vector3 Autopilot::Heading(engine::Vector3 at, engine::Vector3 goal) {
  const engine::NavMesh* mesh = engine::NavMesh::Current();
  if (mesh == nullptr) return goal - at;
  const double now = engine::Time::TimeSinceStart();
  if (mesh->Id() != routeMesh_ || now - routeAt_ > kReplanSeconds ||
      engine::Vector3::Distance(goal, routeGoal_) > kReplanGoalShift) {
    routeMesh_ = mesh->Id();
    routeAt_ = now;
    routeGoal_ = goal;
    routeNext_ = 1;
    if (!mesh->CalculatePath(at, goal, route_)) route_.corners.clear();
  }
  // Past the corners already reached (within a step, in the ground plane), and past a
  // corner from which the one after it is already in clear sight on the mesh: cutting
  // toward it early would scrape the obstacle's edge.
  auto flat = [](engine::Vector3 v) { return engine::Vector3{v.x, 0, v.z}; };
  engine::NavMeshHit wall;
  while (routeNext_ + 1 < route_.corners.size() &&
         (engine::Vector3::Distance(flat(at), flat(route_.corners[routeNext_])) < kCornerReached ||
          !mesh->Raycast(at, route_.corners[routeNext_ + 1], wall)))
    ++routeNext_;
  // The last corner is the goal itself, or as near as the mesh reaches: from there on,
  // and with no route at all, the goal is straight ahead.
  if (routeNext_ + 1 >= route_.corners.size()) return goal - at;
  return route_.corners[routeNext_] - at;
}

bool Autopilot::IsSkipped(const Weapon* w) const {
  for (const auto& ref : skipped_)
    if (ref.Get() == w) return true;
  return false;
}

void Autopilot::Release() {
  if (engine::Input* input = engine::Input::Current()) {
    input->ReleaseControl(kStickPath, InstanceId());
    input->ReleaseControl(kAttackPath, InstanceId());
  }
  attackHeld_ = false;
}

void Autopilot::OnDisable() { Release(); }
