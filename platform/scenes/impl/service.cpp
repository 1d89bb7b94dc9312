// The scene service: scene list, loads at the scene-switch point, background loads, checks.
#include <algorithm>
#include <set>

#include "platform/log/log.h"
#include "platform/scenes/assets.h"
#include "platform/scenes/impl/content.h"
#include "platform/scenes/scenes.h"

namespace bw::scenes {
namespace fs = std::filesystem;

// Puts the optional position between file and reason: "a.json", "roots[0]" and "bad value" give
// "a.json at roots[0]: bad value". An empty where drops the " at " part as well, leaving "a.json:
// bad value".
std::string SceneError::Text() const { return file + (where.empty() ? "" : " at " + where) + ": " + reason; }

// ---- SceneService ---------------------------------------------------------------------------

SceneService::SceneService(World& world) : world_(world) {
  // The builder and both hooks capture this, so the service must stay at one address while they
  // are registered.
  world_.SetSceneBuilder([this](World& w, const SceneLoadRequest& r) { return Build(w, r); });
  // Progress moves at the start of a frame; activation is decided after the routines and
  // tweens of the frame (where the loading screen allows it), before its scene switch.
  inputHook_ = world_.AddHook(Phase::Input, [this] { AdvanceOperations(); });
  activationHook_ = world_.AddHook(Phase::Clips, [this] { ActivateOperations(); });
}

// Takes back what the constructor registered, since those callbacks hold a raw this. The world is
// used here by reference, so it must outlive the service.
SceneService::~SceneService() {
  world_.SetSceneBuilder(nullptr);
  world_.RemoveHook(inputHook_);
  world_.RemoveHook(activationHook_);
}

// Reads the index into a local Content first and swaps it in only on success. A failed call logs
// its errors and leaves the earlier content, tags and asset folder as they were.
bool SceneService::LoadContent(const fs::path& contentDir) {
  auto content = std::make_unique<detail::Content>(contentDir);
  std::vector<SceneError> errors;
  if (!content->ReadIndex(errors)) {
    for (const SceneError& e : errors) log::Line(e.Text());
    return false;
  }
  content_ = std::move(content);
  for (const std::string& tag : content_->Tags()) world_.DeclareTag(tag);
  Assets::Of(world_).SetContentDir(contentDir);
  return true;
}

// Returns a reference, so the case without content needs a static empty list to refer to. Don't
// hold the result across LoadContent, which replaces the object behind it.
const std::vector<std::string>& SceneService::SceneNames() const {
  static const std::vector<std::string> none;
  return content_ ? content_->SceneNames() : none;
}

// Linear search whose result doubles as the build index: in a list of "Menu", "Level1", the name
// "Level1" gives 1 and an unlisted name gives -1. Callers test for the negative value before
// indexing.
int SceneService::BuildIndexOf(std::string_view name) const {
  const auto& names = SceneNames();
  auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// Does no range check; buildIndex must already be a valid position and content must be loaded.
fs::path SceneService::SceneFile(int buildIndex) const {
  return content_->SceneFile(SceneNames()[buildIndex]);
}

// Only files a request; the scene itself is made later, when the world calls Build. An unknown
// name is logged and no request is made.
void SceneService::LoadScene(std::string_view name) {
  const int index = BuildIndexOf(name);
  if (index < 0) {
    log::Line("LoadScene: no scene named \"" + std::string(name) + "\" in the scene list");
    return;
  }
  world_.RequestSceneLoad({std::string(name), index});
}

void SceneService::LoadScene(int buildIndex) {
  const int count = static_cast<int>(SceneNames().size());
  // With three scenes, positions 0 to 2 pass and 3 is refused.
  if (buildIndex < 0 || buildIndex >= count) {
    log::Line("LoadScene: no scene at build position " + std::to_string(buildIndex) +
              " (the scene list has " + std::to_string(count) + ")");
    return;
  }
  world_.RequestSceneLoad({SceneNames()[buildIndex], buildIndex});
}

// Also serves refused requests: a negative index yields an operation that starts out Dropped, so
// callers get a valid reference either way. Neither frame step picks up a Dropped operation, so it
// never activates.
AsyncOperation& SceneService::NewOperation(int buildIndex) {
  // Each operation is its own heap object, so growth of the vector moves the pointers and not the
  // operations.
  operations_.push_back(std::make_unique<AsyncOperation>());
  AsyncOperation& op = *operations_.back();
  op.buildIndex_ = buildIndex;
  // AdvanceOperations compares this with the current frame to hold the operation back until a
  // later one.
  op.requestFrame_ = world_.frameCount();
  op.state_ = buildIndex < 0 ? AsyncOperation::State::Dropped : AsyncOperation::State::Waiting;
  // Done operations are of no further use to anyone but the script holding them; the
  // vector keeps them (a few bytes each) so that no script reference ever dangles.
  if (buildIndex >= 0) content_->ReadScene(SceneFile(buildIndex));  // read now: only activation waits
  return op;
}

AsyncOperation& SceneService::LoadSceneAsync(std::string_view name) {
  const int index = BuildIndexOf(name);
  if (index < 0) log::Line("LoadSceneAsync: no scene named \"" + std::string(name) + "\" in the scene list");
  return NewOperation(index);
}

AsyncOperation& SceneService::LoadSceneAsync(int buildIndex) {
  const int count = static_cast<int>(SceneNames().size());
  if (buildIndex < 0 || buildIndex >= count) {
    log::Line("LoadSceneAsync: no scene at build position " + std::to_string(buildIndex) +
              " (the scene list has " + std::to_string(count) + ")");
    return NewOperation(-1);
  }
  return NewOperation(buildIndex);
}

// An operation requested in frame 10 fails the strict comparison for the rest of that frame and
// becomes Ready in frame 11. Progress then rests at 0.9 until Build sets it to 1.
void SceneService::AdvanceOperations() {
  for (auto& op : operations_)
    if (op->state_ == AsyncOperation::State::Waiting && op->requestFrame_ < world_.frameCount()) {
      op->state_ = AsyncOperation::State::Ready;
      op->progress_ = 0.9f;
    }
}

// Ready operations wait here for as long as allowActivation is false. Moving to Activating before
// the request keeps the next frame from requesting the same load again.
void SceneService::ActivateOperations() {
  for (auto& op : operations_)
    if (op->state_ == AsyncOperation::State::Ready && op->allowActivation) {
      op->state_ = AsyncOperation::State::Activating;
      world_.RequestSceneLoad({SceneNames()[op->buildIndex_], op->buildIndex_});
    }
}

// Called by the world to carry out a load request, whether it came from LoadScene or from
// ActivateOperations. Returns true only if the tree was built without errors.
bool SceneService::Build(World& world, const SceneLoadRequest& request) {
  // Cleared before the early returns, so errors of a previous load don't linger after a refused
  // one.
  lastErrors_.clear();
  if (!content_) {
    log::Line("LoadScene: no content loaded; cannot load \"" + request.name + "\"");
    return false;
  }
  // A non-empty name wins over the index in the request; the index counts only when the name is
  // empty. It may come from outside this class, hence the full range check below.
  const int index = request.name.empty() ? request.buildIndex : BuildIndexOf(request.name);
  if (index < 0 || index >= static_cast<int>(SceneNames().size())) {
    log::Line("LoadScene: no scene \"" + request.name + "\" (position " + std::to_string(request.buildIndex) +
              ") in the scene list");
    return false;
  }
  // Whatever was waiting in the background is settled by this switch.
  for (auto& op : operations_) {
    using S = AsyncOperation::State;
    // Switching to scene 2 completes the activating operations for scene 2. Those for other
    // scenes, and any still Waiting or Ready even for scene 2, are dropped.
    if (op->state_ == S::Activating && op->buildIndex_ == index) {
      op->state_ = S::Done;
      op->progress_ = 1.0f;
      op->isDone_ = true;
    } else if (op->state_ == S::Waiting || op->state_ == S::Ready || op->state_ == S::Activating) {
      op->state_ = S::Dropped;
    }
  }
  const std::string& name = SceneNames()[index];
  auto tree = content_->ReadScene(SceneFile(index));
  world.CreateScene(name, index);
  lastErrors_ = detail::BuildTree(world, *tree, true);
  if (lastErrors_.empty()) return true;
  for (const SceneError& e : lastErrors_) log::Line(e.Text());
  log::Line("LoadScene: \"" + name + "\" has " + std::to_string(lastErrors_.size()) +
            (lastErrors_.size() == 1 ? " problem" : " problems") + "; nothing of it was built");
  return false;
}

std::vector<SceneError> SceneService::CheckContent(const fs::path& contentDir) {
  return scenes::CheckContent(contentDir);
}

// ---- checking and one-off builds ------------------------------------------------------------

namespace {

// Gives an empty list if dir is missing or not a folder.
std::vector<fs::path> JsonFiles(const fs::path& dir, bool recursive) {
  std::vector<fs::path> out;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  auto take = [&](const fs::directory_entry& e) {
    // A separate error code, so that a failed query on one file doesn't set ec and end the loop.
    std::error_code fileError;
    if (e.is_regular_file(fileError) && e.path().extension() == ".json") out.push_back(e.path());
  };
  // Error-code iteration: an unreadable folder is skipped, never thrown out of a check.
  if (recursive) {
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) take(*it);
  } else {
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) take(*it);
  }
  // Directory iteration has no specified order; sorting makes the order of checks and reports
  // repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// Checks listed scenes first, then scene files outside the list, then prefabs that no checked tree
// has placed. Errors are gathered throughout instead of stopping at the first.
std::vector<SceneError> CheckContent(const fs::path& contentDir, const BuiltContentInspector& inspect) {
  std::vector<SceneError> errors;
  detail::Content content(contentDir);
  // The result is ignored on purpose of the flow here: index errors land in the list and checking
  // goes on with what was read.
  content.ReadIndex(errors);

  // A world of its own, whose objects never awake: checking runs no script.
  World scratch;
  for (const std::string& tag : content.Tags()) scratch.DeclareTag(tag);
  Assets& assets = Assets::Of(scratch);
  assets.SetContentDir(contentDir);
  assets.SetCheckOnly(true);

  std::set<std::string> placed, checked;
  auto check = [&](const std::shared_ptr<const detail::Tree>& tree, const std::string& name, int index,
                   const fs::path& file) {
    scratch.CreateScene(name, index);
    auto found = detail::BuildTree(scratch, *tree, false);
    // The scene's roots are made in the tree's order, one for each of its root nodes.
    if (inspect && found.empty() && !scratch.Scenes().empty() &&
        scratch.Scenes().back()->roots.size() == tree->roots.size()) {
      const std::vector<Object*>& roots = scratch.Scenes().back()->roots;
      BuiltContent built{file, {}};
      // Pairs each root with the active flag from its tree node; the size test above keeps the
      // index valid for both lists. The pointers belong to the scratch world, so inspect must not
      // keep them.
      for (size_t i = 0; i < roots.size(); ++i) built.roots.emplace_back(roots[i], tree->roots[i].active);
      inspect(built);
    }
    errors.insert(errors.end(), found.begin(), found.end());
    // Empties the scratch world so that objects of one file don't carry over into the next check.
    scratch.UnloadScenes();
    // Remembers the prefabs this tree used, which lets the last loop skip them.
    placed.insert(tree->prefabs.begin(), tree->prefabs.end());
  };
  const auto& names = content.SceneNames();
  for (size_t i = 0; i < names.size(); ++i) {
    const fs::path file = content.SceneFile(names[i]);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;  // the scene list's problem, reported with it
    checked.insert(file.generic_string());
    check(content.ReadScene(file), names[i], static_cast<int>(i), file);
  }
  for (const fs::path& file : JsonFiles(contentDir / "scenes", false))
    if (checked.insert(file.generic_string()).second)
      check(content.ReadScene(file), file.stem().string(), -1, file);
  const fs::path prefabDir = contentDir / "prefabs";
  for (const fs::path& file : JsonFiles(prefabDir, true)) {
    std::error_code ec;
    // Turns prefabs/enemies/bat.json into "enemies/bat", the form compared with the names in
    // placed.
    std::string name = fs::relative(file, prefabDir, ec).replace_extension().generic_string();
    if (!placed.count(name)) check(content.ReadPrefab(name), name, -1, file);
  }
  // A prefab can be checked alone and again inside a later one that places it, so the same error
  // may turn up twice.
  detail::Deduplicate(errors);
  return errors;
}

// Builds one file into the given world without needing it in the scene list: only the tags are
// read, not the index. Tag errors are handed to BuildTree, whose result is returned to the caller
// without logging.
std::vector<SceneError> BuildSceneFile(World& world, const fs::path& contentDir, const fs::path& file,
                                       std::string sceneName, int buildIndex) {
  detail::Content content(contentDir);
  std::vector<SceneError> tagErrors;
  content.ReadTags(tagErrors);
  for (const std::string& tag : content.Tags()) world.DeclareTag(tag);
  Assets::Of(world).SetContentDir(contentDir);
  auto tree = content.ReadScene(file);
  world.CreateScene(std::move(sceneName), buildIndex);
  return detail::BuildTree(world, *tree, true, tagErrors);
}

}  // namespace bw::scenes
