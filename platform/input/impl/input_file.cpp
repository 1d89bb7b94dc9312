// Reading input files: every problem is gathered with its JSON pointer, nothing is half-used.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/input/actions.h"
#include "platform/input/headless.h"
#include "platform/input/playthrough.h"
#include "platform/input/stored_controls.h"
#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/settings/settings.h"

namespace bw::input {
namespace {

using Json = nlohmann::json;

// Gives the "found ..." half of an error message. Strings go through dump(), so they keep their
// quotes and escapes and "5" can be told from 5; arrays and objects are named but not printed,
// which keeps a large value out of the message.
std::string Describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case Json::value_t::string:
      return v.dump();
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return v.dump();  // numbers
  }
}

// Stands for "no upper limit" in calls to Number. Range compares with this same value and then
// leaves the upper end out of the message.
constexpr double kBig = std::numeric_limits<double>::max();
// Members kept as float: a larger number would turn into infinity.
constexpr double kFloatBig = std::numeric_limits<float>::max();

// The type test has to come first, because get<double>() throws on a value that is not a number.
// fabs covers both signs, so -1e39 is refused just as 1e39 is.
bool FitsFloat(const Json& v) { return v.is_number() && std::fabs(v.get<double>()) <= kFloatBig; }

// Collects the mistakes of one file. A getter that fails records an error and returns nothing; the
// caller keeps its default and reads on, so one pass can report several mistakes. Those defaults
// never reach a player, because ReadEvent and ParseInputFile withhold their result once an error
// was added.
class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}
  std::vector<InputFileError> errors;

  // An empty pointer is shown as "/", so an error from here names a place in the document even
  // when it concerns the root.
  void Error(const std::string& where, const std::string& reason) {
    errors.push_back({file_, where.empty() ? "/" : where, reason});
  }

  // Each getter returns nothing, with an error, when the member is there but does not fit.
  std::optional<double> Number(const Json& v, const std::string& where, double min, double max,
                               bool minOpen = false) {
    if (!v.is_number()) {
      Error(where, "expected a number, found " + Describe(v));
      return std::nullopt;
    }
    const double d = v.get<double>();
    // With minOpen the lower bound itself is refused. A drag's "seconds" depends on that: the
    // player divides by it, so 0 must not get through.
    if (!std::isfinite(d) || d < min || d > max || (minOpen && d == min)) {
      Error(where, "number out of range: " + Describe(v) + " (" + Range(min, max, minOpen) + ")");
      return std::nullopt;
    }
    return d;
  }
  std::optional<long long> Integer(const Json& v, const std::string& where, long long min, long long max) {
    // A number written with a point passes when it has no fraction: 3.0 is taken as 3, while 3.5
    // is refused. A huge value such as 1e300 equals its own floor and passes here, to be stopped
    // by the range test below.
    if (!v.is_number() || (v.is_number_float() && v.get<double>() != std::floor(v.get<double>()))) {
      Error(where, "expected a whole number, found " + Describe(v));
      return std::nullopt;
    }
    const double d = v.get<double>();
    // The range is tested on the double, before the cast, because casting a double that long long
    // cannot hold is undefined.
    if (d < static_cast<double>(min) || d > static_cast<double>(max)) {
      Error(where, "number out of range: " + Describe(v) + " (" + std::to_string(min) + " to " +
                       std::to_string(max) + ")");
      return std::nullopt;
    }
    return static_cast<long long>(d);
  }
  std::optional<std::string> Text(const Json& v, const std::string& where) {
    // Empty text is refused because emptiness carries meaning later: an empty path in a
    // ScreenTarget means "use the pixels", and an empty log text in a wait means "wait for the
    // object".
    if (!v.is_string() || v.get<std::string>().empty()) {
      Error(where, "expected a non-empty text, found " + Describe(v));
      return std::nullopt;
    }
    return v.get<std::string>();
  }
  std::optional<bool> Bool(const Json& v, const std::string& where) {
    if (!v.is_boolean()) {
      Error(where, "expected true or false, found " + Describe(v));
      return std::nullopt;
    }
    return v.get<bool>();
  }
  // An object path or [x, y] pixels.
  std::optional<ScreenTarget> Target(const Json& v, const std::string& where) {
    // Only one half of a ScreenTarget is filled: a path with default pixels, or an empty path with
    // pixels. InputPlayer::Resolve tells them apart by path.empty(), so "" must not pass as a
    // path.
    if (v.is_string() && !v.get<std::string>().empty()) return ScreenTarget{v.get<std::string>(), {}};
    if (v.is_array() && v.size() == 2 && FitsFloat(v[0]) && FitsFloat(v[1]))
      return ScreenTarget{"", {v[0].get<float>(), v[1].get<float>()}};
    Error(where, "expected an object path or [x, y] in pixels, found " + Describe(v));
    return std::nullopt;
  }
  std::optional<glm::vec2> Pixels(const Json& v, const std::string& where) {
    if (v.is_array() && v.size() == 2 && FitsFloat(v[0]) && FitsFloat(v[1]))
      return glm::vec2(v[0].get<float>(), v[1].get<float>());
    Error(where, "expected [x, y] in pixels, found " + Describe(v));
    return std::nullopt;
  }
  // A screen size: [width, height], whole pixels.
  std::optional<glm::vec2> Size(const Json& v, const std::string& where) {
    // The shape is checked first; after that v[0] and v[1] exist and can be reported under their
    // own pointers, "/0" and "/1".
    if (!v.is_array() || v.size() != 2) {
      Error(where, "expected [width, height] in pixels, found " + Describe(v));
      return std::nullopt;
    }
    auto w = Integer(v[0], where + "/0", 1, 16384);
    auto h = Integer(v[1], where + "/1", 1, 16384);
    // Tested after both calls, so [0, 99999] gives two errors instead of stopping at the width.
    if (!w || !h) return std::nullopt;
    return glm::vec2(static_cast<float>(*w), static_cast<float>(*h));
  }
  // Members outside `allowed` are mistakes (a misspelt member would otherwise be ignored).
  void OnlyMembers(const Json& object, const std::string& where, const std::set<std::string>& allowed,
                   const std::string& what) {
    // `where` is the pointer of the object itself. The root passes "", so its member "foo" is
    // reported as "/foo" and not "//foo".
    for (auto& [key, value] : object.items()) {
      if (allowed.count(key)) continue;
      // The names come out in alphabetical order, since `allowed` is a std::set, and not in the
      // order the callers list them.
      std::string list;
      for (const std::string& a : allowed) list += (list.empty() ? "" : ", ") + a;
      Error(where + "/" + json::PointerSegment(key), "unknown member (" + what + " takes " + list + ")");
    }
  }

 private:
  // Words the permitted range for Number. From -1 to 1 gives "-1 to 1"; from 0 to kBig gives "0 or
  // more", or "more than 0" when the lower end is open. kFloatBig is below the double maximum, so
  // it is printed as an upper end.
  static std::string Range(double min, double max, bool minOpen) {
    std::ostringstream s;
    s << (minOpen ? "more than " : "") << min;
    if (max < std::numeric_limits<double>::max())
      s << " to " << max;
    else if (!minOpen)
      s << " or more";
    return s.str();
  }
  std::string file_;
};

