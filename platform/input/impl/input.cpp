#include "platform/input/input.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

#include "platform/core/world.h"
#include "platform/log/log.h"

namespace bw::input {
namespace {

constexpr int kKeyCount = static_cast<int>(Key::Count);
constexpr int kMouseButtons = 3;

// Queued transitions, one taken per frame, so a tap between two frames is still seen down
// in one frame and up in the next.
struct Switch {
  bool held = false, down = false, up = false;
  bool consumed = false;     // this press belongs to the UI (ConsumeKey)
  bool queuedState = false;  // state after every queued transition
  std::deque<bool> queue;

  void Set(bool on) {
    if (on == queuedState) return;  // key repeat, a second release: no transition
    queuedState = on;
    queue.push_back(on);
  }
  void Latch() {
    down = up = false;
    if (queue.empty()) return;
    const bool wasConsumed = consumed;
    held = queue.front();
    queue.pop_front();
    down = held;
    up = !held;
    if (down) consumed = false;  // a new press is the game's again
    if (up && wasConsumed) {
      up = false;  // nobody saw this press go down: nobody sees it go up
      consumed = false;
    }
  }
};

enum class PointerEventKind : uint8_t { Down, Move, Up, Cancel };
struct PointerEvent {
  PointerEventKind kind;
  glm::vec2 px;
};

struct State {
  std::map<std::string, float, std::less<>> axes;
  Switch keys[kKeyCount];
  Switch mouseButtons[kMouseButtons];
  glm::vec2 mousePosition{0.0f}, pendingMousePosition{0.0f};
  std::vector<Touch> touches;
  std::map<int, std::deque<PointerEvent>> pendingPointers;  // by pointer number: deterministic order
  std::vector<bool> mappingOwns;                            // per binding: a key of it was held
  uint64_t latches = 0;                                     // frames latched so far
  std::map<std::string, uint64_t, std::less<>> axisShown;   // latch count when a control last showed it
};

State& S() {
  static State state;
  return state;
}

constexpr const char* kKeyNames[kKeyCount] = {
    "None",   "UpArrow", "DownArrow", "LeftArrow", "RightArrow", "Space",  "Escape", "Return", "F1",
    "F2",     "F3",      "F4",        "F5",        "F6",         "F7",     "F8",     "F9",     "F10",
    "F11",    "F12",     "Alpha0",    "Alpha1",    "Alpha2",     "Alpha3", "Alpha4", "Alpha5", "Alpha6",
    "Alpha7", "Alpha8",  "Alpha9",    "A",         "B",          "C",      "D",      "E",      "F",
    "G",      "H",       "I",         "J",         "K",          "L",      "M",      "N",      "O",
    "P",      "Q",       "R",         "S",         "T",          "U",      "V",      "W",      "X",
    "Y",      "Z",       "Tab",       "LeftShift", "RightShift"};

// The keyboard mapping: driving on the arrows and WASD, as every vehicle reads it; the game
// adds its own axes (AddKeyAxis). Not part of the per-run state: it is configuration.
std::vector<AxisBinding>& Mapping() {
  static std::vector<AxisBinding> mapping = {
      {"Vertical", {Key::UpArrow, Key::W}, {Key::DownArrow, Key::S}, "drive: throttle / brake, reverse"},
      {"Horizontal", {Key::RightArrow, Key::D}, {Key::LeftArrow, Key::A}, "drive: steer right / left"},
  };
  return mapping;
}

const Switch* KeySwitch(Key key) {
  const int i = static_cast<int>(key);
  if (i <= 0 || i >= kKeyCount) return nullptr;
  return &S().keys[i];
}

const Switch* Button(int button) {
  if (button < 0 || button >= kMouseButtons) return nullptr;
  return &S().mouseButtons[button];
}

bool AnyHeld(const std::array<Key, 2>& keys) {
  for (Key k : keys)
    if (k != Key::None && S().keys[static_cast<int>(k)].held && !S().keys[static_cast<int>(k)].consumed)
      return true;
  return false;
}

void ApplyMapping() {
  State& s = S();
  const auto mapping = KeyboardMapping();
  s.mappingOwns.resize(mapping.size(), false);
  for (size_t i = 0; i < mapping.size(); ++i) {
    const bool pos = AnyHeld(mapping[i].positive), neg = AnyHeld(mapping[i].negative);
    if (pos || neg) {
      SetAxis(mapping[i].axis, static_cast<float>(pos) - static_cast<float>(neg));
      s.mappingOwns[i] = true;
    } else if (s.mappingOwns[i]) {
      // Releasing the last key returns the axis to rest once; afterwards other writers own it.
      SetAxis(mapping[i].axis, 0.0f);
      s.mappingOwns[i] = false;
    }
  }
}

void LatchTouches() {
  State& s = S();
  std::erase_if(s.touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
  });
  // Live touches: coalesce moves up to the next phase change, take that one change.
  for (Touch& t : s.touches) {
    const glm::vec2 before = t.position;
    bool changed = false;
    auto it = s.pendingPointers.find(t.fingerId);
    if (it != s.pendingPointers.end()) {
      auto& q = it->second;
      while (!q.empty() && !changed) {
        const PointerEvent e = q.front();
        q.pop_front();
        switch (e.kind) {
          case PointerEventKind::Down:  // a second down without an up: a move
          case PointerEventKind::Move:
            t.position = e.px;
            break;
          case PointerEventKind::Up:
            t.position = e.px;
            t.phase = TouchPhase::Ended;
            changed = true;
            break;
          case PointerEventKind::Cancel:
            t.phase = TouchPhase::Cancelled;
            changed = true;
            break;
        }
      }
    }
    if (!changed) t.phase = t.position != before ? TouchPhase::Moved : TouchPhase::Stationary;
    t.deltaPosition = t.position - before;
  }
  // New touches: the first pending down of a pointer that has no live touch begins one.
  for (auto& [id, q] : s.pendingPointers) {
    const bool live = std::any_of(s.touches.begin(), s.touches.end(),
                                  [id = id](const Touch& t) { return t.fingerId == id; });
    if (live) continue;
    while (!q.empty() && q.front().kind != PointerEventKind::Down) q.pop_front();  // nothing to move
    if (q.empty()) continue;
    s.touches.push_back({id, q.front().px, glm::vec2(0.0f), TouchPhase::Began});
    q.pop_front();  // later moves wait for the next frame: Began is seen at the press point
  }
  std::erase_if(s.pendingPointers, [](const auto& entry) { return entry.second.empty(); });
}

}  // namespace

