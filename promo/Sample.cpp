/*
 * Drives a demonstration screen whose buttons reach the advertising layer through the facade
 * helpers. Start decides whether the component stays enabled, Update mirrors `money` into its
 * label and watches the reload key, and the handlers named in Describe react to clicks. The click
 * counter feeds both the label and the logged screen title. Object and text references are
 * resolved at the moment of use, so an unset one skips its step and the rest of the method still
 * runs.
 */
#include "promo/Sample.h"

#include "platform/core/text.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/os/os.h"
#include "platform/scenes/scenes.h"
#include "promo/facade_calls.h"

namespace bw::game {

void Sample::Describe(reflect::ClassBuilder<Sample>& c) {
  c.Field("text", &Sample::text)
      .Field("txtRewarded", &Sample::txtRewarded)
      .Field("pnDone", &Sample::pnDone)
      .Handler("ButtonClick", &Sample::ButtonClick)
      .Handler("resetDone", &Sample::resetDone)
      .Handler("btnReward", &Sample::btnReward)
      .Handler("btnShowNative", &Sample::btnShowNative)
      .Handler("btnHideNative", &Sample::btnHideNative)
      .Handler("btnOpenStore", &Sample::btnOpenStore)
      .Handler("btnReloadScene", &Sample::btnReloadScene);
}
BW_REGISTER(Sample)

void Sample::Start() {
  // Made-up analytics (a male player of 28) and a reload key have no place in a release build.
  if (!os::IsDevelopmentBuild()) {
    log::Line("Sample: a development screen; switched off in a release build");
    // The return must come before the analytics calls below, or a release build would log the
    // made-up player.
    SetEnabled(false);
    return;
  }
  facade::LogScreen(GetWorld(), "Main Menu", "Sample");
  facade::SetGenderAge(GetWorld(), analytics::Gender::Male, 28, "Sample");
}

void Sample::Update() {
  if (input::GetKeyDown(input::Key::Escape)) {
    log::Line("Reloading Level");
    // An object outside a scene has no build index, so -1 is passed on.
    const int index = GetObject().scene() ? GetObject().scene()->buildIndex : -1;
    GetWorld().Service<scenes::SceneService>().LoadScene(index);
  }
  if (ui::Text* t = txtRewarded.Get()) t->text = text::Str(money);
}

void Sample::ButtonClick() {
  facade::ShowSequence(GetWorld(), 0, "Sample");
  // The label takes the count before this click and the screen title the count after it: the first
  // click shows 0 and logs "Level : 1".
  const int before = count++;
  if (ui::Text* t = text.Get()) t->text = " Button Clicked " + text::Str(before);
  if (Object* done = pnDone.Get()) done->SetActive(true);
  facade::LogScreen(GetWorld(), "Level : " + text::Str(count), "Sample");
}

void Sample::resetDone() {
  if (Object* done = pnDone.Get()) done->SetActive(false);
}

void Sample::btnReward() {
  log::Line("rewarded video");
  facade::ShowSequence(GetWorld(), 1, "Sample");
}

void Sample::btnShowNative() { facade::ShowNative(GetWorld(), "Sample"); }
void Sample::btnHideNative() { facade::HideNative(GetWorld(), "Sample"); }
void Sample::btnOpenStore() { log::Line("Level Up"); }

void Sample::btnReloadScene() {
  const int index = GetObject().scene() ? GetObject().scene()->buildIndex : -1;
  GetWorld().Service<scenes::SceneService>().LoadSceneAsync(index);
}

}  // namespace bw::game
