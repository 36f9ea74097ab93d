#pragma once
// The match controller: builds the arena and its fighters at creation, waits in
// warm-up, starts every fighter on Play(), and ends the match as soon as one dies.
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/CameraConfiner2D.h"
#include "engine/camera/CameraTargetGroup.h"
#include "engine/core/Component.h"
#include "game/match/Level.h"

class ArenaItem;
class CharacterBase;
class OutfitItem;
namespace engine {
struct Prefab;
}

class Gameplay : public engine::Component {
  KA_COMPONENT(Gameplay)

 public:
  enum class State { None = 0, WarmUp = 1, Play = 2, End = 3 };

  template <class F>
  static void DeclareFields(F& f) {
    f("targetGroup", &Gameplay::targetGroup);
    f("confiner", &Gameplay::confiner);
    f("winFX", &Gameplay::winFX);
    f("knockOutBanner", &Gameplay::knockOutBanner);
  }

  // The live match controller; null when there is none.
  static Gameplay* Instance() { return instance_.Get(); }
  // The outcome of the last match: false from Init until the match has ended.
  static bool Win() { return win_; }

  State CurrentState() const { return state_; }
  bool IsPlaying() const { return state_ == State::Play; }
  CharacterBase* Player() const;

  std::vector<engine::Ref<CharacterBase>> characters;
  engine::Ref<Level> level;
  std::string levelName;
  engine::Ref<engine::CameraTargetGroup> targetGroup;
  engine::Ref<engine::CameraConfiner2D> confiner;
  engine::Ref<engine::GameObject> winFX;
  // "K.O.!", shown when a fighter is knocked out for good and the match ends.
  engine::Ref<engine::GameObject> knockOutBanner;

  // The game all but stops for `realSeconds` (a heavy blow's hit-stop). A second one
  // while the first runs keeps the longer end. Let go of at the end of the match and
  // whenever the match goes away.
  void HitStop(float realSeconds);
  bool HittingStop() const { return hitStopUntil_ > 0; }
  static constexpr float kHitStopScale = 0.05f;
  // The killing blow plays in deeper slow motion that eases back into the death's.
  void KillingBlowSlowMotion();
  static constexpr float kKillingBlowScale = 0.2f;
  static constexpr float kKillingBlowSeconds = 1.0f;  // real time to ease back
  // A fighter is out for good (CharacterBase::Die, before the match ends): "K.O.!",
  // its sound, and the win or loss heard a moment later.
  void OnKnockOut(CharacterBase& fighter);
  // Where the win effect floats over the winner's body.
  static constexpr float kWinFXHeight = 2.4f;

  void Init();
  void ChangeState(State state);
  void Play();
  void EndGame();
  void OpenHome();
  void OnStartGame();
  void OnEndGame();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  static void ResetForNewProcess();

 private:
  // Stand-ins for an arena or a player's outfit that the save names but the game lacks;
  // null (after a warning) when there is none.
  std::shared_ptr<const engine::Prefab> FallBackArena(ArenaItem& arenas, const std::string& lastArena);
  std::shared_ptr<const engine::Prefab> FallBackOutfit(OutfitItem& outfits, const std::string& missing);

  static inline engine::Ref<Gameplay> instance_;
  static inline bool win_ = false;
  void FollowWinner();
  engine::Ref<CharacterBase> player_;
  State state_ = State::None;
  // Real-time marks (RealtimeSinceStartup); 0 or less when not running.
  double hitStopUntil_ = 0;
  double killingBlowAt_ = 0;
  double knockOutAt_ = 0;
  double outcomeSoundAt_ = 0;
};
