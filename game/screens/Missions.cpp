/*
 * Draws up to three missions for the day, counts progress on them, announces completions and
 * handles claims. The Achievement instance holds the state: Awake loads it, OnTriggerAchievement
 * raises the counters, and completed missions wait in noticeQueue, which Update works off one
 * pop-up at a time. Menu rows hold copies of the missions, so a claim goes back to the manager by
 * id. Manager and rows post OnMissionNotice after a change, and the button answers by asking
 * HasNew again. A change to the saved state lasts beyond the run only once Save has written it.
 */
#include "game/screens/Missions.h"

#include <algorithm>
#include <utility>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/Prefs.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SoundManager.h"
#include "game/items/CollectAnimation.h"

KA_REGISTER_COMPONENT(MissionItemView)
KA_REGISTER_COMPONENT(Achievement)
KA_REGISTER_COMPONENT(MissionButton)

namespace {

Achievement* g_instance = nullptr;

// Exists for the side effect of its initializer: it registers a reset at static initialization, so
// that the engine's static reset does not leave g_instance pointing at a manager from before.
[[maybe_unused]] const bool kInstanceReset = [] {
  engine::Engine::AddStaticReset([] { g_instance = nullptr; });
  return true;
}();

constexpr engine::Color kClaimColor{0.25f, 0.68f, 0.31f, 1};
constexpr engine::Color kClaimLockedColor{0.35f, 0.38f, 0.45f, 1};

// The mission's icon lies at the resource path equal to its id; none when missing.
std::string IconPath(const std::string& id) {
  return id.empty() || engine::Resources::Resolve(id, {".png"}).empty() ? std::string() : id;
}

void SetShown(engine::GameObject* object, bool shown) {
  if (object != nullptr) object->SetActive(shown);
}

}  // namespace

std::shared_ptr<const AchievementData> AchievementData::Load(const std::string& path) {
  auto text = engine::Resources::LoadText(path);
  // A missing asset gives null without an error of its own here; Init then warns that there are no
  // definitions. Text that is present but cannot be parsed is logged below first.
  if (!text) return nullptr;
  auto asset = std::make_shared<AchievementData>();
  if (!engine::Json::FromJson(*text, *asset)) {
    engine::Log::Error("AchievementData asset '" + path + "' could not be read");
    return nullptr;
  }
  return asset;
}

Mission Mission::New(const AchievementEntity& definition) {
  Mission m;
  m.achievement = definition;
  // Equal bounds would make a range with nothing in it, as the upper one is excluded. With
  // minRequire 2, maxRequire 5 and multipleRequire 10 the target is 20, 30 or 40.
  const int r = definition.minRequire == definition.maxRequire
                    ? definition.minRequire
                    : engine::Random::Range(definition.minRequire, definition.maxRequire);
  m.require = r * definition.multipleRequire;
  m.current = 0;
  return m;
}

std::string FormatMissionText(std::string_view text, int value) {
  std::string out(text);
  const std::string number = std::to_string(value);
  // Each search resumes behind the number just inserted, so every placeholder is replaced and
  // inserted text is not scanned again: "{0} of {0}" with 3 becomes "3 of 3".
  for (size_t at = out.find("{0}"); at != std::string::npos; at = out.find("{0}", at + number.size()))
    out.replace(at, 3, number);
  return out;
}

// ---------------------------------------------------------------------------------------
// The manager

Achievement* Achievement::Instance() { return g_instance; }

void Achievement::Awake() {
  g_instance = this;
  Init();
}

void Achievement::OnDestroy() {
  if (g_instance == this) g_instance = nullptr;
}

// Leaves `data` filled whatever happens: from the save, or fresh when there is none, when it does
// not parse or when reading it throws. Methods that check only Initialized rely on this. A
// definition list that is already set is kept.
void Achievement::Init() {
  if (!achievementList) achievementList = AchievementData::Load(achievementListPath);
  if (!achievementList) engine::Log::Warning("No mission definitions at '" + achievementListPath + "'");
  // Whatever the saved text holds, a fresh state is the way out.
  try {
    if (engine::Prefs::HasKey(SAVE_NAME)) {
      AchievementSave parsed;
      // Parsing goes into a local first, so a save that fails halfway cannot leave a partly filled
      // state in `data`.
      if (engine::Json::FromJson(engine::Prefs::GetString(SAVE_NAME), parsed)) data = std::move(parsed);
    } else {
      data = AchievementSave{};
      engine::Log::Warning("Init Achievement data!");
    }
  } catch (...) {
    data.reset();
  }
  if (!data) data = AchievementSave{};
  InitDaily();
  Initialized = true;
}