std::string_view KeyName(Key key) {
  const int i = static_cast<int>(key);
  return i >= 0 && i < kKeyCount ? kKeyNames[i] : "None";
}

std::optional<Key> KeyFromName(std::string_view name) {
  for (int i = 1; i < kKeyCount; ++i)
    if (name == kKeyNames[i]) return static_cast<Key>(i);
  return std::nullopt;
}

float GetAxis(std::string_view name) {
  auto it = S().axes.find(name);
  return it == S().axes.end() ? 0.0f : it->second;
}

void SetAxis(std::string_view name, float value) {
  const float v = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
  auto it = S().axes.find(name);
  if (it == S().axes.end())
    S().axes.emplace(std::string(name), v);
  else
    it->second = v;
}

bool GetKey(Key key) {
  const Switch* k = KeySwitch(key);
  return k && k->held && !k->consumed;
}
bool GetKeyDown(Key key) {
  const Switch* k = KeySwitch(key);
  return k && k->down && !k->consumed;
}
bool GetKeyUp(Key key) {
  const Switch* k = KeySwitch(key);
  return k && k->up;
}
void NoteAxisOnScreen(std::string_view axis) {
  State& s = S();
  auto it = s.axisShown.find(axis);
  if (it == s.axisShown.end()) it = s.axisShown.emplace(std::string(axis), 0).first;
  it->second = s.latches;
}

bool AxisOnScreen(std::string_view axis) {
  const State& s = S();
  auto it = s.axisShown.find(axis);
  return it != s.axisShown.end() && it->second + 1 >= s.latches;
}

void ConsumeKey(Key key) {
  const int i = static_cast<int>(key);
  if (i > 0 && i < kKeyCount && S().keys[i].held) S().keys[i].consumed = true;
}
void PressKey(Key key) {
  if (KeySwitch(key)) S().keys[static_cast<int>(key)].Set(true);
}
void ReleaseKey(Key key) {
  if (KeySwitch(key)) S().keys[static_cast<int>(key)].Set(false);
}

