#pragma once
// A World with its own empty data directory and a fresh progress store on it.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "flow/Preferences.h"
#include "platform/prefs/prefs.h"
#include "support/world_fixture.h"

namespace bw::test {

class GameTest : public WorldTest {
 protected:
  GameTest() {
    static int counter = 0;
    dataDir = std::filesystem::temp_directory_path() /
              ("bw-game-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    prefs::UseDirectory(dataDir);
    game::Preferences::ResetInstanceForTests();
  }
  ~GameTest() override {
    game::Preferences::ResetInstanceForTests();
    prefs::SetDataDirOverride({});
    prefs::ResetDefault();
    std::filesystem::remove_all(dataDir);
  }
  game::Preferences& Prefs() { return game::Preferences::Instance(); }
  /// What a later run of the game finds on disk.
  int Stored(const char* key, int fallback = -1) const {
    prefs::Store onDisk(dataDir / "prefs.json");
    onDisk.Load();
    return onDisk.GetInt(key, fallback);
  }
  std::filesystem::path dataDir;
};

}  // namespace bw::test
