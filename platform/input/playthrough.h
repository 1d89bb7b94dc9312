#pragma once
// Input files: timed player input for headless runs and tests, and the player that feeds
// them into a World frame by frame.
//
//   auto load = bw::input::LoadInputFile("content/playthroughs/level1.json");
//   if (!load.file) { for (auto& e : load.errors) puts(e.Text().c_str()); return 2; }
//   bw::input::InputPlayer player(world, *load.file, bw::input::ConnectUi(world, {1280, 720}));
//   while (...) world.Step(1.0 / 60);   // the player writes input at the start of every frame
//
// The player writes only what a player could: virtual axes, keys, pointer presses and moves,
// UI clicks. Its closed-loop helpers (driveTo) read positions and steer like a steady player;
// they never move objects or call scripts. Format: docs/input-files.md.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/ref.h"
#include "platform/input/autopilot.h"
#include "platform/input/input.h"

namespace bw {
class Object;
class World;
}  // namespace bw

namespace bw::input {

/// A problem in an input file. `where` is a JSON pointer ("/events/3/at"), "line:column" for
/// a syntax error, or empty when the whole file is at fault (cannot be read).
struct InputFileError {
  std::string file, where, reason;
  /// "file: where: reason" (or "file: reason" without a place).
  std::string Text() const;
};

/// A point on the screen: an object path (a UI element's rectangle centre, or a world
/// object's projected position) or pixels (origin bottom-left).
struct ScreenTarget {
  std::string path;  ///< empty: `px` is used
  glm::vec2 px{0.0f};
};

/// Sets a virtual axis; with `forSec`, sets it back to 0 after that many seconds of game time.
struct AxisEvent {
  std::string axis;
  float value = 0;
  std::optional<double> forSec;
};
/// Presses (down true) or releases (down false) a key; without `down`, a tap: down in one
/// frame, up in the next.
struct KeyEvent {
  Key key = Key::None;
  std::optional<bool> down;
};
/// Clicks a UI element by object path (press and release at its rectangle's centre).
struct ClickEvent {
  std::string path;
};
/// Puts a pointer down / lifts it (at a target, or where it is when `at` is empty).
struct PressEvent {
  ScreenTarget at;
  int pointer = 0;
};
struct ReleaseEvent {
  std::optional<ScreenTarget> at;
  int pointer = 0;
};
/// Down at `from`, moves in a straight line to `to` over `seconds` of game time (one move a
/// frame), then up at `to` in the following frame.
/// With `button` (1 right, 2 middle) the mouse is dragged with that button held instead: no
/// pointer, no touch and no UI press, as a right-button drag in the window.
struct DragEvent {
  ScreenTarget from, to;
  double seconds = 0.5;
  int pointer = 0;
  std::optional<int> button;
};
/// Turns the mouse wheel by `notches` in one frame (positive away from the player).
struct WheelEvent {
  float notches = 0;
};
/// Autopilot: writes "Vertical" and "Horizontal" every frame until `vehicle` stands still
/// inside `target` (or the target is gone), then sets both to 0.
struct DriveToEvent {
  std::string target, vehicle;
  AutopilotSettings settings;
};
/// Holds the timeline until a log line containing `log` appears (lines written since the
/// previous event fired count), or until the object at path `active` is active.
struct WaitUntilEvent {
  std::string log, active;
  /// Giving up (its timeout) fails the run: the player reports Failed() and the run ends.
  bool required = false;
};
/// A game pad: connect, disconnect, a button (down true / false; without, a tap), a stick (x, y)
/// or a trigger (value), each with an optional `forSec` after which the stick or trigger goes
/// back to rest.
struct PadInputEvent {
  enum class Kind : uint8_t { Connect, Disconnect, Button, Stick, Trigger };
  Kind kind = Kind::Connect;
  int pad = 0;
  PadButton button = PadButton::None;
  std::optional<bool> down;
  bool right = false;     ///< the right stick or trigger (else the left)
  glm::vec2 value{0.0f};  ///< a stick's x, y; a trigger's value in x
  std::optional<double> forSec;
};
/// An event of a kind added by another module (RegisterHelperKind below): it runs a helper
/// made for it when it fires.
class HelperTask;
/// One call exactly as it reached the input state or the UI in a recorded play: replayed in
/// the same frame, in the same order, it gives the same game.
struct RawEvent {
  enum class Kind : uint8_t {
    Mouse,        ///< SetMousePosition(px)
    MouseButton,  ///< SetMouseButton(id, down)
    TouchDown,    ///< PointerDown(id, px), and so on
    TouchMove,
    TouchUp,
    TouchCancel,
    UiDown,  ///< the UI's PointerDown(id, px), and so on
    UiMove,
    UiUp,
    UiRelease,
    Screen,      ///< the UI's screen size, px = (width, height)
    PadConnect,  ///< ConnectPad(id), and so on
    PadDisconnect,
    PadButton,  ///< SetPadButton(id, padButton, down)
    PadAxis,    ///< SetPadAxis(id, padAxis, px.x)
  };
  Kind kind = Kind::Mouse;
  int id = 0;
  bool down = false;
  glm::vec2 px{0.0f};
  input::PadButton padButton = input::PadButton::None;
  input::PadAxis padAxis = input::PadAxis::LeftX;
};
struct HelperEvent {
  std::string kind;
  std::function<std::unique_ptr<HelperTask>()> make;
};

struct InputEvent {
  double at = 0;                     ///< timeline seconds: game time minus the time spent holding
  std::string where;                 ///< JSON pointer of the event in its file ("/events/4"), for messages
  bool hold = false;                 ///< the timeline waits until this event has finished
  std::optional<double> timeoutSec;  ///< driveTo and waitUntil give up after this game time
  /// driveTo and the helpers: the pad whose sticks and triggers carry their commands (through
  /// the action table's default bindings and the dead zone) instead of writing the axes.
  std::optional<int> pad;
  std::variant<AxisEvent, KeyEvent, ClickEvent, PressEvent, ReleaseEvent, DragEvent, WheelEvent, DriveToEvent,
               WaitUntilEvent, HelperEvent, PadInputEvent, RawEvent>
      what;
};

/// A parsed input file. Members the command line may override: level, expect, seconds, seed,
/// fullGame.
/// What shapes the axes the keys and sticks give: settings (full key, value as on the command
/// line) and the changed bindings (a JSON object as BindingsToJson writes it; empty: none).
struct InputControls {
  std::vector<std::pair<std::string, std::string>> settings;
  std::string bindings;
};

struct InputFile {
  std::string file;  ///< the name used in messages
  std::optional<int> level;
  /// "complete" or "over"; "running" (no outcome at the end) only with fullGame.
  std::optional<std::string> expect;
  /// The whole game from the first scene of the list (the consent screen), not one level.
  bool fullGame = false;
  /// Preferences stored before the run, as a returning player's profile: key, value.
  std::vector<std::pair<std::string, int>> profile;
  std::optional<double> seconds;
  std::optional<uint32_t> seed;
  /// Plays as a development build (as --dev does): the test fixture levels need one.
  bool dev = false;
  // A recorded play says what recorded it (docs/replays.md):
  std::string version;               ///< the game's release version, "0.9.0"
  std::string revision;              ///< the source revision of the executable
  std::string content;               ///< checksum of the content folder it was played on
  std::string recorded;              ///< when, UTC, "2026-12-25T15:20:00Z"
  std::optional<glm::ivec2> screen;  ///< the UI's screen size at the start, pixels
  /// The run ends after exactly this many frames (the recording's length), outcome or not.
  std::optional<uint64_t> frames;
  /// The controls the play used (a recording names the player's); a run of the file uses these
  /// and the defaults for the rest, never the controls of whoever runs it.
  InputControls controls;
  std::vector<InputEvent> events;  ///< in time order
};

/// Every problem is listed; `file` is set only when there is none.
struct InputFileLoad {
  std::optional<InputFile> file;
  std::vector<InputFileError> errors;
};
/// Parses the JSON text of an input file; `fileName` is used in the messages.
InputFileLoad ParseInputFile(std::string_view text, const std::string& fileName);
/// The largest input file read: hours of recorded play, far below what would exhaust memory.
inline constexpr std::uintmax_t kMaxInputFileBytes = std::uintmax_t{64} << 20;
/// Reads and parses a file; a missing, unreadable, non-regular or oversized file is one error.
InputFileLoad LoadInputFile(const std::filesystem::path& path);

/// What the player needs from the user interface. Unset members make the matching events
/// log "not available" at run time.
struct UiBridge {
  /// Clicks a UI element; false (with a log line from the UI) when it is not clickable.
  std::function<bool(Object&)> click;
  /// Presses a UI element at its centre on a pointer (hold buttons); false with a log line.
  std::function<bool(Object&, int)> press;
  /// Screen rectangle (x, y, w, h in pixels, origin bottom-left) of a UI element; nothing
  /// for an object that is not one.
  std::function<std::optional<glm::vec4>(const Object&)> screenRect;
  /// Screen pixel position of a world point through the active camera; nothing if none.
  std::function<std::optional<glm::vec2>(glm::vec3)> worldToScreen;
  /// Pointer events for the UI's own event system (pointer number, pixels).
  std::function<void(int, glm::vec2)> pointerDown, pointerMove, pointerUp;
  /// Releases a pointer where it is; sets the UI's screen size (pixels).
  std::function<void(int)> release;
  std::function<void(glm::ivec2)> screenSize;
};
/// Screen pixel position (origin bottom-left) of world point `point` seen by a perspective camera
/// on `camera` (looking along its forward axis, vertical field of view `fovDeg`) on a screen of
/// `screen` pixels; nothing for a point not in front of the near plane.
std::optional<glm::vec2> ProjectToScreen(const Object& camera, float fovDeg, float nearClip, glm::vec3 point,
                                         glm::vec2 screen);

/// The bridge to this build's UI service of `world`, with the screen size set (pixels), and
/// world positions projected through the active camera.
UiBridge ConnectUi(World& world, glm::ivec2 screenSize);

/// The UI's actions of the action table, whatever sends them (the window, an input file): Next
/// (Tab; with Shift, back) moves the focus along the reading order; Up, Down, Left, Right move it
/// that way; Press clicks the focused or default button; Back presses the topmost cancel button.
/// A binding the UI shares with a machine (the arrows, Space) acts for the UI only while a panel
/// waits for the player (a default button is on screen). A press the UI acts on is taken from the
/// game. When the driving pad goes away the game pauses (Back), unless a panel waits already.
/// ConnectUi connects it.
void ConnectKeyboardNavigation(World& world);
/// Actions with a hold button press it through the UI while any of their bindings is held, and
/// release it when none is. ConnectUi connects it.
void ConnectHoldButtons(World& world);

// ---- helper kinds added by other modules ------------------------------------------------------

/// What a running helper is given at the start of each frame.
struct HelperFrame {
  World& world;
  const UiBridge& ui;
  double now;      ///< game time of the frame about to run, s
  double started;  ///< game time of the frame the helper started in, s
  /// Writes one log line "input: <file> <event pointer>: <text>".
  std::function<void(const std::string&)> say;
  /// Writes an axis as the player would: the axis itself, or the event's pad's stick or trigger.
  std::function<void(std::string_view axis, float value)> setAxis;
};
/// A closed-loop helper: from the frame its event fires, called at the start of every frame
/// (before the input latch) until it reports done. Like the autopilot, it writes only the
/// player's input (axes, keys, presses through the UI) and never moves objects.
class HelperTask {
 public:
  virtual ~HelperTask() = default;
  /// Writes input for the coming frame; true when the helper has finished (input at rest).
  virtual bool Update(const HelperFrame& frame) = 0;
  /// Cut short (its timeout, or the player ends): put the input it holds back at rest.
  virtual void Stop(const HelperFrame& frame) = 0;
};
/// An event kind of input files: `name` is the member that names it, `members` the others it
/// takes (besides at, comment, timeout and hold; hold defaults to true). `read` gets the
/// event's JSON text and returns the helper's maker, or an empty function with the problems
/// as (member, reason) pairs ("" for the event as a whole).
struct HelperKind {
  using Problems = std::vector<std::pair<std::string, std::string>>;
  using Maker = std::function<std::unique_ptr<HelperTask>()>;
  std::string name;
  std::vector<std::string> members;
  std::function<Maker(std::string_view eventJson, Problems& problems)> read;
};
/// Adds an event kind (at static initialisation, before files are read). A name already
/// taken, built-in or added, is refused: false and one log line.
bool RegisterHelperKind(HelperKind kind);

/// Plays an input file into a world: registers with the world's InputService and writes the
/// events' input at the start of each frame. Must not outlive the world.
class InputPlayer {
 public:
  InputPlayer(World& world, InputFile file, UiBridge ui = {});
  ~InputPlayer();
  InputPlayer(const InputPlayer&) = delete;
  InputPlayer& operator=(const InputPlayer&) = delete;

