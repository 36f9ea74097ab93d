/*
 * Runs one match from building the arena to handing over to the result screen. Awake builds
 * everything through Init and waits in WarmUp; Play and EndGame then move the state on, each
 * telling the fighters in turn. Update drives the timed effects from real-time marks, so slowing
 * the game does not stretch them. Hit-stop and killing-blow slow motion are separate TimeScale
 * requests, each keyed by the address of its own mark. The outcome is static, so it can still be
 * read after the controller is gone.
 */
#include "game/match/Gameplay.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/SceneFile.h"
#include "engine/tween/Tween.h"
#include "game/foundation/EventManager.h"
#include "game/foundation/SceneMaster.h"
#include "game/foundation/SoundManager.h"
#include "game/foundation/TimeScale.h"
#include "game/items/ArenaItem.h"
#include "game/items/OutfitItem.h"
#include "game/match/CharacterBase.h"
#include "game/match/FighterLook.h"
#include "game/match/PlayerSpawner.h"
#include "game/services/Services.h"

KA_REGISTER_COMPONENT(Gameplay)

namespace {
// Exists only for its initialiser, which registers the reset before the game runs. Statics would
// otherwise carry the last outcome into a restarted process.
const bool kReset = [] {
  engine::Engine::AddStaticReset([] { Gameplay::ResetForNewProcess(); });
  return true;
}();
}  // namespace

void Gameplay::ResetForNewProcess() {
  instance_ = nullptr;
  win_ = false;
}

CharacterBase* Gameplay::Player() const { return player_.Get(); }

void Gameplay::Awake() {
  instance_ = this;
  FighterLook::Install();
  // Init runs while the state is still None, so code it calls does not see WarmUp until the arena
  // and fighters are built.
  if (state_ != State::WarmUp) {
    Init();
    state_ = State::WarmUp;
  }
}

void Gameplay::OnDestroy() {
  // Cleared only if it still points here: a newer controller may have put itself in place before
  // this one is destroyed.
  if (instance_.Get() == this) instance_ = nullptr;
  // However the match goes (its scene unloaded, HOME), it never leaves the game slowed.
  TimeScale::ReleaseAll();
}

void Gameplay::HitStop(float realSeconds) {
  // Measured in real time because the game itself runs at 0.05 meanwhile: 0.1 s counted in game
  // time would last 2 s. With a stop running until 10.10, a call at 10.05 for 0.03 s gives 10.08,
  // and the later end, 10.10, is kept.
  const double until = engine::Time::RealtimeSinceStartup() + realSeconds;
  hitStopUntil_ = std::max(hitStopUntil_, until);
  TimeScale::Request(&hitStopUntil_, kHitStopScale);
}

void Gameplay::KillingBlowSlowMotion() {
  killingBlowAt_ = engine::Time::RealtimeSinceStartup();
  TimeScale::Request(&killingBlowAt_, kKillingBlowScale);
}

void Gameplay::OnKnockOut(CharacterBase&) {
  const double now = engine::Time::RealtimeSinceStartup();
  knockOutAt_ = now;
  // Only the time is set here. Whether the win or the loss is heard is decided when the sound
  // plays, since win_ is not settled until OnEndGame.
  outcomeSoundAt_ = now + 1.1;
  if (engine::GameObject* banner = knockOutBanner.Get()) banner->SetActive(true);
  if (SoundManager* sound = SoundManager::Instance()) sound->PlaySFX(SFXConst::KNOCK_OUT());
}

void Gameplay::Update() {
  const double now = engine::Time::RealtimeSinceStartup();
  // Zeroing the mark makes the release happen once and turns HittingStop false.
  if (hitStopUntil_ > 0 && now >= hitStopUntil_) {
    hitStopUntil_ = 0;
    TimeScale::Release(&hitStopUntil_);
  }
  if (killingBlowAt_ > 0) {
    // t runs from 0 to 1 over kKillingBlowSeconds. Halfway, the scale is 0.2 + 0.8 * 0.25 = 0.4;
    // at 1 the request is dropped, leaving whatever other slow motion is still requested.
    const float t = static_cast<float>(now - killingBlowAt_) / kKillingBlowSeconds;
    if (t >= 1) {
      killingBlowAt_ = 0;
      TimeScale::Release(&killingBlowAt_);
    } else {
      // Eases out: long at the slowest, then quickly back to the death's own pace.
      TimeScale::Request(&killingBlowAt_, kKillingBlowScale + (1 - kKillingBlowScale) * t * t);
    }
  }
  if (engine::GameObject* banner = knockOutBanner.Get(); banner != nullptr && knockOutAt_ > 0) {
    // Slams in large and settles.
    const float t = std::min(1.0f, static_cast<float>(now - knockOutAt_) / 0.22f);
    // Starts at 1.9 times full size, is at 1.225 after 0.11 s and reaches 1 at 0.22 s. knockOutAt_
    // is not cleared, so the banner is then held at 1.
    banner->transform().SetLocalScale(engine::Vector3::One() * (1.0f + 0.9f * (1 - t) * (1 - t)));
  }
  if (outcomeSoundAt_ > 0 && now >= outcomeSoundAt_) {
    outcomeSoundAt_ = 0;
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySFX(win_ ? SFXConst::MATCH_WIN() : SFXConst::MATCH_LOSE());
  }
  FollowWinner();
}

