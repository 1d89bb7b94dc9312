/*
 * Types a message into a label from a coroutine that appends one whole UTF-8 character per step
 * and ends early if the label disappears.
 */
#include "promo/QuilloAutoType.h"

namespace bw::game {

void QuilloAutoType::Describe(reflect::ClassBuilder<QuilloAutoType>& c) {
  c.Field("letterPause", &QuilloAutoType::letterPause).Field("label", &QuilloAutoType::label);
}
BW_REGISTER(QuilloAutoType)

namespace {
// Bytes of the UTF-8 character starting at `lead`: a letter is never split.
size_t CharLength(unsigned char lead) {
  // The lead byte gives the length: 0xC3, which starts "é", is at least 0xC0 but below 0xE0, so 2.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}
}  // namespace

void QuilloAutoType::Start() {
  // The text is passed by value, so clearing the label inside typeText does not empty the message.
  if (ui::Text* t = label.Get()) typeText(*t, t->text);
}

void QuilloAutoType::typeText(ui::Text& txt, std::string messg) {
  message = messg;
  txt.text.clear();
  StartCoroutine(TypeLetters(&txt, std::move(messg)));
}

Routine QuilloAutoType::TypeLetters(Ref<ui::Text> txt, std::string messg) {
  for (size_t i = 0; i < messg.size();) {
    // The minimum keeps a character cut off at the end of the message within its bounds.
    const size_t n = std::min(CharLength(static_cast<unsigned char>(messg[i])), messg.size() - i);
    ui::Text* t = txt.Get();
    if (!t) co_return;  // the label is gone
    t->text += messg.substr(i, n);
    i += n;
    co_await NextFrame();
    co_await WaitForSeconds(letterPause);
  }
}

}  // namespace bw::game