void Achievement::InitDaily() {
  const int today = engine::Clock::LocalDayOfMonth();
  const size_t k = achievementList ? achievementList->achievements.size() : 0;
  // Without definitions the day is not recorded, so a later start that does find them can still
  // draw on the same day.
  if (today != data->lastDay && k > 0) {
    const size_t n = k > 3 ? 3 : k - 1;
    std::vector<std::pair<float, const AchievementEntity*>> keyed;
    keyed.reserve(k);
    // Each definition gets a random key, and the ones with the lowest keys are taken after
    // sorting. That draws without repeats: no list entry can come up twice in a day. The pointers
    // stay valid because the list is not changed here.
    for (const AchievementEntity& e : achievementList->achievements) keyed.emplace_back(engine::Random::Value(), &e);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    data->dailyMissions.clear();
    // Mission::New copies the definition, so a saved mission keeps its name, text and target even
    // if the asset changes later that day.
    for (size_t i = 0; i < n; ++i) data->dailyMissions.push_back(Mission::New(*keyed[i].second));
    data->lastDay = today;
  }
  Save();
}

void Achievement::Save() {
  if (!data) return;
  // A failure to serialize or store is swallowed: the state in memory stays as it is, and play
  // goes on.
  try {
    engine::Prefs::SetString(SAVE_NAME, engine::Json::ToJson(*data));
    // A claim or a completion is worth keeping through a crash.
    engine::Prefs::RequestSave();
  } catch (...) {
  }
}

bool Achievement::HasNew() {
  // Makes sure `data` holds a value before the loop reads it.
  if (!Initialized) Init();
  for (const Mission& m : data->dailyMissions)
    if (m.completed && !m.claimed) return true;
  return false;
}

// Marks the first mission with this id and saves. It pays nothing: the gems are added by the row
// that calls it.
void Achievement::Claim(const std::string& id) {
  if (!data) return;
  for (Mission& m : data->dailyMissions)
    if (m.achievement.id == id) {
      m.claimed = true;
      break;
    }
  Save();
}

void Achievement::OpenMenu() {
  SetShown(menu.Get(), true);
  // Progress made while the menu was closed has not reached the rows, since OnTriggerAchievement
  // refreshes only an open menu.
  Refresh();
}

void Achievement::CloseMenu() { SetShown(menu.Get(), false); }

bool Achievement::MenuOpen() const {
  const engine::GameObject* m = menu.Get();
  // A menu that is switched on under an inactive parent counts as closed.
  return m != nullptr && m->ActiveInHierarchy();
}

void Achievement::Refresh() {
  if (!Initialized) return;
  missions.clear();
  // Rows are collected afresh on each call and matched to missions by position. With five rows and
  // three missions the last two rows are hidden; missions beyond the last row are not shown.
  for (MissionItemView* row : gameObject().GetComponentsInChildren<MissionItemView>(true)) missions.emplace_back(row);
  for (size_t i = 0; i < missions.size(); ++i) {
    MissionItemView* row = missions[i].Get();
    if (row == nullptr) continue;
    const bool bound = i < data->dailyMissions.size();
    row->gameObject().SetActive(bound);
    if (bound) row->Init(data->dailyMissions[i]);
  }
}

void Achievement::OnEnable() {
  if (EventManager* bus = EventManager::Instance()) {
    bus->AddListener(GameEvent::OnTriggerAchievement, EventManager::OnEvent::Bind(this, &Achievement::OnTriggerAchievement));
    // Buttons enabled before this manager existed have hidden their badge; this notice makes them
    // look again.
    bus->PostNotification(GameEvent::OnMissionNotice, this, std::string());
  }
}

void Achievement::OnDisable() {
  // The object and method must be the same pair that OnEnable bound.
  if (EventManager* bus = EventManager::InstanceIfAlive())
    bus->RemoveEvent(GameEvent::OnTriggerAchievement, EventManager::OnEvent::Bind(this, &Achievement::OnTriggerAchievement));
}

