/*
 * Checks the review flow from request to answer: a request yields a ReviewInfo or an error a frame
 * later, launching with that info may show a dialog, and an answer closes it and completes the
 * flow on the next frame. Whether a dialog appears depends on state kept between flows, so the
 * fixture resets it around each test and Start marks a new launch.
 */
#include "engine/platform/StoreReview.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/ServiceSettings.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"
#include "tests/support/TestWorld.h"

namespace engine::StoreReview {
namespace {

class StoreReviewTest : public test::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ServiceSettings::Reset();
    Reset();
  }
  void TearDown() override {
    Reset();
    ServiceSettings::Reset();
    RuntimeTest::TearDown();
  }

  // What one request's callback delivered, with the number of times it ran.
  struct Flow {
    int calls = 0;
    std::optional<ReviewInfo> info;
    ReviewErrorCode code = ReviewErrorCode::NoError;
  };
  Flow Request() {
    Flow a;
    // The callback writes into a local variable, so the frame below has to run it before this
    // function returns.
    ReviewManager().RequestReviewFlow([&a](std::optional<ReviewInfo> info, ReviewErrorCode code) {
      ++a.calls;
      a.info = info;
      a.code = code;
    });
    EXPECT_EQ(a.calls, 0) << "never inside the request";
    RunFrames(1);
    return a;
  }
};

TEST_F(StoreReviewTest, RequestAnswersWithInfoOrTheConfiguredError) {
  struct Case {
    const char* setting;
    ReviewErrorCode code;
  };
  // An empty setting means no error. An unknown name is not ignored: it counts as
  // ErrorRequestingFlow and adds one warning.
  for (const Case& c : {Case{"", ReviewErrorCode::NoError}, Case{"PlayStoreNotFound", ReviewErrorCode::PlayStoreNotFound},
                        Case{"ErrorRequestingFlow", ReviewErrorCode::ErrorRequestingFlow},
                        Case{"nonsense", ReviewErrorCode::ErrorRequestingFlow}}) {
    SCOPED_TRACE(c.setting);
    ServiceSettings::Override("review_request_error", c.setting);
    LogCapture log;
    const Flow a = Request();
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.code, c.code);
    EXPECT_EQ(a.info.has_value(), c.code == ReviewErrorCode::NoError);
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), std::string(c.setting) == "nonsense" ? 1 : 0);
  }
  EXPECT_STREQ(ToString(ReviewErrorCode::ErrorLaunchingFlow), "ErrorLaunchingFlow");
}

TEST_F(StoreReviewTest, DialogAnswersAreLoggedAndCloseIt) {
  // An answer of 0 stars is the dismissal.
  struct Case {
    int stars;
    const char* line;
  };
  // "Not now" first: a rating would end the asking for good.
  for (const Case& c : {Case{0, "Review dialog dismissed"}, Case{5, "Review dialog answered: 5 stars"}}) {
    SCOPED_TRACE(c.stars);
    Start();  // each answer in a launch of its own
    const Flow a = Request();
    ASSERT_TRUE(a.info);
    int done = 0;
    ReviewManager().LaunchReviewFlow(*a.info, [&] { ++done; });
    EXPECT_TRUE(DialogShowing());
    ASSERT_NE(E().FindGameObject("ReviewDialog"), nullptr);
    // A rating out of range is refused and leaves the dialog open for the valid answer that
    // follows.
    EXPECT_FALSE(Answer(6));
    LogCapture log;
    EXPECT_TRUE(Answer(c.stars));
    EXPECT_EQ(log.Count(LogLevel::Info, c.line), 1);
    EXPECT_FALSE(DialogShowing());
    // The dialog is gone at once, but the completion waits for the next frame.
    EXPECT_EQ(done, 0);
    RunFrames(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(E().FindGameObject("ReviewDialog"), nullptr);
    EXPECT_FALSE(Answer(3)) << "nothing left to answer";
    // One in each round, as the count begins again with Start.
    EXPECT_EQ(DialogsShown(), 1);
  }
}

// Like a phone's store, it decides for itself: once per launch, and never after a rating.
TEST_F(StoreReviewTest, TheStoreAsksOncePerLaunchAndNeverAfterARating) {
  // One launch of the flow. For rows without a dialog, why is also the reason expected in the log,
  // so its wording has to match.
  struct Step {
    bool newLaunch;
    int answer;  // -1: expect no dialog
    const char* why;
  };
  // A dismissal holds for the current launch, so the third step asks again; the 4 stars given
  // there end the asking, even in the new launch of the fourth step.
  const Step steps[] = {
      {false, 0, "first ask"},
      {false, -1, "already asked this launch"},
      {true, 4, "a new launch asks again"},
      {true, -1, "the player has rated"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.why);
    if (step.newLaunch) Start();
    const Flow a = Request();
    ASSERT_TRUE(a.info);
    int done = 0;
    LogCapture log;
    ReviewManager().LaunchReviewFlow(*a.info, [&] { ++done; });
    if (step.answer < 0) {
      EXPECT_FALSE(DialogShowing());
      EXPECT_EQ(log.Count(LogLevel::Info, std::string("Review dialog not shown: ") + step.why), 1);
    } else {
      EXPECT_TRUE(Answer(step.answer));
    }
    RunFrames(1);
    EXPECT_EQ(done, 1) << "the flow completes either way";
  }
}

TEST_F(StoreReviewTest, StarButtonAnswersThroughThePointer) {
  const Flow a = Request();
  ReviewManager().LaunchReviewFlow(*a.info);
  ReviewManager().LaunchReviewFlow(*a.info);  // one dialog at a time
  EXPECT_EQ(DialogsShown(), 1);
  RunFrames(1);
  GameObject* star = E().FindGameObject("Star4");
  ASSERT_NE(star, nullptr);
  LogCapture log;
  // Taps the middle of the star on screen, so the answer comes through input and the button
  // instead of a direct call to Answer.
  Input::Current()->Tap(UiLayout::ScreenRect(*star->GetComponent<RectTransform>()).Center());
  RunFrames(2);
  EXPECT_EQ(log.Count("Review dialog answered: 4 stars"), 1);
  EXPECT_FALSE(DialogShowing());
}

}  // namespace
}  // namespace engine::StoreReview
