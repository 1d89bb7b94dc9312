#pragma once
// Typewriter text: writes a message into a label letter by letter, one frame and `letterPause`
// seconds of game time apart (a frozen game holds the typing).
#include <string>

#include "platform/ui/graphics.h"

namespace bw::game {

class QuilloAutoType : public Component {
  BW_CLASS(QuilloAutoType)
 public:
  float letterPause = 0.2f;  ///< seconds of game time between two letters
  std::string message;       ///< the text being typed
  /// Optional: a label that types its own text in when the script starts.
  Ref<ui::Text> label;

  void Start() override;
  /// Starts typing `messg` into `txt` (emptied first). A second call while typing starts a
  /// second routine; both keep appending their own letters.
  void typeText(ui::Text& txt, std::string messg);

 private:
  Routine TypeLetters(Ref<ui::Text> txt, std::string messg);
};

}  // namespace bw::game
