#pragma once
// The F1 help overlay: every key the game listens to and what it does, drawn on top of the
// frame. Built from the input layer's action table, so the list cannot drift from it.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render_gl/window.h"

namespace bw::render_gl {

class Canvas2D;

/// One row of the help: the keys ("W / ↑  ·  S / ↓"), the pad's inputs and what they do.
struct HelpLine {
  std::string keys;
  std::string pad;
  std::string what;
};

/// The rows, from the action table as bound now: the machines' rows (a pair of directions of
/// one axis on one row), the UI's, then the window's own keys and the mouse. `shown` picks the
/// machine groups to list (those with an axis or hold button on screen); null lists them all.
struct HelpFilter {
  std::function<bool(std::string_view axis)> axis;
  std::function<bool(std::string_view holdButton)> holdButton;
  /// A group listed whole when it says so (the drag keys, while a drag task is on screen).
  std::function<bool(std::string_view group)> group;
};
std::vector<HelpLine> HelpLines(const HelpFilter* shown = nullptr);

/// Draws the rows in a panel centred on a w × h picture.
void DrawHelp(Canvas2D& canvas, int w, int h, const std::vector<HelpLine>& lines);

/// The hint drawn in a corner until the player opens the help once.
inline constexpr const char* kHelpHint = "F1: keys";

}  // namespace bw::render_gl
