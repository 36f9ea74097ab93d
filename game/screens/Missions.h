#pragma once
// Daily missions. Each calendar day a few missions are drawn from the definitions in
// the data asset "Missions/AchievementData"; game parts report progress by posting
// GameEvent::OnTriggerAchievement with an AchievementEarned. A completed mission pops
// up a notice and can be claimed in the missions menu for 50 gems, which fly into the
// menu's gem counter and are paid when they arrive.
//
// Ids reported by the game:
//   "get-ranks"   ranks climbed on the leaderboard (the leaderboard, after its climb)
//   "knock-out"   a knock-out the player's fighter dealt (fists or a weapon it used)
//   "win-match"   a won match (result screen)
//   "play-match"  a finished match, won or lost (result screen)
//   "collect-key" a key that reached the profile (result screen)
//   "pick-weapon" a weapon the player's fighter picked up
//
// The manager lives in the boot scene `Main`, which stays loaded for the whole run, so
// that progress made in a match reaches it; its menu and notice are its children.
#include <any>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/data/Json.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/foundation/AchievementEarned.h"
#include "game/foundation/EventManager.h"
#include "game/items/SceneEvent.h"

class CollectAnimation;

// One mission definition.
struct AchievementEntity {
  std::string id;
  std::string name;
  std::string description;  // {0} receives the target count
  int32_t minRequire = 1;
  int32_t maxRequire = 1;  // excluded, unless equal to minRequire
  int32_t multipleRequire = 1;
  KA_JSON_MEMBERS(id, name, description, minRequire, maxRequire, multipleRequire)
};

struct AchievementData {
  std::vector<AchievementEntity> achievements;
  KA_JSON_MEMBERS(achievements)

  static constexpr const char* kDefaultPath = "Missions/AchievementData";
  // Null when the asset is missing or unreadable (logged).
  static std::shared_ptr<const AchievementData> Load(const std::string& path);
};

// One drawn daily mission.
struct Mission {
  AchievementEntity achievement;
  int32_t require = 1;
  int32_t current = 0;
  bool completed = false;
  bool claimed = false;
  KA_JSON_MEMBERS(achievement, require, current, completed, claimed)

  // r uniform in [minRequire, maxRequire) (minRequire when they are equal), times
  // multipleRequire; progress 0.
  static Mission New(const AchievementEntity& definition);
};

struct AchievementSave {
  int32_t lastDay = 0;
  std::vector<Mission> dailyMissions;
  KA_JSON_MEMBERS(lastDay, dailyMissions)
};

// The description's {0} replaced by `require`.
std::string FormatMissionText(std::string_view text, int value);

class MissionItemView : public engine::Component, public SceneCallTarget {
  KA_COMPONENT(MissionItemView)

 public:
  static constexpr int REWARD_GEM = 50;

  template <class F>
  static void DeclareFields(F& f) {
    f("nameText", &MissionItemView::nameText);
    f("descText", &MissionItemView::descText);
    f("progressText", &MissionItemView::progressText);
    f("iconImage", &MissionItemView::iconImage);
    f("claimButton", &MissionItemView::claimButton);
    f("collectAnimation", &MissionItemView::collectAnimation);
    f("completedObject", &MissionItemView::completedObject);
  }

  engine::Ref<engine::Text> nameText;
  engine::Ref<engine::Text> descText;
  engine::Ref<engine::Text> progressText;
  engine::Ref<engine::Image> iconImage;
  engine::Ref<engine::Button> claimButton;
  engine::Ref<CollectAnimation> collectAnimation;
  engine::Ref<engine::GameObject> completedObject;
  std::optional<Mission> mission;

  void Init(const Mission& _mission);
  void Refresh();
  void OnClaimClick();
  bool CallByName(const std::string& method) override;
};

class Achievement : public engine::Component, public SceneCallTarget {
  KA_COMPONENT(Achievement)

 public:
  static constexpr const char* SAVE_NAME = "ACHIEVEMENT_SAVE_NAME";
  // The notice slides in, stays, slides out (unscaled seconds).
  static constexpr float kNoticeInSeconds = 0.35f;
  static constexpr float kNoticeHoldSeconds = 2.2f;

  template <class F>
  static void DeclareFields(F& f) {
    f("achievementList", &Achievement::achievementListPath);
    f("menu", &Achievement::menu);
    f("notice", &Achievement::notice);
    f("missionName", &Achievement::missionName);
    f("missionDesc", &Achievement::missionDesc);
    f("missionIcon", &Achievement::missionIcon);
  }

  static Achievement* Instance();

  std::string achievementListPath = AchievementData::kDefaultPath;
  std::shared_ptr<const AchievementData> achievementList;
  std::optional<AchievementSave> data;
  bool Initialized = false;
  bool showing = false;
  std::deque<Mission> noticeQueue;
  std::vector<engine::Ref<MissionItemView>> missions;
  engine::Ref<engine::GameObject> menu;
  // The pop-up; its RectTransform is what the notice animation moves.
  engine::Ref<engine::GameObject> notice;
  engine::Ref<engine::Text> missionName;
  engine::Ref<engine::Text> missionDesc;
  engine::Ref<engine::Image> missionIcon;

  void Init();
  void InitDaily();
  void Save();
  bool HasNew();
  void Claim(const std::string& id);
  void OpenMenu();
  void CloseMenu();
  bool MenuOpen() const;
  void Refresh();
  void OnMissionComplete(const std::string& id);
  void OnShowComplete();
  void OnTriggerAchievement(GameEvent id, engine::Component* sender, const std::any& param);
  bool CallByName(const std::string& method) override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void ShowNotice(const Mission& m);
  engine::TweenHandle noticeTween_;
  engine::Vector2 noticeHome_{};
  bool noticeHomeKnown_ = false;
};

// Opens the missions menu; wears a badge while a completed mission waits to be claimed.
class MissionButton : public engine::Component, public SceneCallTarget {
  KA_COMPONENT(MissionButton)

 public:
  template <class F>
  static void DeclareFields(F& f) {
    f("noticeAnimation", &MissionButton::noticeAnimation);
  }

  engine::Ref<engine::GameObject> noticeAnimation;

  void Open();
  void RefreshBadge();
  void OnMissionNotice(GameEvent id, engine::Component* sender, const std::any& param);
  bool CallByName(const std::string& method) override;
  void OnEnable() override;
  void OnDisable() override;
};
