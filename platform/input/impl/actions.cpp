/*
 * Maps keys, pad buttons and stick directions to named actions, and turns what is held into the
 * virtual axes and buttons that scripts read. One table of rows holds each action with its present
 * bindings; lookups, rebinding and persistence all work on that table. Each frame a capture in
 * progress first gets the chance to take a press, then the bindings still pushed are merged per
 * axis and written out. A second shared record remembers the capture and which axes the table is
 * driving, so an axis is let go exactly once. Both are plain statics without locks, so all calls
 * belong on one thread.
 */
#include "platform/input/actions.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/input/drag_assist.h"
#include "platform/input/impl/actions_internal.h"
#include "platform/json/json.h"
#include "platform/log/log.h"

namespace bw::input {
namespace {

using B = Binding;

// The UI's rows and the drag rows, which use the UI's keys: neither drives a machine.
bool IsUiLike(std::string_view group) { return group == kUiGroup || group == kDragGroup; }

// The engine's own rows: driving (steer on the left stick or the shoulder buttons, throttle on the
// triggers, so the two never share a stick) and the UI. The game adds its machines' rows.
std::vector<Action> EngineActions() {
  const auto key = [](Key k) { return B::OfKey(k); };
  const auto pad = [](PadButton b) { return B::OfPad(b); };
  const auto stick = [](PadAxis a, bool plus) { return B::OfPadAxis(a, plus); };
  // Row order matters: YieldsTo gives a shared stick to the later row, and these come before
  // anything AddAction appends. The UI and drag rows name no axis or button, which AddAction would
  // refuse; they are asked for by id instead.
  return {
      {"drive.forward",
       "drive",
       "throttle / forward",
       "Vertical",
       1,
       "",
       "",
       {key(Key::W), key(Key::UpArrow), stick(PadAxis::RightTrigger, true)}},
      {"drive.back",
       "drive",
       "brake / reverse",
       "Vertical",
       -1,
       "",
       "",
       {key(Key::S), key(Key::DownArrow), stick(PadAxis::LeftTrigger, true)}},
      {"drive.right",
       "drive",
       "steer right",
       "Horizontal",
       1,
       "",
       "",
       {key(Key::D), key(Key::RightArrow), stick(PadAxis::LeftX, true), pad(PadButton::RightShoulder)}},
      {"drive.left",
       "drive",
       "steer left",
       "Horizontal",
       -1,
       "",
       "",
       {key(Key::A), key(Key::LeftArrow), stick(PadAxis::LeftX, false), pad(PadButton::LeftShoulder)}},
      {"drive.handbrake", "drive", "handbrake", "", 0, "Handbrake", "", {key(Key::Space), pad(PadButton::X)}},
      {"ui.press",
       kUiGroup,
       "press the focused button (the panel's default: OK, Next, Resume)",
       "",
       0,
       "",
       "",
       {key(Key::Return), key(Key::Space), pad(PadButton::A)}},
      {"ui.back",
       kUiGroup,
       "back: pause, resume, the previous menu",
       "",
       0,
       "",
       "",
       {key(Key::Escape), pad(PadButton::B), pad(PadButton::Start)}},
      {"ui.up", kUiGroup, "focus up", "", 0, "", "", {key(Key::UpArrow), pad(PadButton::DPadUp)}},
      {"ui.down", kUiGroup, "focus down", "", 0, "", "", {key(Key::DownArrow), pad(PadButton::DPadDown)}},
      {"ui.left", kUiGroup, "focus left", "", 0, "", "", {key(Key::LeftArrow), pad(PadButton::DPadLeft)}},
      {"ui.right", kUiGroup, "focus right", "", 0, "", "", {key(Key::RightArrow), pad(PadButton::DPadRight)}},
      {"ui.next",
       kUiGroup,
       "focus the next button (with Shift: the previous)",
       "",
       0,
       "",
       "",
       {key(Key::Tab)}},
      {"ui.help", kUiGroup, "this help on and off", "", 0, "", "", {key(Key::F1), pad(PadButton::Back)}},
      // While a drag task is on screen (docs/controls.md): the same keys as the UI's, so a
      // player who found the menus finds the drags too.
      {"drag.pick",
       kDragGroup,
       "pick up the framed item / drop it here",
       "",
       0,
       "",
       "",
       {key(Key::Return), pad(PadButton::A)}},
      {"drag.back", kDragGroup, "put the item back", "", 0, "", "", {key(Key::Escape), pad(PadButton::B)}},
      {"drag.up",
       kDragGroup,
       "frame / move the item up",
       "",
       0,
       "",
       "",
       {key(Key::UpArrow), pad(PadButton::DPadUp), stick(PadAxis::LeftY, true)}},
      {"drag.down",
       kDragGroup,
       "frame / move the item down",
       "",
       0,
       "",
       "",
       {key(Key::DownArrow), pad(PadButton::DPadDown), stick(PadAxis::LeftY, false)}},
      {"drag.left",
       kDragGroup,
       "frame / move the item left",
       "",
       0,
       "",
       "",
       {key(Key::LeftArrow), pad(PadButton::DPadLeft), stick(PadAxis::LeftX, false)}},
      {"drag.right",
       kDragGroup,
       "frame / move the item right",
       "",
       0,
       "",
       "",
       {key(Key::RightArrow), pad(PadButton::DPadRight), stick(PadAxis::LeftX, true)}},
  };
}

// The present bindings live beside the action, whose defaults stay as they were, so a reset can
// restore them and saving can tell what the player changed.
struct Row {
  Action action;
  std::vector<Binding> bindings;
};

// Built on first use, with the engine's rows first. Growing the vector may move its rows, so a Row
// pointer, or an Action pointer handed out from here, holds only until the next AddAction.
std::vector<Row>& Table() {
  static std::vector<Row> table = [] {
    std::vector<Row> rows;
    for (Action& a : EngineActions()) rows.push_back({a, a.defaults});
    return rows;
  }();
  return table;
}

// Ids are compared exactly, and null means there is no such row. AddAction refuses a taken id, so
// the first match is the only one among the rows it adds.
Row* FindRow(std::string_view id) {
  for (Row& r : Table())
    if (r.action.id == id) return &r;
  return nullptr;
}

// The run's state: which axes the table holds, and a capture in progress.
struct RunState {
  // True from the table's first push on an axis until its one return to rest. The keys are views,
  // so the text of the axis names must outlive the entries.
  std::map<std::string_view, bool> owns;  // by axis
  CaptureState capture = CaptureState::Off;
  std::optional<Binding> captured;
  BindingsStore store;
};
// Outlives a single run: ResetActionState clears the axes and the capture but leaves the store in
// place.
RunState& R() {
  static RunState state;
  return state;
}

bool Held(Binding b) {
  switch (b.kind) {
    case B::Kind::Key:
      return GetKey(static_cast<Key>(b.code));
    case B::Kind::PadButton:
      return GetPadButton(static_cast<PadButton>(b.code));
    case B::Kind::PadAxisPlus:
      // A stick counts as held from half its throw, the same mark WentDown uses for a press.
      // Strength has no such threshold, so a stick at 0.3 steers by 0.3 yet is not held here.
      return GetPadAxis(static_cast<PadAxis>(b.code)) >= 0.5f;
    case B::Kind::PadAxisMinus:
      return GetPadAxis(static_cast<PadAxis>(b.code)) <= -0.5f;
    case B::Kind::None:
      break;
  }
  return false;
}

// How far the binding is pushed, 0 to 1: keys and buttons all the way, sticks by their throw.
float Strength(Binding b) {
  switch (b.kind) {
    case B::Kind::PadAxisPlus:
      // The opposite direction is cut to 0: a stick at -0.4 gives 0 for its plus binding and 0.4
      // for its minus binding.
      return std::max(0.0f, GetPadAxis(static_cast<PadAxis>(b.code)));
    case B::Kind::PadAxisMinus:
      return std::max(0.0f, -GetPadAxis(static_cast<PadAxis>(b.code)));
    default:
      return Held(b) ? 1.0f : 0.0f;
  }
}

bool WentDown(Binding b) {
  switch (b.kind) {
    case B::Kind::Key:
      return GetKeyDown(static_cast<Key>(b.code));
    case B::Kind::PadButton:
      return GetPadButtonDown(static_cast<PadButton>(b.code));
    case B::Kind::PadAxisPlus:
    case B::Kind::PadAxisMinus:
      // An axis has no press of its own, so crossing the half-way mark this frame stands for one;
      // a stick kept over does not fire again.
      return detail::PadAxisCrossedHalf(static_cast<PadAxis>(b.code), b.kind == B::Kind::PadAxisPlus);
    case B::Kind::None:
      break;
  }
  return false;
}

// Keeps the first of each binding in the order given and drops the empty ones: W, None, W, UpArrow
// becomes W, UpArrow. The order matters, since ActionWentDown reports the first match and
// BindingsToJson compares lists in order.
std::vector<Binding> Unique(std::vector<Binding> in) {
  std::vector<Binding> out;
  for (Binding b : in)
    if (b.kind != B::Kind::None && std::find(out.begin(), out.end(), b) == out.end()) out.push_back(b);
  return out;
}

// Labels of the stick directions and triggers.
std::string AxisLabel(PadAxis a, bool plus) {
  switch (a) {
    case PadAxis::LeftX:
      return plus ? "left stick \u2192" : "left stick \u2190";
    case PadAxis::LeftY:
      return plus ? "left stick \u2191" : "left stick \u2193";
    case PadAxis::RightX:
      return plus ? "right stick \u2192" : "right stick \u2190";
    case PadAxis::RightY:
      return plus ? "right stick \u2191" : "right stick \u2193";
    case PadAxis::LeftTrigger:
      return plus ? "LT" : "LT (released)";
    case PadAxis::RightTrigger:
      return plus ? "RT" : "RT (released)";
    case PadAxis::Count:
      break;
  }
  return "?";
}

std::string ButtonLabel(PadButton b) {
  switch (b) {
    case PadButton::LeftShoulder:
      return "LB";
    case PadButton::RightShoulder:
      return "RB";
    case PadButton::LeftStick:
      return "left stick press";
    case PadButton::RightStick:
      return "right stick press";
    case PadButton::DPadUp:
      return "D-pad \u2191";
    case PadButton::DPadDown:
      return "D-pad \u2193";
    case PadButton::DPadLeft:
      return "D-pad \u2190";
    case PadButton::DPadRight:
      return "D-pad \u2192";
    default:
      return std::string(PadButtonName(b));
  }
}

}  // namespace

// The stored form, written by BindingsToJson and read back by BindingFromName. The "Pad " prefix
// and the closing sign must stay the same in both, or saved bindings no longer load.
std::string BindingName(Binding b) {
  switch (b.kind) {
    case B::Kind::Key:
      return std::string(KeyName(static_cast<Key>(b.code)));
    case B::Kind::PadButton:
      return "Pad " + std::string(PadButtonName(static_cast<PadButton>(b.code)));
    case B::Kind::PadAxisPlus:
      return "Pad " + std::string(PadAxisName(static_cast<PadAxis>(b.code))) + "+";
    case B::Kind::PadAxisMinus:
      return "Pad " + std::string(PadAxisName(static_cast<PadAxis>(b.code))) + "-";
    case B::Kind::None:
      break;
  }
  return "None";
}

std::optional<Binding> BindingFromName(std::string_view name) {
  constexpr std::string_view kPad = "Pad ";
  if (name.substr(0, kPad.size()) != kPad) {
    if (auto k = KeyFromName(name)) return B::OfKey(*k);
    return std::nullopt;
  }
  name.remove_prefix(kPad.size());
  // Buttons are tried before axes, so a name that matches a button is never split into an axis and
  // a sign.
  if (auto b = PadButtonFromName(name)) return B::OfPad(*b);
  // An axis needs its direction as the last character. The empty test must come first: "Pad "
  // alone leaves nothing here, and back() on an empty view is undefined.
  if (name.empty() || (name.back() != '+' && name.back() != '-')) return std::nullopt;
  const bool plus = name.back() == '+';
  auto a = PadAxisFromName(name.substr(0, name.size() - 1));
  if (!a) return std::nullopt;
  // A trigger rests at 0: only its pushed direction is a binding.
  if (!plus && (*a == PadAxis::LeftTrigger || *a == PadAxis::RightTrigger)) return std::nullopt;
  return B::OfPadAxis(*a, plus);
}

// The text for the player, with arrows and short names. It is not read back, so it can change
// without touching saved bindings; an empty binding gives an empty label.
std::string BindingLabel(Binding b) {
  switch (b.kind) {
    case B::Kind::Key: {
      const Key k = static_cast<Key>(b.code);
      switch (k) {
        case Key::UpArrow:
          return "\u2191";
        case Key::DownArrow:
          return "\u2193";
        case Key::LeftArrow:
          return "\u2190";
        case Key::RightArrow:
          return "\u2192";
        case Key::Escape:
          return "Esc";
        case Key::Minus:
          return "-";
        case Key::Equals:
          return "=";
        default:
          break;
      }
      std::string name(KeyName(k));
      // A name such as "Alpha3" is shown as "3".
      if (name.rfind("Alpha", 0) == 0) name.erase(0, 5);  // the top-row digits
      return name;
    }
    case B::Kind::PadButton:
      return ButtonLabel(static_cast<PadButton>(b.code));
    case B::Kind::PadAxisPlus:
    case B::Kind::PadAxisMinus:
      return AxisLabel(static_cast<PadAxis>(b.code), b.kind == B::Kind::PadAxisPlus);
    case B::Kind::None:
      break;
  }
  return "";
}

// Checks everything before touching the table, so a refused action leaves it unchanged and the
// reason in the log.
bool AddAction(Action action) {
  auto refuse = [&](const std::string& why) {
    log::Line("input: the action \"" + std::string(action.id) + "\" cannot be added: " + why);
    return false;
  };
  if (action.id.empty() || FindRow(action.id)) return refuse("its id is empty or taken");
  // The sign decides which side of the axis the row pushes in ApplyActions; any value but 1 or -1
  // would leave that unclear.
  if (!action.axis.empty() && action.sign != 1 && action.sign != -1)
    return refuse("an axis action needs a sign");
  if (action.axis.empty() && action.button.empty() && action.holdButton.empty())
    return refuse("it drives neither an axis nor a button");
  action.defaults = Unique(action.defaults);
  // Only rows of the same group clash; the up arrow may serve driving, the UI and the drags at
  // once. The test is against the present bindings, so a key the player has moved onto another row
  // counts as taken.
  for (const Row& r : Table()) {
    if (r.action.group != action.group) continue;
    for (Binding b : action.defaults)
      if (std::find(r.bindings.begin(), r.bindings.end(), b) != r.bindings.end())
        return refuse(BindingName(b) + " is taken by \"" + std::string(r.action.id) + "\"");
  }
  // Added at the end on purpose: YieldsTo lets later rows win a shared binding while their axis is
  // on screen.
  Table().push_back({action, action.defaults});
  return true;
}

std::vector<const Action*> Actions() {
  std::vector<const Action*> out;
  for (const Row& r : Table()) out.push_back(&r.action);
  return out;
}

const Action* FindAction(std::string_view id) {
  const Row* r = FindRow(id);
  return r ? &r->action : nullptr;
}

// An unknown id gives an empty span, the same as an unbound action. The span looks into the row
// itself, so it must not be kept across a change of the bindings or an AddAction.
std::span<const Binding> BindingsOf(std::string_view id) {
  const Row* r = FindRow(id);
  if (!r) return {};
  return r->bindings;
}

// Lists the other actions of the same group that hold the binding now, so a screen can warn before
// SetBindings, which makes no such check itself.
std::vector<const Action*> ConflictsOf(std::string_view id, Binding binding) {
  std::vector<const Action*> out;
  const Row* self = FindRow(id);
  if (!self) return out;
  for (const Row& r : Table())
    if (&r != self && r.action.group == self->action.group &&
        std::find(r.bindings.begin(), r.bindings.end(), binding) != r.bindings.end())
      out.push_back(&r.action);
  return out;
}

// Replaces the whole list; an empty one leaves the action unbound. The change is in memory only
// until SaveBindings is called.
bool SetBindings(std::string_view id, std::vector<Binding> bindings) {
  Row* r = FindRow(id);
  if (!r) return false;
  r->bindings = Unique(std::move(bindings));
  return true;
}

void ResetBindings() {
  for (Row& r : Table()) r.bindings = r.action.defaults;
}

// Asks whether a machine row holds the binding at all, on screen or not. With the engine's
// defaults the up arrow is shared through drive.forward, while Return is not.
bool SharedWithMachine(Binding binding) {
  for (const Row& r : Table())
    if (!IsUiLike(r.action.group) &&
        std::find(r.bindings.begin(), r.bindings.end(), binding) != r.bindings.end())
      return true;
  return false;
}

// Narrower than SharedWithMachine: the row's axis must have a control on screen now. Rows that
// drive a button alone, such as the handbrake, have no axis and do not count.
bool MachineUsesNow(Binding binding) {
  for (const Row& r : Table())
    if (!IsUiLike(r.action.group) && !r.action.axis.empty() && AxisOnScreen(r.action.axis) &&
        std::find(r.bindings.begin(), r.bindings.end(), binding) != r.bindings.end())
      return true;
  return false;
}

// Several rows may name the same button; one held binding of any of them is enough.
bool GetButton(std::string_view name) {
  for (const Row& r : Table())
    if (r.action.button == name)
      for (Binding b : r.bindings)
        if (Held(b)) return true;
  return false;
}

// Returns which binding fired, so the caller can consume just that one. Without includeShared,
// bindings a machine row holds are passed over: with the defaults, ui.up then answers to the D-pad
// but not to the up arrow.
std::optional<Binding> ActionWentDown(std::string_view id, bool includeShared) {
  const Row* r = FindRow(id);
  if (!r) return std::nullopt;
  for (Binding b : r->bindings)
    if (WentDown(b) && (includeShared || !SharedWithMachine(b))) return b;
  return std::nullopt;
}

bool ActionHeld(std::string_view id) {
  const Row* r = FindRow(id);
  if (!r) return false;
  return std::any_of(r->bindings.begin(), r->bindings.end(), Held);
}

// Only keys and pad buttons can be consumed; a stick or trigger binding passes through without
// effect, so its axis still reads as pushed.
void ConsumeBinding(Binding b) {
  if (b.kind == B::Kind::Key) ConsumeKey(static_cast<Key>(b.code));
  if (b.kind == B::Kind::PadButton) ConsumePadButton(static_cast<PadButton>(b.code));
}

// ---- capture -----------------------------------------------------------------------------------

void BeginCapture() {
  // Starts the cycle: Waiting, then Captured or Cancelled once RunCapture sees a press, then Off
  // through EndCapture. An earlier result is dropped.
  R().capture = CaptureState::Waiting;
  R().captured.reset();
}
// Must follow a captured or cancelled press too, because ApplyActions keeps the axes at rest until
// the state is Off again.
void EndCapture() {
  R().capture = CaptureState::Off;
  R().captured.reset();
}
CaptureState Capture() { return R().capture; }
std::optional<Binding> CapturedBinding() { return R().captured; }

namespace {
// A binding that rows of two machine groups share serves only the row added later while that
// row's axis has a control on screen: the excavator's joints take the stick from the driving rows
// while its pads are shown (it drives on the triggers and the shoulder buttons meanwhile).
bool YieldsTo(const std::vector<Row>& table, size_t row, Binding b) {
  const Row& self = table[row];
  if (IsUiLike(self.action.group)) return false;
  // Looks at later rows only, so two rows sharing a binding can never both yield and leave it
  // driving nothing.
  for (size_t j = row + 1; j < table.size(); ++j) {
    const Row& other = table[j];
    // Within one group there is no yielding. A row without an axis has no control to look for on
    // screen, so it cannot claim the binding.
    if (other.action.group == self.action.group || IsUiLike(other.action.group) || other.action.axis.empty())
      continue;
    if (std::find(other.bindings.begin(), other.bindings.end(), b) != other.bindings.end() &&
        AxisOnScreen(other.action.axis))
      return true;
  }
  return false;
}
}  // namespace

namespace detail {

void RunCapture() {
  RunState& r = R();
  // Once a press is taken the result stays until EndCapture; a second press does not overwrite it.
  if (r.capture != CaptureState::Waiting) return;
  // The press is consumed whether it is captured or cancels, so it does not also act as an
  // ordinary key or button press.
  auto take = [&](Binding b, CaptureState state) {
    ConsumeBinding(b);
    r.capture = state;
    if (state == CaptureState::Captured) r.captured = b;
  };
  // Tested before the loops below, so Escape and Start cancel and can never be captured as
  // bindings.
  if (GetKeyDown(Key::Escape)) return take(B::OfKey(Key::Escape), CaptureState::Cancelled);
  if (GetPadButtonDown(PadButton::Start)) return take(B::OfPad(PadButton::Start), CaptureState::Cancelled);
  // When several inputs go down in one frame, keys win over buttons and buttons over axes, the
  // lowest code first. Code 0 is never taken for a key or a button.
  for (int k = 1; k < static_cast<int>(Key::Count); ++k)
    if (GetKeyDown(static_cast<Key>(k))) return take(B::OfKey(static_cast<Key>(k)), CaptureState::Captured);
  for (int b = 1; b < static_cast<int>(PadButton::Count); ++b)
    if (GetPadButtonDown(static_cast<PadButton>(b)))
      return take(B::OfPad(static_cast<PadButton>(b)), CaptureState::Captured);
  for (int a = 0; a < static_cast<int>(PadAxis::Count); ++a)
    for (bool plus : {true, false}) {
      const PadAxis axis = static_cast<PadAxis>(a);
      // The release direction of a trigger is left out, as in BindingFromName, so whatever is
      // captured can be saved and loaded again.
      const bool trigger = axis == PadAxis::LeftTrigger || axis == PadAxis::RightTrigger;
      if ((plus || !trigger) && PadAxisCrossedHalf(axis, plus))
        return take(B::OfPadAxis(axis, plus), CaptureState::Captured);
    }
}

// Works in two passes: the first gathers the push on each axis from all rows, the second writes
// each axis once. Writing row by row would let the last row overwrite the others.
void ApplyActions() {
  RunState& r = R();
  // Per axis: the strongest push each way. Nothing drives while a capture is on: the Controls
  // screen is not a machine.
  std::map<std::string_view, std::pair<float, float>> push;
  const bool capturing = r.capture != CaptureState::Off;
  const std::vector<Row>& table = Table();
  for (size_t i = 0; i < table.size(); ++i) {
    const Row& row = table[i];
    if (row.action.axis.empty()) continue;
    if (capturing) {
      // Naming the axis creates a zero entry for it. Without that, the second pass would not visit
      // the axis, and one being driven when the capture began would keep its last value.
      push[row.action.axis];
      continue;
    }
    auto& [plus, minus] = push[row.action.axis];
    float& side = row.action.sign > 0 ? plus : minus;
    for (Binding b : row.bindings) {
      const float strength = Strength(b);
      // The strongest binding counts, not the sum: W held with the right trigger at 0.4 gives 1,
      // not 1.4. A binding that yields adds nothing here, though the row's other bindings still
      // do.
      if (strength > 0 && !YieldsTo(table, i, b)) side = std::max(side, strength);
    }
  }
  for (const auto& [axis, p] : push) {
    const auto [plus, minus] = p;
    bool& owns = r.owns[axis];
    if (plus > 0 || minus > 0) {
      // Opposite pushes cancel: throttle at 1 against brake at 0.25 writes 0.75. With both at 1
      // the axis is written as 0 and still belongs to the table.
      SetAxis(axis, plus - minus);
      owns = true;
    } else if (owns) {
      // Letting go returns the axis to rest once; afterwards other writers own it.
      SetAxis(axis, 0.0f);
      owns = false;
    }
  }
}

// Forgets the held axes without writing them to rest. The player's bindings stay, since they
// belong to the table and not to the run.
void ResetActionState() {
  RunState& r = R();
  r.owns.clear();
  r.capture = CaptureState::Off;
  r.captured.reset();
}

}  // namespace detail

// ---- persistence -------------------------------------------------------------------------------

std::string BindingsToJson() {
  // Starts as an object so that a table with no changes is written as {} and not as null, which
  // BindingsFromJson would reject.
  nlohmann::json out = nlohmann::json::object();
  for (const Row& r : Table()) {
    // Only changed rows are written, so an untouched action follows its defaults if those change
    // later. An action the player has unbound is written as an empty list and loads back as
    // unbound.
    if (r.bindings == r.action.defaults) continue;
    nlohmann::json list = nlohmann::json::array();
    for (Binding b : r.bindings) list.push_back(BindingName(b));
    out[std::string(r.action.id)] = std::move(list);
  }
  return out.dump();
}

// Text that does not parse, or is not an object, changes nothing and gives one problem. Otherwise
// each row stands alone: good ones are applied, bad ones reported. Actions the text leaves out
// keep their present bindings, so call ResetBindings first to get exactly the saved state.
std::vector<std::string> BindingsFromJson(std::string_view text) {
  std::vector<std::string> problems;
  json::Problem problem;
  auto doc = json::Parse(text, problem);
  if (!doc) return {problem.Where(text) + ": " + problem.reason};
  if (!doc->is_object()) return {": expected an object of actions and their bindings, found " + doc->dump()};
  for (auto it = doc->begin(); it != doc->end(); ++it) {
    // The path names the spot in the JSON: a bad second entry of ui.press is reported under
    // /ui.press/1.
    const std::string where = "/" + json::PointerSegment(it.key());
    Row* r = FindRow(it.key());
    if (!r) {
      problems.push_back(where + ": no such action");
      continue;
    }
    if (!it->is_array()) {
      problems.push_back(where + ": expected a list of bindings");
      continue;
    }
    std::vector<Binding> list;
    bool ok = true;
    for (size_t i = 0; i < it->size(); ++i) {
      const auto& v = (*it)[i];
      auto b = v.is_string() ? BindingFromName(v.get<std::string>()) : std::nullopt;
      if (!b) {
        problems.push_back(where + "/" + std::to_string(i) + ": " + v.dump() + " is not a key or pad input");
        // One bad entry keeps the whole row as it was, but the loop goes on so that every bad
        // entry of the list is reported.
        ok = false;
      } else {
        list.push_back(*b);
      }
    }
    if (ok) r->bindings = Unique(std::move(list));
  }
  return problems;
}

// Only stores the callbacks; saved bindings are not loaded here.
void SetBindingsStore(BindingsStore store) { R().store = std::move(store); }

void SaveBindings() {
  // Without a save function this does nothing, and the bindings last as long as the process.
  if (R().store.save) R().store.save(BindingsToJson());
}

}  // namespace bw::input
