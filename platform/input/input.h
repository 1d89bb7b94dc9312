#pragma once
// Player input: virtual axes by name, keys, the mouse and touches. One process-wide state,
// written by the window (SDL events), on-screen sticks, input files and the autopilot, read
// by scripts.
//
//   float throttle = bw::input::GetAxis("Vertical");          // in [-1, 1]
//   if (bw::input::GetKeyDown(bw::input::Key::Escape)) ...    // true for the whole frame it went down
//
// Keys, mouse buttons and touches change state only at the start of a frame (BeginFrame, run by
// the world's InputService in Phase::Input), so every read of one frame, its fixed steps
// included, sees the same state. Each key, button and touch takes at most one transition per
// frame: a press and release between two frames is seen as down in one frame and up in the
// next, never lost. Virtual axes take a written value at once. Main thread only.
// The action table (keys and pads to axes): actions.h. Every choice: docs/input-files.md.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/reflect/reflect.h"

namespace bw {
class World;
}

namespace bw::input {

/// The keys the game uses. Names (KeyName) are the enumerator names: "UpArrow", "Space",
/// "F1", "Alpha7" (top-row digit 7), "W" ...
enum class Key : uint8_t {
  None,
  UpArrow,
  DownArrow,
  LeftArrow,
  RightArrow,
  Space,
  Escape,
  Return,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Tab,
  LeftShift,
  RightShift,
  Minus,   ///< the "-" key of the top row, and the keypad's
  Equals,  ///< the "=" key of the top row, and the keypad's "+"
  Count    ///< not a key: the number of enumerators
};

/// Takes the current press of a held key for the UI (focus moves, a focused button's press,
/// Back): until the key is released and pressed again, GetKey, GetKeyDown and GetKeyUp read
/// false for it and the action table ignores it, so the same press never also drives a
/// machine or reaches a script.
void ConsumeKey(Key key);

/// An on-screen control for the axis is shown this frame (a pad calls it from its Update), so
/// the key help can list just the controls of the machine in use.
void NoteAxisOnScreen(std::string_view axis);
/// Some control of the axis was shown in this frame or the one before.
bool AxisOnScreen(std::string_view axis);

/// The key's name ("Space", "Alpha7"); "None" for Key::None.
std::string_view KeyName(Key key);
/// The key of a name (exact, case-sensitive), or nothing.
std::optional<Key> KeyFromName(std::string_view name);

// ---- virtual axes --------------------------------------------------------------------------

/// The value of a virtual axis in [-1, 1]; 0 for an axis nobody has written.
float GetAxis(std::string_view name);
/// Writes a virtual axis, clamped to [-1, 1] (NaN writes 0). Visible to every read at once.
void SetAxis(std::string_view name, float value);

// ---- keys ----------------------------------------------------------------------------------

/// True while the key is held (as latched at the start of this frame).
bool GetKey(Key key);
/// True during the whole frame in which the key went down, fixed steps included.
bool GetKeyDown(Key key);
/// True during the whole frame in which the key went up.
bool GetKeyUp(Key key);
/// A key went down / up (window events, input files). Seen from the next BeginFrame on.
void PressKey(Key key);
void ReleaseKey(Key key);

// ---- mouse ---------------------------------------------------------------------------------

/// Mouse position in screen pixels, origin bottom-left, as latched at the start of the frame.
glm::vec2 MousePosition();
/// Button 0 left, 1 right, 2 middle; other numbers read false.
bool GetMouseButton(int button);
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
void SetMousePosition(glm::vec2 px);
/// Wheel notches turned in this frame (positive away from the player), as latched at the
/// start of the frame; 0 in a frame without wheel movement.
float MouseScroll();
/// The wheel turned by `notches` (window events, input files); summed until the next latch.
void ScrollMouse(float notches);
void SetMouseButton(int button, bool down);

// ---- touches -------------------------------------------------------------------------------

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Cancelled };

/// One finger (or pointer) on the screen during this frame.
struct Touch {
  int fingerId = -1;              ///< the pointer number given to PointerDown
  glm::vec2 position{0.0f};       ///< screen pixels, origin bottom-left
  glm::vec2 deltaPosition{0.0f};  ///< movement since the previous frame, pixels
  TouchPhase phase = TouchPhase::Cancelled;
};

