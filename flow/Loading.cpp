/*
 * Runs a polling loop around a background scene load. Start launches the load and calls _Loading,
 * which animates the bar through FillTo; the end of that tween calls either PollLater, which
 * schedules _Loading again, or Activate, which lets the scene in. finishing_ marks that one of the
 * two endings has been chosen.
 */
#include "flow/Loading.h"

#include "platform/core/text.h"
#include "platform/log/log.h"
#include "platform/time/time.h"
#include "platform/tween/tween.h"
#include "promo/facade_calls.h"

namespace bw::game {

void Loading::Describe(reflect::ClassBuilder<Loading>& c) {
  c.Field("fillImage", &Loading::fillImage)
      .Field("car", &Loading::car)
      .Field("giveUpSec", &Loading::giveUpSec)
      .Handler("_Loading", &Loading::_Loading);
}
BW_REGISTER(Loading)

void Loading::Start() {
  Time::SetTimeScale(1.0f);
  if (Object* c = car.Get()) tween::DOLocalMoveX(*c, 1268.0f, 12.0f);
  // Starting from the image's own fill keeps the first tween from jumping.
  if (ui::Image* image = fillImage.Get()) shown_ = image->fillAmount();
  startedAt_ = GetWorld().timeDouble();
  auto& scenes = GetWorld().Service<scenes::SceneService>();
  async = &scenes.LoadSceneAsync("GamePlay");
  async->allowActivation = false;
  _Loading();
  facade::ShowNative(GetWorld(), "Loading");
}

void Loading::_Loading() {
  // Once an ending is chosen, a further call, possible because this is also a registered handler,
  // must not start a second one.
  if (!async || finishing_) return;
  const float p = async->progress();
  if (p >= 0.9f) {
    finishing_ = true;
    FillTo(1.0f, 4.0f, &Loading::Activate);
    return;
  }
  // A load that never gets ready (a missing or broken "GamePlay") must not keep the player
  // on this screen for ever.
  if (GetWorld().timeDouble() - startedAt_ >= giveUpSec - 1e-9) {
    finishing_ = true;
    log::Line("Loading: \"GamePlay\" did not load in " + text::Str(giveUpSec) + " s; back to the main menu");
    facade::HideNative(GetWorld(), "Loading");
    GetWorld().Service<scenes::SceneService>().LoadScene("MainMenu");
    return;
  }
  FillTo(p, 1.0f, &Loading::PollLater);
}

void Loading::FillTo(float amount, float seconds, void (Loading::*then)()) {
  // The tween may outlast this component, so the callbacks hold a Ref and test it before each use.
  Ref<Loading> self = this;
  tween::To([self] { return self ? self->shown_ : 0.0f; },
            [self](float v) {
              if (auto* l = self.Get()) {
                l->shown_ = v;
                if (auto* image = l->fillImage.Get()) image->SetFillAmount(v);
              }
            },
            amount, seconds)
      .OnComplete([self, then] {
        if (auto* l = self.Get()) (l->*then)();
      });
}

void Loading::PollLater() { Invoke("_Loading", 0.5f); }

void Loading::Activate() {
  async->allowActivation = true;
  facade::HideNative(GetWorld(), "Loading");
}

}  // namespace bw::game
