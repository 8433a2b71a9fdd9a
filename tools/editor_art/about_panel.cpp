/*
 * Renders the about panel into a new RGB24 image by painting the whole surface black and then
 * drawing a fixed list of text lines in white. Each line has its own lettering and its own row.
 * The caller owns the returned surface, and the local cairo context is released on return.
 */
#include "tools/editor_art/about_panel.h"

#include "tools/editor_art/lettering.h"

namespace editor_art {

namespace {

constexpr int kWidth = 330, kHeight = 125;

struct Line {
    Lettering lettering;
    const char* text;
    int capTop;
};

} // namespace

Surface drawAboutPanel(const Fonts& fonts)
{
    Surface surface = makeSurface(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    Context context = makeContext(surface.get());
    cairo_t* cr = context.get();
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);

    const Line lines[] = {
        {{Typeface::SansBold, 22.0, 1.0}, "Korvane", 14},
        {{Typeface::SansRegular, 12.0}, "Version 2.0.0", 42},
        {{Typeface::SansBold, 12.0}, "Qel Audio", 62},
        {{Typeface::SansRegular, 11.0}, "Amplifier models, DSP and artwork by the Qel Audio team", 86},
        {{Typeface::SansRegular, 10.0}, "VST is a trademark of Steinberg Media Technologies GmbH", 104},
    };
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Every line is centred on x = 165, half of the 330-pixel width, and uses the white source set
    // just above.
    for (const Line& l : lines)
        drawText(cr, fonts, l.lettering, l.text, kWidth / 2.0, l.capTop);
    return surface;
}

} // namespace editor_art
