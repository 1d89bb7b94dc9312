/*
 * Runs the end credits as a chain of timed steps. Start fills the name labels, links the child
 * objects by position and queues the first fade and the scroll; the end of the scroll starts the
 * second fade and queues the final screen. The steps share the links and the resting overlay scale
 * that FindParts stores, so FindParts has to run before them. A missing child costs only its own
 * step: it is logged, and the chain still goes on to ShowFinalScreen.
 */
#include "flow/Credits.h"

#include "platform/anim/anim.h"
#include "platform/log/log.h"
#include "platform/os/outcome.h"

namespace bw::game {

// The child links are not listed as fields, since FindParts fills them at start. Start queues its
// steps by the handler names given here, so a rename has to change both places.
void Credits::Describe(reflect::ClassBuilder<Credits>& c) {
  c.Field("developer", &Credits::developer)
      .Field("graphicArtist", &Credits::graphicArtist)
      .Field("QAEngineer", &Credits::QAEngineer)
      .Field("CTO", &Credits::CTO)
      .Field("develperName", &Credits::develperName)
      .Field("CGArtistName", &Credits::CGArtistName)
      .Field("QAEngineerName", &Credits::QAEngineerName)
      .Field("CTOName", &Credits::CTOName)
      .Handler("AnimateTextPart", &Credits::AnimateTextPart)
      .Handler("ShowFinalScreen", &Credits::ShowFinalScreen)
      .Handler("BlinkingScreen", &Credits::BlinkingScreen);
}
BW_REGISTER(Credits)

std::vector<std::string> Credits::ChildProblems(const Object& o) {
  std::vector<std::string> problems;
  const char* kNames[] = {"the credits block", "the fade overlay", "the final screen"};
  // Starts at the first missing position: one child gives two problems, for children 1 and 2, and
  // three or more give none.
  for (int k = o.childCount(); k < 3; ++k)
    problems.push_back("child " + std::to_string(k) + " (" + kNames[k] +
                       ") is missing: the children must be " +
                       "the credits block, the fade overlay and the final screen, in that order");
  if (o.childCount() >= 1 && o.GetChild(0)->childCount() < 1)
    problems.push_back("the credits block '" + o.GetChild(0)->name() +
                       "' (child 0) has no child: its first child is the scrolling text");
  if (o.childCount() >= 2) {
    const Object& fade = *o.GetChild(1);
    const auto* player = fade.GetComponent<anim::Animation>();
    if (!player || !player->GetClip(kFadeClip))
      problems.push_back("the fade overlay '" + fade.name() +
                         "' (child 1) has no animation player with the clip \"" + kFadeClip + "\"");
  }
  return problems;
}

void Credits::CheckLoaded(const World&, std::vector<Problem>& problems) const {
  for (std::string& reason : ChildProblems(GetObject())) problems.push_back({"", std::move(reason)});
}

Object* Credits::Linked(const Ref<Object>& link, const char* what) const {
  Object* o = link.Get();
  if (!o) log::Line("Credits on '" + GetObject().Path() + "': no " + what + "; that step is skipped");
  return o;
}

void Credits::FindParts() {
  const Object& self = GetObject();
  // Found by position, as the content promises; what is missing is told once and skipped.
  const std::vector<std::string> problems = ChildProblems(self);
  if (!problems.empty()) {
    std::string line = "Credits on '" + self.Path() + "': ";
    for (size_t k = 0; k < problems.size(); ++k) line += (k ? "; " : "") + problems[k];
    log::Line(line + "; what is missing is skipped");
  }
  if (self.childCount() > 0) {
    credits = self.GetChild(0);
    if (credits->childCount() > 0) animateText = credits->GetChild(0);
  }
  if (self.childCount() > 1) fadInFadOutScreen = self.GetChild(1);
  if (self.childCount() > 2) finalScreen = self.GetChild(2);
  // Read before Start queues the first fade, so this is the scale the overlay rests at and not one
  // from the middle of its growth.
  if (Object* fade = fadInFadOutScreen.Get()) fadeScale_ = fade->localScale();
}

void Credits::Start() {
  const std::pair<const Ref<ui::Text>*, const std::string*> names[] = {{&develperName, &developer},
                                                                       {&CGArtistName, &graphicArtist},
                                                                       {&QAEngineerName, &QAEngineer},
                                                                       {&CTOName, &CTO}};
  for (const auto& [label, name] : names) {
    if (ui::Text* t = label->Get()) t->text = *name;
  }
  FindParts();
  log::Line("Credits: rolling");
  Invoke("BlinkingScreen", kFirstFadeSec);
  Invoke("AnimateTextPart", kScrollStartSec);
}

void Credits::AnimateTextPart() {
  if (Object* block = Linked(credits, "credits block")) block->SetActive(true);
  Object* text = Linked(animateText, "scrolling text");
  // The callback may run 10 s later, so it holds a Ref and tests it instead of capturing a raw
  // `this`.
  Ref<Credits> self = this;
  auto after = [self] {
    if (Credits* c = self.Get()) {
      c->BlinkingScreen();
      c->Invoke("ShowFinalScreen", kFinalDelaySec);
    }
  };
  // With no text, `after` runs about 3 s after the start, while the first fade, begun at 0.5 s and
  // 5 s long, is still growing; BlinkingScreen then starts it afresh.
  if (!text) {
    after();  // nothing to scroll: the credits still end on their final screen
    return;
  }
  // The duration is fixed, so the speed follows from the starting height: from Y -972 the text
  // would climb 1944 units in 10 s, 194.4 a second.
  scroll_ = tween::DOLocalMoveY(*text, kScrollToY, kScrollSec).SetEase(tween::Ease::Linear).OnComplete(after);
}

void Credits::ShowFinalScreen() {
  // AnimateTextPart has already logged these two links if they are empty, so they are passed over
  // quietly here; the final screen is first needed now and goes through Linked.
  if (Object* block = credits.Get()) block->SetActive(false);
  if (Object* text = animateText.Get()) text->SetActive(false);
  if (Object* screen = Linked(finalScreen, "final screen")) screen->SetActive(true);
  log::Line("Credits: final screen");
  // The last level ends here: the headless runner's outcome, as the level-complete panel is elsewhere.
  os::ReportOutcome("complete");
}

// With text to scroll, this runs 0.5 s and 13 s after the start. The second fade lasts 5 s but the
// final screen comes up 2 s into it, while the overlay is still growing.
void Credits::BlinkingScreen() {
  Object* fade = Linked(fadInFadOutScreen, "fade overlay");
  if (!fade) return;
  // A fade starts from the overlay's configured scale, so the second one grows again.
  fade_.Kill();
  fade->SetLocalScale(fadeScale_);
  fade->SetActive(true);
  if (auto* player = fade->GetComponent<anim::Animation>())
    player->Play(kFadeClip);
  else
    log::Line("Credits on '" + GetObject().Path() + "': the fade overlay has no animation player");
  Ref<Object> target = fade;
  fade_ = tween::DOScale(*fade, kFadeScale, kFadeSec).OnComplete([target] {
    if (Object* f = target.Get()) f->SetActive(false);
  });
}

}  // namespace bw::game
