#pragma once
// The action table: every control the player has, one row each (a direction of a machine's
// axis, a hold button, a UI action), with its bindings: keys and pad inputs mixed, as many as
// wanted. The keyboard, the pad, the key help and the Controls screen all read this one table.
//
//   bw::input::AddAction({.id = "boat.right", .group = "boat", .label = "steer right",
//                         .axis = "BoatRudder", .sign = 1,
//                         .defaults = {Binding::OfKey(Key::L), Binding::OfPadAxis(PadAxis::LeftX, true)}});
//   bool held = bw::input::GetButton("Handbrake");
//
// Every frame (BeginFrame) the table writes the virtual axes: an axis reads the strongest of
// its positive actions' bindings less the strongest of its negative ones (a key or a button
// counts 1, a stick's half its throw past the dead zone). When none of them is held any more the
// axis is set to 0 once; while none is held other writers (on-screen sticks, input files) own it.
//
// Bindings are per action; a binding may serve two actions only when they are of different
// groups (machines that are never driven together, or the UI and a machine: such a binding
// belongs to the UI only while a panel waits for the player). Format and defaults:
// docs/controls.md. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"

namespace bw::input {

/// One key, one pad button, or one direction of a pad's stick or trigger.
struct Binding {
  enum class Kind : uint8_t { None, Key, PadButton, PadAxisPlus, PadAxisMinus };
  Kind kind = Kind::None;
  uint8_t code = 0;  ///< the Key, PadButton or PadAxis

  static Binding OfKey(Key key) { return {Kind::Key, static_cast<uint8_t>(key)}; }
  static Binding OfPad(PadButton button) { return {Kind::PadButton, static_cast<uint8_t>(button)}; }
  static Binding OfPadAxis(PadAxis axis, bool positive) {
    return {positive ? Kind::PadAxisPlus : Kind::PadAxisMinus, static_cast<uint8_t>(axis)};
  }
  bool IsPad() const { return kind != Kind::None && kind != Kind::Key; }
  bool operator==(const Binding&) const = default;
};

/// The binding's name in files: "W", "Pad A", "Pad LeftX+", "Pad RightTrigger+".
std::string BindingName(Binding binding);
std::optional<Binding> BindingFromName(std::string_view name);
/// For people, in a column of keys or of pad inputs: "W", "↑", "A", "left stick →", "RT".
std::string BindingLabel(Binding binding);

struct Action {
  std::string_view id;     ///< "excavator.swingRight"; string literals (they outlive the table)
  std::string_view group;  ///< "drive", "excavator", "ui" ...: conflicts are looked for within one
  std::string_view label;  ///< "swing right"
  /// An axis action drives `axis` towards `sign` (+1 or -1) while held.
  std::string_view axis;
  int sign = 0;
  /// Else a button: read by name with GetButton (several actions may share one name).
  std::string_view button;
  /// A button that holds an on-screen hold button while held: the first active object of this
  /// name is pressed through the UI (the crane's rope buttons have no axis).
  std::string_view holdButton;
  std::vector<Binding> defaults;
};

/// The groups, in the order the table lists them; "ui" is the UI's (focus, press, back, help).
inline constexpr std::string_view kUiGroup = "ui";

/// Adds an action (at static initialisation, as scripts register their classes). A taken id,
/// an axis action without a sign, or a default binding another action of its group already has
/// is refused: false and one log line.
bool AddAction(Action action);
/// The table: the engine's driving and UI actions, then the added ones, in the order added.
std::vector<const Action*> Actions();
const Action* FindAction(std::string_view id);

/// The action's bindings now (its defaults until changed); empty for an unknown id.
std::span<const Binding> BindingsOf(std::string_view id);
/// The other actions of the same group that have `binding`.
std::vector<const Action*> ConflictsOf(std::string_view id, Binding binding);
/// Replaces the action's bindings (duplicates dropped). False for an unknown id.
bool SetBindings(std::string_view id, std::vector<Binding> bindings);
/// Every action back to its defaults.
void ResetBindings();
/// The binding is also an action's outside the UI group: on a UI action, it acts for the UI only
/// while a panel waits for the player.
bool SharedWithMachine(Binding binding);
/// The binding drives a machine whose control is on screen now (an axis row's, AxisOnScreen).
bool MachineUsesNow(Binding binding);

/// True while any binding of any action with this button name is held.
bool GetButton(std::string_view name);
/// The action's binding that went down this frame, if one did (a stick: crossed half way).
/// With `includeShared` false, bindings SharedWithMachine are skipped.
std::optional<Binding> ActionWentDown(std::string_view id, bool includeShared = true);
/// Any binding of the action is held now.
bool ActionHeld(std::string_view id);
/// Takes the press of a key or pad button for the UI (ConsumeKey, ConsumePadButton).
void ConsumeBinding(Binding binding);

// ---- capturing a new binding (the Controls screen) ---------------------------------------------

/// From the next frame, the first key or pad button that goes down, or stick or trigger pushed
/// past half way, is taken (and kept from the game and the UI); Escape and the pad's Start
/// cancel. Until then the UI's keyboard and pad navigation rests.
void BeginCapture();
void EndCapture();
enum class CaptureState { Off, Waiting, Captured, Cancelled };
CaptureState Capture();
/// The binding taken, once Capture() is Captured.
std::optional<Binding> CapturedBinding();

// ---- persistence ------------------------------------------------------------------------------

/// The changed bindings as a JSON object text: {"drive.forward": ["W", "Pad A"], ...}; actions at
/// their defaults are left out.
std::string BindingsToJson();
/// Reads what BindingsToJson wrote. Every problem (not an object, an unknown action, a name
/// that is no binding) is one text "<JSON pointer>: <reason>" (the pointer within the text; empty
/// for the whole) and only the faulty entry is left as it was; the rest is used. Actions not
/// named keep the bindings they have.
std::vector<std::string> BindingsFromJson(std::string_view text);

/// Where the bindings are kept (the settings file's "bindings" section): set by the app. Save is
/// called after every change the Controls screen makes.
struct BindingsStore {
  std::function<void(const std::string& json)> save;
};
void SetBindingsStore(BindingsStore store);
/// Writes the bindings through the store, if one is set.
void SaveBindings();

}  // namespace bw::input
