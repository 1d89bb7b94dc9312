/*
 * Decides which levels may be started and starts the chosen one, with the stored unlock mark as
 * the gate. Start paints the grid from that mark once, while the carousel side is repainted
 * whenever a ListBox takes a new entry and calls ShowCentredLevel. Clicks from the grid and the
 * carousel both end in btnSelectLevel, which checks the mark again, stores the level in
 * Preferences and loads the next scene. LevelManager later reads that stored level to pick its
 * root, unless its test level is on.
 */
#include "flow/LevelSelection.h"

#include "flow/GameManager.h"
#include "flow/LevelButton.h"
#include "flow/ListBank.h"
#include "flow/ListBox.h"
#include "flow/MainMenuUI.h"
#include "flow/Preferences.h"
#include "platform/audio/audio.h"
#include "platform/core/text.h"
#include "platform/log/log.h"
#include "platform/os/os.h"
#include "platform/scenes/scenes.h"
#include "platform/time/time.h"
#include "platform/ui/graphics.h"

namespace bw::game {

void LevelSelection::Describe(reflect::ClassBuilder<LevelSelection>& c) {
  // btnSelectLevel needs an argument, so it is not registered here; scene clicks reach it through
  // LevelButton's handler of the same name.
  c.Field("mainMenu", &LevelSelection::mainMenu)
      .Field("levelSelection", &LevelSelection::levelSelection)
      .Field("levels", &LevelSelection::levels)
      .Field("texts", &LevelSelection::texts)
      .Field("btnPlay", &LevelSelection::btnPlay)
      .Field("buttonLock", &LevelSelection::buttonLock)
      .Field("simple", &LevelSelection::simple)
      .Field("carousel", &LevelSelection::carousel)
      .Handler("btn_back", &LevelSelection::btn_back)
      .Handler("PlayLeve", &LevelSelection::PlayLeve)
      .Handler("ShowCentredLevel", &LevelSelection::ShowCentredLevel);
}
BW_REGISTER(LevelSelection)

bool LevelSelection::IsPlayable(int level) {
  return level >= 1 && level <= Preferences::Instance().LevelUnlock();
}
bool LevelSelection::IsCompleted(int level) {
  // The mark itself is the frontier: at 4, levels 1 to 3 are completed, while 4 is playable but
  // not yet completed.
  return level >= 1 && level < Preferences::Instance().LevelUnlock();
}

void LevelSelection::startDialog() { os::SetActivityIndicator(true); }

void LevelSelection::Start() {
  GetObject().AddComponent<audio::AudioSource>().playOnAwake = false;  // kept, never played
  Time::SetTimeScale(1.0f);
  for (size_t i = 0; i < levels.size(); ++i) {
    ui::Button* button = levels[i].Get();
    if (!button) {
      log::Line("LevelSelection: levels[" + text::Str(static_cast<int>(i)) + "] is not set");
      // A gap keeps its number: later buttons still stand for their index + 1.
      continue;
    }
    const int level = static_cast<int>(i) + 1;
    const bool open = IsPlayable(level);
    button->interactable = open;
    // The lock state holds even where the overlay lacks its image (check reports that button).
    if (Object* overlay = button->GetObject().childCount() > 0 ? button->GetObject().GetChild(0) : nullptr) {
      overlay->SetActive(!open);
      if (auto* image = overlay->GetComponent<ui::Image>()) image->SetEnabled(!open);
    }
    if (auto* mark = button->GetComponent<LevelButton>()) {
      if (Object* done = mark->completedMark.Get()) done->SetActive(IsCompleted(level));
      if (ui::Text* best = mark->bestTime.Get()) {
        // The stored time is in milliseconds, and 0 or less means there is none. A value of 65300
        // becomes 65.3 seconds before formatting.
        const int ms = Preferences::Instance().BestTime(level);
        best->text = ms > 0 ? "Best " + GameManager::FormatTime(ms / 1000.0f) : "";
      }
    }
  }
  ShowCentredLevel();
}

void LevelSelection::CheckLoaded(const World&, std::vector<Problem>& problems) const {
  for (size_t i = 0; i < levels.size(); ++i) {
    const ui::Button* button = levels[i].Get();
    // Unset entries are passed over here because Start logs them.
    if (!button) continue;
    const Object& o = button->GetObject();
    const std::string which = "level button " + text::Str(static_cast<int>(i) + 1) + " ('" + o.Path() + "')";
    // The empty test comes first because the next branch indexes children()[0].
    if (o.childCount() == 0)
      problems.push_back({"levels", which + " has no child: its first child is the lock overlay"});
    else if (!o.children()[0]->GetComponent<ui::Image>())
      problems.push_back({"levels", which + ": its first child '" + o.children()[0]->name() +
                                        "' (the lock overlay) has no Image"});
  }
  if (const ui::Button* play = btnPlay.Get(); play && !play->GetComponent<ui::Image>())
    problems.push_back({"btnPlay", "the play button '" + play->GetObject().Path() + "' has no Image"});
}

void LevelSelection::PlaySound() {
  if (auto* menu = GetWorld().FindObjectOfType<MainMenuUI>()) menu->PlaySound();
}

void LevelSelection::btn_back() {
  PlaySound();
  if (Object* m = mainMenu.Get()) m->SetActive(true);
  if (Object* panel = levelSelection.Get()) panel->SetActive(false);
}

void LevelSelection::btnSelectLevel(int levelNum) {
  PlaySound();
  // The 0 that CentredLevel and LevelOf return for "none" fails here too, so callers can pass it
  // on unchecked.
  if (!IsPlayable(levelNum)) {
    log::Line("LevelSelection: level " + text::Str(levelNum) + " is locked (unlock mark " +
              text::Str(Preferences::Instance().LevelUnlock()) + "); nothing started");
    return;
  }
  startDialog();
  Preferences& prefs = Preferences::Instance();
  // The level is stored and saved before the scene load because LevelManager::Start takes it from
  // Preferences.
  prefs._level = levelNum;
  prefs.Save();
  GetWorld().Service<scenes::SceneService>().LoadScene("LoadingScene");
  log::Line("Level No : " + text::Str(prefs.Level()));
}

void LevelSelection::PlayLeve() {
  auto* box = GetWorld().FindObjectOfType<ListBox>();
  if (!box) {
    log::Line("LevelSelection: PlayLeve: no list box in the scene");
    return;
  }
  log::Line("Content ID" + text::Str(box->_contentID));
}

int LevelSelection::LevelOf(const ui::Button* button) const {
  // A null button ends the loop at once; without that test it would match the first unset entry,
  // whose Get() is null as well.
  for (size_t i = 0; button && i < levels.size(); ++i)
    if (levels[i].Get() == button) return static_cast<int>(i) + 1;
  return 0;
}

ListBox* LevelSelection::CentredBox() const {
  ui::CircularList* list = carousel.Get();
  if (!list) list = GetWorld().FindObjectOfType<ui::CircularList>();
  ui::CircularListBox* centre = list ? list->CenterBox() : nullptr;
  return centre ? centre->GetComponent<ListBox>() : nullptr;
}

int LevelSelection::CentredLevel() const {
  const ListBox* box = CentredBox();
  const ListBank* bank = ListBank::Instance.Get();
  if (!box || !bank) return 0;
  return bank->LevelAt(box->_contentID);
}

void LevelSelection::ShowCentredLevel() {
  const ListBox* box = CentredBox();
  if (!box) return;  // a grid-only panel
  // The level number drives the lock, the entry index drives the description: with ListBank's
  // default contents, _contentID 4 tests level 5 and shows texts[4]. Level 0 counts as locked.
  const int level = CentredLevel();
  const bool open = IsPlayable(level);
  if (ui::Button* play = btnPlay.Get()) {
    play->interactable = open;
    if (auto* image = play->GetComponent<ui::Image>()) image->sprite = open ? simple : buttonLock;
  }
  // Only the centred entry's description stays on; an entry past the list shows none.
  for (size_t i = 0; i < texts.size(); ++i)
    if (Object* t = texts[i].Get()) t->SetActive(static_cast<int>(i) == box->_contentID);
}

}  // namespace bw::game