void Achievement::OnTriggerAchievement(GameEvent, engine::Component*, const std::any& param) {
  // The pointer form of any_cast gives null for a parameter of another type instead of throwing,
  // so such an event is ignored.
  const auto* earned = std::any_cast<AchievementEarned>(&param);
  if (earned == nullptr || !data) return;
  // Walks by index and fetches the mission anew each round, because the notice posted below runs
  // other code that may change the vector.
  for (size_t i = 0; i < data->dailyMissions.size(); ++i) {
    Mission& m = data->dailyMissions[i];
    if (m.completed || m.achievement.id != earned->id) continue;
    m.current += earned->amount;
    if (m.current >= m.require) {
      // Surplus progress is dropped: with a target of 3, a count of 2 and an amount of 2, the row
      // shows 3/3 and not 4/3.
      m.current = m.require;
      const std::string id = m.achievement.id;  // `m` may move once the notice is posted
      // Comes before the notice, because listeners call HasNew, which has to find the mission
      // completed already.
      OnMissionComplete(id);
      if (EventManager* bus = EventManager::InstanceIfAlive()) bus->PostNotification(GameEvent::OnMissionNotice, this, id);
    }
  }
  // Also covers progress that completed nothing, which has not been saved up to here.
  Save();
  if (MenuOpen()) Refresh();
}

void Achievement::OnMissionComplete(const std::string& id) {
  for (Mission& m : data->dailyMissions)
    if (m.achievement.id == id && !m.completed) {
      m.completed = true;
      // Queues a copy, so the pop-up can still be shown after the daily list has changed. The test
      // on `completed` keeps a mission from being announced twice.
      noticeQueue.push_back(m);
    }
  Save();
}

void Achievement::Update() {
  // `showing` stays set from ShowNotice until OnShowComplete, so notices that arrive together are
  // played one after another.
  if (showing || noticeQueue.empty()) return;
  // Copied out first, since pop_front destroys the element.
  Mission next = noticeQueue.front();
  noticeQueue.pop_front();
  ShowNotice(next);
}

// The pop-up: slides down from above the top edge, waits, slides back, then reports
// its end. Unscaled time, so the slow motion at a match's end does not stretch it.
void Achievement::ShowNotice(const Mission& m) {
  showing = true;
  if (engine::Text* t = missionName.Get()) t->SetText(m.achievement.name);
  if (engine::Text* t = missionDesc.Get()) t->SetText(FormatMissionText(m.achievement.description, m.require));
  if (engine::Image* i = missionIcon.Get()) i->SetSprite(IconPath(m.achievement.id));
  if (SoundManager* sound = SoundManager::Instance()) sound->PlaySFX(SFXConst::UI_CLAIM());
  engine::GameObject* pop = notice.Get();
  engine::RectTransform* rt = pop != nullptr ? pop->GetComponent<engine::RectTransform>() : nullptr;
  if (rt == nullptr) {
    // With nothing to animate the notice ends at once; otherwise `showing` would stay set and
    // block the rest of the queue.
    OnShowComplete();
    return;
  }
  // The resting position is read only the first time. Later the pop-up may still stand where an
  // animation left it, and reading that would shift its home.
  if (!noticeHomeKnown_) {
    noticeHome_ = rt->AnchoredPosition();
    noticeHomeKnown_ = true;
  }
  pop->SetActive(true);
  const engine::Vector2 home = noticeHome_;
  const engine::Vector2 away = home + engine::Vector2{0, 400};
  rt->SetAnchoredPosition(away);
  engine::Ref<engine::RectTransform> rtRef(rt);
  engine::Ref<Achievement> self(this);
  auto place = [rtRef, home, away](float t) {
    if (engine::RectTransform* r = rtRef.Get()) r->SetAnchoredPosition(away + (home - away) * t);
  };
  // 0.35 in, 2.2 held and 0.35 out make 2.9 seconds. The tween runs linearly from 0 to that total,
  // so its value is the elapsed time in seconds.
  const float total = 2 * kNoticeInSeconds + kNoticeHoldSeconds;
  noticeTween_ = engine::Tweening::Float(0.0f, total, total, [place](float s) {
    // `in` rises during the first 0.35 seconds and `out` during the last. At s = 0.175 the pop-up
    // is halfway down, 200 above home; from 0.35 to 2.55 it rests there; at 2.725 it is halfway
    // back.
    const float in = std::clamp(s / kNoticeInSeconds, 0.0f, 1.0f);
    const float out = std::clamp((s - kNoticeInSeconds - kNoticeHoldSeconds) / kNoticeInSeconds, 0.0f, 1.0f);
    place(in * (1 - out));
  });
  noticeTween_.SetUpdate(true).SetEase(engine::Ease::Linear).SetTarget(this);
  noticeTween_.OnComplete([self] {
    if (Achievement* a = self.Get()) a->OnShowComplete();
  });
  // A tween that is not running after setup may never report its end, so the notice is finished
  // here. Running OnShowComplete twice in a row does no harm, as it only clears the flag and hides
  // the pop-up.
  if (!noticeTween_.IsActive()) OnShowComplete();
}

