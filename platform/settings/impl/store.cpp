// The settings file: one JSON object of sections, written like the preferences.
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/prefs/impl/file_ops.h"
#include "platform/settings/settings.h"

namespace bw::settings {
namespace {

using Json = nlohmann::json;
namespace file = prefs::impl;

// Revisions count across stores, so that a new store (another folder) is a change too.
std::uint64_t NextRevision() {
  static std::uint64_t counter = 0;
  return ++counter;
}

// A function-local static is built on first use, so Define() works during the static
// initialisation of any source file, whatever order those run in.
std::vector<Definition>& Registry() {
  static std::vector<Definition> definitions;
  return definitions;
}

// "audio.master" → "/audio/master".
std::string PointerOf(std::string_view name) {
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t dot = name.find('.', start);
    out += "/" + json::PointerSegment(name.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return out;
    start = dot + 1;
  }
}

// Whole values print without a fraction (640.0 as "640", 0.75 as "0.75"). The 1e15 bound keeps the
// cast well inside long long.
std::string Number(double v) {
  if (std::floor(v) == v && std::abs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  return Json(v).dump();
}

// Completes the log lines after "expected". The window width gives "a whole number from 640 to
// 7680", the render scale "a number from 0.5 to 1 (or 0)".
std::string Expected(const Definition& d) {
  if (d.defaultValue.is_boolean()) return "true or false";
  if (d.defaultValue.is_string()) {
    std::string list;
    for (const auto& c : d.choices) list += (list.empty() ? "\"" : ", \"") + c + "\"";
    return "one of " + list;
  }
  std::string what = d.defaultValue.is_number_integer() ? "a whole number" : "a number";
  what += " from " + Number(d.min) + " to " + Number(d.max);
  if (!std::isnan(d.special)) what += " (or " + Number(d.special) + ")";
  return what;
}

// The value a definition accepts for `v`: nothing when of the wrong type or not a choice; a
// number clamped to the range, with `note` saying so.
std::optional<Json> Check(const Definition& d, const Json& v, std::string& note) {
  note.clear();
  if (d.defaultValue.is_boolean()) return v.is_boolean() ? std::optional<Json>(v) : std::nullopt;
  if (d.defaultValue.is_string()) {
    if (!v.is_string()) return std::nullopt;
    for (const auto& c : d.choices)
      if (c == v.get<std::string>()) return v;
    return std::nullopt;
  }
  if (!v.is_number()) return std::nullopt;
  double x = v.get<double>();
  const bool integer = d.defaultValue.is_number_integer();
  // Tested before the clamp, which would otherwise pull the special value into the range. Without
  // a special value this is a comparison with NaN, which is false for every x.
  if (x == d.special) return integer ? Json(static_cast<int>(x)) : Json(x);
  // For a whole-number key rounding comes first: a width of 1280.6 becomes 1281, and 9000 becomes
  // 7680. The range of such a key must fit an int, because of the cast below.
  double kept = std::clamp(integer ? std::round(x) : x, d.min, d.max);
  if (kept != x) note = v.dump() + " is outside " + Expected(d) + "; clamped to " + Number(kept);
  if (integer) return Json(static_cast<int>(kept));
  return Json(kept);
}

// Undefined names asked for by type are a programming error: said once each.
void SayUndefined(std::string_view name) {
  static std::set<std::string, std::less<>> said;
  if (said.insert(std::string(name)).second)
    bw::log::Line("settings: no key \"" + std::string(name) + "\" is defined");
}

// The object that holds the last segment of `name` in `doc`, made on the way when `make`
// (a non-object in the way is replaced). Null when absent and not made.
Json* Parent(Json& doc, std::string_view name, bool make, std::string* last) {
  // For "audio.master" the walk steps into "audio" and returns that object with `last` set to
  // "master". A name without a dot returns `doc` itself, which is how a whole section such as
  // "bindings" is addressed.
  Json* at = &doc;
  size_t start = 0;
  while (true) {
    const size_t dot = name.find('.', start);
    if (dot == std::string_view::npos) {
      *last = std::string(name.substr(start));
      return at;
    }
    const std::string seg(name.substr(start, dot - start));
    auto it = at->find(seg);
    if (it == at->end() || !it->is_object()) {
      if (!make) return nullptr;
      (*at)[seg] = Json::object();
      // The assignment above yields no iterator and `it` may still be end(), so the new object is
      // looked up again.
      it = at->find(seg);
    }
    at = &*it;
    start = dot + 1;
  }
}

// The const_cast holds because Parent() writes only when `make` is true. The result points into
// `doc` and must not be used after that value is replaced or erased.
const Json* Get(const Json& doc, std::string_view name) {
  std::string last;
  const Json* parent = Parent(const_cast<Json&>(doc), name, false, &last);
  if (!parent) return nullptr;
  auto it = parent->find(last);
  return it == parent->end() ? nullptr : &*it;
}

// With `make` true Parent() does not return null, so the result is dereferenced unchecked. If
// "audio" held a number, putting "audio.master" replaces that number with an object.
void Put(Json& doc, std::string_view name, Json value) {
  std::string last;
  (*Parent(doc, name, true, &last))[last] = std::move(value);
}

}  // namespace

// Load() checks only the keys defined by the time it runs, so a key must be defined before the
// store loads for its stored value to be checked.
bool Define(Definition definition) {
  if (Find(definition.name)) {
    bw::log::Line("settings: the key \"" + definition.name +
                  "\" is defined twice; the first definition holds");
    return true;
  }
  Registry().push_back(std::move(definition));
  return true;
}

// The pointer leads into the registry's vector; a later Define() may reallocate it and leave the
// pointer dangling.
const Definition* Find(std::string_view name) {
  for (const auto& d : Registry())
    if (d.name == name) return &d;
  return nullptr;
}

std::span<const Definition> Definitions() { return Registry(); }

Store::Store(std::filesystem::path file) : file_(std::move(file)) {}

bool Store::Load() {
  // Emptied before the file is read, so that a failed load leaves only defaults and not the values
  // of an earlier one. The revision moves whatever the outcome.
  stored_ = Json::object();
  dirty_ = false;
  revision_ = NextRevision();
  if (file_.empty()) return true;
  const std::string where = file_.string();
  return file::LoadFile(
      file_, "settings",
      [&](const std::string& bytes) -> std::string {
        json::Problem problem;
        std::optional<Json> doc = json::Parse(bytes, problem);
        if (!doc) return file::Describe(bytes, problem);
        if (!doc->is_object())
          return std::string("expected an object of settings, found ") + doc->type_name();
        // The defined keys are checked; every other key is kept as it is.
        for (const auto& d : Registry()) {
          // `v` points into the document, so the log lines below must read it before Put()
          // overwrites the value.
          const Json* v = Get(*doc, d.name);
          if (!v) continue;
          std::string note;
          if (std::optional<Json> ok = Check(d, *v, note)) {
            if (!note.empty()) {
              bw::log::Line("settings: " + where + ": " + PointerOf(d.name) + ": " + note);
              // Repairs are made in memory and leave `dirty_` false: the file keeps its old value
              // until some other change leads to a save.
              Put(*doc, d.name, std::move(*ok));
            }
          } else {
            bw::log::Line("settings: " + where + ": " + PointerOf(d.name) + ": expected " + Expected(d) +
                          ", found " + v->dump() + "; using the default " + d.defaultValue.dump());
            Put(*doc, d.name, d.defaultValue);
          }
        }
        stored_ = std::move(*doc);
        return {};
      },
      keepOut_);
}

// Only success clears `dirty_`, so after a failure a later save tries again. A non-empty
// `keepOut_` stands in for the write error, and the file is not touched.
bool Store::Save() {
  if (file_.empty()) {
    dirty_ = false;
    return true;
  }
  // Keys may come from any module; invalid UTF-8 is replaced rather than making the save throw.
  const std::string bytes = stored_.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  const std::string error = keepOut_.empty() ? file::WriteAtomically(file_, bytes) : keepOut_;
  if (!error.empty()) {
    bw::log::Line("settings: cannot save " + file_.string() + ": " + error);
    return false;
  }
  dirty_ = false;
  return true;
}

// The order of these lookups is the precedence of the layers. The pointer leads into the store or
// the registry, so callers copy the value out at once.
const Json* Store::Lookup(std::string_view name) const {
  if (const Json* v = Get(overrides_, name)) return v;
  if (const Json* v = Get(stored_, name)) return v;
  if (const Definition* d = Find(name)) return &d->defaultValue;
  return nullptr;
}

// Only a name with no value in any layer is logged; a value of another type reads as false without
// a line. The other typed getters follow the same rule.
bool Store::GetBool(std::string_view name) const {
  const Json* v = Lookup(name);
  if (v && v->is_boolean()) return v->get<bool>();
  if (!v) SayUndefined(name);
  return false;
}

double Store::GetNumber(std::string_view name) const {
  const Json* v = Lookup(name);
  if (v && v->is_number()) return v->get<double>();
  if (!v) SayUndefined(name);
  return 0;
}

int Store::GetInt(std::string_view name) const {
  const double x = GetNumber(name);
  // Clamped before the cast, since converting a double beyond the range of int is undefined. 2.5
  // gives 3, and 1e12 gives 2147483647.
  return static_cast<int>(std::clamp(std::round(x), -2147483648.0, 2147483647.0));
}

std::string Store::GetString(std::string_view name) const {
  const Json* v = Lookup(name);
  if (v && v->is_string()) return v->get<std::string>();
  if (!v) SayUndefined(name);
  return {};
}

std::optional<Json> Store::GetJson(std::string_view name) const {
  const Json* v = Lookup(name);
  if (!v) return std::nullopt;
  return *v;
}

// An undefined key skips the check and is stored as given, which lets a module keep a section of
// its own. A refused value returns before anything changes, this run's override included.
bool Store::Set(std::string_view name, Json value) {
  if (const Definition* d = Find(name)) {
    std::string note;
    std::optional<Json> ok = Check(*d, value, note);
    if (!ok) {
      bw::log::Line("settings: " + std::string(name) + ": expected " + Expected(*d) + ", found " +
                    value.dump() + "; not changed");
      return false;
    }
    if (!note.empty()) bw::log::Line("settings: " + std::string(name) + ": " + note);
    value = std::move(*ok);
  }
  std::string last;
  // Lookup() reads overrides first, so one left here would hide the new value. `make` is false so
  // that no empty section is created among the overrides.
  if (Json* parent = Parent(overrides_, name, false, &last)) parent->erase(last);
  Put(stored_, name, std::move(value));
  dirty_ = true;
  revision_ = NextRevision();
  return true;
}

// Only a real removal marks the store as changed. An override of the key stays and is still what
// the getters return.
void Store::Erase(std::string_view name) {
  std::string last;
  if (Json* parent = Parent(stored_, name, false, &last); parent && parent->erase(last) > 0) {
    dirty_ = true;
    revision_ = NextRevision();
  }
}

void Store::ResetDefinedToDefaults() {
  for (const auto& d : Registry()) Erase(d.name);
}

std::string Store::Override(std::string_view name, std::string_view text) {
  Json value;
  json::Problem problem;
  // Text is tried as JSON first, so "0.5" is a number and "true" a boolean, while "4x" does not
  // parse and becomes a string. For a switch such as vsync, "off" is thus a string and is refused.
  if (std::optional<Json> parsed = json::Parse(text, problem)) {
    value = std::move(*parsed);
  } else {
    value = std::string(text);  // a bare word: "off", "quality"
  }
  const Definition* d = Find(name);
  // A typo must not pass for a setting: only defined keys can be overridden.
  if (!d) return std::string(name) + ": no such setting";
  {
    std::string note;
    std::optional<Json> ok = Check(*d, value, note);
    if (!ok)
      return std::string(name) + ": expected " + Expected(*d) + ", found \"" + std::string(text) + "\"";
    if (!note.empty()) bw::log::Line("settings: " + std::string(name) + ": " + note + " for this run");
    value = std::move(*ok);
  }
  Put(overrides_, name, std::move(value));
  // `dirty_` stays as it was, because an override is not something to save; the revision still
  // tells code that applies settings to look again.
  revision_ = NextRevision();
  return {};
}

bool Store::IsOverridden(std::string_view name) const { return Get(overrides_, name) != nullptr; }

namespace {

std::filesystem::path& DirOverride() {
  static std::filesystem::path dir;
  return dir;
}

std::unique_ptr<Store>& CurrentSlot() {
  static std::unique_ptr<Store> store;
  return store;
}

}  // namespace

std::filesystem::path ConfigDir() {
  if (!DirOverride().empty()) return DirOverride();
  if (const char* dir = file::Env("BEACHWORKS_CONFIG_DIR")) return dir;
  // The XDG rules say a relative XDG_CONFIG_HOME is invalid and must be ignored.
  if (const char* xdg = file::Env("XDG_CONFIG_HOME"); xdg && std::filesystem::path(xdg).is_absolute())
    return std::filesystem::path(xdg) / "beachworks";
  return file::HomeDir() / ".config" / "beachworks";
}

// Affects later calls of ConfigDir() only; a store that already exists keeps the path it was built
// with.
void SetConfigDirOverride(std::filesystem::path dir) { DirOverride() = std::move(dir); }

bool ConfigDirGiven() { return !DirOverride().empty() || file::Env("BEACHWORKS_CONFIG_DIR"); }

Store& Current() {
  auto& slot = CurrentSlot();
  if (!slot) slot = std::make_unique<Store>(std::filesystem::path());
  return *slot;
}

// Replacing the store destroys the old one: references from an earlier Current() dangle and its
// unsaved changes are lost, so flush first if they matter. The result of Load() is not passed on;
// after a failure the store serves defaults.
Store& UseDirectory(const std::filesystem::path& dir) {
  CurrentSlot() = std::make_unique<Store>(dir / "settings.json");
  CurrentSlot()->Load();
  return *CurrentSlot();
}

Store& UseMemory() {
  CurrentSlot() = std::make_unique<Store>(std::filesystem::path());
  return *CurrentSlot();
}

// The tests run left to right: with no store yet, or nothing unsaved, the answer is true and
// Save() is not called.
bool FlushCurrent() {
  auto& slot = CurrentSlot();
  return !slot || !slot->HasUnsavedChanges() || slot->Save();
}

}  // namespace bw::settings
