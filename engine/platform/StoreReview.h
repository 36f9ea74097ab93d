#pragma once
// The store's in-app review flow as a local service: requesting a flow answers on the
// main thread with review information (or an error, per the setting
// "review_request_error": a ReviewErrorCode name; an unknown name warns and reads as
// ErrorRequestingFlow); launching it shows a small in-game dialog ("Enjoying
// Knockabout?", five star buttons and "Not now") drawn by the engine's UI over
// everything, one at a time. An answer closes it and logs "Review dialog answered: <n>
// stars" or "Review dialog dismissed"; the launch's `done` then runs at the next drain.
#include <functional>
#include <optional>
#include <string>

namespace engine::StoreReview {

enum class ReviewErrorCode { NoError, PlayStoreNotFound, ErrorRequestingFlow, ErrorLaunchingFlow };
const char* ToString(ReviewErrorCode code);  // "NoError", "PlayStoreNotFound", ...

struct ReviewInfo {
  int64_t id = 0;
};

class ReviewManager {
 public:
  void RequestReviewFlow(std::function<void(std::optional<ReviewInfo>, ReviewErrorCode)> done);
  void LaunchReviewFlow(const ReviewInfo& info, std::function<void()> done = {});
};

bool DialogShowing();
// Answers the dialog (stars 1..5, or 0 for "Not now"); false when none is shown.
bool Answer(int stars);
int DialogsShown();
void Reset();

}  // namespace engine::StoreReview
