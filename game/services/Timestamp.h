#pragma once
// Unix seconds as the service layer keeps them: 32-bit signed, because that is how the
// saved review time and the ad pacing marks are stored.
//
// Past 2038-01-19 03:14:07 UTC the clock no longer fits. Rather than wrap to 1901
// (which would make every "is it later than" test answer nonsense), the value is held
// at INT32_MAX and one warning is logged per process. Held time stands still, so after
// that date each paced thing (an interstitial, a review request) happens at most once
// more: the game shows fewer adverts and prompts, never more. Callers add intervals
// to these values in 64 bits so that the sum itself cannot overflow.
#include <cstdint>

namespace ZenobySDK {

int32_t GetCurrentTimestamp();

}  // namespace ZenobySDK
