// The about panel (330 x 125, RGB): white lines centred on black.
#pragma once

#include "tools/editor_art/canvas.h"
#include "tools/editor_art/fonts.h"

namespace editor_art {

Surface drawAboutPanel(const Fonts& fonts);

} // namespace editor_art
