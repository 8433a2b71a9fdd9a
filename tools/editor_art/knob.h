// The knob strip (88 x 11880, RGBA): 135 pictures of 88 x 88 stacked top to
// bottom, a black pointer knob over a ring of white scale ticks. Picture i
// points at -135 + 270 i / 134 degrees from straight up (clockwise).
#pragma once

#include "tools/editor_art/canvas.h"

namespace editor_art {

inline constexpr int kKnobPictures = 135;
inline constexpr int kKnobSize = 88;

double knobAngleDegrees(int picture);

Surface drawKnobStrip();

} // namespace editor_art