glm::vec2 MousePosition() { return S().mousePosition; }
bool GetMouseButton(int button) {
  const Switch* b = Button(button);
  return b && b->held;
}
bool GetMouseButtonDown(int button) {
  const Switch* b = Button(button);
  return b && b->down;
}
bool GetMouseButtonUp(int button) {
  const Switch* b = Button(button);
  return b && b->up;
}
void SetMousePosition(glm::vec2 px) { S().pendingMousePosition = px; }
void SetMouseButton(int button, bool down) {
  if (Button(button)) S().mouseButtons[button].Set(down);
}

void PointerDown(int pointer, glm::vec2 px) {
  S().pendingPointers[pointer].push_back({PointerEventKind::Down, px});
  if (pointer == 0) {
    SetMousePosition(px);
    SetMouseButton(0, true);
  }
}
void PointerMove(int pointer, glm::vec2 px) {
  S().pendingPointers[pointer].push_back({PointerEventKind::Move, px});
  if (pointer == 0) SetMousePosition(px);
}
void PointerUp(int pointer, glm::vec2 px) {
  S().pendingPointers[pointer].push_back({PointerEventKind::Up, px});
  if (pointer == 0) {
    SetMousePosition(px);
    SetMouseButton(0, false);
  }
}
void PointerCancel(int pointer) {
  S().pendingPointers[pointer].push_back({PointerEventKind::Cancel, glm::vec2(0.0f)});
  if (pointer == 0) SetMouseButton(0, false);
}

std::span<const Touch> Touches() { return S().touches; }
int TouchCount() { return static_cast<int>(S().touches.size()); }
Touch GetTouch(int index) {
  if (index < 0 || index >= TouchCount()) {
    log::Line("GetTouch: index " + std::to_string(index) + " out of range (" + std::to_string(TouchCount()) +
              " touches)");
    return Touch{};
  }
  return S().touches[static_cast<size_t>(index)];
}

namespace {
// Keys, buttons, the mouse and touches take their one transition of the frame.
void Latch() {
  State& s = S();
  ++s.latches;
  for (Switch& k : s.keys) k.Latch();
  for (Switch& b : s.mouseButtons) b.Latch();
  s.mousePosition = s.pendingMousePosition;
  LatchTouches();
}
}  // namespace

void BeginFrame() {
  Latch();
  ApplyMapping();
}

void Reset() { S() = State{}; }

std::span<const AxisBinding> KeyboardMapping() { return Mapping(); }

bool AddKeyAxis(AxisBinding binding) {
  auto uses = [](const AxisBinding& b, Key k) {
    return k != Key::None &&
           (b.positive[0] == k || b.positive[1] == k || b.negative[0] == k || b.negative[1] == k);
  };
  for (const AxisBinding& b : Mapping()) {
    bool clash = b.axis == binding.axis;
    for (Key k : {binding.positive[0], binding.positive[1], binding.negative[0], binding.negative[1]})
      clash = clash || uses(b, k);
    if (clash) {
      log::Line("input: the key axis \"" + std::string(binding.axis) +
                "\" cannot be added: its name or a key is taken by \"" + std::string(b.axis) + "\"");
      return false;
    }
  }
  Mapping().push_back(binding);
  return true;
}

// ---- InputService ----------------------------------------------------------------------------

InputService::InputService(World& world) : world_(world) {
  Reset();
  hook_ = world_.AddHook(Phase::Input, [this] {
    const double t = NextFrameGameTime();
    for (auto& [id, source] : sources_) source(t);
    Latch();
    for (auto& [id, listener] : latchListeners_) listener();
    ApplyMapping();
  });
}

InputService::~InputService() { world_.RemoveHook(hook_); }

int InputService::AddSource(Source source) {
  sources_.emplace_back(nextSource_, std::move(source));
  return nextSource_++;
}

void InputService::RemoveSource(int id) {
  std::erase_if(sources_, [id](const auto& s) { return s.first == id; });
}

int InputService::AddLatchListener(LatchListener listener) {
  latchListeners_.emplace_back(nextSource_, std::move(listener));
  return nextSource_++;
}

void InputService::RemoveLatchListener(int id) {
  std::erase_if(latchListeners_, [id](const auto& s) { return s.first == id; });
}

double InputService::NextFrameGameTime() const {
  // The same arithmetic as World::Step, so that an event at T fires in the very frame whose
  // game time reaches T.
  if (world_.frameCount() == 0) return world_.timeDouble();
  const double delta = std::min(std::max(0.0, frameDelta_), World::kMaxDelta) * world_.timeScale();
  return world_.timeDouble() + delta;
}

}  // namespace bw::input
