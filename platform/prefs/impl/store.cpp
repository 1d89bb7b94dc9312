// The store's file format lives here and only here: one JSON object of integer values,
//   {
//     "level": 3,
//     "levelUnlock": 3
//   }
// keys sorted, two-space indent, newline at the end.
#include <climits>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/prefs/impl/file_ops.h"
#include "platform/prefs/prefs.h"

namespace bw::prefs {
namespace {

using Json = nlohmann::json;
using Values = std::map<std::string, int, std::less<>>;

std::string Pointer(const std::string& key) { return "/" + json::PointerSegment(key); }

// Parses `bytes` into `out`; returns "" or the reason, with line and column for syntax errors
// and the JSON pointer of the key for a value of the wrong kind, a key written twice or
// nesting too deep.
std::string Parse(const std::string& bytes, Values& out) {
  json::Problem problem;
  std::optional<Json> parsed = json::Parse(bytes, problem);
  if (!parsed) return impl::Describe(bytes, problem);
  const Json& doc = *parsed;
  if (!doc.is_object()) return std::string("expected an object of integers, found ") + doc.type_name();
  for (const auto& [key, value] : doc.items()) {
    if (value.is_number_unsigned()) {
      if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT_MAX)) {
        return Pointer(key) + ": " + value.dump() + " is outside the 32-bit integer range";
      }
    } else if (value.is_number_integer()) {
      std::int64_t v = value.get<std::int64_t>();
      if (v < INT_MIN || v > INT_MAX) {
        return Pointer(key) + ": " + value.dump() + " is outside the 32-bit integer range";
      }
    } else {
      // Fractions, and integers too big for 64 bits (which the parser reads as floats), land here.
      return Pointer(key) + ": expected an integer, found " + value.type_name() + " " + value.dump();
    }
    out.emplace(key, static_cast<int>(value.get<std::int64_t>()));
  }
  return {};
}

}  // namespace

Store::Store(std::filesystem::path file) : file_(std::move(file)) {}

bool Store::Load() {
  values_.clear();
  dirty_ = false;
  return impl::LoadFile(
      file_, "prefs",
      [this](const std::string& bytes) {
        Values parsed;
        std::string reason = Parse(bytes, parsed);
        if (reason.empty()) values_ = std::move(parsed);
        return reason;
      },
      keepOut_);
}

int Store::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

void Store::SetInt(std::string_view key, int value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), value);
  } else {
    it->second = value;
  }
  dirty_ = true;
}

bool Store::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Store::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void Store::DeleteAll() {
  values_.clear();
  dirty_ = true;
}

bool Store::Save() {
  Json doc = Json::object();
  for (const auto& [key, value] : values_) doc[key] = value;
  // Keys come from scripts and may hold any bytes; invalid UTF-8 is replaced rather than
  // making the save throw.
  std::string bytes = doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  std::string error = keepOut_.empty() ? impl::WriteAtomically(file_, bytes) : keepOut_;
  if (!error.empty()) {
    bw::log::Line("prefs: cannot save " + file_.string() + ": " + error);
    return false;
  }
  dirty_ = false;
  return true;
}

}  // namespace bw::prefs
