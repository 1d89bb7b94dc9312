// The preferences store on a file of the input's bytes: Load, and after a good load a Save that
// must load again. A bad file is moved aside; the harness clears the directory each time.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/log/log.h"
#include "platform/prefs/prefs.h"

namespace fs = std::filesystem;

namespace {
fs::path Dir() {
  std::error_code ec;
  const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  static const fs::path dir = base / ("bw-fuzz-prefs-" + std::to_string(::getpid()));
  return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path dir = Dir();
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "prefs.json";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  bw::log::ScopedCapture quiet;
  bw::prefs::Store store(file);
  if (store.Load()) {
    store.SetInt("fuzz", 1);
    if (!store.Save()) std::abort();
    bw::prefs::Store again(file);
    if (!again.Load() || again.GetInt("fuzz", 0) != 1) std::abort();
  }
  fs::remove_all(dir);
  return 0;
}
