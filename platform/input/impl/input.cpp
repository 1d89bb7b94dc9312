/*
 * Turns input reported at arbitrary moments into a state that changes once per frame. Setters such
 * as PressKey, PointerDown and SetPadAxis fill queues or pending values in one static State and
 * inform the tap; the latch moves these into the fields the getters read. Named axes bypass this:
 * GetAxis sees a SetAxis value at once. InputService's hook runs its sources, the latch, capture,
 * listeners and actions in that order, while BeginFrame does the same without sources and
 * listeners. Latching twice in a frame would wipe the down and up edges before the game could read
 * them.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

#include "platform/core/world.h"
#include "platform/input/impl/actions_internal.h"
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

  // The comparison is with queuedState, not held, because held lags behind the queue. A press and
  // release between two latches must queue both true and false, though held is still false
  // throughout.
  void Set(bool on) {
    if (on == queuedState) return;  // key repeat, a second release: no transition
    queuedState = on;
    queue.push_back(on);
  }
  void Latch() {
    down = up = false;
    // With nothing queued, held keeps its value while down and up have just been cleared, so an
    // edge lasts exactly one latch.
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

constexpr int kPadButtons = static_cast<int>(PadButton::Count);
constexpr int kPadAxes = static_cast<int>(PadAxis::Count);

// An entry can exist before its connection is latched, made by PendingPad to collect early input.
// Until live is set, Driving passes over it.
struct Pad {
  int id = 0;
  bool live = false;   // its connection has been latched
  uint64_t order = 0;  // when: the earliest connected drives
  Switch buttons[kPadButtons];
  std::array<float, kPadAxes> pending{}, raw{};
};
Pad NewPad(int id) {
  Pad p;
  p.id = id;
  return p;
}
enum class PadEventKind : uint8_t { Connect, Disconnect };
struct PadEvent {
  PadEventKind kind;
  int pad;
};

// Reset replaces this whole object, so a new field returns to its initializer there unless Reset
// saves and restores it, as it does for the dead zone and stick response.
struct State {
  std::map<std::string, float, std::less<>> axes;
  std::vector<Pad> pads;                                   // in the order connected: the first drives
  std::vector<PadEvent> padEvents;                         // connections, applied at the latch
  std::array<float, kPadAxes> padAxes{}, padAxesBefore{};  // the driving pad's, after the dead zone
  bool padLost = false;
  Pad nowhere;  // input of a pad that is not connected goes here
  uint64_t connections = 0;
  float deadZone = kDefaultDeadZone;
  StickResponse response;
  Switch keys[kKeyCount];
  Switch mouseButtons[kMouseButtons];
  glm::vec2 mousePosition{0.0f}, pendingMousePosition{0.0f};
  float scroll = 0, pendingScroll = 0;  // wheel notches: this frame's, and those since
  std::vector<Touch> touches;
  std::map<int, std::deque<PointerEvent>> pendingPointers;  // by pointer number: deterministic order
  uint64_t latches = 0;                                     // frames latched so far
  std::map<std::string, uint64_t, std::less<>> axisShown;   // latch count when a control last showed it
};

// The recorder's tap: configuration of the process, not per-run state (Reset keeps it).
std::function<void(const TapEvent&)>& Tap() {
  static std::function<void(const TapEvent&)> tap;
  return tap;
}
// The tap runs synchronously, after the input is queued but before it is latched. A tap that calls
// an input setter is therefore called again from inside itself.
void Tell(TapEvent::Kind kind, Key key, int id, bool down, glm::vec2 px) {
  if (Tap()) Tap()({kind, key, id, down, px});
}

State& S() {
  static State state;
  return state;
}

// Entries are indexed by the value of Key, so both must keep the same order. Too many names fail
// to compile, but too few leave null pointers at the end, which KeyFromName would then compare
// against.
constexpr const char* kKeyNames[kKeyCount] = {
    "None",   "UpArrow", "DownArrow", "LeftArrow", "RightArrow", "Space",  "Escape", "Return", "F1",
    "F2",     "F3",      "F4",        "F5",        "F6",         "F7",     "F8",     "F9",     "F10",
    "F11",    "F12",     "Alpha0",    "Alpha1",    "Alpha2",     "Alpha3", "Alpha4", "Alpha5", "Alpha6",
    "Alpha7", "Alpha8",  "Alpha9",    "A",         "B",          "C",      "D",      "E",      "F",
    "G",      "H",       "I",         "J",         "K",          "L",      "M",      "N",      "O",
    "P",      "Q",       "R",         "S",         "T",          "U",      "V",      "W",      "X",
    "Y",      "Z",       "Tab",       "LeftShift", "RightShift", "Minus",  "Equals"};

// Key::None and values outside the enum give null, which the getters read as not pressed and the
// setters ignore.
const Switch* KeySwitch(Key key) {
  const int i = static_cast<int>(key);
  if (i <= 0 || i >= kKeyCount) return nullptr;
  return &S().keys[i];
}

// Only the last position before a latch survives, whereas button transitions are queued one by
// one.
void QueueMouse(glm::vec2 px) { S().pendingMousePosition = px; }
void QueueButton(int button, bool down) {
  if (button >= 0 && button < kMouseButtons) S().mouseButtons[button].Set(down);
}

const Switch* Button(int button) {
  if (button < 0 || button >= kMouseButtons) return nullptr;
  return &S().mouseButtons[button];
}

Pad* FindPad(int id) {
  for (Pad& p : S().pads)
    if (p.id == id) return &p;
  return nullptr;
}

// The lowest order wins, not the position in the vector. If pad 5 connects first (order 1) and pad
// 2 second (order 2), pad 5 drives; should it leave and return later, it gets order 3 and pad 2
// keeps driving.
const Pad* Driving() {
  const Pad* first = nullptr;
  for (const Pad& p : S().pads)
    if (p.live && (!first || p.order < first->order)) first = &p;
  return first;
}

constexpr const char* kPadButtonNames[kPadButtons] = {"None",
                                                      "A",
                                                      "B",
                                                      "X",
                                                      "Y",
                                                      "Back",
                                                      "Guide",
                                                      "Start",
                                                      "LeftStick",
                                                      "RightStick",
                                                      "LeftShoulder",
                                                      "RightShoulder",
                                                      "DPadUp",
                                                      "DPadDown",
                                                      "DPadLeft",
                                                      "DPadRight"};
constexpr const char* kPadAxisNames[kPadAxes] = {"LeftX",  "LeftY",       "RightX",
                                                 "RightY", "LeftTrigger", "RightTrigger"};

// Connections first, in order, then each pad's one button transition and its sticks.
void LatchPads() {
  State& s = S();
  const Pad* before = Driving();
  // The id is kept instead of the pointer, because adding or erasing pads below can move or
  // destroy the element. With no driving pad it is -1, which keeps padLost false.
  const int drivingBefore = before ? before->id : -1;
  for (const PadEvent& e : s.padEvents) {
    if (e.kind == PadEventKind::Connect) {
      Pad* p = FindPad(e.pad);
      // The pad may already be here, either live or holding early input from PendingPad, whose
      // queued buttons must be kept.
      if (!p) p = &s.pads.emplace_back(NewPad(e.pad));
      // A repeated connect for a live pad leaves its order alone, so it doesn't lose its turn to
      // drive.
      if (!p->live) p->order = ++s.connections;
      p->live = true;
    } else {
      std::erase_if(s.pads, [&](const Pad& p) { return p.id == e.pad; });
    }
  }
  s.padEvents.clear();
  // A pad that stays connected keeps driving when another connects or leaves.
  s.padLost = drivingBefore >= 0 && !FindPad(drivingBefore);
  for (Pad& p : s.pads) {
    // Pads that aren't driving are latched too; otherwise their transitions would pile up and
    // replay one per frame once they took over.
    for (Switch& b : p.buttons) b.Latch();
    // Pending values are copied but not cleared, since an axis holds its last reported value until
    // a new report comes.
    p.raw = p.pending;
  }
  // Saved before the axes are zeroed, so PadAxisCrossedHalf can compare two successive latches.
  // With no driving pad the axes stay at zero.
  s.padAxesBefore = s.padAxes;
  s.padAxes = {};
  if (const Pad* p = Driving()) {
    auto at = [&](PadAxis a) { return p->raw[static_cast<size_t>(a)]; };
    auto put = [&](PadAxis a, float v) { s.padAxes[static_cast<size_t>(a)] = v; };
    // The dead zone comes before sensitivity. With a dead zone of 0.2 and sensitivity 2, a raw
    // 0.15 stays 0; the other order would make it 0.3 and let a resting stick through. Triggers
    // get the dead zone but no stick response.
    const glm::vec2 left = ApplyStickResponse(
        StickAfterDeadZone({at(PadAxis::LeftX), at(PadAxis::LeftY)}, s.deadZone), s.response);
    const glm::vec2 right = ApplyStickResponse(
        StickAfterDeadZone({at(PadAxis::RightX), at(PadAxis::RightY)}, s.deadZone), s.response);
    put(PadAxis::LeftX, left.x);
    put(PadAxis::LeftY, left.y);
    put(PadAxis::RightX, right.x);
    put(PadAxis::RightY, right.y);
    put(PadAxis::LeftTrigger, TriggerAfterDeadZone(at(PadAxis::LeftTrigger), s.deadZone));
    put(PadAxis::RightTrigger, TriggerAfterDeadZone(at(PadAxis::RightTrigger), s.deadZone));
  }
}

const Switch* PadSwitch(PadButton button) {
  const int i = static_cast<int>(button);
  const Pad* p = Driving();
  if (!p || i <= 0 || i >= kPadButtons) return nullptr;
  return &p->buttons[i];
}

void LatchTouches() {
  State& s = S();
  // Finished touches stay listed for one frame and go first here, so the same finger can begin
  // anew in this latch. A queued down, up, down gives Began, then Ended, then Began over three
  // frames.
  std::erase_if(s.touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
  });
  // Live touches: coalesce moves up to the next phase change, take that one change.
  for (Touch& t : s.touches) {
    // The delta is measured from here across all coalesced moves: from x=10 with moves to 14 and
    // 20, the touch reports Moved at 20 with a delta of 10.
    const glm::vec2 before = t.position;
    bool changed = false;
    auto it = s.pendingPointers.find(t.fingerId);
    if (it != s.pendingPointers.end()) {
      auto& q = it->second;
      while (!q.empty() && !changed) {
        // Copied by value, because pop_front destroys the element that a reference would name.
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
          // The position is left alone, since a cancel event carries only a zero placeholder for
          // it.
          case PointerEventKind::Cancel:
            t.phase = TouchPhase::Cancelled;
            changed = true;
            break;
        }
      }
    }
    // Without a phase change the phase is worked out afresh, which also turns last frame's Began
    // into Moved or Stationary. Moves that return to the starting point count as Stationary.
    if (!changed) t.phase = t.position != before ? TouchPhase::Moved : TouchPhase::Stationary;
    t.deltaPosition = t.position - before;
  }
  // New touches: the first pending down of a pointer that has no live touch begins one.
  for (auto& [id, q] : s.pendingPointers) {
    // A touch that ended in this very latch still counts as live, so a new press of that finger
    // waits for the next frame and Ended can be seen.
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
  // NaN is replaced first because std::clamp would pass it through. A value of 1.5 is stored as 1.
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
  // No check of consumed is needed here: the latch already suppresses the up edge of a consumed
  // press.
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
  // The extra 1 allows for code that asks before the control has been shown again this frame.
  // Noted at latch 7, an axis counts as on screen at latches 7 and 8 but not at 9.
  return it != s.axisShown.end() && it->second + 1 >= s.latches;
}

void ConsumeKey(Key key) {
  const int i = static_cast<int>(key);
  // Takes effect at once, so later GetKey and GetKeyDown calls in the same frame return false. It
  // lasts until the release or a new press is latched; a key that isn't held is left alone.
  if (i > 0 && i < kKeyCount && S().keys[i].held) S().keys[i].consumed = true;
}
void PressKey(Key key) {
  if (!KeySwitch(key)) return;
  S().keys[static_cast<int>(key)].Set(true);
  // The tap hears key repeats too, although Set drops them as no transition.
  Tell(TapEvent::Kind::Key, key, 0, true, {});
}
void ReleaseKey(Key key) {
  if (!KeySwitch(key)) return;
  S().keys[static_cast<int>(key)].Set(false);
  Tell(TapEvent::Kind::Key, key, 0, false, {});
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
void SetMousePosition(glm::vec2 px) {
  QueueMouse(px);
  Tell(TapEvent::Kind::Mouse, Key::None, 0, false, px);
}
float MouseScroll() { return S().scroll; }
void ScrollMouse(float notches) {
  // Notches add up until the latch, so one NaN or infinity would spoil the whole frame's sum.
  // Reports of 1, 1 and -0.5 give 1.5.
  if (!std::isfinite(notches)) return;
  S().pendingScroll += notches;
  Tell(TapEvent::Kind::Wheel, Key::None, 0, false, {notches, 0.0f});
}
void SetMouseButton(int button, bool down) {
  if (!Button(button)) return;
  QueueButton(button, down);
  Tell(TapEvent::Kind::MouseButton, Key::None, button, down, {});
}

void PointerDown(int pointer, glm::vec2 px) {
  S().pendingPointers[pointer].push_back({PointerEventKind::Down, px});
  // Pointer 0 also acts as mouse button 0. It uses the Queue helpers rather than SetMousePosition
  // and SetMouseButton, so the tap hears one pointer event and not extra mouse events for the same
  // press.
  if (pointer == 0) {
    QueueMouse(px);
    QueueButton(0, true);
  }
  Tell(TapEvent::Kind::PointerDown, Key::None, pointer, true, px);
}
void PointerMove(int pointer, glm::vec2 px) {
  S().pendingPointers[pointer].push_back({PointerEventKind::Move, px});
  if (pointer == 0) QueueMouse(px);
  Tell(TapEvent::Kind::PointerMove, Key::None, pointer, false, px);
}
void PointerUp(int pointer, glm::vec2 px) {
  S().pendingPointers[pointer].push_back({PointerEventKind::Up, px});
  if (pointer == 0) {
    QueueMouse(px);
    QueueButton(0, false);
  }
  Tell(TapEvent::Kind::PointerUp, Key::None, pointer, false, px);
}
void PointerCancel(int pointer) {
  S().pendingPointers[pointer].push_back({PointerEventKind::Cancel, glm::vec2(0.0f)});
  // A cancel releases the button but has no position, so the mouse stays where it was.
  if (pointer == 0) QueueButton(0, false);
  Tell(TapEvent::Kind::PointerCancel, Key::None, pointer, false, {});
}

void SetInputTap(std::function<void(const TapEvent&)> tap) { Tap() = std::move(tap); }
void ForEachAxis(const std::function<void(std::string_view, float)>& visit) {
  for (const auto& [name, value] : S().axes) visit(name, value);
}

// The span views the live vector, so it must not be kept across a latch or Reset, which change
// that vector.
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
  s.scroll = s.pendingScroll;
  s.pendingScroll = 0;
  LatchTouches();
  LatchPads();
}
}  // namespace

void BeginFrame() {
  Latch();
  detail::RunCapture();
  detail::ApplyActions();
}

void Reset() {
  const float deadZone = S().deadZone;  // configuration, not the run's state
  const StickResponse response = S().response;
  // This also discards queued input and the list of pads, so a pad has to be reported as connected
  // again before it can drive.
  S() = State{};
  S().deadZone = deadZone;
  S().response = response;
  detail::ResetActionState();
}

// ---- pads --------------------------------------------------------------------------------------

std::string_view PadButtonName(PadButton button) {
  const int i = static_cast<int>(button);
  return i >= 0 && i < kPadButtons ? kPadButtonNames[i] : "None";
}
std::optional<PadButton> PadButtonFromName(std::string_view name) {
  for (int i = 1; i < kPadButtons; ++i)
    if (name == kPadButtonNames[i]) return static_cast<PadButton>(i);
  return std::nullopt;
}
std::string_view PadAxisName(PadAxis axis) {
  const int i = static_cast<int>(axis);
  return i >= 0 && i < kPadAxes ? kPadAxisNames[i] : "None";
}
std::optional<PadAxis> PadAxisFromName(std::string_view name) {
  // Starts at 0, unlike the key and button searches, because the axis table has no "None" entry to
  // skip.
  for (int i = 0; i < kPadAxes; ++i)
    if (name == kPadAxisNames[i]) return static_cast<PadAxis>(i);
  return std::nullopt;
}

void ConnectPad(int pad) {
  S().padEvents.push_back({PadEventKind::Connect, pad});
  Tell(TapEvent::Kind::PadConnect, Key::None, pad, true, {});
}
void DisconnectPad(int pad) {
  S().padEvents.push_back({PadEventKind::Disconnect, pad});
  Tell(TapEvent::Kind::PadDisconnect, Key::None, pad, false, {});
}

namespace {
// Buttons and sticks of a pad reported before its connection is latched are kept for it.
Pad& PendingPad(int pad) {
  State& s = S();
  if (Pad* p = FindPad(pad)) return *p;
  for (const PadEvent& e : s.padEvents)
    if (e.kind == PadEventKind::Connect && e.pad == pad) {
      // The new entry isn't live yet; LatchPads finds it by id when it applies the connect event.
      s.pads.push_back(NewPad(pad));
      return s.pads.back();
    }
  // Replaced by a new pad on each call, so input for unconnected pads never accumulates.
  s.nowhere = NewPad(pad);
  return s.nowhere;
}
}  // namespace

void SetPadButton(int pad, PadButton button, bool down) {
  const int i = static_cast<int>(button);
  if (i <= 0 || i >= kPadButtons) return;
  PendingPad(pad).buttons[i].Set(down);
  TapEvent e{TapEvent::Kind::PadButton, Key::None, pad, down, {}};
  e.padButton = button;
  if (Tap()) Tap()(e);
}
void SetPadAxis(int pad, PadAxis axis, float value) {
  const int i = static_cast<int>(axis);
  if (i < 0 || i >= kPadAxes) return;
  const bool trigger = axis == PadAxis::LeftTrigger || axis == PadAxis::RightTrigger;
  // Triggers rest at 0 and run to 1, while sticks run from -1 to 1. A trigger value of -0.3 is
  // therefore stored as 0.
  const float v = std::isnan(value) ? 0.0f : std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
  PendingPad(pad).pending[static_cast<size_t>(i)] = v;
  TapEvent e{TapEvent::Kind::PadAxis, Key::None, pad, false, {v, 0.0f}};
  e.padAxis = axis;
  if (Tap()) Tap()(e);
}

std::optional<int> DrivingPad() {
  if (const Pad* p = Driving()) return p->id;
  return std::nullopt;
}
bool GetPadButton(PadButton button) {
  const Switch* b = PadSwitch(button);
  return b && b->held && !b->consumed;
}
bool GetPadButtonDown(PadButton button) {
  const Switch* b = PadSwitch(button);
  return b && b->down && !b->consumed;
}
void ConsumePadButton(PadButton button) {
  // The const_cast is valid because the Switch lives in the non-const static State; PadSwitch
  // merely returns a const view of it.
  if (auto* b = const_cast<Switch*>(PadSwitch(button)); b && b->held) b->consumed = true;
}
float GetPadAxis(PadAxis axis) {
  const int i = static_cast<int>(axis);
  return i >= 0 && i < kPadAxes ? S().padAxes[static_cast<size_t>(i)] : 0.0f;
}
// Recomputed at each latch, so it is true for one latch only. A driving pad that leaves and
// returns within one batch of events doesn't count as lost.
bool DrivingPadLost() { return S().padLost; }

void SetDeadZone(float fraction) {
  // The upper bound of 0.9 keeps the divisor 1 - deadZone at about 0.1 or more in the rescaling
  // functions.
  S().deadZone = std::isnan(fraction) ? kDefaultDeadZone : std::clamp(fraction, 0.0f, 0.9f);
}
float DeadZone() { return S().deadZone; }

void SetStickResponse(StickResponse r) {
  r.sensitivity = std::isnan(r.sensitivity) ? 1.0f : std::clamp(r.sensitivity, 0.25f, 2.0f);
  S().response = r;
}
StickResponse GetStickResponse() { return S().response; }

glm::vec2 ApplyStickResponse(glm::vec2 stick, StickResponse r) {
  // Each component is clamped on its own, not the length, so the direction can shift: (0.6, 0.3)
  // at sensitivity 2 becomes (1, 0.6).
  glm::vec2 v = glm::clamp(stick * r.sensitivity, glm::vec2(-1.0f), glm::vec2(1.0f));
  if (r.invertX) v.x = -v.x;
  if (r.invertY) v.y = -v.y;
  return v;
}

glm::vec2 StickAfterDeadZone(glm::vec2 raw, float deadZone) {
  const float m = glm::length(raw);
  // Written as a negated comparison so that NaN also yields zero. The second test prevents a
  // division by zero if a caller passes a negative dead zone.
  if (!(m > deadZone) || m <= 0) return glm::vec2(0.0f);
  // Rescaling makes output start from 0 at the edge of the dead zone instead of jumping. With a
  // dead zone of 0.2, a length of 0.6 gives 0.4 / 0.8 = 0.5.
  const float scaled = std::min(1.0f, (m - deadZone) / (1.0f - deadZone));
  return raw / m * scaled;
}
float TriggerAfterDeadZone(float raw, float deadZone) {
  if (!(raw > deadZone)) return 0.0f;
  return std::min(1.0f, (raw - deadZone) / (1.0f - deadZone));
}

namespace detail {
bool PadAxisCrossedHalf(PadAxis axis, bool positive) {
  const size_t i = static_cast<size_t>(axis);
  const float sign = positive ? 1.0f : -1.0f;
  // True only on the latch where the value crosses: -0.4 to -0.6 counts with positive false, but
  // staying at -0.6 doesn't count again.
  return S().padAxes[i] * sign >= 0.5f && S().padAxesBefore[i] * sign < 0.5f;
}
}  // namespace detail

// ---- InputService ----------------------------------------------------------------------------

InputService::InputService(World& world) : world_(world) {
  // Input state belongs to the process, so a new service clears what an earlier world left behind.
  Reset();
  // Sources run before the latch so that what they report can take effect in this same frame.
  // Listeners see the latched state and finish before actions are applied. The hook captures this,
  // which is why the destructor must remove it.
  hook_ = world_.AddHook(Phase::Input, [this] {
    const double t = NextFrameGameTime();
    for (auto& s : sources_) s.source(t);
    Latch();
    detail::RunCapture();
    for (auto& [id, listener] : latchListeners_) listener();
    detail::ApplyActions();
  });
}

InputService::~InputService() { world_.RemoveHook(hook_); }

int InputService::AddSource(Source source, int order) {
  // Inserts before the first source of higher order, so equal orders run in the order they were
  // added: a new 0 among 0 and 5 goes between them.
  auto after =
      std::find_if(sources_.begin(), sources_.end(), [order](const auto& s) { return s.order > order; });
  sources_.insert(after, {nextSource_, order, std::move(source)});
  return nextSource_++;
}

void InputService::RemoveSource(int id) {
  std::erase_if(sources_, [id](const auto& s) { return s.id == id; });
}

int InputService::AddLatchListener(LatchListener listener) {
  // Ids come from the same counter as the sources, so no listener shares an id with a source.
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
  // With a frame delta of 0.02, a time scale of 0.5 and the game at 1.0, this returns 1.01,
  // provided kMaxDelta is at least 0.02. A negative delta counts as zero. If World::Step changes
  // its arithmetic, this must change with it.
  const double delta = std::min(std::max(0.0, frameDelta_), World::kMaxDelta) * world_.timeScale();
  return world_.timeDouble() + delta;
}

}  // namespace bw::input
