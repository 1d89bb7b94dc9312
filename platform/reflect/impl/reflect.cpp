/*
 * Keeps the by-name table of component classes and turns scene values into numbers, vectors and
 * links. BW_REGISTER adds a class through Register during static initialisation, and FindClass and
 * AllClasses read that table later. The assign functions serve the FieldTraits templates in the
 * header: each returns nullopt on success or a reason as text, which callers prefix with the
 * element or member it concerns.
 */
#include "platform/reflect/reflect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "platform/core/object.h"
#include "platform/log/log.h"

namespace bw::reflect {
namespace {
// A function-local static is built on first call, so registrations running as static initialisers
// in other .cpp files find a ready map whatever their order. It holds bare pointers, so a
// registered ClassInfo must outlive its entry; those from BuildClass are statics.
std::map<std::string, const ClassInfo*, std::less<>>& Classes() {
  static std::map<std::string, const ClassInfo*, std::less<>> classes;
  return classes;
}
}  // namespace

const Value* Value::Find(std::string_view key) const {
  if (!IsMap()) return nullptr;
  for (auto& [k, v] : AsMap())
    if (k == key) return &v;
  return nullptr;
}

std::string Value::Describe() const {
  // The case numbers follow the order of the alternatives in Value::data, so reordering the
  // variant means changing them too.
  switch (data.index()) {
    case 0:
      return "null";
    case 1:
      return AsBool() ? "true" : "false";
    case 2: {
      double d = AsNumber();
      // Whole numbers print without a fraction, 3.0 as "3". The 1e15 bound keeps the cast within
      // long long; 1e20 takes the branch below and prints "1e+20".
      if (d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
      char text[32];
      std::snprintf(text, sizeof text, "%.9g", d);
      return text;
    }
    case 3:
      return "\"" + AsString() + "\"";
    case 4:
      return "an array";
    default:
      return "an object";
  }
}

const FieldInfo* ClassInfo::FindField(std::string_view field) const {
  for (auto& f : fields)
    if (f->Name() == field) return f.get();
  return nullptr;
}

const HandlerInfo* ClassInfo::FindHandler(std::string_view handler) const {
  for (auto& h : handlers)
    if (h.name == handler) return &h;
  return nullptr;
}

bool Register(const ClassInfo& info) {
  auto [it, inserted] = Classes().emplace(info.name, &info);
  // Registering the same ClassInfo again succeeds; with a different one, the first stays in the
  // table.
  if (!inserted && it->second != &info) {
    log::Line("reflect: a second class named " + info.name + " was refused");
    return false;
  }
  return true;
}

const ClassInfo* FindClass(std::string_view name) {
  auto it = Classes().find(name);
  return it == Classes().end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> AllClasses() {
  std::vector<const ClassInfo*> out;
  for (auto& [name, info] : Classes()) out.push_back(info);
  return out;
}

std::optional<std::string> AssignNumber(double& out, const Value& v) {
  if (!v.IsNumber()) return "expected a number, found " + v.Describe();
  if (!std::isfinite(v.AsNumber())) return "expected a finite number";
  out = v.AsNumber();
  return std::nullopt;
}

std::optional<std::string> FloatFrom(const Value& v, float& out) {
  const double d = v.AsNumber();
  // Written as a negated <= so that NaN is refused too. The value must already be known to be a
  // number, or AsNumber throws.
  if (!(std::fabs(d) <= std::numeric_limits<float>::max()))
    return "number out of range: " + v.Describe() + " (a float holds at most 3.4e38 either way)";
  out = static_cast<float>(d);
  return std::nullopt;
}

std::optional<std::string> AssignFloats(float* out, int count, const Value& v) {
  static const char* names[] = {"x", "y", "z", "w"};
  // Filled first and copied at the end, so a failure leaves `out` untouched. It limits `count` to
  // 4. Members missing from a map become 0: {"y": 2} with count 3 gives 0, 2, 0.
  float tmp[4] = {};
  if (v.IsArray()) {
    if (static_cast<int>(v.AsArray().size()) != count)
      return "expected " + std::to_string(count) + " numbers, found " + std::to_string(v.AsArray().size());
    for (int i = 0; i < count; ++i) {
      const Value& e = v.AsArray()[i];
      if (!e.IsNumber()) return "element " + std::to_string(i) + ": expected a number, found " + e.Describe();
      if (auto bad = FloatFrom(e, tmp[i])) return "element " + std::to_string(i) + ": " + *bad;
    }
  } else if (v.IsMap()) {
    for (auto& [k, e] : v.AsMap()) {
      int idx = -1;
      // With four components "rgba" also works, so "b" gives index 2 just as "z" does.
      for (int i = 0; i < count; ++i)
        if (k == names[i] || (count == 4 && k == std::string("rgba").substr(i, 1))) idx = i;
      if (idx < 0) return "unknown member \"" + k + "\" of a vector of " + std::to_string(count);
      if (!e.IsNumber()) return "member " + k + ": expected a number, found " + e.Describe();
      if (auto bad = FloatFrom(e, tmp[idx])) return "member " + k + ": " + *bad;
    }
  } else {
    return "expected an array of " + std::to_string(count) + " numbers, found " + v.Describe();
  }
  std::copy(tmp, tmp + count, out);
  return std::nullopt;
}

std::optional<std::string> ResolveLink(Identity*& out, const Value& v, const Resolver& r,
                                       const std::function<Identity*(Object&)>& pick, const char* what) {
  if (v.IsNull()) {
    out = nullptr;
    return std::nullopt;
  }
  if (!v.IsString()) return "expected a link (an object path), found " + v.Describe();
  std::string error;
  Object* o = r.ResolveObject(v.AsString(), error);
  if (!o) return error.empty() ? "no object at \"" + v.AsString() + "\"" : error;
  // `pick` chooses what the link holds, and its null result has by then replaced the old target.
  out = pick(*o);
  if (!out) return "object \"" + v.AsString() + "\" has no " + what + " component";
  return std::nullopt;
}

}  // namespace bw::reflect
