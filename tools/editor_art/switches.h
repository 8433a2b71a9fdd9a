// The two switch images (84 x 80, RGBA): two pictures of 84 x 40 stacked,
// the upper one shown while the parameter is 0, the lower one otherwise.
// Each picture has a toggle lever and a jewel lamp.
#pragma once

#include "tools/editor_art/canvas.h"

namespace editor_art {

inline constexpr int kSwitchWidth = 84, kSwitchPictureHeight = 40;

// LEAD: upper = lever down, blue lamp dark; lower = lever up, lamp lit.
Surface drawLeadSwitch();
// POWER (the bypass parameter, so 0 is running): upper = red lamp lit,
// lever up; lower = lamp dark, lever down.
Surface drawPowerSwitch();

} // namespace editor_art