// A name here is also the JSON member that selects the kind. ReadEvent needs a branch for it: its
// last else takes whatever is left as waitUntil, so a name added here without a branch would be
// read as a wait.
const char* const kKinds[] = {"axis",   "key",     "click",     "press",           "release",    "drag",
                              "wheel",  "driveTo", "waitUntil", "connect",         "disconnect", "button",
                              "stick",  "trigger", "mouse",     "mouseButtonCall", "touch",      "ui",
                              "screen", "padCall"};
// Highest pad number for pad events and for the "pad" member, so pads run from 0 to 7. The "id" of
// a padCall is not held to it.
constexpr long long kMaxPad = 7;

// The phases of the recorded pointer kinds, by name.
struct PhaseName {
  const char* name;
  RawEvent::Kind kind;
  bool px;  // takes a position
};
// Both phase tables must have the same length. ReadEvent picks one with ?: and binds it as an
// array; with different lengths the arrays would decay to pointers and the loops over them would
// not compile.
constexpr PhaseName kTouchPhases[] = {{"down", RawEvent::Kind::TouchDown, true},
                                      {"move", RawEvent::Kind::TouchMove, true},
                                      {"up", RawEvent::Kind::TouchUp, true},
                                      {"cancel", RawEvent::Kind::TouchCancel, false}};
constexpr PhaseName kUiPhases[] = {{"down", RawEvent::Kind::UiDown, true},
                                   {"move", RawEvent::Kind::UiMove, true},
                                   {"up", RawEvent::Kind::UiUp, true},
                                   {"release", RawEvent::Kind::UiRelease, false}};

// Event kinds added by other modules (RegisterHelperKind), in the order they were added.
std::vector<HelperKind>& AddedKinds() {
  // A static inside the function is built at the first call, so a kind can be registered during
  // static initialization whatever order the modules are initialized in.
  static std::vector<HelperKind> kinds;
  return kinds;
}
// The pointer leads into the vector of AddedKinds, so it holds until the next kind is added. Use
// it at once and do not store it.
const HelperKind* FindAdded(const std::string& name) {
  for (const HelperKind& k : AddedKinds())
    if (k.name == name) return &k;
  return nullptr;
}
// Reads the list anew at each call, so the messages also name kinds that were registered later.
std::string KindList() {
  std::string list;
  for (const char* k : kKinds) list += (list.empty() ? "" : ", ") + std::string(k);
  for (const HelperKind& k : AddedKinds()) list += ", " + k.name;
  return list;
}

