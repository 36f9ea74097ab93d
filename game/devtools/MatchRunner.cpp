#include "game/devtools/MatchRunner.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/SceneFile.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SceneMaster.h"
#include "game/match/CharacterBase.h"
#include "game/match/Gameplay.h"

KA_REGISTER_COMPONENT(MatchRunner)

// KNOCKABOUT_MATCH_TRACE=1 logs every fighter's place and health every 5 game seconds.
void MatchRunner::Start() {
  const char* trace = std::getenv("KNOCKABOUT_MATCH_TRACE");
  trace_ = trace != nullptr && *trace != '\0' && *trace != '0';
  BeginMatch();
}

// The autopilot goes through the screens to the next match; the runner only watches.
void MatchRunner::BeginMatch() { phase_ = Phase::Loading; }

void MatchRunner::Update() {
  Gameplay* match = Gameplay::Instance();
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
        timedOut_ = true;
        Report("timeout");
        if (onTimeout) onTimeout();
        phase_ = Phase::Done;
        finished_ = true;
        engine::Application::Quit();
      }
      break;
    case Phase::Ending:
      if (engine::Scenes().GetSceneByName(SceneName(SceneID::Result)) != nullptr) {
        Report(won_ ? "won" : "lost");
        if (played_ < matches) {
          BeginMatch();
        } else {
          // The last result screen stays up a moment, so a windowed run shows it.
          phase_ = Phase::Leaving;
          leavingSince_ = engine::Time::RealtimeSinceStartup();
        }
      }
      break;
    case Phase::Leaving:
      if (engine::Time::RealtimeSinceStartup() - leavingSince_ >= kLastLookSeconds) {
        phase_ = Phase::Done;
        finished_ = true;
        engine::Application::Quit();
      }
      break;
    case Phase::Done:
      break;
  }
}

void MatchRunner::Report(const char* result) {
  ++played_;
  Gameplay* match = Gameplay::Instance();
  Profile* profile = Profile::Instance();
  char line[512];
  std::snprintf(line, sizeof line, "match %d: arena=%s result=%s seconds=%.1f knockouts=%d coins=%d level=%d", played_,
                match != nullptr ? match->levelName.c_str() : "", result, endTime_ - startTime_,
                CharacterBase::KnockOutCount() - knockOutsAtStart_, profile != nullptr ? profile->Coins() : 0,
                profile != nullptr ? profile->Level() : 0);
  if (print) print(line);
}
