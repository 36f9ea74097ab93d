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

  void Init();
  void ChangeState(State state);
  void Play();
  void EndGame();
  void OpenHome();
  void OnStartGame();
  void OnEndGame();

  void Awake() override;
  void OnDestroy() override;
  static void ResetForNewProcess();

 private:
  // Stand-ins for an arena or a player's outfit that the save names but the game lacks;
  // null (after a warning) when there is none.
  std::shared_ptr<const engine::Prefab> FallBackArena(ArenaItem& arenas, const std::string& lastArena);
  std::shared_ptr<const engine::Prefab> FallBackOutfit(OutfitItem& outfits, const std::string& missing);

  static inline engine::Ref<Gameplay> instance_;
  static inline bool win_ = false;
  engine::Ref<CharacterBase> player_;
  State state_ = State::None;
};
