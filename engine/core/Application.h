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

namespace engine::Screen {
int Width();
int Height();
float Dpi();
void SetSize(int width, int height);
void SetDpi(float dpi);
}  // namespace engine::Screen