// Reads one event. The member that names the kind picks a branch; the branch fills e.what and adds
// the members it understands to `allowed`. Mistakes do not stop the reading, so an event can yield
// several errors, but it is returned only if none was added.
std::optional<InputEvent> ReadEvent(Reader& r, const Json& j, const std::string& where) {
  if (!j.is_object()) {
    r.Error(where, "expected an event object, found " + Describe(j));
    return std::nullopt;
  }
  // Gathers the kinds present instead of stopping at the first, so that an event with two of them
  // is refused. The two in the message follow the order of kKinds: an event with "click" and "key"
  // reports "found key and click".
  std::vector<std::string> kinds;
  for (const char* k : kKinds)
    if (j.contains(k)) kinds.emplace_back(k);
  for (const HelperKind& k : AddedKinds())
    if (j.contains(k.name)) kinds.push_back(k.name);
  if (kinds.size() != 1) {
    r.Error(where, kinds.empty() ? "an event needs one of " + KindList()
                                 : "an event has exactly one of " + KindList() + "; found " + kinds[0] +
                                       " and " + kinds[1]);
    return std::nullopt;
  }
  const std::string kind = kinds[0];
  // Errors of earlier events are in the same list, so success is judged by whether the count grew
  // and not by whether the list is empty.
  const size_t errorsBefore = r.errors.size();
  InputEvent e;
  // The player puts this pointer in its log messages, which lets a problem during play be traced
  // back to the entry in the file.
  e.where = where;
  if (j.contains("at"))
    if (auto at = r.Number(j["at"], where + "/at", 0, kBig)) e.at = *at;
  auto member = [&](const char* name) { return where + "/" + name; };
  // The limit 0 to 9 matters beyond the message: the player uses the number as an index into
  // pointers_ and grows that vector to fit, so a negative value would become a huge size.
  auto pointer = [&](int& out) {
    if (j.contains("pointer"))
      if (auto p = r.Integer(j["pointer"], member("pointer"), 0, 9)) out = static_cast<int>(*p);
  };
  // The members any event may have. OnlyMembers checks against this set at the end, so a branch
  // that reads a further member must insert its name here, or a correct file is refused.
  std::set<std::string> allowed{"at", "comment", kind};
  // The 0 returned for a bad number is a filler. The error recorded with it makes ReadEvent drop
  // the event, so pad 0 is never used by mistake.
  auto padNumber = [&](const Json& v, const std::string& at) -> int {
    auto n = r.Integer(v, at, 0, kMaxPad);
    return n ? static_cast<int>(*n) : 0;
  };
  // The pad of a pad event, or the pad that carries a helper's commands.
  auto padMember = [&]() -> std::optional<int> {
    // Calling padMember is what makes "pad" a permitted member. An absent pad stays empty, since
    // the callers differ: a button, stick or trigger falls back to pad 0, while a driveTo or an
    // added kind then sets its axes without a pad.
    allowed.insert("pad");
    if (!j.contains("pad")) return std::nullopt;
    return padNumber(j["pad"], member("pad"));
  };

  // The reader of an added kind gets the whole event as JSON text and answers with a maker, from
  // which the player builds a task when the event fires. Problems come back as a member name and a
  // reason; an empty name means the event as a whole.
  if (const HelperKind* added = FindAdded(kind)) {
    e.pad = padMember();
    allowed.insert({"timeout", "hold"});
    allowed.insert(added->members.begin(), added->members.end());
    // Kinds that run over several frames hold the timeline unless the file says "hold": false,
    // which is read after the branches.
    e.hold = true;
    HelperKind::Problems problems;
    HelperKind::Maker make = added->read(j.dump(), problems);
    for (const auto& [m, reason] : problems) r.Error(m.empty() ? where : member(m.c_str()), reason);
    // A reader that returns no maker and names no problem would otherwise let an event pass that
    // can do nothing.
    if (!make && problems.empty()) r.Error(where, "the " + kind + " event could not be read");
    e.what = HelperEvent{kind, std::move(make)};
  } else if (kind == "axis") {
    allowed.insert({"value", "for"});
    AxisEvent a;
    if (auto name = r.Text(j["axis"], member("axis"))) a.axis = *name;
    // The value has no default here: without it the event could not say whether it pushes the axis
    // or lets it go.
    if (!j.contains("value"))
      r.Error(where, "an axis event needs a value");
    else if (auto v = r.Number(j["value"], member("value"), -1, 1))
      a.value = static_cast<float>(*v);
    if (j.contains("for"))
      if (auto f = r.Number(j["for"], member("for"), 0, kBig, true)) a.forSec = *f;
    e.what = a;
  } else if (kind == "key") {
    allowed.insert("down");
    KeyEvent k;
    // Two different mistakes: a value that is not usable text is reported by Text, a text that
    // names no key by the else branch. Only one of them can occur for one event.
    if (auto name = r.Text(j["key"], member("key"))) {
      if (auto key = KeyFromName(*name))
        k.key = *key;
      else
        r.Error(member("key"), "unknown key \"" + *name + "\"");
    }
    // An absent "down" stays empty and is a third state beside true and false: the player then
    // presses and releases the key as a tap.
    if (j.contains("down"))
      if (auto d = r.Bool(j["down"], member("down"))) k.down = *d;
    e.what = k;
  } else if (kind == "click") {
    ClickEvent c;
    if (auto path = r.Text(j["click"], member("click"))) c.path = *path;
    e.what = c;
  } else if (kind == "press") {
    allowed.insert("pointer");
    PressEvent p;
    if (auto t = r.Target(j["press"], member("press"))) p.at = *t;
    pointer(p.pointer);
    e.what = p;
  } else if (kind == "release") {
    allowed.insert("pointer");
    ReleaseEvent p;
    // Leaves p.at empty for true. The value false goes on to Target and is refused there, as it is
    // neither a path nor a pair of numbers.
    if (!(j["release"].is_boolean() && j["release"].get<bool>()))  // true: where the pointer is
      if (auto t = r.Target(j["release"], member("release"))) p.at = *t;
    pointer(p.pointer);
    e.what = p;
  } else if (kind == "drag") {
    allowed.insert({"to", "seconds", "pointer", "hold", "mouseButton"});
    DragEvent d;
    // The button stays empty for a pointer drag. That choice decides in the player whether the
    // drag moves the mouse or a pointer, and which older drag it replaces.
    if (j.contains("mouseButton")) {
      const Json& b = j["mouseButton"];
      if (b == "right")
        d.button = 1;
      else if (b == "middle")
        d.button = 2;
      else
        r.Error(
            member("mouseButton"),
            "expected \"right\" or \"middle\" (a left-button drag is a pointer drag: leave mouseButton out), "
            "found " +
                Describe(b));
      if (j.contains("pointer")) r.Error(member("pointer"), "a mouse-button drag has no pointer");
    }
    // A drag holds by default, so the events after it wait for the pointer to come up again.
    e.hold = true;
    if (auto t = r.Target(j["drag"], member("drag"))) d.from = *t;
    if (!j.contains("to"))
      r.Error(where, "a drag needs \"to\"");
    else if (auto t = r.Target(j["to"], member("to")))
      d.to = *t;
    if (j.contains("seconds"))
      if (auto s = r.Number(j["seconds"], member("seconds"), 0, kBig, true)) d.seconds = *s;
    pointer(d.pointer);
    e.what = d;
  } else if (kind == "connect" || kind == "disconnect") {
    // For these two the pad number is the value of the kind member itself, as in {"connect": 1},
    // and not a separate "pad".
    PadInputEvent p;
    p.kind = kind == "connect" ? PadInputEvent::Kind::Connect : PadInputEvent::Kind::Disconnect;
    p.pad = padNumber(j[kind], member(kind.c_str()));
    e.what = p;
  } else if (kind == "button" || kind == "stick" || kind == "trigger") {
    PadInputEvent p;
    // Without "pad" the event goes to pad 0. CheckPads still demands that pad 0 was connected
    // earlier in the list.
    p.pad = padMember().value_or(0);
    if (kind == "button") {
      p.kind = PadInputEvent::Kind::Button;
      allowed.insert("down");
      if (auto name = r.Text(j["button"], member("button"))) {
        if (auto b = PadButtonFromName(*name))
          p.button = *b;
        else
          r.Error(member("button"),
                  "unknown pad button \"" + *name +
                      "\" (A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, "
                      "LeftShoulder, RightShoulder, DPadUp, DPadDown, DPadLeft, DPadRight)");
      }
      if (j.contains("down"))
        if (auto d = r.Bool(j["down"], member("down"))) p.down = *d;
    } else {
      p.kind = kind == "stick" ? PadInputEvent::Kind::Stick : PadInputEvent::Kind::Trigger;
      allowed.insert("for");
      const Json& side = j[kind];
      // The comparison respects case, so "left" is an error. A value of another type compares
      // unequal without throwing and is reported by the same else branch.
      if (side == "Left" || side == "Right")
        p.right = side == "Right";
      else
        r.Error(member(kind.c_str()), "expected \"Left\" or \"Right\", found " + Describe(side));
      if (kind == "stick") {
        allowed.insert({"x", "y"});
        // One direction is enough, as in {"stick": "Left", "x": 1}. With neither there would be
        // nothing to set, which is more likely a mistake than a wish to centre the stick.
        if (!j.contains("x") && !j.contains("y"))
          r.Error(where, "a stick event needs x, y or both (the other is 0)");
        for (const char* c : {"x", "y"})
          if (j.contains(c))
            if (auto v = r.Number(j[c], member(c), -1, 1))
              p.value[c[0] == 'x' ? 0 : 1] = static_cast<float>(*v);
      } else {
        // A trigger is stored in value.x and its range starts at 0, since it has no opposite
        // direction. The player ignores value.y for it.
        allowed.insert("value");
        if (!j.contains("value"))
          r.Error(where, "a trigger event needs a value, 0 (released) to 1");
        else if (auto v = r.Number(j["value"], member("value"), 0, 1))
          p.value.x = static_cast<float>(*v);
      }
      if (j.contains("for"))
        if (auto f = r.Number(j["for"], member("for"), 0, kBig, true)) p.forSec = *f;
    }
    e.what = p;
  } else if (kind == "wheel") {
    WheelEvent w;
    if (auto n = r.Number(j["wheel"], member("wheel"), -100, 100)) w.notches = static_cast<float>(*n);
    e.what = w;
  } else if (kind == "driveTo") {
    // Without a pad the steering goes to the named axes directly; with one, the player turns it
    // into stick and trigger positions of that pad.
    e.pad = padMember();
    allowed.insert({"vehicle", "radius", "maxSpeed", "timeout", "hold"});
    DriveToEvent d;
    e.hold = true;
    if (auto t = r.Text(j["driveTo"], member("driveTo"))) d.target = *t;
    if (!j.contains("vehicle"))
      r.Error(where, "a driveTo needs \"vehicle\", the path of the vehicle to drive");
    else if (auto v = r.Text(j["vehicle"], member("vehicle")))
      d.vehicle = *v;
    // The limit is the largest float and not kBig, because the number is narrowed to float just
    // after the test.
    if (j.contains("radius"))
      if (auto v = r.Number(j["radius"], member("radius"), 0, kFloatBig, true))
        d.settings.radius = static_cast<float>(*v);
    if (j.contains("maxSpeed"))
      if (auto v = r.Number(j["maxSpeed"], member("maxSpeed"), 0, kFloatBig, true))
        d.settings.maxSpeed = static_cast<float>(*v);
    e.what = d;
  } else if (kind == "mouse") {
    RawEvent m{RawEvent::Kind::Mouse};
    if (auto t = r.Pixels(j["mouse"], member("mouse"))) m.px = *t;
    e.what = m;
  } else if (kind == "mouseButtonCall") {
    allowed.insert("down");
    RawEvent m{RawEvent::Kind::MouseButton};
    if (auto b = r.Integer(j["mouseButtonCall"], member("mouseButtonCall"), 0, 2))
      m.id = static_cast<int>(*b);
    // Unlike "key" and "button", this call must say "down": it stands for one call in one
    // direction, so there is no tap to fall back to.
    if (!j.contains("down"))
      r.Error(where, "a mouseButtonCall event needs \"down\"");
    else if (auto d = r.Bool(j["down"], member("down")))
      m.down = *d;
    e.what = m;
  } else if (kind == "touch" || kind == "ui") {
    allowed.insert({"id", "px"});
    RawEvent m;
    const auto& phases = kind == "touch" ? kTouchPhases : kUiPhases;
    const PhaseName* phase = nullptr;
    // Leaves `phase` null for an unknown name and for a value that is not text; both get the
    // message with the list of names.
    for (const PhaseName& p : phases)
      if (j[kind] == p.name) phase = &p;
    std::string names;
    for (const PhaseName& p : phases) names += (names.empty() ? "\"" : ", \"") + std::string(p.name) + "\"";
    if (!phase) {
      r.Error(member(kind.c_str()), "expected one of " + names + ", found " + Describe(j[kind]));
    } else {
      m.kind = phase->kind;
      // The position must be there exactly when the phase takes one. "move" without it is reported
      // as needing "px", and "cancel" with it as taking none.
      if (phase->px != j.contains("px"))
        r.Error(where, std::string(phase->px ? "needs" : "takes no") + " \"px\"");
      else if (phase->px)
        if (auto t = r.Pixels(j["px"], member("px"))) m.px = *t;
    }
    // Any int is accepted here, unlike the 0 to 9 of "pointer", because the player hands this id
    // on as it is and does not index pointers_ with it.
    if (!j.contains("id"))
      r.Error(where, "a " + kind + " event needs the pointer's \"id\"");
    else if (auto id = r.Integer(j["id"], member("id"), -2147483648LL, 2147483647LL))
      m.id = static_cast<int>(*id);
    e.what = m;
  } else if (kind == "padCall") {
    RawEvent m;
    const Json& call = j["padCall"];
    if (!j.contains("id"))
      r.Error(where, "a padCall event needs the pad's \"id\"");
    else if (auto id = r.Integer(j["id"], member("id"), -2147483648LL, 2147483647LL))
      m.id = static_cast<int>(*id);
    // Inserts no extra members: connect and disconnect need nothing beyond the id, so a "down" or
    // "value" beside them is reported as unknown.
    if (call == "connect" || call == "disconnect") {
      m.kind = call == "connect" ? RawEvent::Kind::PadConnect : RawEvent::Kind::PadDisconnect;
    } else if (call == "button") {
      allowed.insert({"padButton", "down"});
      m.kind = RawEvent::Kind::PadButton;
      // A missing name and an unknown one both end as an empty result and share the message below.
      const auto name = j.contains("padButton") ? r.Text(j["padButton"], member("padButton")) : std::nullopt;
      if (auto b = name ? PadButtonFromName(*name) : std::nullopt)
        m.padButton = *b;
      else
        r.Error(member("padButton"), "expected a pad button name such as \"A\"");
      if (!j.contains("down"))
        r.Error(where, "a padCall button needs \"down\"");
      else if (auto d = r.Bool(j["down"], member("down")))
        m.down = *d;
    } else if (call == "axis") {
      allowed.insert({"padAxis", "value"});
      m.kind = RawEvent::Kind::PadAxis;
      const auto name = j.contains("padAxis") ? r.Text(j["padAxis"], member("padAxis")) : std::nullopt;
      if (auto a = name ? PadAxisFromName(*name) : std::nullopt)
        m.padAxis = *a;
      else
        r.Error(member("padAxis"), "expected a pad axis name such as \"LeftX\"");
      if (!j.contains("value"))
        r.Error(where, "a padCall axis needs a value");
      else if (auto v = r.Number(j["value"], member("value"), -1, 1))
        m.px.x = static_cast<float>(*v);
    } else {
      r.Error(member("padCall"),
              "expected \"connect\", \"disconnect\", \"button\" or \"axis\", found " + Describe(call));
    }
    allowed.insert("id");
    e.what = m;
  } else if (kind == "screen") {
    // The size is kept in the float pair px. Size allows whole numbers up to 16384, which a float
    // holds exactly, so the player gets the same integers back.
    RawEvent m{RawEvent::Kind::Screen};
    if (auto size = r.Size(j["screen"], member("screen"))) m.px = *size;
    e.what = m;
  } else {  // waitUntil
    allowed.insert({"timeout", "required"});
    WaitUntilEvent w;
    e.hold = true;
    const Json& c = j["waitUntil"];
    const std::string cw = member("waitUntil");
    // Exactly one member is allowed, so a wait has either a log text or an object path. CheckWait
    // relies on that and looks only at whether the log text is empty.
    if (!c.is_object() || c.size() != 1 || !(c.contains("log") || c.contains("active"))) {
      // An object is printed in full here, unlike elsewhere, because its members are what is wrong
      // with it.
      r.Error(cw, "expected {\"log\": text} or {\"active\": object path}, found " +
                      (c.is_object() ? c.dump() : Describe(c)));
    } else if (c.contains("log")) {
      if (auto t = r.Text(c["log"], cw + "/log")) w.log = *t;
    } else if (auto t = r.Text(c["active"], cw + "/active")) {
      w.active = *t;
    }
    if (j.contains("required"))
      if (auto q = r.Bool(j["required"], member("required"))) w.required = *q;
    // A required wait fails in the player at the moment its timeout runs out. Without a timeout it
    // would hold the timeline for good and never be recorded as failed.
    if (w.required && !j.contains("timeout"))
      r.Error(member("required"), "a required wait needs a \"timeout\" to fail at");
    e.what = w;
  }
  // Read here once for the kinds that permit it, replacing the default set in the branch. For
  // other kinds, such as waitUntil, a "hold" is left to OnlyMembers, which reports it as unknown.
  if (allowed.count("hold") && j.contains("hold"))
    if (auto h = r.Bool(j["hold"], member("hold"))) e.hold = *h;
  if (allowed.count("timeout") && j.contains("timeout"))
    if (auto t = r.Number(j["timeout"], member("timeout"), 0, kBig, true)) e.timeoutSec = *t;
  if (j.contains("comment") && !j["comment"].is_string()) r.Error(member("comment"), "expected a text");
  // Has to come after the branches, since `allowed` is complete only now.
  r.OnlyMembers(j, where, allowed, "this event");
  if (r.errors.size() != errorsBefore) return std::nullopt;
  return e;
}

