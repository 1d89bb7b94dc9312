#pragma once
// What a brick and a cement piece share when they touch a wall course: the slot they snap
// into, the course bookkeeping of the scene's Counter, and the hand-over to the other kind of
// piece when a course is full.
#include <optional>

#include <glm/vec3.hpp>

#include "platform/core/engine.h"

namespace bw::game {

class Counter;

/// One kind of wall piece.
struct WallPieceKind {
  const char* courseName;             ///< the course it is laid on: "BricksLine" or "CementLine"
  const char* fullLog;                ///< logged when its course is closed; null: nothing
  const char* nextText;               ///< the mission sentence asking for the other kind
  bool nextIsBricks;                  ///< the hint hand to show next
  bool logSlots;                      ///< logs "Child count: " and "Count: " when laid
  std::optional<glm::vec3> bedScale;  ///< local scale it flattens to when laid
};

/// The piece script's trigger rule: `course` is the trigger its collider entered. Lays the
/// piece in the next free slot of an open course of its kind, counts it, and opens the next
/// course once this one is full. `childCount` is the piece script's field of that name.
void TouchWallCourse(Component& piece, Object& course, int& childCount, const WallPieceKind& kind);

/// Closes the open course and opens the next one: the slot index restarts at 0, the hint hand
/// of the next kind shows, and the briefing asks for it (unless the wall is finished).
void OpenNextCourse(Counter& counter, const WallPieceKind& finished);

}  // namespace bw::game
