/*
 * Turns the scene service's list of build errors into a full-screen report with a button that
 * loads "MainMenu". The function first looks for a screen already up by its root name, which lets
 * it be called again and again without stacking screens. Only then does it read the errors and
 * build the canvas, the cover, the texts and the button.
 */
#include "flow/scene_error_screen.h"

#include <string>
#include "flow/screen_building.h"

#include "platform/log/log.h"
#include "platform/scenes/scenes.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "platform/ui/widgets.h"

namespace bw::game {
namespace {

// More would not fit the screen; the log has them all.
constexpr size_t kShownProblems = 8;

}  // namespace

Object* ShowSceneErrorIfFailed(World& world) {
  if (Object* up = world.Find(kSceneErrorScreen)) return up;
  auto* scenes = world.FindService<scenes::SceneService>();
  // A world without a scene service counts as one without a failure.
  if (!scenes || scenes->LastErrors().empty()) return nullptr;
  const auto& errors = scenes->LastErrors();
  // Names the last scene in the world's list, or falls back to a general wording when the list is
  // empty.
  const std::string scene = world.Scenes().empty() ? std::string("the scene") : world.Scenes().back()->name;

  Object& root = world.CreateObject(std::string(kSceneErrorScreen));
  auto& canvas = root.AddComponent<ui::Canvas>();
  canvas.sortingOrder = 1000;  // above anything a half-built scene might show
  canvas.scaleWithScreenSize = true;
  canvas.matchWidthOrHeight = 0.5f;

  Object& cover = world.CreateObject("Background", &root);
  PlaceFilling(cover);
  cover.AddComponent<ui::Image>().color = {0.12f, 0.05f, 0.05f, 1.0f};

  AddLabel(root, "Title", "\"" + scene + "\" cannot be built", 64, {0, 400}, {1800, 100},
           ui::TextAlignment::MiddleCenter);
  std::string lines;
  for (size_t i = 0; i < errors.size() && i < kShownProblems; ++i) lines += errors[i].Text() + "\n";
  // With 11 errors, eight are listed and this line reports 3 more.
  if (errors.size() > kShownProblems)
    lines += "... and " + std::to_string(errors.size() - kShownProblems) + " more (see the log)\n";
  AddLabel(root, "Problems", lines, 28, {0, 60}, {1800, 560}, ui::TextAlignment::UpperLeft);

  Object& button = world.CreateObject("btnMainMenu", &root);
  PlaceCentred(button, {0, -380}, {420, 110});
  button.AddComponent<ui::Image>().color = {0.9f, 0.75f, 0.3f, 1.0f};
  auto& b = button.AddComponent<ui::Button>();
  World* w = &world;
  // Holds the world by pointer and looks the service up at the click, so the world has to outlive
  // the button.
  b.AddListener([w] {
    if (auto* s = w->FindService<scenes::SceneService>()) s->LoadScene("MainMenu");
  });
  AddLabel(button, "Label", "Main Menu", 48, {0, 0}, {420, 110}, ui::TextAlignment::MiddleCenter).color = {
      0.1f, 0.1f, 0.1f, 1.0f};

  log::Line("\"" + scene + "\" cannot be built: showing its problems and the way back to \"MainMenu\"");
  return &root;
}

}  // namespace bw::game