// A pad must be connected (by an earlier event of the list) before it is used, and only once.
bool CheckPads(Reader& r, const InputEvent& e, std::set<int>& connected) {
  // Follows the list in file order and keeps `connected` up to date. An event that ReadEvent
  // refused does not get here, so a faulty connect can bring further "not connected" errors for
  // the events that use its pad.
  const auto* p = std::get_if<PadInputEvent>(&e.what);
  // A pad event has its own pad number; a driveTo or an added kind may carry one in e.pad. Raw pad
  // calls have neither, so they pass unchecked and do not change the set.
  const std::optional<int> pad = p ? std::optional<int>(p->pad) : e.pad;
  if (!pad) return true;
  const std::string n = std::to_string(*pad);
  const bool on = connected.count(*pad) > 0;
  if (p && p->kind == PadInputEvent::Kind::Connect) {
    if (on) r.Error(e.where + "/connect", "pad " + n + " is connected already");
    // Inserting a second time changes nothing. The pad counts as connected after the error too, so
    // the later events that use it are not reported as well.
    connected.insert(*pad);
    return !on;
  }
  if (!on) {
    r.Error(e.where + (p && p->kind == PadInputEvent::Kind::Disconnect ? "/disconnect" : ""),
            "pad " + n + " is not connected here (connect it first: {\"connect\": " + n + "})");
    return false;
  }
  // Taking the pad out lets a later event connect it again.
  if (p && p->kind == PadInputEvent::Kind::Disconnect) connected.erase(*pad);
  return true;
}

}  // namespace

