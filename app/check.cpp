// `beachworks check`: every problem of the content folder, one a line.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/commands.h"
#include "platform/core/world.h"
#include "platform/input/playthrough.h"
#include "platform/log/log.h"
#include "platform/render/render.h"
#include "platform/scenes/scenes.h"

namespace bw::app {
namespace {

struct Problem {
  std::string file, where, reason;
};

// Playthroughs are content too: each must parse and name its level and expected outcome,
// which CI reads from the file.
std::vector<Problem> CheckPlaythroughs(const std::filesystem::path& contentDir, int& count) {
  namespace fs = std::filesystem;
  std::vector<Problem> problems;
  std::vector<fs::path> files;
  std::error_code ec;
  const fs::path dir = contentDir / "playthroughs";
  if (fs::is_directory(dir, ec))
    for (const auto& entry : fs::directory_iterator(dir, ec))
      if (entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  count = static_cast<int>(files.size());
  for (const fs::path& f : files) {
    const std::string name = fs::proximate(f, ec).string();
    input::InputFileLoad load = input::LoadInputFile(f);
    for (const auto& e : load.errors) problems.push_back({name, e.where, e.reason});
    if (!load.file) continue;
    if (!load.file->level && !load.file->fullGame)
      problems.push_back(
          {name, "/",
           "a playthrough names its level (\"level\": N) or plays the full game (\"fullGame\": true)"});
    if (!load.file->expect)
      problems.push_back(
          {name, "/", "a playthrough names its outcome: \"expect\": \"complete\" or \"over\""});
  }
  return problems;
}

// The shared materials file is read on the first material a scene asks for; a bad entry would
// only show as a log line in play, so the check reads it on its own.
std::vector<Problem> CheckMaterials(const std::filesystem::path& contentDir) {
  std::vector<Problem> problems;
  const std::filesystem::path file = contentDir / "textures" / "materials.json";
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return problems;
  World world;
  auto& materials = render::MaterialLibrary::Of(world);
  const std::string name = std::filesystem::proximate(file, ec).string();
  const std::string prefix = file.string() + ": ";
  for (const std::string& line : materials.LoadFile(file)) {
    std::string reason = line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line;
    problems.push_back({name, "", std::move(reason)});
  }
  return problems;
}

}  // namespace

std::optional<std::string> SceneListProblem(const std::vector<std::string>& sceneNames) {
  if (sceneNames.empty()) return "the scene list is empty; the game starts at its first scene";
  if (std::find(sceneNames.begin(), sceneNames.end(), "GamePlay") == sceneNames.end())
    return "the scene list has no \"GamePlay\", the scene every level is played in";
  return std::nullopt;
}

int RunCheck(Settings s) {
  std::string error;
  if (!Resolve(s, error)) {
    PrintError(error);
    return kExitBadInput;
  }
  std::vector<Problem> problems;
  for (const auto& e : scenes::CheckContent(s.contentDir)) problems.push_back({e.file, e.where, e.reason});
  size_t scenes = 0;
  {
    log::ScopedCapture quiet;  // the check above already reported a list that cannot be read
    World world;
    auto& service = world.Service<scenes::SceneService>();
    if (service.LoadContent(s.contentDir)) {
      scenes = service.SceneNames().size();
      if (auto problem = SceneListProblem(service.SceneNames()))
        problems.push_back({(s.contentDir / "scenes.json").generic_string(), "/scenes", *problem});
    }
  }
  for (auto& p : CheckMaterials(s.contentDir)) problems.push_back(std::move(p));
  int playthroughs = 0;
  for (auto& p : CheckPlaythroughs(s.contentDir, playthroughs)) problems.push_back(std::move(p));
  for (const Problem& p : problems)
    std::printf("%s: %s%s\n", p.file.c_str(), p.where.empty() ? "" : (p.where + ": ").c_str(),
                p.reason.c_str());
  if (!problems.empty()) {
    std::printf("check: %zu problem%s in %s\n", problems.size(), problems.size() == 1 ? "" : "s",
                s.contentDir.string().c_str());
    return kExitProblem;
  }
  std::printf("check: %s: no problems (%zu scenes, %d playthroughs)\n", s.contentDir.string().c_str(), scenes,
              playthroughs);
  return kExitOk;
}

}  // namespace bw::app
