#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace engine::Application {

int TargetFrameRate();
void SetTargetFrameRate(int fps);
const std::string& Version();
void SetVersion(std::string version);
// The data folder (saves, analytics, crash reports).
const std::filesystem::path& PersistentDataPath();
bool IsHeadless();
bool IsPlaying();
bool IsQuitting();
// Asks for an orderly quit at the end of this frame.
void Quit();
// Recorded (and logged); a windowed run also hands it to the desktop.
void OpenURL(const std::string& url);
const std::vector<std::string>& OpenedURLs();
// Runs the rumble motor of every pad or haptic device that has one for `ms`
// milliseconds; nothing where there is none, and nothing but the count in headless
// runs. Lives in the platform module (engine/platform), which owns the device side.
void Vibrate(int ms);
// Vibrations asked for since the process started.
int VibrationCount();

}  // namespace engine::Application

// The screen is the part of the window the game is laid out on: the whole window up
// to the portrait shape of a phone (9:16), and the largest centred 9:16 strip of a
// wider one, with black bars either side. Width() and Height() are that part, so
// every layout and camera works in it; the window's own size is there for the bars.
namespace engine::Screen {
// Pixels from the bottom-left corner of the window's drawable.
struct Area {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Area&) const = default;
};
// The game's part of a `width` x `height` drawable: all of it when it is no wider
// than 9:16, else the centred strip (9:16, whole pixels, at least one wide).
Area GameAreaFor(int width, int height);

int Width();
int Height();
float Dpi();
// A screen that is the whole window: width x height at the window's corner.
void SetSize(int width, int height);
void SetDpi(float dpi);

// Where the game's part lies in the window (pixels from its bottom-left corner).
int ViewportX();
int ViewportY();
// The window's drawable, bars included.
int WindowWidth();
int WindowHeight();
// The game's part of the window, which keeps its size; Width() and Height() become
// `width` x `height`.
void SetViewport(int x, int y, int width, int height);
// A window of `width` x `height` drawable pixels, laid out as GameAreaFor says.
void FitWindow(int width, int height);
}  // namespace engine::Screen