  /// Feed every development-log line here (the runner's log sink does): waitUntil reads them.
  void OnLogLine(std::string_view line);
  /// Every event has fired and no helper is still running.
  bool Finished() const;
  /// A required wait gave up: what it waited for; empty while nothing failed.
  const std::string& Failed() const { return failed_; }
  /// The timeline's time, seconds (game time minus the time spent holding).
  double TimelineTime() const { return timeline_; }

 private:
  struct ActiveAxis {
    std::string axis;  ///< or a pad's stick or trigger ("pad 0 left stick")
    double releaseAt;
    std::function<void()> reset;
  };
  struct ActiveDrag {
    size_t event;
    glm::vec2 from, to;
    double start;
    bool arrived = false;
  };
  struct ActiveHelper {
    size_t event;
    std::unique_ptr<HelperTask> task;
    double start;
  };
  struct ActiveDrive {
    size_t event;
    Ref<Object> vehicle, target;
    Autopilot pilot;
    double start;
  };

  void Tick(double now);
  void Fire(size_t index, double now);
  void ApplyRaw(const RawEvent& r);
  void UpdateHelpers(double now);
  void UpdateAxesAndDrags(double now);
  void UpdateDrive(double now);
  void UpdateHelperTasks(double now);
  bool StepHelper(ActiveHelper& h, double now);  // true when it has ended
  void CheckWait(double now);                    // releases the timeline when the holding wait is met
  bool IsWait(size_t index) const;
  void Release(size_t index);  // a held event has finished: the timeline goes on
  std::optional<glm::vec2> Resolve(const ScreenTarget& target, const InputEvent& e, const char* what);
  void Say(const InputEvent& e, const std::string& text) const;
  /// An axis written by a helper or the autopilot of event `e`: the axis, or `e`'s pad.
  void WriteAxis(const InputEvent& e, std::string_view axis, float value);
  HelperFrame FrameFor(const InputEvent& e, double now, double started);
  void FirePad(const PadInputEvent& p, double now);

  World& world_;
  InputFile file_;
  UiBridge ui_;
  int source_ = 0;
  bool started_ = false;
  double last_ = 0, timeline_ = 0;
  size_t next_ = 0;                // next event to fire
  std::optional<size_t> holding_;  // event the timeline waits for
  double holdStart_ = 0;
  bool logSeen_ = false;  // the armed waitUntil's text appeared
  std::string failed_;
  std::vector<ActiveAxis> axes_;
  std::vector<ActiveDrag> drags_;
  std::optional<ActiveDrive> drive_;
  std::vector<ActiveHelper> helpers_;
  std::vector<glm::vec2> pointers_;  // last position of each pointer, by number
  std::map<int, std::array<float, static_cast<size_t>(PadAxis::Count)>> padGoals_;  // after the dead zone
};

}  // namespace bw::input
