#pragma once
// Reading the members of a machine's input-file helper event, and the numbers its log lines
// show. Shared by the crane's and the excavator's helpers.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/playthrough.h"

namespace bw::game::helper {

inline constexpr float kPi = 3.14159265358979f;
inline float Degrees(float radians) { return radians * 180.0f / kPi; }

/// Two decimals, as every helper log line shows seconds, metres and degrees.
inline std::string Fixed(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

/// A non-empty object path in `member`; a problem when it is missing (if required) or not a path.
inline std::optional<std::string> PathMember(const nlohmann::json& j, const char* member,
                                             input::HelperKind::Problems& problems, bool required = true) {
  if (!j.contains(member)) {
    if (required) problems.push_back({"", std::string("needs \"") + member + "\", an object path"});
    return std::nullopt;
  }
  if (!j[member].is_string() || j[member].get<std::string>().empty()) {
    problems.push_back({member, "expected an object path, found " + j[member].dump()});
    return std::nullopt;
  }
  return j[member].get<std::string>();
}

/// An optional number in [lo, hi] written to `out`; `unit` names it in the problem.
inline void NumberMember(const nlohmann::json& j, const char* member, double lo, double hi, const char* unit,
                         float& out, input::HelperKind::Problems& problems) {
  if (!j.contains(member)) return;
  const nlohmann::json& v = j[member];
  if (v.is_number() && v.get<double>() >= lo && v.get<double>() <= hi) {
    out = v.get<float>();
    return;
  }
  problems.push_back({member, "expected " + std::string(unit) + " from " + Fixed(lo) + " to " + Fixed(hi) +
                                  ", found " + v.dump()});
}

/// An optional pointer number 0 to 9 in "pointer", written to `out`. Checked as a 64-bit value:
/// 4294967297 must not pass as pointer 1.
inline void PointerMember(const nlohmann::json& j, int& out, input::HelperKind::Problems& problems) {
  if (!j.contains("pointer")) return;
  const nlohmann::json& p = j["pointer"];
  if (p.is_number_integer() && p.get<std::int64_t>() >= 0 && p.get<std::int64_t>() <= 9)
    out = static_cast<int>(p.get<std::int64_t>());
  else
    problems.push_back({"pointer", "expected a pointer number 0 to 9, found " + p.dump()});
}

/// An on-screen hold button pressed through the UI on one pointer, as a player's finger would.
class UiHold {
 public:
  /// Presses the button at `path` on `pointer`; false when it cannot be (one line through `say`
  /// from `kind`'s helper, or the UI's own line when it refuses the press).
  bool Press(const input::HelperFrame& f, const std::string& path, int pointer, const char* kind) {
    Object* button = f.world.Find(path);
    if (!button) {
      f.say(std::string(kind) + ": no active object at \"" + path + "\"");
      return false;
    }
    std::optional<glm::vec4> rect;
    if (f.ui.screenRect) rect = f.ui.screenRect(*button);
    if (!rect || !f.ui.press) {
      f.say(std::string(kind) + ": \"" + path + "\" cannot be pressed here (not a UI element, or no UI)");
      return false;
    }
    pointer_ = pointer;
    at_ = {rect->x + rect->z * 0.5f, rect->y + rect->w * 0.5f};
    input::PointerDown(pointer_, at_);
    if (!f.ui.press(*button, pointer_)) {
      input::PointerUp(pointer_, at_);
      return false;
    }
    held_ = true;
    return true;
  }
  /// Lifts the pointer where it went down; nothing when nothing is held.
  void Release(const input::HelperFrame& f) {
    if (!held_) return;
    held_ = false;
    input::PointerUp(pointer_, at_);
    if (f.ui.pointerUp) f.ui.pointerUp(pointer_, at_);
  }
  bool held() const { return held_; }

 private:
  int pointer_ = 0;
  glm::vec2 at_{0.0f};
  bool held_ = false;
};

}  // namespace bw::game::helper
