#include "game/devtools/MatchRunner.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/Prefs.h"
#include "engine/data/SceneFile.h"
#include "game/devtools/Autopilot.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SceneMaster.h"
#include "game/match/CharacterBase.h"
#include "game/match/Gameplay.h"
#include "game/replay/Rewind.h"

KA_REGISTER_COMPONENT(MatchRunner)

// KNOCKABOUT_MATCH_TRACE=1 logs every fighter's place and health every 5 game seconds.
void MatchRunner::Start() {
  const char* trace = std::getenv("KNOCKABOUT_MATCH_TRACE");
  trace_ = trace != nullptr && *trace != '\0' && *trace != '0';
  played_ = firstMatch - 1;
  matches += played_;
  BeginMatch();
}

// The autopilot goes through the screens to the next match; the runner only watches.
void MatchRunner::BeginMatch() { phase_ = Phase::Loading; }

void MatchRunner::Update() {
  Gameplay* match = Gameplay::Instance();
  Autopilot* autopilot = gameObject().GetComponent<Autopilot>();
  const double now = engine::Time::TimeSinceStart();
  switch (phase_) {
    case Phase::Loading:
      // The autopilot presses start; the match is under way from then on.
      if (match != nullptr && match->IsPlaying()) {
        phase_ = Phase::Playing;
        startTime_ = now;
        knockOutsAtStart_ = CharacterBase::KnockOutCount();
      }
      break;
    case Phase::Playing:
      if (trace_ && match != nullptr && now >= nextTrace_) {
        nextTrace_ = now + 5.0;
        std::string line = "trace t=" + std::to_string(static_cast<int>(now - startTime_));
        for (auto& ref : match->characters) {
          CharacterBase* c = ref.Get();
          if (c == nullptr || !c->character) continue;
          engine::Vector3 p = c->character->Position();
          char buf[160];
          std::snprintf(buf, sizeof buf, " [%s (%.1f,%.1f,%.1f) hp=%.2f %s%s]", c->gameObject().Name().c_str(), p.x, p.y, p.z,
                        c->Health(), c->Standing() ? "up" : "down", c->isPlayer ? " player" : "");
          line += buf;
        }
        engine::Log::Info(line);
      }
      if (match != nullptr && match->CurrentState() == Gameplay::State::End) {
        endTime_ = now;
        won_ = Gameplay::Win();
        phase_ = Phase::Ending;
      } else if (now - startTime_ > kTimeoutSeconds) {
        endTime_ = now;
        knockOuts_ = CharacterBase::KnockOutCount() - knockOutsAtStart_;
        timedOut_ = true;
        Print(Line("timeout"));
        Fail();
      }
      break;
    case Phase::Ending:
      // The result screen pays the win as it opens.
      if (engine::Scenes().GetSceneByName(SceneName(SceneID::Result)) == nullptr) break;
      knockOuts_ = CharacterBase::KnockOutCount() - knockOutsAtStart_;
      phase_ = Phase::Reporting;
      [[fallthrough]];
    case Phase::Reporting: {
      // The line goes out once what it says is on disk as well, so that a run killed
      // right after it finds the coins and the level of its last line in its saves.
      const engine::PrefsStore* store = engine::PrefsStore::Current();
      const Profile* profile = Profile::Instance();
      // A store that plays on in memory never reaches the disk: there is nothing to wait for.
      // Nor does a sandboxed one (a replay's).
      const bool saved = store == nullptr || store->InMemory() || store->Sandboxed() ||
                         (store->PendingChanges() == 0 && (profile == nullptr || !profile->needSave));
      // Until then the result screen stays up: leaving it would start the next match.
      if (autopilot != nullptr) autopilot->holdTaps = !saved;
      if (!saved) break;
      Print(Line(won_ ? "won" : "lost"));
      if (played_ < matches) {
        BeginMatch();
      } else {
        // The last result screen stays up a moment, so a windowed run shows it.
        phase_ = Phase::Leaving;
        leavingSince_ = engine::Time::RealtimeSinceStartup();
      }
      break;
    }
    case Phase::Leaving:
      // The finishing blow watched again there (a scripted tap asks for it) plays to its
      // middle, the slowest of it, before the run quits: a windowed run's last picture
      // shows it.
      if (const replay::Rewind* rewind = replay::Rewind::Current(); rewind != nullptr && rewind->Playing()) {
        if (!rewindSince_) rewindSince_ = engine::Time::RealtimeSinceStartup();
        if (engine::Time::RealtimeSinceStartup() - *rewindSince_ < rewind->PlaybackSeconds() / 2) break;
      } else if (engine::Time::RealtimeSinceStartup() - leavingSince_ < kLastLookSeconds) {
        break;
      }
      phase_ = Phase::Done;
      finished_ = true;
      engine::Application::Quit();
      break;
    case Phase::Done:
      break;
  }
  if (phase_ == Phase::Playing) {
    // A match has its own timeout; the screens are watched again once it is over.
    screens_.clear();
  } else if (phase_ != Phase::Done && CheckStuck(autopilot)) {
    stuck_ = true;
    Fail();
  }
}