void Achievement::OnShowComplete() {
  showing = false;
  // With more notices waiting the pop-up stays active, and the next ShowNotice moves it back above
  // the edge.
  if (engine::GameObject* pop = notice.Get(); pop != nullptr && noticeQueue.empty()) pop->SetActive(false);
}

bool Achievement::CallByName(const std::string& method) {
  if (method == "OpenMenu") OpenMenu();
  else if (method == "CloseMenu") CloseMenu();
  else return false;
  return true;
}

// ---------------------------------------------------------------------------------------
// A row of the menu

void MissionItemView::Init(const Mission& _mission) {
  // The row keeps its own copy, so later changes in the manager show only after another Init.
  mission = _mission;
  Refresh();
}

void MissionItemView::Refresh() {
  if (!mission) return;
  const Mission& m = *mission;
  if (engine::Text* t = nameText.Get()) t->SetText(m.achievement.name);
  if (engine::Text* t = descText.Get()) t->SetText(FormatMissionText(m.achievement.description, m.require));
  if (engine::Text* t = progressText.Get()) t->SetText(std::to_string(m.current) + "/" + std::to_string(m.require));
  if (engine::Image* i = iconImage.Get()) i->SetSprite(IconPath(m.achievement.id));
  if (engine::Button* b = claimButton.Get()) {
    // An unfinished mission shows a locked button, a completed one an active button, and a claimed
    // one no button but completedObject instead.
    b->SetInteractable(m.completed);
    b->gameObject().SetActive(!m.claimed);
    // Buttons here do not tint themselves: a claim not yet earned is drawn greyed out.
    if (engine::Image* face = b->gameObject().GetComponent<engine::Image>())
      face->SetColor(m.completed ? kClaimColor : kClaimLockedColor);
  }
  SetShown(completedObject.Get(), m.claimed);
}

void MissionItemView::OnClaimClick() {
  // The gems land with the icons; the mission is marked claimed at once, so a second
  // tap meanwhile finds no claim to make.
  auto pay = [] {
    if (Profile* p = Profile::Instance()) {
      p->SetGem(p->Gem() + REWARD_GEM);
      Profile::Checkpoint();
    }
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySFX(SFXConst::UI_COIN());
  };
  if (CollectAnimation* fly = collectAnimation.Get()) fly->Play(pay);
  else pay();
  if (engine::Button* b = claimButton.Get()) b->SetInteractable(false);
  if (SoundManager* sound = SoundManager::Instance()) sound->PlaySFX(SFXConst::UI_CLAIM());
  Achievement* manager = Achievement::Instance();
  if (mission && manager != nullptr) {
    const std::string id = mission->achievement.id;
    manager->Claim(id);
    // Claim changed the manager's mission; this brings the row's copy in line, so that the Refresh
    // below hides the button.
    mission->claimed = true;
    if (EventManager* bus = EventManager::InstanceIfAlive()) bus->PostNotification(GameEvent::OnMissionNotice, this, id);
    Refresh();
  }
}

bool MissionItemView::CallByName(const std::string& method) {
  if (method != "OnClaimClick") return false;
  OnClaimClick();
  return true;
}

// ---------------------------------------------------------------------------------------
// The button

void MissionButton::Open() {
  if (Achievement* a = Achievement::Instance()) a->OpenMenu();
}

void MissionButton::RefreshBadge() {
  Achievement* a = Achievement::Instance();
  // Asks the manager for the current state instead of reading the event, so one handler serves
  // completions, claims and the manager's start. Without a manager the badge is hidden.
  SetShown(noticeAnimation.Get(), a != nullptr && a->HasNew());
}

void MissionButton::OnMissionNotice(GameEvent, engine::Component*, const std::any&) { RefreshBadge(); }

void MissionButton::OnEnable() {
  if (EventManager* bus = EventManager::Instance())
    bus->AddListener(GameEvent::OnMissionNotice, EventManager::OnEvent::Bind(this, &MissionButton::OnMissionNotice));
  // Notices posted while the button was disabled did not reach it, so the badge is worked out
  // again.
  RefreshBadge();
}

void MissionButton::OnDisable() {
  if (EventManager* bus = EventManager::InstanceIfAlive())
    bus->RemoveEvent(GameEvent::OnMissionNotice, EventManager::OnEvent::Bind(this, &MissionButton::OnMissionNotice));
}

bool MissionButton::CallByName(const std::string& method) {
  if (method != "Open") return false;
  Open();
  return true;
}
