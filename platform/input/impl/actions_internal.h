#pragma once
// Between the input state (input.cpp) and the action table (actions.cpp).
#include "platform/input/input.h"

namespace bw::input::detail {

/// Right after the latch: a capture in progress takes the frame's first press.
void RunCapture();
/// After the latch listeners: the table writes the virtual axes and buttons.
void ApplyActions();
/// A new run: which axes the table holds, the buttons' last state, a capture in progress.
void ResetActionState();
/// The driving pad's stick or trigger reached half way in this direction this frame.
bool PadAxisCrossedHalf(PadAxis axis, bool positive);

}  // namespace bw::input::detail