/// A pointer (finger) went down, moved, went up or was cancelled. Pointer 0 also drives the
/// mouse (position and button 0), so scripts that read the mouse work with touches too.
void PointerDown(int pointer, glm::vec2 px);
void PointerMove(int pointer, glm::vec2 px);
void PointerUp(int pointer, glm::vec2 px);
void PointerCancel(int pointer);

/// The touches of this frame, in the order the pointers went down. Valid until the next
/// BeginFrame: copy what you keep.
std::span<const Touch> Touches();
int TouchCount();
/// Touch `index` of this frame; out of range: a default Touch (phase Cancelled) and a log line.
Touch GetTouch(int index);

// ---- game pads -----------------------------------------------------------------------------
// Pads are numbered by whoever reports them (the window: SDL's instance ids; input files: the
// number they give). Several may be connected; the first one connected that is still there
// drives: only its buttons and sticks are read. Everything here changes at BeginFrame, like keys.

/// The buttons of a pad in the common layout (A at the bottom of the four face buttons).
enum class PadButton : uint8_t {
  None,
  A,
  B,
  X,
  Y,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DPadUp,
  DPadDown,
  DPadLeft,
  DPadRight,
  Count  ///< not a button
};
/// Sticks: -1 left / down to +1 right / up. Triggers: 0 (released) to 1.
enum class PadAxis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

std::string_view PadButtonName(PadButton button);  ///< "A", "DPadUp"; "None"
std::optional<PadButton> PadButtonFromName(std::string_view name);
std::string_view PadAxisName(PadAxis axis);  ///< "LeftX", "RightTrigger"
std::optional<PadAxis> PadAxisFromName(std::string_view name);

void ConnectPad(int pad);
void DisconnectPad(int pad);
void SetPadButton(int pad, PadButton button, bool down);
/// A raw value: sticks in [-1, 1] (+1 right / up), triggers in [0, 1]; clamped, NaN is 0.
void SetPadAxis(int pad, PadAxis axis, float value);

/// The pad that drives, or nothing when none is connected.
std::optional<int> DrivingPad();
/// The driving pad's buttons, latched like keys; a button the UI took (ConsumePadButton) reads
/// false until it is pressed again.
bool GetPadButton(PadButton button);
bool GetPadButtonDown(PadButton button);
void ConsumePadButton(PadButton button);
/// The driving pad's stick or trigger after the dead zone (0 without a pad).
float GetPadAxis(PadAxis axis);
/// The pad that drove until this frame went away (a disconnect): true for this frame.
bool DrivingPadLost();

/// The dead zone, a fraction of the full throw in [0, 0.9] (default 0.15): a stick nearer its
/// centre than that reads 0, and beyond it the rest of the throw is spread over 0 to 1, so the
/// smallest movement past the dead zone is small. Sticks are measured radially (both of a
/// stick's axes together, so a diagonal is not cut off square); triggers on their own.
void SetDeadZone(float fraction);
float DeadZone();
inline constexpr float kDefaultDeadZone = 0.15f;
/// How the sticks answer past the dead zone (the player's settings): scaled by `sensitivity`
/// (0.25 to 2; the result clamped to the full throw) and mirrored on X and on Y. Triggers and
/// keys are not changed: a key is full or nothing, and the crane counts half a throw as full.
struct StickResponse {
  float sensitivity = 1.0f;
  bool invertX = false, invertY = false;
};
void SetStickResponse(StickResponse response);
StickResponse GetStickResponse();
glm::vec2 ApplyStickResponse(glm::vec2 stick, StickResponse response);
/// The dead zone's mapping, for a stick's (x, y) and for a trigger.
glm::vec2 StickAfterDeadZone(glm::vec2 raw, float deadZone);
float TriggerAfterDeadZone(float raw, float deadZone);

// ---- recording -----------------------------------------------------------------------------