namespace {
// The controls of a play: the bindings the player changed, and each setting by its member name.
void ReadControls(Reader& r, const Json& v, InputControls& out) {
  if (!v.is_object()) {
    r.Error("/controls", "expected an object of control settings and \"bindings\", found " + Describe(v));
    return;
  }
  // Built from kControlSettings, so a setting added to that table is accepted here without a
  // change to this function.
  std::set<std::string> members{"bindings"};
  for (const auto& [member, key] : kControlSettings) members.insert(std::string(member));
  r.OnlyMembers(v, "/controls", members, "the controls");
  for (const auto& [member, key] : kControlSettings) {
    if (!v.contains(member)) continue;
    const std::string where = "/controls/" + std::string(member);
    const settings::Definition* d = settings::Find(key);
    if (!d) continue;  // a key its module did not define: nothing to set
    if (d->defaultValue.is_boolean()) {
      // Values are kept as JSON text: true becomes "true", and a number is written from a double,
      // so 1 becomes "1.0".
      if (auto b = r.Bool(v[member], where)) out.settings.emplace_back(key, *b ? "true" : "false");
    } else if (auto n = r.Number(v[member], where, d->min, d->max)) {
      out.settings.emplace_back(key, Json(*n).dump());
    }
  }
  if (!v.contains("bindings")) return;
  const Json& b = v["bindings"];
  if (!b.is_object()) {
    r.Error("/controls/bindings", "expected an object of controls and their bindings, found " + Describe(b));
    return;
  }
  // Bindings are taken whole or not at all. The loop goes on after a mistake to report the others,
  // but one bad name keeps the entire object out.
  bool good = true;
  for (auto& [id, list] : b.items()) {
    const std::string where = "/controls/bindings/" + json::PointerSegment(id);
    if (!list.is_array()) {
      r.Error(where, "expected a list of key and pad names, found " + Describe(list));
      good = false;
      continue;
    }
    // An empty list runs no check and is accepted: it gives a control no binding.
    for (size_t i = 0; i < list.size(); ++i)
      if (!list[i].is_string() || !BindingFromName(list[i].get<std::string>())) {
        r.Error(where + "/" + std::to_string(i), Describe(list[i]) + " is not a key or pad input");
        good = false;
      }
  }
  if (good) out.bindings = b.dump();
}
}  // namespace

