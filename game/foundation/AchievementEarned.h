#pragma once
// Mission progress as any game part reports it: GameEvent::OnTriggerAchievement with
// an AchievementEarned (the mission id and how much was done). The missions manager
// (game/screens/Missions.h) lists the ids the game reports.
#include <string>

#include "game/foundation/EventManager.h"

struct AchievementEarned {
  std::string id;
  int amount = 0;
};

// Nothing when the event bus is gone (the game is shutting down).
inline void ReportMissionProgress(const std::string& id, int amount = 1) {
  if (EventManager* bus = EventManager::InstanceIfAlive())
    bus->PostNotification(GameEvent::OnTriggerAchievement, nullptr, AchievementEarned{id, amount});
}
