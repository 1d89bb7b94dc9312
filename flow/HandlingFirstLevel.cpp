/*
 * Plays a scripted two-person conversation and then hands the level to the player. Start hides the
 * controls and clears both speech texts, StartConverstion gives the first line, and the
 * WaitInConverstion routine paces the rest, using Say to change both figures' clips and texts
 * together. Show, Write and Play each log an unset link and return, so a gap in the scene never
 * stops the sequence before the controls appear.
 */
#include "flow/HandlingFirstLevel.h"

#include "flow/GameManager.h"
#include "platform/log/log.h"

namespace bw::game {

void HandlingFirstLevel::Describe(reflect::ClassBuilder<HandlingFirstLevel>& c) {
  c.Field("caonversationObjects", &HandlingFirstLevel::caonversationObjects)
      .Field("workingObjects", &HandlingFirstLevel::workingObjects)
      .Field("allControls", &HandlingFirstLevel::allControls)
      .Field("conversationalPanel", &HandlingFirstLevel::conversationalPanel)
      .Field("ownerAnim", &HandlingFirstLevel::ownerAnim)
      .Field("builderAnim", &HandlingFirstLevel::builderAnim)
      .Field("ownerText", &HandlingFirstLevel::ownerText)
      .Field("builderText", &HandlingFirstLevel::builderText)
      .Handler("StartConverstion", &HandlingFirstLevel::StartConverstion);
}
BW_REGISTER(HandlingFirstLevel)

void HandlingFirstLevel::Show(const Ref<Object>& link, bool on, const char* field) const {
  if (Object* o = link.Get())
    o->SetActive(on);
  else
    log::Line("HandlingFirstLevel on '" + GetObject().Path() + "': " + field +
              " is not set; that step is skipped");
}

void HandlingFirstLevel::Write(const Ref<ui::Text>& label, const char* text, const char* field) const {
  // An empty text is how a speaker falls silent: it clears the label and hides the label's parent
  // object as well.
  if (ui::Text* t = label.Get()) {
    t->text = text;
    // A speaker's bubble shows only while that speaker has a line: an empty white box beside
    // the one who talks looked like something missing. A text placed straight on the panel
    // has no bubble of its own to hide.
    Object* bubble = t->GetObject().parent();
    // Hiding the panel itself would take the other speaker's text down with it, hence the
    // comparison.
    if (bubble && bubble != conversationalPanel.Get()) bubble->SetActive(*text != '\0');
  } else
    log::Line("HandlingFirstLevel on '" + GetObject().Path() + "': " + field +
              " is not set; the line is not shown");
}

void HandlingFirstLevel::Play(const Ref<anim::Animation>& player, const char* clip, const char* field) const {
  if (anim::Animation* a = player.Get())
    a->Play(clip);
  else
    log::Line("HandlingFirstLevel on '" + GetObject().Path() + "': " + field + " is not set; no \"" + clip +
              "\"");
}

// Takes both figures at once, so one starts talking as the other goes idle and the old line is
// cleared. The caller gives one line and leaves the other empty.
void HandlingFirstLevel::Say(const Ref<anim::Animation>& owner, const char* ownerClip,
                             const Ref<anim::Animation>& builder, const char* builderClip,
                             const char* ownerLine, const char* builderLine) {
  Play(owner, ownerClip, "ownerAnim");
  Play(builder, builderClip, "builderAnim");
  Write(ownerText, ownerLine, "ownerText");
  Write(builderText, builderLine, "builderText");
  // The owner's line decides who is logged as speaking; the builder's is used only when the
  // owner's is empty.
  const char* line = *ownerLine ? ownerLine : builderLine;
  log::Line(std::string("Conversation: ") + (*ownerLine ? "owner: " : "builder: ") + line);
}

// Both texts are cleared after the panel is shown, so the bubbles stay hidden for the 3 s before
// the first line.
void HandlingFirstLevel::Start() {
  Show(allControls, false, "allControls");
  Show(conversationalPanel, true, "conversationalPanel");
  Write(ownerText, "", "ownerText");
  Write(builderText, "", "builderText");
  Invoke("StartConverstion", kStartDelaySec);
}

// Only the owner's clip is started here; the builder's player is first used by the routine's first
// Say.
void HandlingFirstLevel::StartConverstion() {
  Write(ownerText, "", "ownerText");
  Play(ownerAnim, "talking", "ownerAnim");
  Write(ownerText, "Hi builder", "ownerText");
  Write(builderText, "", "builderText");
  log::Line("Conversation: owner: Hi builder");
  StartCoroutine(WaitInConverstion());
}

// Counted from "Hi builder", the lines change at 1, 5 and 12 s, the blink comes at 15 s and the
// set changes at 16.5 s. With the 3 s before the first line that makes 19.5 s. Each wait is how
// long the line before it stays up, so a longer line needs the wait after it raised.
Routine HandlingFirstLevel::WaitInConverstion() {
  co_await WaitForSeconds(1.0f);
  Say(ownerAnim, "idle", builderAnim, "talking", "", "Hello sir. What you want to construct??");
  co_await WaitForSeconds(4.0f);
  Say(ownerAnim, "talking", builderAnim, "idle",
      "We want to spend our summer in beech. Can you construct house on beach for my family", "");
  co_await WaitForSeconds(7.0f);
  Say(ownerAnim, "idle", builderAnim, "talking", "", "Ok sir I build house on beach.");
  co_await WaitForSeconds(3.0f);
  // With no GameManager there is no fade, but the wait and the switch below still happen.
  if (GameManager* game = FindObjectOfType<GameManager>())
    game->BlinkingScreen();
  else
    log::Line("HandlingFirstLevel: no GameManager in the scene for the blink");
  // The set changes behind the fade, 1.5 s into it.
  co_await WaitForSeconds(1.5f);
  // The fade lasts 4 s, so it goes on for another 2.5 s after this switch. The builder's last line
  // stays up until the panel is hidden here.
  Show(caonversationObjects, false, "caonversationObjects");
  Show(workingObjects, true, "workingObjects");
  Show(allControls, true, "allControls");
  Show(conversationalPanel, false, "conversationalPanel");
  log::Line("Conversation: over; the controls are up");
}

}  // namespace bw::game