// Joins the parts as "file: pointer: reason". Problems with the file itself, such as a missing
// one, carry no pointer, and that part is then left out.
std::string InputFileError::Text() const {
  return where.empty() ? file + ": " + reason : file + ": " + where + ": " + reason;
}

// Turns the text into either a complete InputFile or a list of errors, never both. It reads no
// file itself; the name is used for messages and kept in the result.
InputFileLoad ParseInputFile(std::string_view text, const std::string& fileName) {
  InputFileLoad out;
  json::Problem problem;
  std::optional<Json> parsed = json::Parse(text, problem);
  // A syntax error ends the work here with that one error, because there is no document to check
  // further.
  if (!parsed) {
    out.errors.push_back({fileName, problem.Where(text), problem.reason});
    return out;
  }
  const Json& root = *parsed;
  Reader r(fileName);
  InputFile file;
  file.file = fileName;
  // Returns early, because the lookups by member name below need an object.
  if (!root.is_object()) {
    r.Error("/", "expected an object with \"events\", found " + Describe(root));
    out.errors = r.errors;
    return out;
  }
  r.OnlyMembers(root, "",
                {"level", "expect", "seconds", "seed", "dev", "events", "comment", "fullGame", "profile",
                 "version", "revision", "content", "recorded", "screen", "frames", "controls"},
                "the file");
  // Inside the loop `out` is the pointer to the field being filled and hides the result of the
  // same name.
  for (auto [name, out] : {std::pair{"version", &file.version}, std::pair{"revision", &file.revision},
                           std::pair{"content", &file.content}, std::pair{"recorded", &file.recorded}})
    if (root.contains(name))
      if (auto v = r.Text(root[name], std::string("/") + name)) *out = *v;
  if (root.contains("screen"))
    if (auto v = r.Size(root["screen"], "/screen")) file.screen = glm::ivec2(*v);
  // The limit is 1200 frames for each second of kMaxGameSeconds.
  if (root.contains("frames"))
    if (auto v = r.Integer(root["frames"], "/frames", 1, static_cast<long long>(kMaxGameSeconds * 60 * 20)))
      file.frames = static_cast<uint64_t>(*v);
  // Must be read before "level" and "expect", since both checks depend on fullGame. If it were
  // read later, a full-game file expecting "running" would be refused.
  if (root.contains("fullGame"))
    if (auto v = r.Bool(root["fullGame"], "/fullGame")) file.fullGame = *v;
  if (root.contains("level")) {
    if (auto v = r.Integer(root["level"], "/level", 1, 1000)) file.level = static_cast<int>(*v);
    if (file.fullGame)
      r.Error("/level", "a full-game run starts at the first scene; the menu chooses the level");
  }
  if (root.contains("expect")) {
    const Json& v = root["expect"];
    if (v == "complete" || v == "over" || (file.fullGame && v == "running"))
      file.expect = v.get<std::string>();
    else
      r.Error("/expect", std::string("expected \"complete\"") +
                             (file.fullGame ? ", \"over\" or \"running\"" : " or \"over\"") + ", found " +
                             Describe(v));
  }
  if (root.contains("profile")) {
    const Json& v = root["profile"];
    if (!v.is_object())
      r.Error("/profile", "expected an object of preference keys and whole numbers, found " + Describe(v));
    // The test for an object in the loop condition keeps the loop from running after the error
    // above; iterators over an array have no key() and would throw.
    for (auto it = v.begin(); v.is_object() && it != v.end(); ++it) {
      const std::string where = "/profile/" + json::PointerSegment(it.key());
      // The lambda takes unsigned char because isalnum is undefined for negative values, which the
      // bytes of a non-ASCII key can be where char is signed.
      const bool keyOk =
          !it.key().empty() && std::all_of(it.key().begin(), it.key().end(),
                                           [](unsigned char c) { return std::isalnum(c) || c == '_'; });
      if (!keyOk) {
        r.Error(where, "a preference key is letters, digits and '_'");
        continue;
      }
      if (auto n = r.Integer(it.value(), where, -2147483648LL, 2147483647LL))
        file.profile.emplace_back(it.key(), static_cast<int>(*n));
    }
  }
  if (root.contains("controls")) ReadControls(r, root["controls"], file.controls);
  if (root.contains("seconds"))
    if (auto v = r.Number(root["seconds"], "/seconds", 0, kMaxGameSeconds, true)) file.seconds = *v;
  if (root.contains("seed"))
    if (auto v = r.Integer(root["seed"], "/seed", 0, 4294967295LL)) file.seed = static_cast<uint32_t>(*v);
  if (root.contains("dev"))
    if (auto v = r.Bool(root["dev"], "/dev")) file.dev = *v;
  if (root.contains("comment") && !root["comment"].is_string()) r.Error("/comment", "expected a text");
  if (root.contains("events")) {
    const Json& events = root["events"];
    if (!events.is_array()) {
      r.Error("/events", "expected an array of events, found " + Describe(events));
    } else {
      // An event without "at" takes this time, so a first event without one fires at 0.
      double previousAt = 0;
      std::set<int> connected;  // pads connected at this point of the list
      for (size_t i = 0; i < events.size(); ++i) {
        const std::string where = "/events/" + std::to_string(i);
        auto e = ReadEvent(r, events[i], where);
        // A refused event moves neither previousAt nor the set of pads, so the next one is
        // measured against the last event that passed this far.
        if (!e) continue;
        if (!CheckPads(r, *e, connected)) continue;
        // Without "at" an event follows the one before it at once.
        if (!events[i].contains("at")) e->at = previousAt;
        // Equal times are fine and keep their order in the list. With "at" 1, none, 3 and 2, the
        // events get 1, 1 and 3, and the last is an error. The player needs this order because it
        // looks only at the next event.
        if (e->at < previousAt) {
          std::ostringstream s;
          s << e->at << " is before the previous event's " << previousAt << "; list events in time order";
          r.Error(where + "/at", s.str());
          continue;
        }
        previousAt = e->at;
        file.events.push_back(std::move(*e));
      }
    }
  }
  out.errors = std::move(r.errors);
  // One error anywhere leaves the file empty, even if the events themselves were read well.
  if (out.errors.empty()) out.file = std::move(file);
  return out;
}

