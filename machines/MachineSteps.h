#pragma once
// Steps that several machine scripts take on their configured links and on the level frame.
// Each skips what is missing with one log line naming the script and its object, so that the
// rest of a sequence goes on.
#include <string>

#include "flow/GameManager.h"
#include "flow/MissionAI.h"
#include "platform/core/engine.h"
#include "platform/log/log.h"

namespace bw::game {

/// The linked object, or null after "<Class> on '<path>': <field> is not set; that step is skipped".
inline Object* LinkedOrSkip(const Component& script, const Ref<Object>& link, const char* field) {
  Object* o = link.Get();
  if (!o)
    log::Line(script.ClassName() + " on '" + script.GetObject().Path() + "': " + field +
              " is not set; that step is skipped");
  return o;
}

/// Activates or deactivates the linked object (skipped when unset).
inline void ShowLinked(const Component& script, const Ref<Object>& link, bool on, const char* field) {
  if (Object* o = LinkedOrSkip(script, link, field)) o->SetActive(on);
}

/// The scene's GameManager blinks the screen.
inline void BlinkScreen(const Component& script) {
  if (GameManager* game = FindObjectOfType<GameManager>())
    game->BlinkingScreen();
  else
    log::Line(script.ClassName() + ": no GameManager in the scene for the blink");
}

/// The level's MissionAI briefs `sentence`.
inline void BriefMission(const Component& script, const std::string& sentence) {
  if (MissionAI* mission = FindObjectOfType<MissionAI>())
    mission->Brief(sentence);
  else
    log::Line(script.ClassName() + ": no MissionAI in the level for \"" + sentence + "\"");
}

}  // namespace bw::game
