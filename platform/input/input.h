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
// The keyboard mapping and every choice: docs/input-files.md.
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
  Count  ///< not a key: the number of enumerators
};

/// Takes the current press of a held key for the UI (focus moves, a focused button's press,
/// Back): until the key is released and pressed again, GetKey, GetKeyDown and GetKeyUp read
/// false for it and the keyboard mapping ignores it, so the same press never also drives a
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

// ---- frame ---------------------------------------------------------------------------------

/// Latches the queued transitions of keys, buttons and touches for the coming frame and
/// applies the keyboard mapping. Called once per frame, by InputService in Phase::Input.
void BeginFrame();
/// Forgets every axis, key, button and touch (a new run, a test).
void Reset();

// ---- keyboard mapping ----------------------------------------------------------------------

/// Keys that drive one virtual axis: while any positive key is held the axis reads +1, any
/// negative key -1, both 0. When the last of its keys is released the axis is set to 0 once;
/// while none is held the mapping leaves the axis to other writers (sticks, input files).
struct AxisBinding {
  std::string_view axis;        ///< must outlive the process (a string literal)
  std::array<Key, 2> positive;  ///< Key::None for an unused slot
  std::array<Key, 2> negative;
  std::string_view help;  ///< what +1 / -1 move, for the window's key help; may be empty
};
/// The mapping: the engine's driving axes "Vertical" (W/S, up/down arrows) and "Horizontal"
/// (D/A, right/left arrows), then the axes added with AddKeyAxis, in the order added.
std::span<const AxisBinding> KeyboardMapping();
/// Adds an axis to the keyboard mapping, for the game's own axes (at static initialisation,
/// as scripts register their classes). An axis already mapped, or a key another axis of the
/// mapping uses, is refused: false and one log line.
bool AddKeyAxis(AxisBinding binding);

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
  int AddSource(Source source);
  void RemoveSource(int id);

  /// Called at the start of every frame right after keys, buttons and touches are latched and
  /// before the keyboard mapping writes the axes: a listener may read this frame's key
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
  std::vector<std::pair<int, Source>> sources_;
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
