#pragma once
// A headless runtime whose catalogues read small in-memory definitions, so that the
// cases do not depend on the shipped content, plus a listener for the skin event.
#include <gtest/gtest.h>

#include <any>
#include <set>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/data/Json.h"
#include "engine/data/Prefs.h"
#include "engine/data/Resources.h"
#include "game/foundation/EventManager.h"
#include "game/items/ArenaItem.h"
#include "game/items/OutfitItem.h"
#include "tests/support/TestWorld.h"

namespace items_test {

// {"type": "ItemDefine", "prefabFolder": folder, "list": [...]}
inline std::string DefineText(const std::string& folder, const std::vector<std::string>& list) {
  engine::Json::Value v = engine::Json::Value::object();
  v["type"] = "ItemDefine";
  v["prefabFolder"] = folder;
  v["list"] = list;
  return v.dump();
}

// Counts OnInteractiveSkin and what the outfit catalogue looked like when it came.
class SkinListener : public engine::Component {
  KA_COMPONENT(SkinListener)

 public:
  int events = 0;
  bool senderWasNull = true;
  bool paramWasEmpty = true;
  std::string currentSeen;

  void OnEnable() override {
    EventManager::Instance()->AddListener(GameEvent::OnInteractiveSkin, EventManager::OnEvent::Bind(this, &SkinListener::OnSkin));
  }
  void OnDisable() override {
    if (EventManager* bus = EventManager::Instance())
      bus->RemoveEvent(GameEvent::OnInteractiveSkin, EventManager::OnEvent::Bind(this, &SkinListener::OnSkin));
  }
  void OnSkin(GameEvent, engine::Component* sender, const std::any& param) {
    ++events;
    senderWasNull = senderWasNull && sender == nullptr;
    paramWasEmpty = paramWasEmpty && !param.has_value();
    currentSeen = OutfitItem::Instance()->Current();
  }
};

class ItemsFixture : public engine::test::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    AddDefines();
  }

  // A new engine drops in-memory texts, so they are added again after each start.
  void AddDefines() {
    engine::Resources::AddText("OutfitItem", DefineText("Outfits", outfitIds));
    engine::Resources::AddText("ArenaItem", DefineText("Arenas", arenaIds));
  }
  // An orderly quit (the store is written) and a new process on the same folder.
  void Restart() {
    E().Quit();
    Stop();
    Start();
    AddDefines();
  }

  // The catalogue read again from the current definitions and store, as a new process
  // would read it.
  template <class C>
  C* Reload() {
    C* c = C::Instance();
    c->Initialized = false;
    c->data.reset();
    c->define.reset();
    c->Init();
    return c;
  }
  // The outfit catalogue over this saved text.
  OutfitItem* WithSave(const std::string& text) {
    engine::Prefs::SetString(OutfitItem::SaveKey(), text);
    return Reload<OutfitItem>();
  }
  // The outfit catalogue over this list, with nothing saved.
  OutfitItem* WithOutfits(const std::vector<std::string>& list) {
    engine::Prefs::DeleteAll();
    engine::Resources::AddText("OutfitItem", DefineText("Outfits", list));
    return Reload<OutfitItem>();
  }

  SkinListener* Listen() { return engine::GameObject::Create("listener")->AddComponent<SkinListener>(); }

  // Every distinct result of `draw` over many draws.
  template <class F>
  static std::set<std::string> Draws(F draw, int count = 300) {
    std::set<std::string> seen;
    for (int i = 0; i < count; ++i) seen.insert(draw());
    return seen;
  }

  std::vector<std::string> outfitIds = {"a", "b", "c", "d"};
  std::vector<std::string> arenaIds = {"level-1", "level-2", "level-3"};
};

}  // namespace items_test
