/*
 * Gates the store's rating dialog with two numbers kept in Prefs. Start raises the start counter;
 * RequestReview compares it and the time since the last request with the remote settings, records
 * the new time and hands over to RequestReviewNow, which talks to the store through an
 * asynchronous callback.
 */
#include "game/services/InAppReviewManager.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/data/Prefs.h"
#include "engine/data/SceneFile.h"
#include "engine/platform/StoreReview.h"
#include "game/services/StatManager.h"
#include "game/services/Timestamp.h"

KA_REGISTER_COMPONENT(ZenobySDK::InAppReviewManager)

namespace ZenobySDK {

int InAppReviewManager::appStartedNumber() { return engine::Prefs::GetInt(COUNTER_KEY, 0); }

void InAppReviewManager::SetAppStartedNumber(int value) {
  engine::Prefs::SetInt(COUNTER_KEY, value);
  engine::Prefs::Save();
}

// With the default 0, the elapsed time is the whole Unix time, so a first request passes any
// ordinary waiting period.
int InAppReviewManager::LastReviewRequestTime() { return engine::Prefs::GetInt(LAST_REQUEST_KEY, 0); }

void InAppReviewManager::SetLastReviewRequestTime(int value) {
  engine::Prefs::SetInt(LAST_REQUEST_KEY, value);
  engine::Prefs::Save();
}

int32_t InAppReviewManager::GetCurrentTimestamp() { return ::ZenobySDK::GetCurrentTimestamp(); }

void InAppReviewManager::Start() { SetAppStartedNumber(appStartedNumber() + 1); }

void InAppReviewManager::RequestReview() {
  const int32_t now = GetCurrentTimestamp();
  // In 64 bits: the difference of two 32-bit times does not fit 32 bits.
  if (int64_t{now} - LastReviewRequestTime() <= StatManager::GetValueInt(StatManagerConstants::RCKEY_NS_RATE_NEXT_SHOW_SEC)) return;
  // With a setting of 3, starts 1 to 3 return here and the fourth goes on.
  if (appStartedNumber() <= StatManager::GetValueInt(StatManagerConstants::RCKEY_NS_RATE_APP_STARTED_NUM)) return;
  // Written before the store answers: a failed request still starts a new wait.
  SetLastReviewRequestTime(now);
  RequestReviewNow();
}

// Leaves the saved request time alone, so a direct call doesn't delay the next gated one.
void InAppReviewManager::RequestReviewNow() {
  auto manager = std::make_shared<engine::StoreReview::ReviewManager>();
  // The callback holds its own share of the manager, because the local pointer ends with this
  // method and the launch still needs the object.
  manager->RequestReviewFlow([manager](std::optional<engine::StoreReview::ReviewInfo> info,
                                       engine::StoreReview::ReviewErrorCode code) {
    if (code == engine::StoreReview::ReviewErrorCode::NoError && info) {
      manager->LaunchReviewFlow(*info);
    } else {
      engine::Log::Warning(std::string("RequestReview fail with ") + engine::StoreReview::ToString(code));
    }
  });
}

}  // namespace ZenobySDK
