// The engine layer knows nothing of the game: no source under platform/ names the machines'
// axes or their input-file helper kinds. The machines register those themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(Layering, ThePlatformNamesNoMachineAxisAndNoMachineHelper) {
  const std::filesystem::path platform = std::filesystem::path(BW_SOURCE_DIR) / "platform";
  ASSERT_TRUE(std::filesystem::is_directory(platform)) << platform;
  const char* gameNames[] = {"ExcvatorHor",    "ExcvatorVer",    "ArmHandVer",    "ArmHandHor",
                             "SCranRotateHor", "SCranRotateVer", "craneOver",     "craneRope",
                             "excavatorPose",  "excavatorScoop", "excavatorDump", "pumpAim"};
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(platform)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    ++files;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    for (const char* name : gameNames)
      EXPECT_EQ(text.str().find(name), std::string::npos)
          << std::filesystem::relative(entry.path(), BW_SOURCE_DIR).string() << " names \"" << name << "\"";
  }
  EXPECT_GT(files, 50) << "the platform sources were found";
}

}  // namespace
