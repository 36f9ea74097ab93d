/*
 * Follows the player's record from the setters of Profile, through the write into the preferences
 * store, to the file on disk and the next start. The tests look at three levels: the live object,
 * the store read through engine::Prefs, and the database read by OnDisk over a second connection.
 * A change reaches the store when a frame runs, but the disk needs a checkpoint, a pause or a
 * quit. Stop followed by Start plays a new process on the same data, so the profile is fetched
 * again through Instance() afterwards.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "game/foundation/EventManager.h"
#include "game/foundation/Profile.h"
#include "game/foundation/UserSettings.h"
#include "tests/engine/data/SqliteShim.h"
#include "tests/game/foundation/OnDisk.h"
#include "tests/support/TestWorld.h"

namespace {

// Listens for coin events and reads the balance back from the profile inside the callback, which
// ties the event to the moment the new value is visible. The start value -1 differs from a fresh
// balance of 0, so an event that read 0 could be told from no event.
class CoinCounter : public engine::Component {
 public:
  int events = 0;
  int lastSeen = -1;
  void OnEnable() override { EventManager::Instance()->AddListener(GameEvent::OnCoinChange, EventManager::OnEvent::Bind(this, &CoinCounter::OnCoin)); }
  // The event's own arguments are ignored on purpose of the check: if the event came before the
  // new value was stored, the fifth change below would leave 40 in lastSeen instead of 50.
  void OnCoin(GameEvent, engine::Component*, const std::any&) {
    ++events;
    lastSeen = Profile::Instance()->Coins();
  }
};

using ProfileTest = engine::test::RuntimeTest;
using foundation_test::OnDisk;
using foundation_test::ValueOr;

TEST_F(ProfileTest, FreshInstallHasDefaultsAndWarnsOnce) {
  engine::LogCapture log;
  Profile* p = Profile::Instance();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Profile::Instance(), p);
  EXPECT_EQ(p->Coins(), 0);
  EXPECT_EQ(p->Gem(), 0);
  EXPECT_EQ(p->Level(), 1);
  EXPECT_EQ(p->KeyAmount(), 0);
  EXPECT_EQ(p->PlayerName(), "Player");
  EXPECT_TRUE(p->FirstOpen());
  EXPECT_FALSE(p->VIP());
  EXPECT_FALSE(p->RateShowed());
  EXPECT_TRUE(p->Initialized);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Init game data!"), 1);
  // The frames give a pending save the chance to happen, so the missing key shows that creating
  // and reading the profile does not count as a change.
  RunFrames(3);
  EXPECT_FALSE(engine::Prefs::HasKey(Profile::SAVE_NAME)) << "nothing is written until something changes";
}

TEST_F(ProfileTest, ChangesInOneFrameCostOneWriteAndEveryEvent) {
  auto* counter = engine::GameObject::Create("counter")->AddComponent<CoinCounter>();
  Profile* p = Profile::Instance();
  RunFrames(1);
  // The count is taken after a frame has run and later checks are relative to it, so a write
  // during start-up would not disturb them.
  int writes = p->WriteCount();
  for (int i = 1; i <= 5; ++i) p->SetCoins(p->Coins() + 10);
  EXPECT_EQ(counter->events, 5);
  EXPECT_EQ(counter->lastSeen, 50) << "listeners see the new value";
  RunFrames(1);
  EXPECT_EQ(p->WriteCount(), writes + 1);
  p->SetCoins(p->Coins());  // same value: still an event and a write
  RunFrames(1);
  EXPECT_EQ(counter->events, 6);
  EXPECT_EQ(p->WriteCount(), writes + 2);
  // Idle frames must leave the count alone; a pending mark that was not cleared after its write
  // would raise it here.
  RunFrames(2);
  EXPECT_EQ(p->WriteCount(), writes + 2);
  EXPECT_NE(engine::Prefs::GetString(Profile::SAVE_NAME).find("\"coins\":50"), std::string::npos);
}

TEST_F(ProfileTest, SavedFormIsTheRecordInFieldOrder) {
  Profile* p = Profile::Instance();
  p->SetCoins(120);
  p->SetPlayerName("Kira");
  RunFrames(1);
  // Key and text are spelled out as literals, so a renamed key or member, a new field or a changed
  // order fails here. Records already stored by players depend on the same names.
  EXPECT_EQ(engine::Prefs::GetString("user.dat"),
            R"({"vip":false,"firstOpen":true,"rateShowed":false,"coins":120,"gem":0,"level":1,"keyAmount":0,"playerName":"Kira"})");
}

TEST_F(ProfileTest, FirstOpenTurnsFalseOnlyAtAnOrderlyQuit) {
  Profile::Instance()->SetGem(7);
  RunFrames(1);
  E().SetApplicationPaused(true);  // paused, then the process is killed
  Stop();
  Start();
  EXPECT_TRUE(Profile::Instance()->FirstOpen());
  EXPECT_EQ(Profile::Instance()->Gem(), 7);
  // The first restart came without a quit and kept both the gems and the first-open mark; this
  // quit is the step that turns the mark false for the next start.
  E().Quit();
  Stop();
  Start();
  EXPECT_FALSE(Profile::Instance()->FirstOpen());
  EXPECT_EQ(Profile::Instance()->Gem(), 7);
}

TEST_F(ProfileTest, PauseWritesEvenWithoutChanges) {
  Profile* p = Profile::Instance();
  RunFrames(1);
  int writes = p->WriteCount();
  E().SetApplicationPaused(true);
  EXPECT_EQ(p->WriteCount(), writes + 1);
  EXPECT_TRUE(engine::Prefs::HasKey("user.dat"));
}

TEST_F(ProfileTest, UnreadableSaveStartsFreshButIsKept) {
  engine::Prefs::SetString("user.dat", "{ this is not json");
  engine::Prefs::Save();
  Stop();
  Start();
  engine::LogCapture log;
  Profile* p = Profile::Instance();
  EXPECT_EQ(p->Coins(), 0);
  EXPECT_EQ(p->Level(), 1);
  // The log tells the two fresh starts apart: a new install warns with this text, an unreadable
  // save does not.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Init game data!"), 0);
  // The bad text is found again under a second key, so a later save under the usual key cannot
  // overwrite the only copy.
  EXPECT_EQ(engine::Prefs::GetString(Profile::UNREADABLE_SAVE_NAME), "{ this is not json");
}

TEST_F(ProfileTest, OlderSaveWithMissingMembersKeepsNewRecordValues) {
  // Stored before the first Instance() call of the test, because that is when the record is read.
  // Level then stays 1 rather than 0, which shows that absent members keep their defaults.
  engine::Prefs::SetString("user.dat", R"({"coins":5})");
  Profile* p = Profile::Instance();
  EXPECT_EQ(p->Coins(), 5);
  EXPECT_EQ(p->Level(), 1);
  EXPECT_EQ(p->PlayerName(), "Player");
}

TEST_F(ProfileTest, ClearUserDataWipesEveryKey) {
  Profile* p = Profile::Instance();
  p->SetCoins(99);
  UserSettings::Instance()->SetSoundOn(false);
  RunFrames(1);
  engine::LogCapture log;
  Profile::ClearUserData();
  EXPECT_EQ(log.Count("Init game data!"), 1);
  // The pointer from before the wipe is still used: the live profile is reset in place, so callers
  // holding it see the fresh values.
  EXPECT_EQ(p->Coins(), 0);
  EXPECT_TRUE(UserSettings::Instance()->SoundOn());
  EXPECT_FALSE(engine::Prefs::HasKey("user.dat")) << "the fresh record waits for the next change";
}

// A checkpoint right after a change: the pending record goes into the store at once
// and onto the disk by the end of the frame, while the game keeps running.
TEST_F(ProfileTest, ACheckpointPutsThePendingRecordOnDiskByTheEndOfTheFrame) {
  Profile* p = Profile::Instance();
  RunFrames(1);
  // OnDisk opens the database without the create flag, so the file must exist by this point.
  OnDisk disk(DataDir());
  p->SetCoins(200);
  p->SetKeyAmount(3);
  Profile::Checkpoint();
  EXPECT_FALSE(p->needSave);
  EXPECT_NE(engine::Prefs::GetString(Profile::SAVE_NAME).find("\"coins\":200"), std::string::npos);
  RunFrames(1);
  const std::string saved = ValueOr(disk.Value(Profile::SAVE_NAME));
  EXPECT_NE(saved.find("\"coins\":200"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"keyAmount\":3"), std::string::npos) << saved;

  // Without a checkpoint a change waits for the next one (or a pause, or the quit).
  p->SetCoins(300);
  // These frames move the 300 coins no further than the store; the disk must still hold the exact
  // text of the checkpoint with 200.
  RunFrames(5);
  EXPECT_EQ(ValueOr(disk.Value(Profile::SAVE_NAME)), saved);
  Profile::Checkpoint();
  RunFrames(1);
  EXPECT_NE(ValueOr(disk.Value(Profile::SAVE_NAME)).find("\"coins\":300"), std::string::npos);
}

TEST_F(ProfileTest, ACheckpointNeverCreatesTheProfile) {
  engine::LogCapture log;
  Profile::Checkpoint();
  RunFrames(1);
  // Looked up by object name because asking Instance() would itself create the profile.
  EXPECT_EQ(E().FindGameObject("Profile (Singleton)"), nullptr);
  EXPECT_TRUE(log.Entries().empty());
}

// The player's store is held by another connection when the game opens it: the game
// plays on from a fresh profile, in memory, and the player's progress is still there
// at the next start.
TEST_F(ProfileTest, AStoreLockedAtStartKeepsThePlayersProgress) {
  Profile* p = Profile::Instance();
  p->SetCoins(1000);
  p->SetLevel(11);
  E().Quit();
  Stop();

  sqlite_shim::Scope shim;  // the busy timeout passes at once
  {
    OnDisk other(DataDir());
    // The lock must be held before Start() and until after Quit(), so that the whole session runs
    // without the file. No data is changed under it, and the block's end closes the connection
    // before the next start.
    other.Exec("BEGIN EXCLUSIVE");
    engine::LogCapture log;
    Start();
    EXPECT_TRUE(R().Prefs().InMemory());
    Profile* fresh = Profile::Instance();
    EXPECT_EQ(fresh->Coins(), 0);
    fresh->SetCoins(100);
    fresh->SetLevel(2);
    Profile::Checkpoint();
    RunFrames(2);
    E().SetApplicationPaused(true);
    E().Quit();
    EXPECT_TRUE(R().Prefs().SaveFailedAtQuit()) << "the session's progress was lost";
    other.Exec("COMMIT");
  }
  Stop();
  Start();
  EXPECT_FALSE(R().Prefs().InMemory());
  // 1000 coins and level 11 come from the first session; 100 and 2 would mean the in-memory
  // session had replaced the player's record.
  EXPECT_EQ(Profile::Instance()->Coins(), 1000);
  EXPECT_EQ(Profile::Instance()->Level(), 11);
}

}  // namespace
