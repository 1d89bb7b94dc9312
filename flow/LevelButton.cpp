/*
 * Resolves a click to a panel and a level number, then leaves both the lock check and the start to
 * LevelSelection.
 */
#include "flow/LevelButton.h"

#include "flow/LevelSelection.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

namespace bw::game {

void LevelButton::Describe(reflect::ClassBuilder<LevelButton>& c) {
  c.Field("levelNum", &LevelButton::levelNum)
      .Field("carousel", &LevelButton::carousel)
      .Field("completedMark", &LevelButton::completedMark)
      .Field("bestTime", &LevelButton::bestTime)
      .Field("levelSelection", &LevelButton::levelSelection)
      .Handler("btnSelectLevel", &LevelButton::btnSelectLevel);
}
BW_REGISTER(LevelButton)

void LevelButton::btnSelectLevel() {
  LevelSelection* panel = levelSelection.Get();
  if (!panel) panel = GetObject().GetComponentInParent<LevelSelection>();
  if (!panel) panel = GetWorld().FindObjectOfType<LevelSelection>();
  if (!panel) {
    log::Line("LevelButton '" + GetObject().Path() + "': no LevelSelection; nothing started");
    return;
  }
  int level = levelNum;
  // The carousel outranks levelNum. With neither set, the third entry of the panel's list yields
  // 3; an unlisted button yields 0, which the panel refuses as locked.
  if (carousel)
    level = panel->CentredLevel();
  else if (level == 0)
    level = panel->LevelOf(GetComponent<ui::Button>());
  panel->btnSelectLevel(level);
}

}  // namespace bw::game
