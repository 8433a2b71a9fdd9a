// One line of text placed by its ink: capitals that start exactly on a pixel
// row, centred (or aligned) on a given x.
#pragma once

#include <cairo.h>

#include <string_view>

#include "tools/editor_art/fonts.h"

namespace editor_art {

struct Lettering {
    Typeface face;
    double size;          // em size in pixels
    double tracking = 0;  // extra pixels after every letter
};

enum class Align { Left, Centre, Right };

struct InkBox {
    double left, top, right, bottom;
};

// Draws `text` in the current source so that the top of a capital H lies on
// `capTop` and the ink is aligned on `x`. Returns the ink box drawn.
InkBox drawText(cairo_t* cr, const Fonts& fonts, const Lettering& l, std::string_view text, double x, double capTop,
                Align align = Align::Centre);

// Height of a capital H at this lettering, in whole pixels after hinting.
int capHeight(cairo_t* cr, const Fonts& fonts, const Lettering& l);

} // namespace editor_art
