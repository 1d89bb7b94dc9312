// `beachworks check`: every problem of the content folder, one a line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include "app/commands.h"
#include "platform/core/world.h"
#include "platform/input/playthrough.h"
#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/net/net.h"
#include "platform/render/render.h"
#include "platform/scenes/scenes.h"
#include "promo/PromoDocuments.h"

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

// A self-building structure copies every child of its model (an object tagged "Well") as one
// piece, taking the child's mesh and material; a child without them is skipped in play with a
// log line, so the check names it. The files are read as written: a child that places a prefab
// is judged by that prefab's root as well.
std::vector<Problem> CheckBuildModels(const std::filesystem::path& contentDir) {
  namespace fs = std::filesystem;
  std::vector<Problem> problems;
  const fs::path prefabDir = contentDir / "prefabs";
  auto read = [](const fs::path& file) -> std::optional<nlohmann::json> {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    json::Problem problem;
    return json::Parse(text.str(), problem, true);  // a bad file is the scene check's to report
  };
  auto scanLook = [](const nlohmann::json& object, bool& mesh, bool& material) {
    const auto components = object.find("components");
    if (components == object.end() || !components->is_array()) return;
    for (const auto& c : *components) {
      if (!c.is_object() || c.value("class", "") != "MeshRenderer") continue;
      mesh = true;
      const auto m = c.find("material");
      if (m != c.end() && m->is_string() && !m->get<std::string>().empty()) material = true;
    }
  };
  std::function<void(const nlohmann::json&, const std::string&, const std::string&)> walk =
      [&](const nlohmann::json& object, const std::string& pointer, const std::string& file) {
        if (!object.is_object()) return;
        const auto children = object.find("children");
        if (children == object.end() || !children->is_array()) return;
        const bool model = object.value("tag", "") == "Well";
        for (size_t i = 0; i < children->size(); ++i) {
          const nlohmann::json& child = (*children)[i];
          const std::string where = pointer + "/children/" + std::to_string(i);
          if (model && child.is_object()) {
            bool mesh = false, material = false;
            scanLook(child, mesh, material);
            if (const auto prefab = child.find("prefab"); prefab != child.end() && prefab->is_string())
              if (auto root = read(prefabDir / (prefab->get<std::string>() + ".json"));
                  root && root->is_object())
                scanLook(*root, mesh, material);
            if (!mesh || !material)
              problems.push_back({file, where,
                                  "piece '" + child.value("name", std::string("?")) +
                                      "' of the well model '" + object.value("name", std::string("?")) +
                                      "' has no " + (mesh ? "material" : "MeshRenderer") +
                                      "; the build would skip it"});
          }
          walk(child, where, file);
        }
      };
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(prefabDir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") files.push_back(it->path());
  for (fs::directory_iterator it(contentDir / "scenes", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") files.push_back(it->path());
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    const auto doc = read(f);
    if (!doc || !doc->is_object()) continue;
    const std::string name = fs::proximate(f, ec).string();
    const auto objects = doc->find("objects");
    if (objects != doc->end() && objects->is_array()) {
      for (size_t i = 0; i < objects->size(); ++i) walk((*objects)[i], "/objects/" + std::to_string(i), name);
    } else {
      walk(*doc, "", name);
    }
  }
  return problems;
}

// The promotion documents shipped for offline play are read by the readers' own rules: a bad
// entry would only show as one log line in play, and the promotion would stay empty.
std::vector<Problem> CheckPromotionDocuments(const std::filesystem::path& contentDir,
                                             const std::string& appId) {
  namespace fs = std::filesystem;
  std::vector<Problem> problems;
  std::error_code ec;
  auto read = [&](std::string_view path, std::string& body) {
    const fs::path file = contentDir / "promo" / std::string(path).substr(1);
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::string();
    std::stringstream text;
    text << in.rdbuf();
    body = text.str();
    return fs::proximate(file, ec).string();
  };
  log::ScopedCapture quiet;  // the readers' own lines
  std::string body;
  if (const std::string name = read(game::promo::kAdSettingsPath, body); !name.empty()) {
    game::promo::AdSettings settings;
    if (auto error = game::promo::ReadAdSettings(body, appId, settings))
      problems.push_back({name, "", *error});
  }
  for (std::string_view path : {game::promo::kInterstitialListPath, game::promo::kIconListPath}) {
    const std::string name = read(path, body);
    if (name.empty()) continue;
    const std::string listUrl = "file://" + (contentDir / "promo").string() + std::string(path);
    // One full turn of the rotation, each picked entry's picture inside the content folder.
    game::promo::Rotation rotation;
    for (int turn = 0; turn < std::max(1, rotation.countAds); ++turn) {
      const auto result = game::promo::ReadPromotionList(body, "", rotation, "", "", [&] {
        const auto address = net::ResolveAddress(listUrl, rotation.thumbURL).value_or(rotation.thumbURL);
        if (auto why = net::CheckAddress(address, contentDir))
          problems.push_back({name, "thumbURL \"" + rotation.thumbURL + "\"", *why});
      });
      if (result.end == game::promo::RotationEnd::Failed) {
        problems.push_back({name, "", result.error});
        break;
      }
    }
  }
  return problems;
}

// Two boxes of different materials whose faces lie in one plane and overlap flicker: the depth
// test cannot order them, so the picture shows one, then the other, as the view moves. Only
// boxes square to the world's axes are compared, and faces that look down are left out: they
// rest on something and are never seen. Roots of a scene that start hidden are alternatives
// shown one at a time (the levels, built in one place): boxes under two of them never meet.
class CoplanarFaces {
 public:
  void Inspect(const scenes::BuiltContent& built) {
    boxes_.clear();
    for (const auto& [root, shown] : built.roots) Collect(*root, {root, shown});
    std::error_code ec;
    const std::string name = std::filesystem::proximate(built.file, ec).string();
    for (int axis = 0; axis < 3; ++axis)
      for (float side : {1.0f, -1.0f})
        if (axis != 1 || side > 0) Compare(name, axis, side);
  }
  std::vector<Problem> problems;

 private:
  struct Root {
    const Object* object;
    bool shown;
  };
  struct Box {
    const Object* object;
    Root root;
    std::string material;
    glm::vec3 centre, size;
  };
  static constexpr float kSamePlaneM = 1e-4f;
  static constexpr float kLeastOverlapM = 0.01f;  // less is a seam, not a visible patch

  void Collect(const Object& o, Root root) {
    if (const auto* r = o.GetComponent<render::MeshRenderer>(); r && r->mesh == render::Mesh::Cube) {
      const glm::mat4 m = o.localToWorldMatrix();
      Box box{&o, root, r->sharedMaterial() ? r->sharedMaterial()->name : "Default", glm::vec3(m[3]), {}};
      bool square = true;
      for (int c = 0; c < 3 && square; ++c) {
        const glm::vec3 edge(m[c]);
        int along = 0;
        for (int k = 1; k < 3; ++k)
          if (std::abs(edge[k]) > std::abs(edge[along])) along = k;
        const float length = std::abs(edge[along]);
        square = length > 0.0f && glm::length(edge) - length < 1e-5f * length;
        box.size[along] = length;
      }
      if (square) boxes_.push_back(std::move(box));
    }
    for (const Object* child : o.children()) Collect(*child, root);
  }

  void Compare(const std::string& file, int axis, float side) {
    std::vector<std::pair<float, size_t>> planes;
    for (size_t i = 0; i < boxes_.size(); ++i)
      planes.emplace_back(boxes_[i].centre[axis] + side * 0.5f * boxes_[i].size[axis], i);
    std::sort(planes.begin(), planes.end());
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (size_t i = 0; i < planes.size(); ++i)
      for (size_t j = i + 1; j < planes.size() && planes[j].first - planes[i].first < kSamePlaneM; ++j) {
        const Box& a = boxes_[planes[i].second];
        const Box& b = boxes_[planes[j].second];
        if (a.material == b.material) continue;
        if (a.root.object != b.root.object && !a.root.shown && !b.root.shown) continue;
        auto overlap = [&](int k) {
          return std::min(a.centre[k] + 0.5f * a.size[k], b.centre[k] + 0.5f * b.size[k]) -
                 std::max(a.centre[k] - 0.5f * a.size[k], b.centre[k] - 0.5f * b.size[k]);
        };
        const float du = overlap(u), dv = overlap(v);
        if (du < kLeastOverlapM || dv < kLeastOverlapM) continue;
        char where[96];
        std::snprintf(where, sizeof where, "%c = %.3f m, over %.2f x %.2f m", "xyz"[axis], planes[i].first,
                      du, dv);
        problems.push_back({file, "",
                            "'" + a.object->Path() + "' (" + a.material + ") and '" + b.object->Path() +
                                "' (" + b.material + ") have faces in one plane (" + where +
                                "): they flicker; move or size one by a centimetre"});
      }
  }

  std::vector<Box> boxes_;
};

}  // namespace

void PrintError(const std::string& text) {
  std::fprintf(stderr, "beachworks: %s\n", text.c_str());
  std::fflush(stderr);
}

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
  CoplanarFaces coplanar;
  for (const auto& e : scenes::CheckContent(
           s.contentDir, [&coplanar](const scenes::BuiltContent& built) { coplanar.Inspect(built); }))
    problems.push_back({e.file, e.where, e.reason});
  for (auto& p : coplanar.problems) problems.push_back(std::move(p));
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
  for (auto& p : CheckBuildModels(s.contentDir)) problems.push_back(std::move(p));
  for (auto& p : CheckPromotionDocuments(s.contentDir, s.appId)) problems.push_back(std::move(p));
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
