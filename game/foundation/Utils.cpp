/*
 * Puts the Android handle interfaces on top of the engine's own toast overlay and main-thread
 * queue, next to small layer and random helpers. A toast first makes sure InitPlugin has run, then
 * posts a closure through the activity, and that closure builds and shows the overlay toast. The
 * handles live in static members shared by these calls, and a reset hook registered with the
 * engine puts them back to their starting state.
 */
#include "game/foundation/Utils.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/MainThread.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/ui/ToastOverlay.h"

namespace tolvark {
namespace {

class OverlayToast final : public AndroidToast {
 public:
  OverlayToast(std::string text, int duration) : text_(std::move(text)), duration_(duration) {}
  void Show() override {
    // Any duration other than 0 counts as long.
    engine::ToastOverlay::Show(text_, duration_ == Utils::kToastLengthShort ? engine::ToastOverlay::kShortSeconds
                                                                            : engine::ToastOverlay::kLongSeconds);
  }

 private:
  std::string text_;
  int duration_;
};

// With no separate UI thread here, the main thread's queue plays its part: the work
// runs at the start of the next frame, never inside the caller's frame work.
class DesktopActivity final : public AndroidActivity {
 public:
  void RunOnUiThread(std::function<void()> action) override { engine::MainThread::Post(std::move(action)); }
  std::shared_ptr<AndroidToast> MakeText(const std::string& text, int duration) override {
    return std::make_shared<OverlayToast>(text, duration);
  }
};

// Only constructed and handed the activity.
class DesktopSupport final : public AndroidSupport {
 public:
  void SetActivity(std::shared_ptr<AndroidActivity> activity) override { activity_ = std::move(activity); }

 private:
  std::shared_ptr<AndroidActivity> activity_;
};

class DesktopPlayer final : public AndroidPlayerClass {
 public:
  std::shared_ptr<AndroidActivity> CurrentActivity() override { return activity_; }
  std::shared_ptr<AndroidSupport> NewSupportObject(const std::string& className) override {
    // One class name is known here; any other yields null, which InitPlugin accepts by skipping
    // SetActivity.
    if (className != Utils::kSupportClassName) return nullptr;
    return std::make_shared<DesktopSupport>();
  }

 private:
  std::shared_ptr<AndroidActivity> activity_ = std::make_shared<DesktopActivity>();
};

void ResetStatics() {
  Utils::RequestShowRate = false;
  Utils::PluginReady = false;
  Utils::plugin.reset();
  Utils::activity.reset();
  // A fresh desktop player replaces whatever was installed, so a substitute player class does not
  // outlive the reset.
  Utils::playerClass = Utils::DesktopPlayerClass();
}

[[maybe_unused]] const bool kResetRegistered = [] {
  engine::Engine::AddStaticReset(ResetStatics);
  return true;
}();

}  // namespace

std::shared_ptr<AndroidPlayerClass> Utils::DesktopPlayerClass() {
  return std::make_shared<DesktopPlayer>();
}

void Utils::SetLayerRecursively(engine::GameObject* obj, int newLayer) {
  if (obj == nullptr) return;
  obj->SetLayer(newLayer);
  engine::Transform& t = obj->transform();
  for (int i = 0; i < t.ChildCount(); ++i) SetLayerRecursively(&t.GetChild(i)->gameObject(), newLayer);
}

// The upper bound is exclusive, so the draw is 0 or 1: 0 * 2 - 1 = -1 and 1 * 2 - 1 = 1.
int Utils::RandomSign() { return engine::Random::Range(0, 2) * 2 - 1; }

engine::Vector2 Utils::RandomWithinTriangle(const std::vector<engine::Vector2>& triangle) {
  if (triangle.size() < 3) return {};
  float u = engine::Random::Value();
  float v = engine::Random::Value();
  // The square root evens out the density; using u directly would crowd points near the first
  // corner. The weights add up to 1: u = 0.25 and v = 0.5 give s = 0.5 and weights 0.5, 0.25 and
  // 0.25.
  float s = std::sqrt(u);
  return triangle[0] * (1 - s) + triangle[1] * (s * (1 - v)) + triangle[2] * (s * v);
}

void Utils::InitPlugin() {
  if (PluginReady) return;
  if (!playerClass) playerClass = DesktopPlayerClass();
  activity = playerClass->CurrentActivity();
  plugin = playerClass->NewSupportObject(kSupportClassName);
  if (plugin) plugin->SetActivity(activity);
  // Set even when the activity or support object came back null, so later calls do not try again
  // until the flag is cleared.
  PluginReady = true;
}

void Utils::Toast(const std::string& message) {
  InitPlugin();
  if (!activity) return;
  // The closure runs later and holds its own reference, so a reset of the static activity in
  // between cannot pull the object away.
  std::shared_ptr<AndroidActivity> current = activity;
  current->RunOnUiThread([current, message] {
    if (auto toast = current->MakeText(message, kToastLengthShort)) toast->Show();
  });
}

}  // namespace tolvark