/// One call that reached the input state from outside it: a key, the mouse, a pointer. The
/// window's devices and input files make them; a recorder listens (SetInputTap) and an input
/// file replays them exactly. New input devices add their kinds here.
struct TapEvent {
  enum class Kind : uint8_t {
    Key,
    Mouse,
    MouseButton,
    PointerDown,
    PointerMove,
    PointerUp,
    PointerCancel,
    PadConnect,
    PadDisconnect,
    PadButton,
    PadAxis,
    Wheel,
  };
  Kind kind = Kind::Key;
  Key key = Key::None;  ///< Key
  int id = 0;           ///< MouseButton: the button; Pointer*: the pointer; Pad*: the pad
  bool down = false;    ///< Key, MouseButton, PadButton
  glm::vec2 px{0.0f};   ///< Mouse, PointerDown/Move/Up; PadAxis: the value, Wheel: the notches, in x
  input::PadButton padButton = input::PadButton::None;
  input::PadAxis padAxis = input::PadAxis::LeftX;
};
/// Every later call of PressKey, ReleaseKey, SetMousePosition, SetMouseButton and Pointer* is
/// handed to `tap` too (pointer 0's own mouse writes are part of its pointer call), and so is
/// every call of ScrollMouse, ConnectPad, DisconnectPad, SetPadButton and SetPadAxis. Empty: none.
void SetInputTap(std::function<void(const TapEvent&)> tap);
/// Every virtual axis written so far and its value, in name order.
void ForEachAxis(const std::function<void(std::string_view, float)>& visit);

// ---- frame ---------------------------------------------------------------------------------

/// Latches the queued transitions of keys, buttons and touches for the coming frame and
/// applies the action table. Called once per frame, by InputService in Phase::Input.
void BeginFrame();
/// Forgets every axis, key, button and touch (a new run, a test).
void Reset();

// ---- the world's service -------------------------------------------------------------------

/// Hooks input into a World's frame: at Phase::Input it runs the registered sources (input
/// files, the autopilot), then BeginFrame(). Creating it resets the input state: a new world
/// is a new run. Get it with world.Service<InputService>().
class InputService {
 public:
  explicit InputService(World& world);
  ~InputService();
  InputService(const InputService&) = delete;
  InputService& operator=(const InputService&) = delete;

  /// Called at the start of every frame, before the latch, with the game time the frame is
  /// about to have (seconds). Sources run in the order they were added; a source must not add
  /// or remove sources while it runs.
  using Source = std::function<void(double frameGameTime)>;
  /// `order`: sources of a lower order run first (a recorder watches the others from -1 and 1).
  int AddSource(Source source, int order = 0);
  void RemoveSource(int id);

  /// Called at the start of every frame right after keys, buttons and touches are latched and
  /// before the action table writes the axes: a listener may read this frame's key
  /// transitions and ConsumeKey the ones it acts on. Listeners run in the order they were added.
  using LatchListener = std::function<void()>;
  int AddLatchListener(LatchListener listener);
  void RemoveLatchListener(int id);

  /// Frame time the world is stepped with, used to foresee the coming frame's game time.
  /// Default 1/60 s (headless); the window sets the measured time before each step.
  void SetFrameDelta(double seconds) { frameDelta_ = seconds; }
  /// Game time of the frame about to run: the world's time plus the coming frame's scaled,
  /// clamped delta (0 for the first frame), computed exactly as the world will.
  double NextFrameGameTime() const;

 private:
  World& world_;
  uint64_t hook_ = 0;
  double frameDelta_ = 1.0 / 60.0;
  int nextSource_ = 1;
  struct OrderedSource {
    int id, order;
    Source source;
  };
  std::vector<OrderedSource> sources_;
  std::vector<std::pair<int, LatchListener>> latchListeners_;
};

}  // namespace bw::input

namespace bw::reflect {
/// A configured key is written by name in scene files ("Alpha7", "Escape").
template <>
struct FieldTraits<bw::input::Key> {
  static std::string Name() { return "key"; }
  static std::optional<std::string> Assign(bw::input::Key& f, const Value& v, const Resolver&) {
    if (!v.IsString()) return "expected a key name, found " + v.Describe();
    auto key = bw::input::KeyFromName(v.AsString());
    if (!key) return "unknown key " + v.Describe();
    f = *key;
    return std::nullopt;
  }
  static void Copy(const bw::input::Key& a, bw::input::Key& b, const Remap&) { b = a; }
};
}  // namespace bw::reflect