// "Nothing has changed" is: the same scenes loaded, in the same order, and the autopilot
// looking at the same button object (or at none). Every step through the screens
// changes one of these, since a tap that leads on opens or closes a scene. What does
// not lead on does not count: a screen that only animates, a button that blinks out
// for a moment after each tap (its guard against double taps) and comes back. Timed on
// the unscaled clock, so that a screen that stops the game's clock cannot stall unseen.
bool MatchRunner::CheckStuck(Autopilot* autopilot) {
  const double now = engine::Time::RealtimeSinceStartup();
  std::string scenes;
  for (engine::Scene* s : engine::Scenes().AllScenes()) scenes += (scenes.empty() ? "" : ", ") + s->Name();
  std::string screens = scenes + " |";
  if (autopilot != nullptr && autopilot->LookingAt() != nullptr)
    screens += " " + std::to_string(autopilot->LookingAt()->InstanceId());
  if (screens != screens_) {
    screens_ = std::move(screens);
    screensSince_ = now;
    return false;
  }
  if (now - screensSince_ < kStuckSeconds) return false;

  std::string what = "match runner: nothing has changed on the screens for " +
                     std::to_string(static_cast<int>(kStuckSeconds)) + " s with no match running; scenes: " +
                     (scenes.empty() ? std::string("none") : scenes);
  if (autopilot == nullptr || autopilot->LookingAt() == nullptr)
    what += "; no button to tap";
  else
    what += std::string("; the autopilot is at ") + autopilot->LookingAtPath() +
            (autopilot->LookingAtReachable() ? ", which its taps reach without leading on"
                                             : ", which a tap cannot reach");
  if (phase_ == Phase::Reporting)
    if (const engine::PrefsStore* store = engine::PrefsStore::Current())
      what += "; match " + std::to_string(played_ + 1) + "'s line waits for the store to be saved (" +
              std::to_string(store->PendingChanges()) + " changes pending)";
  engine::Log::Error(what);
  return true;
}

void MatchRunner::Fail() {
  if (onTimeout) onTimeout();
  phase_ = Phase::Done;
  finished_ = true;
  engine::Application::Quit();
}

std::string MatchRunner::Line(const char* result) const {
  Gameplay* match = Gameplay::Instance();
  Profile* profile = Profile::Instance();
  char line[512];
  std::snprintf(line, sizeof line, "match %d: arena=%s result=%s seconds=%.1f knockouts=%d coins=%d level=%d", played_ + 1,
                match != nullptr ? match->levelName.c_str() : "", result, endTime_ - startTime_, knockOuts_,
                profile != nullptr ? profile->Coins() : 0, profile != nullptr ? profile->Level() : 0);
  return line;
}

void MatchRunner::Print(const std::string& line) {
  ++played_;
  if (print) print(line);
}
