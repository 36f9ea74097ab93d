/*
 * Keeps the value each writer puts on a control and turns those writes into one latched state per
 * frame. Writes and releases change a control's source list and call Track, which records the
 * extremes reached; BeginFrame then runs Latch, and ReadControl returns only what Latch chose.
 * Pointer samples and text edits wait in pending lists for the same BeginFrame, ahead of the
 * actions. Live modules form a chain through g_current and previous_, and only its head delivers
 * text and updates actions.
 */
#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>

#include "engine/input/InputAction.h"
#include "engine/ui/InputField.h"

namespace engine {
namespace {

Input* g_current = nullptr;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Other names of the same control, as bindings are often written.
struct Alias {
  std::string_view from, to;
};
constexpr Alias kAliases[] = {
    {"<Gamepad>/a", "<Gamepad>/buttonSouth"},          {"<Gamepad>/cross", "<Gamepad>/buttonSouth"},
    {"<Gamepad>/b", "<Gamepad>/buttonEast"},           {"<Gamepad>/circle", "<Gamepad>/buttonEast"},
    {"<Gamepad>/x", "<Gamepad>/buttonWest"},           {"<Gamepad>/square", "<Gamepad>/buttonWest"},
    {"<Gamepad>/y", "<Gamepad>/buttonNorth"},          {"<Gamepad>/triangle", "<Gamepad>/buttonNorth"},
    {"<Touchscreen>/position", "<Touchscreen>/primaryTouch/position"},
    {"<Touchscreen>/press", "<Touchscreen>/primaryTouch/press"},
};

// Trims first, then looks for an alias, so " <gamepad>/A" becomes "<Gamepad>/buttonSouth". Without
// a match the result is a view into the caller's text and lives no longer than that text.
std::string_view Canonical(std::string_view path) {
  path = Trim(path);
  for (const Alias& a : kAliases)
    if (SameIgnoringCase(path, a.from)) return a.to;
  return path;
}

}  // namespace

// Must fold case exactly as SameIgnoringCase does: keys that compare equal have to hash equal, or
// lookups in controls_ would miss them.
size_t Input::PathHash::operator()(std::string_view s) const {
  // FNV-1a over the lower-cased text.
  uint64_t h = 1469598103934665603ULL;
  for (char c : s) {
    // Through unsigned char, so a byte above 127 isn't sign-extended into the upper bits of h.
    h ^= static_cast<unsigned char>(Lower(c));
    h *= 1099511628211ULL;
  }
  return static_cast<size_t>(h);
}

bool Input::PathEqual::operator()(std::string_view a, std::string_view b) const { return SameIgnoringCase(a, b); }

Input::Input() {
  previous_ = g_current;
  g_current = this;
}

Input::~Input() {
  if (textInputActive_ && textInputSynced_ && SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_StopTextInput();
  // Close only what is still open: when the window went first, SDL has closed them.
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0)
    for (auto& [id, pad] : pads_)
      if (pad.handle != nullptr && SDL_GameControllerFromInstanceID(id) == pad.handle)
        SDL_GameControllerClose(pad.handle);
  if (g_current == this) {
    g_current = previous_;
  } else {
    // Not the head: the newer module that points here must skip over this one. With A, B and C
    // created in that order, destroying B leaves C pointing to A.
    for (Input* i = g_current; i != nullptr; i = i->previous_)
      if (i->previous_ == this) {
        i->previous_ = previous_;
        break;
      }
  }
}

Input* Input::Current() { return g_current; }

// --- state ---

void Input::Write(std::string_view path, InputValue value, InputSourceId source) {
  path = Canonical(path);
  if (path.empty()) return;
  auto it = controls_.find(path);
  if (it == controls_.end()) it = controls_.emplace(std::string(path), Control{}).first;
  auto& sources = it->second.sources;
  bool found = false;
  for (auto& [id, v] : sources)
    if (id == source) {
      v = value;
      found = true;
      break;
    }
  if (!found) {
    sources.emplace_back(source, value);
    // Strongest relies on ascending ids for its tie rule. Replacing a value in place keeps the
    // order, so only an insertion sorts.
    std::sort(sources.begin(), sources.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  Track(it->second);
}

void Input::SetControlValue(std::string_view path, float value, InputSourceId source) {
  Write(path, InputValue{{value, 0}, false}, source);
}

void Input::SetControlValue(std::string_view path, Vector2 value, InputSourceId source) {
  Write(path, InputValue{value, true}, source);
}

void Input::ReleaseControl(std::string_view path, InputSourceId source) {
  // An unknown path returns early, so releasing never creates an entry. A control left without
  // sources stays in the map.
  auto it = controls_.find(Canonical(path));
  if (it == controls_.end()) return;
  auto& sources = it->second.sources;
  sources.erase(std::remove_if(sources.begin(), sources.end(), [&](const auto& s) { return s.first == source; }),
                sources.end());
  Track(it->second);
}

void Input::ReleaseSource(InputSourceId source) {
  for (auto& [path, control] : controls_) {
    auto& sources = control.sources;
    const size_t before = sources.size();
    sources.erase(std::remove_if(sources.begin(), sources.end(), [&](const auto& s) { return s.first == source; }),
                  sources.end());
    if (sources.size() != before) Track(control);
  }
}

// Latched values stay readable until the next BeginFrame, where the empty source lists read as
// rest.
void Input::ReleaseAll() {
  // Let go for good: presses still on their way are dropped too.
  for (auto& [path, control] : controls_) {
    control.sources.clear();
    control.ahead.clear();
    control.moved = false;
  }
  touches_.clear();
  primaryFinger_ = -1;
  primaryDown_ = false;
  mouseButtonsHeld_ = 0;
  for (auto& [id, pad] : pads_) std::fill(std::begin(pad.axes), std::end(pad.axes), 0.0f);
}

InputValue Input::ReadControl(std::string_view path) const {
  auto it = controls_.find(Canonical(path));
  return it == controls_.end() ? InputValue{} : it->second.latched;
}

InputValue Input::Strongest(const Control& control) {
  InputValue strongest{};
  bool any = false;
  for (const auto& [id, value] : control.sources) {
    // Sources are in id order, so on a tie the lowest id stays.
    if (!any || value.Actuation() > strongest.Actuation()) strongest = value;
    any = true;
  }
  // With nobody holding it, a released stick still reads as a 2D zero rather than turning into a
  // button.
  if (!any) strongest.is2D = control.latched.is2D;
  return strongest;
}

// Widens the range seen since the last latch; Latch shrinks it back to the current value. From
// rest, writes of 1 and then 0 leave highest at 1 and lowest at 0, so the tap can still be found.
void Input::Track(Control& control) {
  const InputValue now = Strongest(control);
  if (now.Actuation() > control.highest.Actuation()) control.highest = now;
  if (now.Actuation() < control.lowest.Actuation()) control.lowest = now;
  control.moved = true;
}

// Queues what happened since the last latch, then takes one state off the front. For a tap from
// rest, highest 1 and now 0 queue {1, 0}: this frame latches 1 and leaves {0}. Next frame nothing
// has moved, now replaces the waiting 0, and 0 is latched.
void Input::Latch(Control& control) {
  const InputValue now = Strongest(control);
  auto down = [](const InputValue& v) { return v.Actuation() >= kPressPoint; };
  // A state of the same kind as the last one waiting takes its place (a stick moving on
  // while a tap waits its turn), so the queue only holds presses and releases.
  auto schedule = [&](const InputValue& v) {
    if (!control.ahead.empty() && down(control.ahead.back()) == down(v))
      control.ahead.back() = v;
    else
      control.ahead.push_back(v);
  };
  // What readers will have seen once the states already waiting are through.
  const InputValue last = control.ahead.empty() ? control.latched : control.ahead.back();
  if (control.moved) {
    if (!down(last) && control.highest.Actuation() >= kPressPoint && now.Actuation() < kPressPoint)
      schedule(control.highest);  // pressed and let go since the last latch
    else if (down(last) && control.lowest.Actuation() < kReleasePoint && now.Actuation() >= kReleasePoint)
      schedule(control.lowest);  // let go and pressed again
  }
  // Runs even when nothing moved, so the queue has a front to read below. The trim that follows
  // drops states in pairs, which keeps press and release alternating.
  schedule(now);
  // Someone drumming faster than the frames come: the oldest whole taps go.
  while (control.ahead.size() > kMaxAhead) control.ahead.erase(control.ahead.begin(), control.ahead.begin() + 2);
  control.latched = control.ahead.front();
  control.ahead.erase(control.ahead.begin());
  control.moved = false;
  control.highest = control.lowest = now;
}

// The latch has to come first, since the actions read controls through ReadControl. Swapping the
// pointer lists retires last frame's samples, and the clear empties that old list for new
// arrivals.
void Input::BeginFrame() {
  for (auto& [path, control] : controls_) Latch(control);
  std::swap(pendingPointers_, framePointers_);
  pendingPointers_.clear();
  DeliverTextEdits();
  // Nested engines each have a module; only the current one moves the actions on.
  if (g_current == this) InputAction::UpdateEnabledActions(*this);
}

void Input::ApplicationPause(bool paused) {
  if (paused) ReleaseAll();
}

void Input::QueuePointer(PointerPhase phase, int pointerId, Vector2 screenPosition, PointerButton button) {
  auto it = queuedPointers_.find(pointerId);
  // Copied before the map changes below. A press, or a pointer not yet in the map, gets a zero
  // delta; Down at (10, 10) and then Move to (15, 12) gives (5, 2).
  const Vector2 previous = (phase == PointerPhase::Down || it == queuedPointers_.end()) ? screenPosition : it->second;
  if (phase == PointerPhase::Up) {
    if (it != queuedPointers_.end()) queuedPointers_.erase(it);
  } else {
    queuedPointers_[pointerId] = screenPosition;
  }
  PushPointer(phase, pointerId, screenPosition, previous, button);
}

int Input::Tap(Vector2 screenPosition) {
  // A scripted tap stands in for a finger.
  lastDevice_ = Device::Touch;
  int id = 1;
  auto taken = [&](int n) {
    return queuedPointers_.count(n) != 0 ||
           std::any_of(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.pointerId == n; });
  };
  while (taken(id)) ++id;
  // Both samples land in the same pending list, so one frame sees the whole tap. The Up also frees
  // the number, so a second Tap right after gets the same one.
  QueuePointer(PointerPhase::Down, id, screenPosition);
  QueuePointer(PointerPhase::Up, id, screenPosition);
  return id;
}

void Input::QueueText(std::string_view utf8) {
  if (utf8.empty()) return;
  TextEdit e;
  e.text = std::string(utf8);
  pendingEdits_.push_back(std::move(e));
}

void Input::QueueTextKey(TextEditKey key) {
  TextEdit e;
  e.isKey = true;
  e.key = key;
  pendingEdits_.push_back(std::move(e));
}

void Input::DeliverTextEdits() {
  if (pendingEdits_.empty()) return;
  std::vector<TextEdit> edits;
  // Emptied before delivery, so edits queued while a field handles these wait for the next frame,
  // and a module that isn't current drops its own instead of saving them up.
  std::swap(edits, pendingEdits_);
  if (g_current != this) return;
  for (const TextEdit& e : edits) {
    // Looked up each time: Enter ends the edit, and what follows it goes nowhere.
    InputField* field = InputField::Focused();
    if (field == nullptr) return;
    if (!e.isKey) {
      field->InsertText(e.text);
      continue;
    }
    switch (e.key) {
      case TextEditKey::Backspace: field->DeleteBackward(); break;
      case TextEditKey::Submit:
      case TextEditKey::Cancel: field->DeactivateInputField(); break;
    }
  }
}

void Input::PushPointer(PointerPhase phase, int pointerId, Vector2 position, Vector2 previous, PointerButton button) {
  PointerSample s;
  s.phase = phase;
  s.pointerId = pointerId;
  s.position = position;
  s.delta = position - previous;
  s.button = button;
  pendingPointers_.push_back(s);
}

}  // namespace engine