// Runs every frame so the effect stays over a winner who is still moving. OnEndGame shows the
// effect only on a win, so an inactive one means there is nobody to follow.
void Gameplay::FollowWinner() {
  engine::GameObject* fx = winFX.Get();
  CharacterBase* player = Player();
  if (fx == nullptr || player == nullptr || !fx->ActiveSelf() || !player->character) return;
  fx->transform().SetPosition(player->character->Position() + engine::Vector3{0, kWinFXHeight, 0});
}

// Order matters here: the level comes first because fighters are spawned under it, and every
// fighter must exist before the second loop gathers and initialises them. A level already placed
// under this object is used as it is, and levelName is then left alone.
void Gameplay::Init() {
  win_ = false;
  if (SoundManager* sound = SoundManager::Instance()) sound->SetVolumeMultiplier(0.5f);
  level = gameObject().GetComponentInChildren<Level>();

  ArenaItem* arenas = ArenaItem::Instance();
  OutfitItem* outfits = OutfitItem::Instance();
  const std::string lastArena = arenas != nullptr ? arenas->LastArena() : std::string();
  if (arenas != nullptr && lastArena.empty()) arenas->ClearOwned();
  if (!level) {
    // No last arena means the tutorial level. Otherwise the catalogue picks among the owned
    // arenas, given the last one played.
    levelName = lastArena.empty() ? "level-tutorial" : (arenas != nullptr ? arenas->RandomOwnedItem(lastArena) : "");
    auto prefab = arenas != nullptr ? arenas->GetLevelPrefab(levelName) : nullptr;
    if (!prefab && arenas != nullptr) prefab = FallBackArena(*arenas, lastArena);
    if (engine::GameObject* spawned = engine::Instantiate(prefab, &transform()))
      level = spawned->GetComponentInChildren<Level>();
  }
  // Measured before anyone stands in it.
  if (level) level->SolidBounds();

  for (PlayerSpawner* spawner : gameObject().GetComponentsInChildren<PlayerSpawner>()) {
    if (outfits == nullptr || !level) break;
    const std::string skin = spawner->Skin();
    auto prefab = outfits->GetPrefab(skin);
    if (!prefab && spawner->Type() == PlayerSpawner::PlayerType::Player) prefab = FallBackOutfit(*outfits, skin);
    if (!prefab) continue;
    engine::GameObject* fighter = engine::Instantiate(prefab.get(), spawner->transform().Position(),
                                                      spawner->transform().Rotation(), &level->transform());
    if (fighter == nullptr) continue;
    // Must be set before the loop below, where it chooses player_ and the camera weight, and where
    // the fighter's own Init runs.
    if (auto* c = fighter->GetComponent<CharacterBase>()) c->isPlayer = spawner->Type() == PlayerSpawner::PlayerType::Player;
  }

  characters.clear();
  // Searches the whole tree, so fighters already placed in the scene join the match along with
  // those just spawned.
  for (CharacterBase* c : gameObject().GetComponentsInChildren<CharacterBase>()) {
    characters.emplace_back(c);
    if (c->isPlayer) player_ = c;
    c->Init();
    if (auto* group = targetGroup.Get(); group != nullptr && c->character)
      group->AddMember(&c->character->transform(), c->isPlayer ? 1.0f : 0.8f, 1.0f);
    // The camera's limits are stretched to the level's size. Each fighter's pass sets the same
    // value, so repeating it changes nothing.
    if (engine::CameraConfiner2D* c2 = confiner.Get(); c2 != nullptr && c2->BoundingShape() != nullptr && level)
      c2->BoundingShape()->transform().SetLocalScale({level->Size().x, level->Size().y, 0});
  }
}

// A save can name an arena that the game does not have (an old or edited save): the
// match is then played in the arena the catalogue would choose without it, else its
// default arena, rather than in none at all.
std::shared_ptr<const engine::Prefab> Gameplay::FallBackArena(ArenaItem& arenas, const std::string& lastArena) {
  // A copy, because levelName is overwritten once a substitute is found. If none is found,
  // levelName keeps the missing name.
  const std::string missing = levelName;
  // Has to come before the candidate list, which is filled in full, random pick included, before
  // the loop starts.
  if (arenas.NewestItem() == missing) arenas.SetNewestItem("");
  std::shared_ptr<const engine::Prefab> prefab;
  for (const std::string& name : {arenas.RandomOwnedItem(lastArena), arenas.DefaultItem()}) {
    if (name.empty() || name == missing) continue;
    if ((prefab = arenas.GetLevelPrefab(name))) {
      levelName = name;
      break;
    }
  }
  engine::Log::Warning("Arena '" + missing + "' has no template; " +
                       (prefab ? "playing '" + levelName + "' instead" : "no arena to play instead"));
  return prefab;
}

