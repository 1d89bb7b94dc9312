/*
 * Switches a level from placing objects to painting its walls, and applies the chosen texture to
 * them. PrepareSurfaces collects the wall renderers once, and Painting then writes to the material
 * copies of that list. Done starts the panel slides and the briefing, while Final reports the
 * finished work to the progress bar. Missing references are logged and the remaining steps still
 * run where they can.
 */
#include "building/ColorManagement.h"

#include "flow/MissionAI.h"
#include "flow/ProgressBar.h"
#include "platform/core/engine.h"
#include "platform/core/text.h"
#include "platform/log/log.h"

namespace bw::game {

void ColorManagement::Describe(reflect::ClassBuilder<ColorManagement>& c) {
  c.Field("controls", &ColorManagement::controls)
      .Field("allControls", &ColorManagement::allControls)
      .Field("mat", &ColorManagement::mat)
      .Field("texutes", &ColorManagement::texutes)
      .Field("panleColor", &ColorManagement::panleColor)
      .Field("panlePlacin", &ColorManagement::panlePlacin)
      .Field("btnDone", &ColorManagement::btnDone)
      .Handler("Done", &ColorManagement::Done)
      .Handler("Final", &ColorManagement::Final);
}
BW_REGISTER(ColorManagement)

namespace {
// The field name is passed in only so that the log line can tell which reference is unset.
void SetActive(const Ref<Object>& object, bool on, const char* field) {
  if (Object* o = object.Get())
    o->SetActive(on);
  else
    log::Line(std::string("ColorManagement: ") + field + " is not set");
}
}  // namespace

void ColorManagement::Start() {
  SetActive(controls, true, "controls");
  SetActive(allControls, false, "allControls");
  PrepareSurfaces();
}

void ColorManagement::PrepareSurfaces() {
  if (prepared_) return;
  // Set before mat is checked, so a missing material is logged once and the search is not
  // repeated; surfaces_ then stays empty and later painting changes nothing.
  prepared_ = true;
  render::Material* shared = mat.Get();
  if (!shared) {
    log::Line("ColorManagement: mat is not set; nothing can be painted");
    return;
  }
  // The level is the nearest ancestor holding the level's progress bar (the level root); the whole hierarchy
  // when there is none. Inactive parts are included: a wall shown later is painted too.
  Object* level = &GetObject().root();
  if (ProgressBar* bar = GetObject().GetComponentInParent<ProgressBar>(true)) level = &bar->GetObject();
  for (render::MeshRenderer* r : level->GetComponentsInChildren<render::MeshRenderer>(true)) {
    // Materials are compared by identity, not by name. This test has to come before material() is
    // called below, because a renderer with its own copy is passed over.
    if (r->HasOwnMaterial() || r->sharedMaterial() != shared) continue;
    // The first read gives the renderer its own copy: the paint stays in this level.
    r->material();
    surfaces_.emplace_back(r);
  }
  if (surfaces_.empty())
    log::Line("ColorManagement: no renderer under '" + level->Path() + "' uses material '" + shared->name +
              "'; nothing will be painted");
}

// References that no longer resolve are left out, so the result holds no null and can be shorter
// than surfaces_.
std::vector<render::MeshRenderer*> ColorManagement::Surfaces() const {
  std::vector<render::MeshRenderer*> out;
  for (const auto& s : surfaces_)
    if (render::MeshRenderer* r = s.Get()) out.push_back(r);
  return out;
}

void ColorManagement::Painting(int no) {
  // With three textures, 0 to 2 are accepted, while -1 and 3 are logged and leave the walls as
  // they are.
  if (no < 0 || no >= static_cast<int>(texutes.size())) {
    log::Line("ColorManagement: Painting(" + text::Str(no) +
              ") ignored: " + text::Str(static_cast<int>(texutes.size())) + " textures are configured");
    return;
  }
  // Painting may be called before Start has run; preparing here makes the order irrelevant, and a
  // repeated call returns at once.
  PrepareSurfaces();
  // An unset element gives null, which is still assigned, so the walls then lose their main
  // texture.
  render::Texture* texture = texutes[no].Get();
  for (render::MeshRenderer* r : Surfaces()) r->material().mainTexture = texture;
  log::Line("Painting: " + text::Str(no) +
            (texture ? " '" + texture->name + "'" : std::string(" (no texture)")));
}

void ColorManagement::Done() {
  if (once) return;
  // Raised before the references are looked up, so a first call that finds some of them missing
  // still uses up the switch.
  once = true;
  SetActive(btnDone, true, "btnDone");
  if (Object* panel = panleColor.Get())
    colorSlide_ = tween::DOLocalMoveX(*panel, kColorPanelX, kSlideSec);
  else
    log::Line("ColorManagement: panleColor is not set");
  if (Object* panel = panlePlacin.Get())
    placingSlide_ = tween::DOLocalMoveX(*panel, kPlacingPanelX, kSlideSec);
  else
    log::Line("ColorManagement: panlePlacin is not set");
  // The slides have already been started here, so a scene without a mission still changes panels
  // and only goes without the briefing.
  MissionAI* mission = GetWorld().FindObjectOfType<MissionAI>();
  if (!mission) {
    log::Line("ColorManagement: no MissionAI in the scene; no painting briefing");
    return;
  }
  if (ui::Text* story = mission->txtStory.Get())
    story->text = "Paint your beach house";
  else
    log::Line("ColorManagement: MissionAI.txtStory is not set");
  // Called after the story text is replaced, so the new text is in place when the briefing is
  // requested.
  mission->ShowBriefening();
}

void ColorManagement::Final() {
  if (ProgressBar* bar = GetWorld().FindObjectOfType<ProgressBar>())
    bar->Progress(100);
  else
    log::Line("ColorManagement: no ProgressBar in the scene; the painting is not counted");
  SetActive(btnDone, false, "btnDone");
}

}  // namespace bw::game
