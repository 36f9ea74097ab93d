/*
 * Boots the game from the Home scene and checks how the profile and the singletons behave across a
 * quit.
 */
#include <gtest/gtest.h>

#include "engine/data/Prefs.h"
#include "game/foundation/Boot.h"
#include "game/foundation/Profile.h"
#include "game/foundation/SceneMaster.h"
#include "tests/support/TestWorld.h"

namespace {

// The way the executable starts: Home, which brings in Main.
class BootTest : public engine::test::RuntimeTest {
 protected:
  void Boot() {
    E().Scenes().LoadScene(SceneName(SceneID::Home));
    RunFrames(3);
  }
};

TEST_F(BootTest, BootLoadsTheProfileAndAQuitSavesIt) {
  engine::LogCapture log;
  Boot();
  EXPECT_TRUE(GameManager::Initialized());
  EXPECT_EQ(log.Count("Init game data!"), 1);
  EXPECT_TRUE(Profile::Instance()->FirstOpen());
  E().Quit();
  // The profile in memory still said first open above; the saved text must already say false for
  // the next run.
  EXPECT_EQ(engine::Prefs::GetString("user.dat").find("\"firstOpen\":false") != std::string::npos, true);
  // The second run starts from the first one's save, so it must not initialise the data again.
  Stop();
  Start();
  engine::LogCapture second;
  Boot();
  EXPECT_EQ(second.Count("Init game data!"), 0);
  EXPECT_FALSE(Profile::Instance()->FirstOpen());
}

TEST_F(BootTest, SingletonsSayTheyAreGoneAfterTheQuit) {
  Boot();
  E().Quit();
  // Captured after the quit, so the count covers only the Instance call below.
  engine::LogCapture log;
  EXPECT_EQ(Profile::Instance(), nullptr);
  EXPECT_EQ(log.Count("[Singleton] Instance 'Profile' already destroyed. Returning null."), 1);
}

}  // namespace
