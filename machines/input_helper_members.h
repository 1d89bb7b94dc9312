#pragma once
// Reading the members of a machine's input-file helper event, and the numbers its log lines
// show. Shared by the crane's and the excavator's helpers.
#include <cstdio>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/input/playthrough.h"

namespace bw::game::helper {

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

}  // namespace bw::game::helper
