/*
 * Carries one level from its loading overlay to its outcome and out to the next scene.
 * FixedUpdate, or a scene binding, reports the outcome through GameOver or LevelComplete;
 * whichever comes first freezes the level clock and starts the routine that shows its panel after
 * a delay. The flags isOver and isCompleted are the shared state: they stop the fall check, make
 * later outcomes do nothing visible and refuse pause and resume. The buttons that change scene all
 * go through LeaveLevel, which undoes a pause before loading.
 */
#include "flow/GameManager.h"

#include "flow/Preferences.h"
#include "platform/core/text.h"
#include "platform/log/log.h"
#include "platform/os/os.h"
#include "platform/os/outcome.h"
#include "platform/scenes/scenes.h"
#include "platform/time/time.h"
#include "platform/ui/graphics.h"
#include "platform/vehicles/vehicles.h"

namespace bw::game {

// GameOver has two overloads, so the cast is needed to pick the one without arguments; its bare
// address would be ambiguous.
void GameManager::Describe(reflect::ClassBuilder<GameManager>& c) {
  c.Field("fadAnimation", &GameManager::fadAnimation)
      .Field("pnLevelComplete", &GameManager::pnLevelComplete)
      .Field("pnGamePlay", &GameManager::pnGamePlay)
      .Field("pnGameOver", &GameManager::pnGameOver)
      .Field("pnPause", &GameManager::pnPause)
      .Field("nextButton", &GameManager::nextButton)
      .Field("pnPleaseWait", &GameManager::pnPleaseWait)
      .Field("fadScreen", &GameManager::fadScreen)
      .Field("txtNotSaved", &GameManager::txtNotSaved)
      .Field("txtLevelTime", &GameManager::txtLevelTime)
      .Field("txtBestTime", &GameManager::txtBestTime)
      .Field("newBestMark", &GameManager::newBestMark)
      .Field("txtGameOverReason", &GameManager::txtGameOverReason)
      .Field("levelManager", &GameManager::levelManager)
      .Field("emptyObject", &GameManager::emptyObject)
      .Field("buttonClick", &GameManager::buttonClick)
      .Handler("LevelComplete", &GameManager::LevelComplete)
      .Handler("GameOver", static_cast<void (GameManager::*)()>(&GameManager::GameOver))
      .Handler("BlinkingScreen", &GameManager::BlinkingScreen)
      .Handler("btn_pause", &GameManager::btn_pause)
      .Handler("btn_resume", &GameManager::btn_resume)
      .Handler("btn_Next", &GameManager::btn_Next)
      .Handler("btn_Replay", &GameManager::btn_Replay)
      .Handler("btn_MainMenu", &GameManager::btn_MainMenu)
      .Handler("btn_moreFun", &GameManager::btn_moreFun)
      .Handler("btn_rate_Now", &GameManager::btn_rate_Now);
}
BW_REGISTER(GameManager)

namespace {
std::string Now() { return text::Fixed(Time::time(), 2); }

// An unset field still gets its value into the log, so a run without the panel texts can be
// followed there.
void SetText(const Ref<ui::Text>& field, const char* name, const std::string& value) {
  if (ui::Text* t = field.Get())
    t->text = value;
  else
    log::Line(std::string("GameManager: ") + name + " is not set; \"" + value + "\" is not shown");
}
}  // namespace

// Each capital becomes a small letter with a space before it, unless it comes first or already
// follows a space: "JetSki" gives "jet ski", and so does "Jet Ski". A run of capitals is split
// too, "ATV" into "a t v".
std::string GameManager::FellReason(const Object& machine) {
  // "JetSki" -> "jet ski": the object's own name, so a machine still to come needs no code here.
  std::string words;
  for (char ch : machine.name()) {
    const bool upper = ch >= 'A' && ch <= 'Z';
    if (upper && !words.empty() && words.back() != ' ') words += ' ';
    if (ch == '_' || ch == '(') break;  // "Loader_2", "Truck(Clone)"
    words += upper ? static_cast<char>(ch - 'A' + 'a') : ch;
  }
  while (!words.empty() && words.back() == ' ') words.pop_back();
  // Reached when the name is empty or starts with '_' or '(', which ends the loop before a letter
  // is taken.
  if (words.empty()) words = "machine";
  return "The " + words + " fell off the beach";
}

// A negative levelEnd_ means the level is still running, so the time grows until an outcome sets
// it and stays fixed after that.
float GameManager::LevelTime() const { return (levelEnd_ >= 0.0f ? levelEnd_ : Time::time()) - levelStart_; }

// Rounds to whole tenths before splitting, so a carry reaches the minutes: 59.96 s becomes 600
// tenths and prints "1:00.0", not "0:60.0". For 65.3 s, 653 tenths give 1 minute and a rest of 53;
// a rest below 100 is under ten seconds and gets the leading zero, "1:05.3". Zero or negative
// input prints "0:00.0".
std::string GameManager::FormatTime(float seconds) {
  const long tenths = seconds > 0.0f ? static_cast<long>(seconds * 10.0f + 0.5f) : 0;
  const long minutes = tenths / 600;
  const long rest = tenths % 600;
  return text::Str(static_cast<int>(minutes)) + ":" + (rest < 100 ? "0" : "") +
         text::Str(static_cast<int>(rest / 10)) + "." + text::Str(static_cast<int>(rest % 10));
}

void GameManager::ShowPanel(const Ref<Object>& panel, bool on, const char* field) {
  Object* p = panel.Get();
  if (!p) {
    log::Line(std::string("GameManager: ") + field + " is not set");
    return;
  }
  p->SetActive(on);
  log::Line(std::string("panel ") + field + (on ? " shown" : " hidden") + " at " + Now());
}

void GameManager::Awake() {
  // The overlay covers the first 4 real seconds of every level, whatever the time scale.
  ShowPanel(pnPleaseWait, true, "pnPleaseWait");
  // The object serves as a clock: only the end of its 4 s scale tween matters here.
  // SetUpdate(true) runs the tween on unscaled time.
  if (Object* timer = emptyObject.Get()) {
    Ref<GameManager> self = this;
    tween::DOScale(*timer, 1.0f, 4.0f).SetUpdate(true).OnComplete([self] {
      if (auto* gm = self.Get()) gm->ShowPanel(gm->pnPleaseWait, false, "pnPleaseWait");
    });
  } else {
    log::Line("GameManager: emptyObject is not set; the please-wait overlay stays for no time");
    ShowPanel(pnPleaseWait, false, "pnPleaseWait");
  }
}

void GameManager::Start() {
  if (Object* holder = GetWorld().Find("GameManager"))
    audioSource = holder->GetComponent<audio::AudioSource>();
  if (!audioSource)
    log::Line("GameManager: no audio source on the object named \"GameManager\"; sounds are skipped");
  // Clears a sound pause that may still be held when the level begins.
  audio::SetPause(false);
  if (!levelManager) levelManager = GetWorld().FindObjectOfType<LevelManager>();
  // The level clock starts here and not in Awake. The please-wait overlay does not hold it back,
  // so the overlay's seconds count towards the level time.
  levelStart_ = Time::time();
}

void GameManager::FixedUpdate() {
  // After an outcome the check stops; otherwise a machine that keeps falling would be logged at
  // every physics step.
  if (isOver || isCompleted) return;
  // Every drivable machine, not only the excavator: a truck or loader driven off the beach
  // would otherwise fall for ever and the level never end.
  for (vehicles::Vehicle* v : vehicles::EnabledVehicles(GetWorld())) {
    // A height of exactly kFallY already counts as fallen.
    if (v->GetObject().position().y > kFallY) continue;
    log::Line("GameManager: '" + v->GetObject().Path() + "' fell off the world");
    GameOver(FellReason(v->GetObject()));
    // The first fallen machine found names the reason; others falling in the same step are not
    // looked at.
    return;
  }
}

// The fade screen's alpha changes while its clip plays, so the flag is set again each frame that
// the screen is active: at 0.89 clicks pass through, at 0.9 they are blocked.
void GameManager::Update() {
  Object* screen = fadScreen.Get();
  if (!screen || !screen->activeInHierarchy()) return;
  if (auto* image = screen->GetComponent<ui::Image>())
    image->raycastTarget = image->color.w >= kFadeBlocksAlpha;
}

int GameManager::LevelCount() const {
  if (auto* lm = levelManager.Get()) return lm->LevelCount();
  // Covers a call made before Start has looked the level manager up.
  if (auto* lm = GetWorld().FindObjectOfType<LevelManager>()) return lm->LevelCount();
  return 10;
}

void GameManager::LevelComplete() {
  if (isCompleted) return;
  // Set even when the level is already lost, so both flags can be true. The panel is still that of
  // the first outcome, as only that one started its routine.
  isCompleted = true;
  log::Line("Level Complete Fun");
  if (isOver) return;  // a lost level cannot be completed
  // Must come before the LevelTime calls below: it freezes the clock, so the stored time, the log
  // and the panel agree.
  levelEnd_ = Time::time();
  // The unlock and the best time are stored at once, in one write of the store (one atomic
  // replace of its file), so a kill during the panel's wait, or at any moment, loses neither.
  Preferences& prefs = Preferences::Instance();
  const int level = prefs.Level();
  const int ms = static_cast<int>(LevelTime() * 1000.0f + 0.5f);
  const int oldBest = prefs.BestTime(level);
  // A stored best of 0 or less means there is none yet, so the first completion is a new best.
  // Equalling the old time is not.
  newBest_ = oldBest <= 0 || ms < oldBest;
  if (newBest_) prefs.SetBestTimeField(level, ms);
  bestMs_ = newBest_ ? ms : oldBest;
  // Only completing the highest unlocked level moves the mark, and not past the last level. With
  // the mark at 3 of 10, completing level 3 moves it to 4, while replaying level 2 leaves it.
  const bool unlock = level == prefs.LevelUnlock() && prefs.LevelUnlock() < LevelCount();
  if (unlock) prefs._levelUnlock = prefs.LevelUnlock() + 1;
  // A failed save (unwritable data folder, disk full) keeps the progress for this run only:
  // the player is told, rather than finding it gone at the next start.
  if (unlock || newBest_) unlockNotSaved_ = !prefs.Save();
  const char* saved = unlockNotSaved_ ? ", not saved: progress could not be stored" : ", saved";
  log::Line("level time " + FormatTime(LevelTime()) +
            (newBest_ ? ", a new best" : ", best " + FormatTime(bestMs_ / 1000.0f)));
  if (unlock) {
    log::Line("unlocked level " + text::Str(prefs.LevelUnlock()) + saved);
  } else {
    log::Line("nothing unlocked: level " + text::Str(level) + ", unlock mark " +
              text::Str(prefs.LevelUnlock()));
  }
  StartCoroutine(waitlevelComplete());
}

// The 3 s are game time, which is why btn_pause refuses once the outcome is known. The pause panel
// and the new-best mark are tested first, so leaving them unset is not logged.
Routine GameManager::waitlevelComplete() {
  co_await WaitForSeconds(3.0f);
  ShowPanel(pnGamePlay, false, "pnGamePlay");
  if (pnPause) ShowPanel(pnPause, false, "pnPause");
  ShowPanel(pnLevelComplete, true, "pnLevelComplete");
  if (unlockNotSaved_) ShowPanel(txtNotSaved, true, "txtNotSaved");
  SetText(txtLevelTime, "txtLevelTime", "Time " + FormatTime(LevelTime()));
  SetText(txtBestTime, "txtBestTime", "Best " + FormatTime(bestMs_ / 1000.0f));
  if (newBestMark) newBestMark->SetActive(newBest_);
  if (Preferences::Instance().Level() >= 10) ShowPanel(nextButton, false, "nextButton");
  os::ReportOutcome("complete");
}

// Mirrors LevelComplete: isOver is set even on a completed level, but then no time is frozen and
// no panel follows.
void GameManager::GameOver(const std::string& reason) {
  if (isOver) return;
  isOver = true;
  log::Line("Game Over Fun");
  if (isCompleted) return;
  levelEnd_ = Time::time();
  // Kept in a member because waitGameOver shows it 2 s later, when the string behind the `reason`
  // reference may be gone; FixedUpdate passes a temporary.
  lostReason_ = reason;
  log::Line("lost: " + reason);
  StartCoroutine(waitGameOver());
}

Routine GameManager::waitGameOver() {
  co_await WaitForSeconds(2.0f);
  ShowPanel(pnGameOver, true, "pnGameOver");
  SetText(txtGameOverReason, "txtGameOverReason", lostReason_);
  ShowPanel(pnGamePlay, false, "pnGamePlay");
  if (pnPause) ShowPanel(pnPause, false, "pnPause");
  os::ReportOutcome("over");
}

void GameManager::BlinkingScreen() {
  Object* screen = fadScreen.Get();
  if (!screen) {
    log::Line("GameManager: fadScreen is not set; no fade");
    return;
  }
  // A fade asked for while one runs starts again from the beginning.
  if (!fadScaleKnown_) {
    // Taken on the first call only. A later call can come while the tween is running, and a
    // half-grown scale, say 1.5, would then become the starting size.
    fadScreenScale_ = screen->localScale();
    fadScaleKnown_ = true;
  }
  fade_.Kill();
  screen->SetLocalScale(fadScreenScale_);
  screen->SetActive(true);
  if (auto* anim = fadAnimation.Get())
    anim->Play("FadInFadOut");
  else
    log::Line("GameManager: fadAnimation is not set");
  // The scale tween also times the fade: after 4 s it hides the screen, whether or not
  // fadAnimation is set.
  Ref<Object> target = screen;
  fade_ = tween::DOScale(*screen, 2.0f, 4.0f).OnComplete([target] {
    if (auto* s = target.Get()) s->SetActive(false);
  });
}

void GameManager::btn_pause() {
  // A paused world would freeze the outcome's scaled wait, and Resume is refused then.
  if (isCompleted || isOver) return;
  // Pausing stops the world: time scale 0 and every sound held.
  Time::SetTimeScale(0.0f);
  audio::SetPause(true);
  ShowPanel(pnGamePlay, false, "pnGamePlay");
  ShowPanel(pnPause, true, "pnPause");
}

void GameManager::btn_resume() {
  // After an outcome, resuming would bring the controls back over or under the result panel.
  if (isCompleted || isOver) return;
  Time::SetTimeScale(1.0f);
  audio::SetPause(false);
  ShowPanel(pnGamePlay, true, "pnGamePlay");
  ShowPanel(pnPause, false, "pnPause");
}

void GameManager::LeaveLevel(const char* scene) {
  // The next scene must not inherit a paused world.
  Time::SetTimeScale(1.0f);
  audio::SetPause(false);
  GetWorld().Service<scenes::SceneService>().LoadScene(scene);
}

void GameManager::btn_Next() {
  Preferences& prefs = Preferences::Instance();
  // The level number changes before the scene is left. On the last level it stays, so the same
  // number is kept.
  if (prefs.Level() < LevelCount()) prefs.Level(prefs.Level() + 1);
  LeaveLevel("LoadingScene");
}

// Differs from btn_Next only in leaving the level number as it is.
void GameManager::btn_Replay() { LeaveLevel("LoadingScene"); }

void GameManager::btn_MainMenu() { StartCoroutine(lateMenuGo()); }

Routine GameManager::lateMenuGo() {
  // The overlay goes up first and gets half a second on screen before the scene is changed.
  ShowPanel(pnPleaseWait, true, "pnPleaseWait");
  // Real time: the pause panel's Main Menu button works while the world stands still.
  co_await WaitForSecondsRealtime(0.5f);
  LeaveLevel("MainMenu");
}

// A missing source or clip is logged and nothing more, so the two store buttons still open their
// page without sound.
void GameManager::PlayClick() {
  auto* source = audioSource.Get();
  if (!source) {
    log::Line("GameManager: audioSource is not set; no click");
    return;
  }
  if (!buttonClick) {
    log::Line("GameManager: buttonClick is not set; no click");
    return;
  }
  source->PlayOneShot(buttonClick.Get());
}

void GameManager::btn_moreFun() {
  PlayClick();
  os::OpenURL(os::StoreUrl("/store/apps/developer?id=Ninefold+Games"));
}

void GameManager::btn_rate_Now() {
  PlayClick();
  os::OpenURL(os::StoreUrl("/store/apps/details?id=" + os::ApplicationIdentifier()));
}

}  // namespace bw::game
