#include "platform/analytics/analytics.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/log/log.h"
#include "platform/prefs/prefs.h"

namespace bw::analytics {

namespace {
void Append(const nlohmann::json& record) {
  const std::filesystem::path file = EventLogFile();
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // Appending one short line at a time: a kill can at worst cut the last line.
  std::FILE* f = std::fopen(file.c_str(), "ab");
  // Names come from scripts; replacing bad UTF-8 keeps every line valid JSON.
  const std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (!f || std::fwrite(line.data(), 1, line.size(), f) != line.size()) {
    log::Line("analytics: cannot write " + file.string() + "; event dropped");
  }
  if (f) std::fclose(f);
}
}  // namespace

std::string_view GenderName(Gender gender) {
  switch (gender) {
    case Gender::Male:
      return "Male";
    case Gender::Female:
      return "Female";
    case Gender::Unknown:
      break;
  }
  return "Unknown";
}

std::filesystem::path EventLogFile() { return prefs::DataDir() / "analytics.jsonl"; }

void LogEvent(std::string_view name) { Append({{"event", std::string(name)}}); }

void SetUserGender(Gender gender) { Append({{"gender", std::string(GenderName(gender))}}); }

void SetUserBirthYear(int year) { Append({{"birthYear", year}}); }

}  // namespace bw::analytics
