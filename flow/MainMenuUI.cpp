/*
 * Switches the menu's panels and plays a click before each action. Start must run first for clicks
 * to sound, since it creates the audio source that PlaySound uses; LevelSelection borrows the same
 * source through PlaySound. The store buttons leave the choice of page to the facade.
 */
#include "flow/MainMenuUI.h"

#include "platform/log/log.h"
#include "platform/os/os.h"
#include "platform/time/time.h"
#include "promo/facade_calls.h"

namespace bw::game {

void MainMenuUI::Describe(reflect::ClassBuilder<MainMenuUI>& c) {
  c.Field("BtnClickClip", &MainMenuUI::BtnClickClip)
      .Field("MainMenu", &MainMenuUI::MainMenu)
      .Field("panelLevel", &MainMenuUI::panelLevel)
      .Field("exit_Panel", &MainMenuUI::exit_Panel)
      .Handler("btn_Play", &MainMenuUI::btn_Play)
      .Handler("btn_More_Fun", &MainMenuUI::btn_More_Fun)
      .Handler("btn_RateUs", &MainMenuUI::btn_RateUs)
      .Handler("btn_Exit", &MainMenuUI::btn_Exit)
      .Handler("btn_Exit_Yes", &MainMenuUI::btn_Exit_Yes)
      .Handler("btn_Exit_No", &MainMenuUI::btn_Exit_No);
}
BW_REGISTER(MainMenuUI)

namespace {
void Show(const Ref<Object>& panel, bool on, const char* field) {
  // An unset panel is logged by its field name and does not stop the handler, so the other panel
  // of the same click still switches.
  if (Object* p = panel.Get())
    p->SetActive(on);
  else
    log::Line(std::string("MainMenuUI: ") + field + " is not set");
}
}  // namespace

void MainMenuUI::Start() {
  auto& source = GetObject().AddComponent<audio::AudioSource>();
  source.playOnAwake = false;
  srcBtnClick = &source;
  // A level left from its pause panel must not hand the menu a silent or frozen world.
  audio::SetPause(false);
  Time::SetTimeScale(1.0f);
}

void MainMenuUI::PlaySound() {
  auto* source = srcBtnClick.Get();
  if (!source) return;  // before start: no source yet
  if (!BtnClickClip) {
    log::Line("MainMenuUI: BtnClickClip is not set; no click");
    return;
  }
  // The clip is assigned on each click, so a changed BtnClickClip takes effect at the next one.
  source->clip = BtnClickClip;
  source->Play();
}

void MainMenuUI::btn_Play() {
  PlaySound();
  Show(MainMenu, false, "MainMenu");
  Show(panelLevel, true, "panelLevel");
}

void MainMenuUI::btn_More_Fun() {
  PlaySound();
  facade::OpenPage(facade::MoreFunURL(GetWorld(), "MainMenuUI"), "MainMenuUI: More Games");
}

void MainMenuUI::btn_RateUs() {
  PlaySound();
  facade::OpenPage(facade::RateUsURL(GetWorld(), "MainMenuUI"), "MainMenuUI: Rate Us");
}

void MainMenuUI::btn_Exit() {
  PlaySound();
  Show(exit_Panel, true, "exit_Panel");
}

void MainMenuUI::btn_Exit_Yes() {
  PlaySound();
  os::Quit();
}

void MainMenuUI::btn_Exit_No() {
  PlaySound();
  Show(exit_Panel, false, "exit_Panel");
  // btn_Exit leaves MainMenu as it was, so this matters only when something else has hidden it.
  Show(MainMenu, true, "MainMenu");
}

}  // namespace bw::game
