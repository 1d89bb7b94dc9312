#pragma once
// The analytics service: custom events and the player's gender and birth year, appended as
// JSON lines to <data dir>/analytics.jsonl (prefs::DataDir()), one object per call:
//   {"event":"MainMenu"}   {"gender":"Female"}   {"birthYear":1994}
// A line that cannot be written is dropped with one log line; the game never waits on it.
#include <filesystem>
#include <string>
#include <string_view>

namespace bw::analytics {

enum class Gender { Unknown = 0, Male = 1, Female = 2 };

/// "Unknown", "Male" or "Female".
std::string_view GenderName(Gender gender);

/// A custom event with no parameters.
void LogEvent(std::string_view name);
void SetUserGender(Gender gender);
void SetUserBirthYear(int year);

/// The event log's file (<data dir>/analytics.jsonl).
std::filesystem::path EventLogFile();

}  // namespace bw::analytics
