#include "game/foundation/EventManager.h"

#include <algorithm>

bool EventManager::OnEvent::operator==(const OnEvent& other) const {
  if (invoke_ == nullptr || other.invoke_ == nullptr) return invoke_ == other.invoke_;
  return ownerId_ == other.ownerId_ && *methodType_ == *other.methodType_ && method_ == other.method_;
}

void EventManager::Awake() {
  // The scene manager keeps its listeners for the engine's whole life, longer than
  // this bus may live.
  engine::Ref<EventManager> self(this);
  if (engine::Engine* engine = engine::Engine::Current())
    engine->Scenes().AddSceneLoaded([self](engine::Scene&, engine::LoadSceneMode) {
      if (EventManager* bus = self.Get()) bus->RemoveRedundancies();
    });
}

void EventManager::AddListener(GameEvent Event_Type, OnEvent listener) {
  std::shared_ptr<ListenerList>& list = Listeners[Event_Type];
  if (list == nullptr) list = std::make_shared<ListenerList>();
  list->push_back(listener);
}

void EventManager::RemoveEvent(GameEvent Event_Type, const OnEvent& onEvent) {
  auto it = Listeners.find(Event_Type);
  if (it == Listeners.end() || it->second == nullptr) return;
  ListenerList& list = *it->second;
  auto found = std::find(list.begin(), list.end(), onEvent);
  if (found != list.end()) list.erase(found);
}

void EventManager::RemoveEvent(GameEvent Event_Type) { Listeners.erase(Event_Type); }

void EventManager::PostNotification(GameEvent Event_Type, engine::Component* Sender, const std::any& Param) {
  auto it = Listeners.find(Event_Type);
  if (it == Listeners.end() || it->second == nullptr) return;
  // Our own hold on the list: a listener may take it out of the table.
  std::shared_ptr<ListenerList> list = it->second;
  for (size_t i = 0; i < list->size(); ++i) {
    // A copy: the call may grow the list and move its entries.
    OnEvent listener = (*list)[i];
    // A dead owner's entry stays where it is (removal shifts the walk) but is not called.
    if (!listener.Alive()) continue;
    listener(Event_Type, Sender, Param);
  }
}

void EventManager::RemoveRedundancies() {
  std::map<GameEvent, std::shared_ptr<ListenerList>> kept;
  for (auto& [id, list] : Listeners) {
    if (list == nullptr) continue;
    for (size_t i = list->size(); i-- > 0;)
      if (!(*list)[i]) list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
    if (!list->empty()) kept.emplace(id, list);
  }
  Listeners = std::move(kept);
}
