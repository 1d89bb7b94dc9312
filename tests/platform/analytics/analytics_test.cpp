// The analytics event log: one JSON object per line in the data directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/analytics/analytics.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"

namespace bw::analytics {
namespace {

TEST(Analytics, EventsGenderAndBirthYearAppendJsonLines) {
  const auto dir = std::filesystem::temp_directory_path() / ("bw-analytics-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  prefs::SetDataDirOverride(dir);
  LogEvent("MainMenu");
  LogEvent("quote \" and\nnew line");
  SetUserGender(Gender::Female);
  SetUserBirthYear(1994);
  EXPECT_EQ(EventLogFile(), dir / "analytics.jsonl");
  std::ifstream in(EventLogFile());
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  EXPECT_EQ(lines,
            (std::vector<std::string>{R"({"event":"MainMenu"})", R"({"event":"quote \" and\nnew line"})",
                                      R"({"gender":"Female"})", R"({"birthYear":1994})"}));
  EXPECT_EQ(GenderName(Gender::Unknown), "Unknown");
  EXPECT_EQ(GenderName(Gender::Male), "Male");

  // An unwritable log drops the event with one line; nothing else happens.
  std::filesystem::remove_all(dir);
  std::ofstream(dir) << "a file where the folder should be";
  log::ScopedCapture logs;
  LogEvent("lost");
  EXPECT_EQ(logs.Count("analytics: cannot write"), 1);
  std::filesystem::remove_all(dir);
  prefs::SetDataDirOverride({});
}

}  // namespace
}  // namespace bw::analytics
