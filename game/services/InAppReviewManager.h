#pragma once
// Asks the store for its rating dialog once the app has been started often enough and
// enough time has passed since the last request. The match asks after every match;
// these gates decide. Both thresholds are remote settings ("ns_rate_app_started_number",
// "ns_rate_next_show_sec").
//
// The counter counts this component's starts: it belongs on the persistent service
// root, where it starts once per launch.
#include <cstdint>

#include "game/foundation/Singleton.h"

namespace ZenobySDK {

class InAppReviewManager : public SingletonComponent<InAppReviewManager> {
  KA_COMPONENT(InAppReviewManager)

 public:
  static constexpr const char* kFullTypeName = "ZenobySDK.InAppReviewManager";
  static constexpr const char* COUNTER_KEY = "zenobysdk_review_counter";
  static constexpr const char* LAST_REQUEST_KEY = "zenobysdk_review_last_request_time";

  // Both written and saved at once: a request must not be repeated after a crash.
  static int appStartedNumber();
  static void SetAppStartedNumber(int value);
  // Unix seconds of the last request (see Timestamp.h); 0 when never asked.
  static int LastReviewRequestTime();
  static void SetLastReviewRequestTime(int value);

  static int32_t GetCurrentTimestamp();

  void Start() override;
  // Asks only when both gates pass (strictly later, strictly more starts).
  void RequestReview();
  // Asks the store now, without gates.
  void RequestReviewNow();
};

}  // namespace ZenobySDK
