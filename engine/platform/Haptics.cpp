// Vibration on the desktop: pads through SDL's game-controller rumble, other devices
// (a phone's vibrator, a force-feedback stick) through SDL's haptic rumble.
#include <SDL.h>

#include <algorithm>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
int g_vibrations = 0;

// Haptic devices stay open once opened: opening one stops what it was playing.
struct OpenHaptic {
  int index;
  SDL_Haptic* haptic;
};
std::vector<OpenHaptic> g_haptics;

void RumblePads(int ms) {
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    // The input module keeps every pad open; ask for its handle rather than opening our
    // own, since closing ours would cut the rumble short.
    SDL_GameController* pad = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
    if (pad != nullptr) SDL_GameControllerRumble(pad, 0xA000, 0xA000, static_cast<Uint32>(ms));
  }
}

void RumbleHaptics(int ms) {
  if (SDL_WasInit(SDL_INIT_HAPTIC) == 0 && SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return;
  for (int i = 0; i < SDL_NumHaptics(); ++i) {
    auto it = std::find_if(g_haptics.begin(), g_haptics.end(), [i](const OpenHaptic& h) { return h.index == i; });
    if (it == g_haptics.end()) {
      SDL_Haptic* h = SDL_HapticOpen(i);
      if (h == nullptr) continue;
      if (SDL_HapticRumbleSupported(h) != SDL_TRUE || SDL_HapticRumbleInit(h) != 0) {
        SDL_HapticClose(h);
        continue;
      }
      it = g_haptics.insert(g_haptics.end(), OpenHaptic{i, h});
    }
    SDL_HapticRumblePlay(it->haptic, 0.6f, static_cast<Uint32>(ms));
  }
}
}  // namespace

void Application::Vibrate(int ms) {
  ++g_vibrations;
  if (ms <= 0 || Application::IsHeadless()) return;
  // Without the window's SDL there are no devices to reach.
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
  RumblePads(ms);
  RumbleHaptics(ms);
}

int Application::VibrationCount() { return g_vibrations; }

}  // namespace engine
