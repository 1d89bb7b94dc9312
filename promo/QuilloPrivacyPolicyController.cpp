/*
 * Gates the game behind a stored consent flag. Start reads the flag and leaves at once if it is 1;
 * otherwise the screen waits for a button handler. Continue stores the flag, runs the attached
 * actions and leaves by the same LeaveScreen path.
 */
#include "promo/QuilloPrivacyPolicyController.h"

#include "platform/log/log.h"
#include "platform/os/os.h"
#include "platform/prefs/prefs.h"
#include "platform/scenes/scenes.h"
#include "promo/facade_calls.h"

namespace bw::game {

void QuilloPrivacyPolicyController::Describe(reflect::ClassBuilder<QuilloPrivacyPolicyController>& c) {
  c.Field("onContinue", &QuilloPrivacyPolicyController::onContinue)
      .Handler("OnClickContinueButton", &QuilloPrivacyPolicyController::OnClickContinueButton)
      .Handler("OnClickQuitButton", &QuilloPrivacyPolicyController::OnClickQuitButton)
      .Handler("OnClickPrivayButton", &QuilloPrivacyPolicyController::OnClickPrivayButton);
}
BW_REGISTER(QuilloPrivacyPolicyController)

const char* const QuilloPrivacyPolicyController::PrivacyPolicyLink =
    "https://beachworks.example/privacy-policy.html";

void QuilloPrivacyPolicyController::Start() {
  // A missing key reads as 0, so a first start stays on this screen.
  if (prefs::Default().GetInt(kPolicyAgreed, 0) == 1) {
    log::Line("consent: agreed earlier; the consent screen is skipped");
    LeaveScreen();
  }
}

void QuilloPrivacyPolicyController::OnClickContinueButton() {
  // The consent is on disk before anything else runs: a failing action or a kill right after
  // Continue never asks the player again.
  prefs::Store& store = prefs::Default();
  store.SetInt(kPolicyAgreed, 1);
  store.Save();
  log::Line("consent: agreed");
  // Runs before LeaveScreen, so the actions are invoked while this object is still active and
  // before the next scene is requested.
  InvokeAll(onContinue, GetObject());  // each call is guarded on its own
  LeaveScreen();
}

// Shared by Start and Continue, so it must not assume that a button was pressed or that onContinue
// ran.
void QuilloPrivacyPolicyController::LeaveScreen() {
  GetObject().SetActive(false);
  GetWorld().Service<scenes::SceneService>().LoadScene(1);
}

void QuilloPrivacyPolicyController::OnClickQuitButton() { os::Quit(); }

void QuilloPrivacyPolicyController::OnClickPrivayButton() {
  facade::OpenPage(PrivacyPolicyLink, "QuilloPrivacyPolicyController");
}

}  // namespace bw::game
