/*
 * Checks start-up, activation counting and the overlay notice of the social service, whose state
 * is shared by the process. Callbacks are queued and run with the next frame, so tests step a
 * frame before looking at a result. Reset goes back to the uninitialized state.
 */
#include "engine/platform/Social.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/ServiceSettings.h"
#include "tests/support/TestWorld.h"

namespace engine::Social {
namespace {

class SocialTest : public test::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ServiceSettings::Reset();
    Reset();
  }
  void TearDown() override {
    ServiceSettings::Reset();
    RuntimeTest::TearDown();
  }
};

TEST_F(SocialTest, InitCompletesOnTheNextFrameUnlessTheSettingFailsIt) {
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail);
    Reset();
    ServiceSettings::Override("social_fail_init", fail ? "true" : "false");
    int completions = 0;
    // A failed start completes as well; IsInitialized tells the two outcomes apart.
    Init([&] { ++completions; }, [](bool) {});
    EXPECT_EQ(completions, 0) << "never inside Init";
    EXPECT_FALSE(IsInitialized());
    RunFrames(1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(IsInitialized(), !fail);
  }
}

TEST_F(SocialTest, ActivationCountsOnlyOnceInitialized) {
  ActivateApp();
  EXPECT_EQ(ActivationCount(), 0);
  Init({}, {});
  RunFrames(1);
  ActivateApp();
  ActivateApp();
  EXPECT_EQ(ActivationCount(), 2);
  Reset();
  EXPECT_EQ(ActivationCount(), 0);
  EXPECT_FALSE(IsInitialized());
}

TEST_F(SocialTest, OverlayReportsWhetherTheGameIsShown) {
  std::vector<bool> shown;
  Init({}, [&](bool isGameShown) { shown.push_back(isGameShown); });
  RunFrames(1);
  // Both changes arrive in the same frame, in order and unmerged.
  SetOverlayShown(true);
  SetOverlayShown(false);
  EXPECT_TRUE(shown.empty());
  RunFrames(1);
  EXPECT_EQ(shown, (std::vector<bool>{false, true}));
}

TEST_F(SocialTest, ResetDropsACompletionStillQueued) {
  bool completed = false;
  Init([&] { completed = true; }, {});
  Reset();
  // One frame more than a queued completion needs.
  RunFrames(2);
  EXPECT_FALSE(completed);
  EXPECT_FALSE(IsInitialized());
}

}  // namespace
}  // namespace engine::Social