// The player's equipped outfit may likewise be one the game does not have: the fighter
// then wears the default outfit (or the first listed one that exists), so that the
// player is never missing from the match.
std::shared_ptr<const engine::Prefab> Gameplay::FallBackOutfit(OutfitItem& outfits, const std::string& missing) {
  // The default goes first so that it wins over the order of the list. It may turn up again in the
  // list, which only repeats a failed lookup.
  std::vector<std::string> candidates{outfits.DefaultItem()};
  if (auto define = outfits.Define()) candidates.insert(candidates.end(), define->list.begin(), define->list.end());
  for (const std::string& name : candidates) {
    if (name.empty() || name == missing) continue;
    if (auto prefab = outfits.GetPrefab(name)) {
      engine::Log::Warning("Outfit '" + missing + "' has no template; the player wears '" + name + "' instead");
      return prefab;
    }
  }
  engine::Log::Warning("Outfit '" + missing + "' has no template and no other outfit has one");
  return nullptr;
}

void Gameplay::ChangeState(State state) {
  if (state == state_) return;
  switch (state) {
    case State::End:
      OnEndGame();
      break;
    case State::Play:
      // A finished match cannot go back to Play. Returning here skips the assignment below, so the
      // state stays End; only WarmUp or None can follow it.
      if (state_ == State::End) return;
      OnStartGame();
      break;
    case State::WarmUp:
      Init();
      break;
    case State::None:
      break;
  }
  state_ = state;
}

// Further calls do nothing, so fighters are started and the level start is announced once per
// match.
void Gameplay::Play() {
  if (state_ == State::Play || state_ == State::End) return;
  OnStartGame();
  state_ = State::Play;
}

void Gameplay::EndGame() {
  if (state_ == State::End) return;
  OnEndGame();
  // Set after OnEndGame, so fighters told of the end still find the earlier state in CurrentState.
  state_ = State::End;
}

void Gameplay::OpenHome() {
  if (SceneMaster* sm = SceneMaster::Instance()) {
    // Home is asked for before the match scene is closed. Without a SceneMaster the match simply
    // stays open.
    sm->OpenScene(SceneID::Home);
    sm->CloseScene(SceneID::Gameplay);
  }
}

void Gameplay::OnStartGame() {
  for (auto& ref : characters)
    if (CharacterBase* c = ref.Get()) c->OnStartGame();
  if (ArenaItem* arenas = ArenaItem::Instance()) arenas->Play(levelName);
  // Posted after the fighters have started. The name labels listen for this event to fill
  // themselves in.
  if (EventManager* bus = EventManager::Instance()) bus->PostNotification(GameEvent::OnLevelStart, this);
  if (OutfitItem* outfits = OutfitItem::Instance(); outfits != nullptr && outfits->SuggestItem() == outfits->Current())
    outfits->SetSuggestItem("");
  if (auto* stats = ZenobySDK::StatManager::Instance()) stats->LogSelectLevel("", level ? level->levelNumber : 0);
}

void Gameplay::OnEndGame() {
  CharacterBase* player = Player();
  // The player wins if their fighter can still get up; a missing fighter or behaviour counts as a
  // loss. It is settled before the fighters hear of the end, so nothing they do in OnEndGame
  // alters the result.
  win_ = player != nullptr && player->Behaviour() != nullptr && player->Behaviour()->CanGetUp();
  if (engine::GameObject* fx = winFX.Get()) {
    // Placed before it shows, so that its first burst is already over the winner.
    if (win_ && player->character) fx->transform().SetPosition(player->character->Position() + engine::Vector3{0, kWinFXHeight, 0});
    // On a loss this also hides an effect left showing.
    fx->SetActive(win_);
  }
  for (auto& ref : characters)
    if (CharacterBase* c = ref.Get()) c->OnEndGame();

  // Real time: the death's slow motion must not stretch the wait.
  const bool win = win_;
  // The callback takes copies and a Ref rather than this controller, which may be gone three
  // seconds later. If the level has gone too, only the finish log is skipped.
  engine::Ref<Level> finishedLevel = level;
  engine::Tweening::DelayedCall(
      3.0f,
      [win, finishedLevel] {
        // Back to full speed exactly, whatever slowed the end (the death, a last hit-stop).
        TimeScale::ReleaseAll();
        if (SceneMaster* sm = SceneMaster::Instance()) sm->OpenScene(SceneID::Result);
        if (auto* ads = ZenobySDK::AdsManager::Instance()) ads->ShowInterstitial();
        if (Level* l = finishedLevel.Get())
          if (auto* stats = ZenobySDK::StatManager::Instance()) stats->LogFinishLevel("", l->levelNumber, win);
        if (auto* review = ZenobySDK::InAppReviewManager::Instance()) review->RequestReview();
      },
      true);
}
