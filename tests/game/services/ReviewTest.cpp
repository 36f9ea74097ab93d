/*
 * Checks when the review prompt may be asked for: the start counter must exceed a remote
 * threshold, and the time must be later than the last request plus a remote interval. The tests
 * set the counter and last request through the stored preferences, the two limits through remote
 * values and the time by pinning the clock. A request is recognised by the stored time moving to
 * the pinned now, or by the dialog count.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "engine/platform/StoreReview.h"
#include "game/services/InAppReviewManager.h"
#include "game/services/Timestamp.h"
#include "tests/game/services/ServicesTestSupport.h"

namespace {

using services_test::ServicesTest;
using ZenobySDK::InAppReviewManager;

constexpr int64_t kT = 1800000000;

class ReviewTest : public ServicesTest {
 protected:
  // A manager whose start has not been counted yet, so the test sets the counter itself.
  InAppReviewManager& Manager() { return *InAppReviewManager::Instance(); }
  // Remote values are text, so the numbers are converted here. They can be changed between
  // requests without a new launch, which the case table relies on.
  void SetGates(int startedNumber, int nextShowSec) {
    SetRemoteValues({{"ns_rate_app_started_number", std::to_string(startedNumber)},
                     {"ns_rate_next_show_sec", std::to_string(nextShowSec)}});
  }
};

TEST_F(ReviewTest, BothGatesAreStrict) {
  Launch();
  struct Case {
    const char* why;
    int counter;
    int64_t last;
    int interval;
    int64_t now;
    bool asks;
  };
  // With an interval of 86400, a request at kT + 86400 is refused because now must be greater than
  // last + interval; one second more passes.
  const Case cases[] = {
      {"fresh install, first start", 1, 0, 0, kT, false},
      {"fifth start is not more than five", 5, 0, 0, kT, false},
      {"sixth start", 6, 0, 0, kT, true},
      {"same second as the last request", 9, kT, 0, kT, false},
      {"a later second", 9, kT, 0, kT + 1, true},
      {"exactly a day later", 9, kT, 86400, kT + 86400, false},
      {"a day and a second later", 9, kT, 86400, kT + 86401, true},
      {"a clock set back", 9, kT, 0, kT - 10, false},
  };
  for (const Case& c : cases) {
    // Both stored values are rewritten for each case, so a request made by one case cannot affect
    // the next.
    engine::Prefs::SetInt(InAppReviewManager::COUNTER_KEY, c.counter);
    engine::Prefs::SetInt(InAppReviewManager::LAST_REQUEST_KEY, static_cast<int>(c.last));
    SetGates(5, c.interval);
    engine::Clock::Pin(c.now);
    Manager().RequestReview();
    EXPECT_EQ(InAppReviewManager::LastReviewRequestTime(), c.asks ? c.now : c.last) << c.why;
    if (c.asks) {
      EXPECT_EQ(R().Prefs().PendingChanges(), 0u) << c.why << ": saved at once";
    }
  }
}

TEST_F(ReviewTest, TheCounterCountsStartsAndTheDefaultsAskAtTheSixth) {
  Launch();
  SetGates(5, 0);
  for (int start = 1; start <= 6; ++start) {
    // The launch above serves as the first start. Later ones quit and relaunch on the same data
    // folder, which is how the counter carries over.
    if (start > 1) Launch();
    SetGates(5, 0);
    // Each start is 100 seconds after the previous one, so with an interval of 0 only the counter
    // decides.
    engine::Clock::Pin(kT + start * 100);
    InAppReviewManager::Instance();
    RunFrames(1);  // started
    EXPECT_EQ(InAppReviewManager::appStartedNumber(), start);
    Manager().RequestReview();
    RunFrames(2);
    EXPECT_EQ(engine::StoreReview::DialogsShown(), start == 6 ? 1 : 0) << "start " << start;
  }
  EXPECT_TRUE(engine::StoreReview::DialogShowing());
  Manager().RequestReview();  // same second: nothing more
  RunFrames(2);
  EXPECT_EQ(engine::StoreReview::DialogsShown(), 1);
}

TEST_F(ReviewTest, AFailedRequestIsLoggedAndStillStartsTheWait) {
  Launch({{"review_request_error", "PlayStoreNotFound"}});
  SetGates(0, 3600);
  engine::Prefs::SetInt(InAppReviewManager::COUNTER_KEY, 1);
  engine::Clock::Pin(kT);
  engine::LogCapture log;
  Manager().RequestReview();
  RunFrames(2);
  EXPECT_EQ(log.Count("RequestReview fail with PlayStoreNotFound"), 1);
  EXPECT_EQ(engine::StoreReview::DialogsShown(), 0);
  EXPECT_EQ(InAppReviewManager::LastReviewRequestTime(), kT);
  // Exactly kT + 3600 is still refused, which shows that the failed request stored its time.
  engine::Clock::Pin(kT + 3600);
  Manager().RequestReview();
  RunFrames(2);
  EXPECT_EQ(log.Count("RequestReview fail with PlayStoreNotFound"), 1) << "within the interval";
}

TEST_F(ReviewTest, PastTheYear2038TimeIsHeldAtTheLargestStoredValueNotWrapped) {
  Launch();
  SetGates(0, 0);
  engine::Prefs::SetInt(InAppReviewManager::COUNTER_KEY, 1);
  engine::Prefs::SetInt(InAppReviewManager::LAST_REQUEST_KEY, std::numeric_limits<int32_t>::max() - 100);
  // Widening to 64 bits before adding keeps the sum itself from overflowing. The held time is 100
  // above the stored one, so the first request passes; the second compares two equal values and is
  // refused.
  engine::Clock::Pin(int64_t{std::numeric_limits<int32_t>::max()} + 5000);
  engine::LogCapture log;
  EXPECT_EQ(ZenobySDK::GetCurrentTimestamp(), std::numeric_limits<int32_t>::max());
  Manager().RequestReview();
  EXPECT_EQ(InAppReviewManager::LastReviewRequestTime(), std::numeric_limits<int32_t>::max());
  Manager().RequestReview();  // held time does not move on: no second request
  EXPECT_EQ(InAppReviewManager::LastReviewRequestTime(), std::numeric_limits<int32_t>::max());
  EXPECT_LE(log.CountLevel(engine::LogLevel::Warning), 1) << "said once per process at most";
}

}  // namespace
