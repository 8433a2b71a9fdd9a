/*
 * Sets one line of text in cairo so that its capitals sit on whole pixel rows. Both public
 * functions select the face, size and hinted grey-scale options through selectFont inside a
 * cairo_save/cairo_restore pair, so the caller's font and options come back unchanged. capHeight
 * measures a capital H after hinting. drawText turns the text into glyphs, spreads them by the
 * tracking, aligns the ink on x, rounds the origin to a whole pixel and puts the baseline one H
 * height below capTop.
 */
#include "tools/editor_art/lettering.h"

#include <cmath>
#include <stdexcept>

namespace editor_art {

namespace {

// Hinted grey-scale glyphs: small capitals stay crisp at the top and
// bottom, and nothing depends on the desktop's settings.
void selectFont(cairo_t* cr, const Fonts& fonts, const Lettering& l)
{
    cairo_set_font_face(cr, fonts.face(l.face));
    cairo_set_font_size(cr, l.size);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_subpixel_order(o, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
}

double hHeight(cairo_t* cr)
{
    cairo_text_extents_t e;
    cairo_text_extents(cr, "H", &e);
    // Rounded so that the baseline drawText derives from it, and the height capHeight reports,
    // fall on whole pixels when capTop does.
    return std::round(e.height);
}

} // namespace

int capHeight(cairo_t* cr, const Fonts& fonts, const Lettering& l)
{
    cairo_save(cr);
    selectFont(cr, fonts, l);
    const int h = static_cast<int>(hHeight(cr));
    cairo_restore(cr);
    return h;
}

InkBox drawText(cairo_t* cr, const Fonts& fonts, const Lettering& l, std::string_view text, double x, double capTop,
                Align align)
{
    cairo_save(cr);
    selectFont(cr, fonts, l);
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, text.data(), static_cast<int>(text.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cairo cannot lay out a text");
    // Glyph i moves right by i times the tracking, so with tracking 1.5 the third glyph moves 3
    // pixels and the first does not move.
    for (int i = 0; i < count; ++i)
        glyphs[i].x += i * l.tracking;

    cairo_text_extents_t e;
    cairo_glyph_extents(cr, glyphs, count, &e);
    // Subtracting x_bearing puts the left edge of the ink, not the pen origin, on x. For example,
    // with x = 100, x_bearing 1 and width 40, Centre gives an origin of 100 - 1 - 20 = 79, so the
    // ink spans 80 to 120.
    double originX = x - e.x_bearing;
    if (align == Align::Centre)
        originX -= e.width / 2;
    else if (align == Align::Right)
        originX -= e.width;
    // Whole-pixel origins keep the hinted stems on the pixel grid.
    originX = std::round(originX);
    // The top of an H lies its height above the baseline, so adding that height puts the H's top
    // on capTop.
    const double baseline = capTop + hHeight(cr);
    for (int i = 0; i < count; ++i) {
        glyphs[i].x += originX;
        glyphs[i].y += baseline;
    }
    cairo_show_glyphs(cr, glyphs, count);
    cairo_glyph_free(glyphs);
    cairo_restore(cr);
    // The extents are relative to the glyph origin, so shifting them by the same rounded origin
    // and baseline gives the ink box as drawn.
    return {originX + e.x_bearing, baseline + e.y_bearing, originX + e.x_bearing + e.width,
            baseline + e.y_bearing + e.height};
}

} // namespace editor_art
