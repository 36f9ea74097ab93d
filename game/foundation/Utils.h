#pragma once
// Small shared routines: layers down a hierarchy, toasts, random and vector helpers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace tolvark {

// The few Android objects the game touches, as handles. A phone build implements them
// over the Java bridge; this build's activity shows toasts on the engine's overlay.

// android.widget.Toast, made and not yet shown.
class AndroidToast {
 public:
  virtual ~AndroidToast() = default;
  virtual void Show() = 0;
};

// The current Android activity.
class AndroidActivity {
 public:
  virtual ~AndroidActivity() = default;
  // activity.runOnUiThread(action): runs `action` later on the platform's UI thread.
  virtual void RunOnUiThread(std::function<void()> action) = 0;
  // Toast.makeText(activity, text, duration); duration 0 is the short one.
  virtual std::shared_ptr<AndroidToast> MakeText(const std::string& text, int duration) = 0;
};

// Our Android support library's object ("com.mervak31.utilslibrary.Utils").
class AndroidSupport {
 public:
  virtual ~AndroidSupport() = default;
  virtual void SetActivity(std::shared_ptr<AndroidActivity> activity) = 0;
};

// The engine's Android player class: where the current activity is read, and how a
// Java object is made by class name.
class AndroidPlayerClass {
 public:
  virtual ~AndroidPlayerClass() = default;
  // The static current-activity field; null when there is no activity.
  virtual std::shared_ptr<AndroidActivity> CurrentActivity() = 0;
  // `new <className>()`; null when the class is not there.
  virtual std::shared_ptr<AndroidSupport> NewSupportObject(const std::string& className) = 0;
};

class Utils {
 public:
  static constexpr const char* kSupportClassName = "com.mervak31.utilslibrary.Utils";
  static constexpr int kToastLengthShort = 0;

  // Public switch; nothing reads it yet.
  inline static bool RequestShowRate = false;
  // Set once the support object has been set up.
  inline static bool PluginReady = false;
  inline static std::shared_ptr<AndroidSupport> plugin;
  // The player class the activity is read from; this build's own unless replaced.
  inline static std::shared_ptr<AndroidPlayerClass> playerClass;
  inline static std::shared_ptr<AndroidActivity> activity;

  static bool MobilePlatform() { return true; }

  // The object and all its descendants, inactive ones too, parent before children.
  static void SetLayerRecursively(engine::GameObject* obj, int newLayer);
  // -1 or +1, evenly.
  static int RandomSign();
  // A point uniformly spread over the triangle of the first three corners; the
  // origin when there are fewer.
  static engine::Vector2 RandomWithinTriangle(const std::vector<engine::Vector2>& triangle);
  static engine::Vector2 Vector3XZ(engine::Vector3 v) { return {v.x, v.z}; }

  // Sets up the support object once: reads the current activity, makes the object and
  // hands it the activity.
  static void InitPlugin();
  // A short toast, built and shown on the UI thread; nothing without an activity.
  static void Toast(const std::string& message);

  // The player class of this build: its activity posts UI work to the main-thread
  // queue and shows toasts on the engine's overlay.
  static std::shared_ptr<AndroidPlayerClass> DesktopPlayerClass();
};

}  // namespace tolvark
