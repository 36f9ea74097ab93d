/*
 * Runs a local review flow: a request posts back an id or an error, and a launch builds a dialog
 * whose buttons call Answer, which closes it and posts the launch's `done`. One shared state holds
 * the open dialog and its pending callback, so at most one launch waits for an answer; launches
 * turned away by the open dialog or by the quota still complete. The rated mark is kept in Prefs
 * and Reset leaves it alone, while the once-per-launch mark is cleared with the state.
 */
#include "engine/platform/StoreReview.h"

#include "engine/data/Prefs.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/platform/CallGeneration.h"
#include "engine/platform/OverlayUi.h"
#include "engine/platform/ServiceSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"

namespace engine::StoreReview {
namespace {

// The store's own record that this player has rated the game.
constexpr const char* kRatedKey = "store_review_rated";

struct State {
  // Ids start at 1, so the 0 of a default ReviewInfo is never handed out.
  int64_t nextId = 1;
  int dialogsShown = 0;
  bool showing = false;
  bool shownThisLaunch = false;
  std::function<void()> done;
  Ref<GameObject> root;
};

State& S() {
  static State state;
  return state;
}

platform_detail::CallGeneration& Calls() {
  static platform_detail::CallGeneration calls;
  return calls;
}

void PostIfCurrent(std::function<void()> call) { Calls().Post(std::move(call)); }

// Comparing against ToString keeps the accepted spellings in one place. The match is
// case-sensitive, and a new code must be added to this list as well as to the switch.
std::optional<ReviewErrorCode> CodeFromString(const std::string& name) {
  for (ReviewErrorCode code : {ReviewErrorCode::NoError, ReviewErrorCode::PlayStoreNotFound,
                               ReviewErrorCode::ErrorRequestingFlow, ReviewErrorCode::ErrorLaunchingFlow})
    if (name == ToString(code)) return code;
  return std::nullopt;
}

void BuildDialog() {
  GameObject* root = overlay::CreateCanvas("ReviewDialog", overlay::kDialogOrder);
  if (root == nullptr) return;
  S().root = root;
  // The dimmed screen takes every tap: the game waits for an answer.
  overlay::AddPanel(*root, "Dim", overlay::Box::Fill(), {0, 0, 0, 0.6f});
  Image* card = overlay::AddPanel(*root, "Card", overlay::Box::At({0.5f, 0.5f}, {900, 620}), {0.98f, 0.98f, 0.98f, 1});
  GameObject& c = card->gameObject();
  const Color ink{0.12f, 0.12f, 0.14f, 1};
  overlay::AddLabel(c, "Title", overlay::Box::At({0.5f, 1}, {840, 110}, {0, -40}), "Enjoying Knockabout?", 64, ink);
  overlay::AddLabel(c, "Subtitle", overlay::Box::At({0.5f, 1}, {840, 70}, {0, -150}), "Tap a star to rate it.", 40,
                    {0.35f, 0.35f, 0.4f, 1});
  const Color star{0.98f, 0.72f, 0.1f, 1};
  for (int i = 1; i <= 5; ++i) {
    // Centres the row on the third star: star 1 sits at -300, star 3 at 0 and star 5 at 300. At
    // 130 wide and 150 apart, the stars have gaps of 20.
    const float x = (static_cast<float>(i) - 3.0f) * 150.0f;
    overlay::AddButton(c, "Star" + std::to_string(i), overlay::Box::At({0.5f, 0.5f}, {130, 130}, {x, -10}), "\u2605", 96,
                       star, Color::White(), [i] { Answer(i); });
  }
  overlay::AddButton(c, "NotNow", overlay::Box::At({0.5f, 0}, {360, 100}, {0, 40}), "Not now", 44,
                     {0.88f, 0.88f, 0.9f, 1}, ink, [] { Answer(0); });
}

[[maybe_unused]] const bool kResetRegistered = [] {
  // The dialog went with the previous engine; only forget it.
  Engine::AddStaticReset([] {
    Calls().Bump();
    S() = State{};
  });
  return true;
}();

}  // namespace

const char* ToString(ReviewErrorCode code) {
  switch (code) {
    case ReviewErrorCode::NoError: return "NoError";
    case ReviewErrorCode::PlayStoreNotFound: return "PlayStoreNotFound";
    case ReviewErrorCode::ErrorRequestingFlow: return "ErrorRequestingFlow";
    case ReviewErrorCode::ErrorLaunchingFlow: return "ErrorLaunchingFlow";
  }
  // Reached only by a value outside the enum.
  return "NoError";
}

void ReviewManager::RequestReviewFlow(std::function<void(std::optional<ReviewInfo>, ReviewErrorCode)> done) {
  if (!done) return;
  const std::string name = ServiceSettings::String("review_request_error");
  ReviewErrorCode code = ReviewErrorCode::NoError;
  if (!name.empty()) {
    if (std::optional<ReviewErrorCode> parsed = CodeFromString(name)) {
      code = *parsed;
    } else {
      Log::Warning("settings.json: review_request_error \"" + name + "\" is no review error; using ErrorRequestingFlow");
      code = ReviewErrorCode::ErrorRequestingFlow;
    }
  }
  std::optional<ReviewInfo> info;
  // The info is set exactly when the code is NoError. The id is used up here, at the request, and
  // not when the posted call runs.
  if (code == ReviewErrorCode::NoError) info = ReviewInfo{S().nextId++};
  PostIfCurrent([done = std::move(done), info, code] { done(info, code); });
}

void ReviewManager::LaunchReviewFlow(const ReviewInfo&, std::function<void()> done) {
  State& s = S();
  // This comes before the quota test because shownThisLaunch is already true while a dialog is
  // open; the other way round, a second launch would be logged as a quota refusal.
  if (s.showing) {
    // One dialog at a time; the second launch just completes.
    if (done) PostIfCurrent(std::move(done));
    return;
  }
  // The store keeps its own quota, as a phone's does: a player who rated is never asked
  // again, and one who said "Not now" not again in the same launch. The game's gates
  // only decide when to ask.
  const char* quota = Prefs::GetInt(kRatedKey, 0) == 1 ? "the player has rated"
                      : s.shownThisLaunch               ? "already asked this launch"
                                                        : nullptr;
  if (quota != nullptr) {
    Log::Info(std::string("Review dialog not shown: ") + quota);
    if (done) PostIfCurrent(std::move(done));
    return;
  }
  // The state is complete before the dialog is built, so a button's Answer finds `showing` set and
  // the callback stored.
  s.showing = true;
  s.shownThisLaunch = true;
  s.done = std::move(done);
  ++s.dialogsShown;
  BuildDialog();
}

bool DialogShowing() { return S().showing; }

bool Answer(int stars) {
  State& s = S();
  // An out-of-range count changes nothing and leaves the dialog open.
  if (!s.showing || stars < 0 || stars > 5) return false;
  if (stars == 0) {
    Log::Info("Review dialog dismissed");
  } else {
    Log::Info("Review dialog answered: " + std::to_string(stars) + " stars");
    // Any count from 1 to 5 marks the player as rated; "Not now" stores nothing, so a later launch
    // of the game may ask again.
    Prefs::SetInt(kRatedKey, 1);
    Prefs::RequestSave();
  }
  overlay::Dismiss(s.root);
  s.showing = false;
  // The callback is posted, not called, so it runs after this function has finished with the
  // state.
  if (std::function<void()> done = std::move(s.done)) PostIfCurrent(std::move(done));
  // A moved-from std::function has an unspecified value, so it is emptied explicitly.
  s.done = {};
  return true;
}

int DialogsShown() { return S().dialogsShown; }

void Reset() {
  // The dialog must be dismissed before the state that holds its root is replaced. A `done` still
  // waiting for an answer is dropped without being run.
  overlay::Dismiss(S().root);
  Calls().Bump();
  S() = State{};
}

}  // namespace engine::StoreReview
