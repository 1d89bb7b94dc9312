#pragma once
// The F1 help overlay: every key the game listens to and what it does, drawn on top of the
// frame. Built from the input layer's keyboard mapping, so the list cannot drift from it.
#include <span>
#include <string>
#include <vector>

#include "render_gl/window.h"

namespace bw::render_gl {

class Canvas2D;

/// One row of the help: the keys ("W / ↑  ·  S / ↓") and what they do.
struct HelpLine {
  std::string keys;
  std::string what;
};

/// The rows: the keyboard mapping's axes, the hold keys, then the fixed keys and the mouse.
std::vector<HelpLine> HelpLines(std::span<const HoldKey> holdKeys);

/// Draws the rows in a panel centred on a w × h picture.
void DrawHelp(Canvas2D& canvas, int w, int h, const std::vector<HelpLine>& lines);

/// The hint drawn in a corner until the player opens the help once.
inline constexpr const char* kHelpHint = "F1: keys";

}  // namespace bw::render_gl
