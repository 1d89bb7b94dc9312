// The content check, through `beachworks check`'s own entry point, on a content folder made
// from the input. The input is a list of files, each after a line "== <path>":
//
//   == scenes/GamePlay.json
//   {"objects": [{"prefab": "Truck"}]}
//   == prefabs/Truck.json
//   {"name": "Truck"}
//
// An input without such a line is scenes/GamePlay.json alone. Paths lie under scenes/,
// prefabs/, playthroughs/ or are scenes.json, tags.json or textures/materials.json. Without
// its own scenes.json the folder lists "GamePlay"; without its own tags.json it has the
// shipped tags.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "app/commands.h"
#include "platform/log/log.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "== ";
constexpr size_t kMaxFiles = 12;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A path the harness may write: plain names, one of the content folder's places, ".json".
bool Allowed(std::string_view path) {
  if (path.size() > 80 || !path.ends_with(".json")) return false;
  for (char c : path)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '/' || c == '.'))
      return false;
  if (path.find("..") != std::string_view::npos || path.find("//") != std::string_view::npos) return false;
  return path == "scenes.json" || path == "tags.json" || path == "textures/materials.json" ||
         path.starts_with("scenes/") || path.starts_with("prefabs/") || path.starts_with("playthroughs/");
}

std::map<std::string, std::string> Files(std::string_view input) {
  std::map<std::string, std::string> files;
  if (!input.starts_with(kHeader)) {
    files["scenes/GamePlay.json"] = std::string(input);
    return files;
  }
  while (input.starts_with(kHeader) && files.size() < kMaxFiles) {
    const size_t eol = input.find('\n');
    const std::string_view path =
        input.substr(kHeader.size(), eol == std::string_view::npos ? eol : eol - kHeader.size());
    input = eol == std::string_view::npos ? std::string_view{} : input.substr(eol + 1);
    size_t next = input.find("\n== ");
    const std::string_view body = input.substr(0, next);
    input = next == std::string_view::npos ? std::string_view{} : input.substr(next + 1);
    if (Allowed(path)) files[std::string(path)] = std::string(body);
  }
  return files;
}

fs::path Dir() {
  std::error_code ec;
  const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  static const fs::path dir = base / ("bw-fuzz-content-" + std::to_string(::getpid()));
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The check prints every problem; the fuzzer wants its own output only, unless asked.
  if (!std::getenv("BW_FUZZ_VERBOSE") && !std::freopen("/dev/null", "w", stdout)) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string shippedTags = Read(fs::path(BW_SOURCE_DIR) / "content" / "tags.json");
  std::map<std::string, std::string> files = Files({reinterpret_cast<const char*>(data), size});
  files.emplace("scenes.json", R"({"scenes": ["GamePlay"]})");
  files.emplace("tags.json", shippedTags);

  const fs::path dir = Dir();
  fs::remove_all(dir);
  for (const auto& [path, text] : files) {
    fs::create_directories((dir / path).parent_path());
    std::ofstream(dir / path, std::ios::binary) << text;
  }
  bw::app::Settings settings;
  settings.contentDir = dir;
  {
    bw::log::ScopedCapture quiet;
    bw::app::RunCheck(settings);
  }
  fs::remove_all(dir);
  return 0;
}
