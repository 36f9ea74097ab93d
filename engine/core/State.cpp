// Process-wide state behind the static faces: time, random, application, screen,
// layers and the main-thread queue.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
// Stands in when no engine exists, so the Time calls have a clock to read and SetTimeScale has one
// to write.
Engine::Clock g_idleClock;
Engine::Clock& Clk() {
  Engine* e = Engine::Current();
  return e != nullptr ? e->GetClock() : g_idleClock;
}
}  // namespace

float Time::DeltaTime() {
  const auto& c = Clk();
  // The same call serves both kinds of update: inside a fixed step it gives the constant step,
  // otherwise the frame's own delta.
  return c.inFixedStep ? Engine::kFixedDeltaTime : c.deltaTime;
}
float Time::TimeSinceStart() {
  const auto& c = Clk();
  // Inside a fixed step this follows fixedTime, in keeping with DeltaTime. The clock counts in
  // double and is narrowed to float on return.
  return static_cast<float>(c.inFixedStep ? c.fixedTime : c.time);
}
float Time::UnscaledDeltaTime() { return Clk().unscaledDeltaTime; }
float Time::UnscaledTime() { return static_cast<float>(Clk().unscaledTime); }
float Time::FixedDeltaTime() { return Engine::kFixedDeltaTime; }
float Time::FixedTime() { return static_cast<float>(Clk().fixedTime); }
float Time::TimeScale() { return Clk().timeScale; }
// Negative scales become 0, so a call with -1 stores 0.
void Time::SetTimeScale(float scale) { Clk().timeScale = std::max(0.0f, scale); }
double Time::RealtimeSinceStartup() { return Clk().realtime; }
int64_t Time::FrameCount() { return Clk().frameCount; }
bool Time::InFixedStep() { return Clk().inFixedStep; }

// --- Random: xoshiro256** seeded through splitmix64 ---
namespace {
// The state must not be all zeros, since xoshiro would then yield zeros forever. This fixed start
// makes draws work before InitState is called.
std::array<uint64_t, 4> g_rng{1, 2, 3, 4};
// k must lie in 1 to 63; 0 would shift by the full 64 bits, which is undefined.
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

// Each state word is a mix of the seed plus a growing multiple of one constant. The four inputs
// differ and the mix is one-to-one, so even seed 0 cannot give an all-zero state.
void Random::InitState(uint64_t seed) {
  uint64_t z = seed;
  for (auto& s : g_rng) {
    z += 0x9e3779b97f4a7c15ULL;
    uint64_t x = z;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    s = x ^ (x >> 31);
  }
}

Random::State Random::GetState() { return {{g_rng[0], g_rng[1], g_rng[2], g_rng[3]}}; }
void Random::SetState(const State& state) {
  for (int i = 0; i < 4; ++i) g_rng[i] = state.s[i];
}

uint64_t Random::NextBits() {
  auto& s = g_rng;
  // The result comes from s[1] before the state moves on, and t must also be saved before s[1]
  // changes. The order of the updates below is part of the sequence a seed yields.
  uint64_t result = Rotl(s[1] * 5, 7) * 9;
  uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 45);
  return result;
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  // Widened to 64 bits because max - min can overflow an int, as with the full int range. Range(5,
  // 8) has span 3, so a draw of 7 gives 5 + 7 % 3 = 6.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Rejection keeps every value equally likely.
  uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  // limit is a multiple of span, so every remainder is equally frequent below it. Rejected draws
  // number at most span out of 2^64, so a second pass is very rare.
  uint64_t r;
  do r = NextBits();
  while (r >= limit);
  return static_cast<int>(min + static_cast<int64_t>(r % span));
}

// The top 24 bits are kept because a float holds any 24-bit integer exactly; all ones gives
// 16777215 / 16777215 = 1.
float Random::Value() {
  // 24 random bits over 2^24 - 1 steps: both 0 and 1 can come out.
  return static_cast<float>(NextBits() >> 40) / static_cast<float>((1u << 24) - 1);
}

// The ends may come in either order: Range(5, 2) with a Value of 0.5 gives 3.5.
float Random::Range(float min, float max) { return min + (max - min) * Value(); }

// --- Application and screen ---
namespace {
struct AppState {
  int targetFrameRate = -1;
  std::string version = "0.0.0";
  std::filesystem::path dataPath;
  bool headless = true;
  bool quitting = false;
  std::vector<std::string> urls;
  int width = 1080, height = 1920;
  int viewportX = 0, viewportY = 0;
  int windowWidth = 1080, windowHeight = 1920;
  float dpi = 480;
};
AppState g_app;
}  // namespace

namespace detail {
void ResetApplicationState(const EngineConfig& config) {
  // Starting from a fresh state drops the quit flag, opened URLs and target frame rate left by an
  // earlier engine in the same process.
  g_app = AppState{};
  g_app.version = config.version;
  g_app.dataPath = config.dataDir;
  g_app.headless = config.headless;
  g_app.width = config.screenWidth;
  g_app.height = config.screenHeight;
  g_app.windowWidth = config.screenWidth;
  g_app.windowHeight = config.screenHeight;
  g_app.dpi = config.screenDpi;
  // A windowed run's screen is the window's size until its first frame reads the
  // drawable; scenes loaded before then already see the strip of a wide window.
  if (!config.headless) Screen::FitWindow(config.screenWidth, config.screenHeight);
}
void SetApplicationQuitting() { g_app.quitting = true; }
}  // namespace detail