bool RegisterHelperKind(HelperKind kind) {
  // The comparison is between std::string and text, so names match by content and not by address.
  const bool builtIn = std::find(std::begin(kKinds), std::end(kKinds), kind.name) != std::end(kKinds);
  // A name must be unique, because ReadEvent counts the kind members it finds: a kind listed twice
  // would be found twice and refused. Register a kind before a file that uses it is parsed.
  if (kind.name.empty() || builtIn || FindAdded(kind.name) || !kind.read) {
    log::Line("input: the event kind \"" + kind.name +
              "\" cannot be added (empty, taken or without a reader)");
    return false;
  }
  AddedKinds().push_back(std::move(kind));
  return true;
}

// Checks the path and the size before opening, then hands the whole text to ParseInputFile.
// Problems found here have no pointer.
InputFileLoad LoadInputFile(const std::filesystem::path& path) {
  // A folder opens like a file here and reads as nothing, which would come out as a syntax error;
  // a pipe or a device would block the run or never end, so only regular files are read.
  std::error_code statError;
  // A missing path matches neither test below and goes on to the open, where it is reported as "no
  // such file".
  const auto status = std::filesystem::status(path, statError);
  if (std::filesystem::is_directory(status))
    return {std::nullopt, {{path.string(), "", "is a folder, not an input file"}}};
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    return {std::nullopt, {{path.string(), "", "is not a regular file (a pipe or a device?)"}}};
  std::error_code sizeError;
  const auto bytes = std::filesystem::file_size(path, sizeError);
  // The error is tested first: on failure file_size returns the largest value of its type, which
  // would look like an enormous file.
  if (!sizeError && bytes > kMaxInputFileBytes)
    return {std::nullopt,
            {{path.string(), "",
              "is " + std::to_string(bytes) + " bytes, more than the " + std::to_string(kMaxInputFileBytes) +
                  " an input file may have"}}};
  // Binary mode keeps line ends as they are on disk, so positions in the text agree with the bytes
  // of the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    return {std::nullopt, {{path.string(), "", exists ? "cannot read the file" : "no such file"}}};
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseInputFile(text.str(), path.string());
}

}  // namespace bw::input