int Application::TargetFrameRate() { return g_app.targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { g_app.targetFrameRate = fps; }
const std::string& Application::Version() { return g_app.version; }
void Application::SetVersion(std::string version) { g_app.version = std::move(version); }
const std::filesystem::path& Application::PersistentDataPath() { return g_app.dataPath; }
bool Application::IsHeadless() { return g_app.headless; }
bool Application::IsPlaying() { return Engine::Current() != nullptr && !Engine::Current()->HasQuit(); }
bool Application::IsQuitting() { return g_app.quitting; }
void Application::Quit() {
  // This passes the request to the engine and leaves the quitting flag alone;
  // SetApplicationQuitting sets that.
  if (Engine::Current() != nullptr) Engine::Current()->RequestQuit();
}
namespace detail {
void HandURLToDesktop(const std::string& url);  // Application.cpp
}
void Application::OpenURL(const std::string& url) {
  // Recorded before the hand-over, so OpenedURLs lists the address whatever the desktop does with
  // it.
  g_app.urls.push_back(url);
  detail::HandURLToDesktop(url);
}
const std::vector<std::string>& Application::OpenedURLs() { return g_app.urls; }

int Screen::Width() { return g_app.width; }
int Screen::Height() { return g_app.height; }
float Screen::Dpi() { return g_app.dpi; }
// Makes the screen fill the whole window: the viewport offset returns to zero and no strip is
// applied, however wide the size.
void Screen::SetSize(int width, int height) {
  g_app.width = width;
  g_app.height = height;
  g_app.viewportX = 0;
  g_app.viewportY = 0;
  g_app.windowWidth = width;
  g_app.windowHeight = height;
}
void Screen::SetDpi(float dpi) { g_app.dpi = dpi; }
int Screen::ViewportX() { return g_app.viewportX; }
int Screen::ViewportY() { return g_app.viewportY; }
int Screen::WindowWidth() { return g_app.windowWidth; }
int Screen::WindowHeight() { return g_app.windowHeight; }
// Width and Height report this area from now on, while the window size stays as it was.
void Screen::SetViewport(int x, int y, int width, int height) {
  g_app.viewportX = x;
  g_app.viewportY = y;
  g_app.width = width;
  g_app.height = height;
}
void Screen::FitWindow(int width, int height) {
  const Area a = GameAreaFor(width, height);
  g_app.windowWidth = width;
  g_app.windowHeight = height;
  SetViewport(a.x, a.y, a.width, a.height);
}

Screen::Area Screen::GameAreaFor(int width, int height) {
  // Every screen is laid out for a portrait phone; a wider window would cut off its top
  // and bottom and stretch the arena, so the game keeps to a phone-shaped strip.
  // Integer compare: exactly 9:16 (1080 x 1920) is no wider.
  if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * 16 <= static_cast<int64_t>(height) * 9)
    return {0, 0, std::max(width, 0), std::max(height, 0)};
  // A 1920 x 1080 window gives 1080 * 9 / 16 = 607.5, rounded to 608, and a left edge of (1920 -
  // 608) / 2 = 656. The full height is kept.
  const int w = std::clamp(static_cast<int>(std::lround(static_cast<double>(height) * 9.0 / 16.0)), 1, width);
  return {(width - w) / 2, 0, w, height};
}

// --- Layers ---
namespace {
std::array<std::string, Layers::kCount> DefaultLayerNames() {
  // Layers not named below, such as 3, keep an empty name.
  std::array<std::string, Layers::kCount> n;
  n[0] = "Default";
  n[1] = "TransparentFX";
  n[2] = "Ignore Raycast";
  n[4] = "Water";
  n[5] = "UI";
  return n;
}

std::array<std::string, Layers::kCount>& LayerNames() {
  static std::array<std::string, Layers::kCount> names = DefaultLayerNames();
  return names;
}
}  // namespace

void Layers::ResetToDefaults() { LayerNames() = DefaultLayerNames(); }

const std::string& Layers::LayerToName(int layer) {
  // The function returns a reference, so the answer for an out-of-range layer needs a string that
  // outlives the call.
  static const std::string empty;
  if (layer < 0 || layer >= kCount) return empty;
  return LayerNames()[layer];
}

int Layers::NameToLayer(std::string_view name) {
  // Unnamed layers hold empty strings, so without this test an empty name would match the first of
  // them.
  if (name.empty()) return -1;
  const auto& n = LayerNames();
  for (int i = 0; i < kCount; ++i)
    if (n[i] == name) return i;
  return -1;
}

void Layers::SetName(int layer, std::string name) {
  // Out-of-range layers are ignored. Names are not checked for duplicates; NameToLayer returns the
  // lowest layer that matches.
  if (layer >= 0 && layer < kCount) LayerNames()[layer] = std::move(name);
}

// --- Main-thread queue ---
namespace {
std::mutex g_queueMutex;
std::vector<std::function<void()>> g_queue;
std::vector<std::function<void()>> g_running;  // main thread only
}  // namespace

void MainThread::Post(std::function<void()> call) {
  std::lock_guard lock(g_queueMutex);
  g_queue.push_back(std::move(call));
}

void MainThread::Drain() {
  {
    // The lock covers just the swap. The calls run unlocked, so one of them may Post without
    // deadlocking; its call lands in g_queue and waits for the next Drain.
    std::lock_guard lock(g_queueMutex);
    if (g_queue.empty()) return;
    g_running.swap(g_queue);
  }
  // Swapping two reused vectors keeps the frame free of allocations once warm.
  for (auto& call : g_running) call();
  // Destroys the finished calls and what they captured but keeps the capacity, and leaves an empty
  // vector for the next swap.
  g_running.clear();
}

size_t MainThread::Pending() {
  std::lock_guard lock(g_queueMutex);
  // Counts calls still waiting; those Drain has already taken are not included.
  return g_queue.size();
}

}  // namespace engine
