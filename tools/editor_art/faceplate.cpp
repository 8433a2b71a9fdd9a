#include "tools/editor_art/faceplate.h"

#include <array>
#include <cmath>

#include "tools/editor_art/lettering.h"
#include "tools/editor_art/noise.h"

namespace editor_art {

namespace {

constexpr int kWidth = 630, kHeight = 315;

// Rows, top inclusive, bottom exclusive.
constexpr int kUpperTop = 0, kUpperBottom = 138;
constexpr int kLowerTop = 140, kLowerBottom = 277;
constexpr int kStripTop = 277;

// The knob controls are 88 x 88 at these left edges and tops; the labels
// sit centred above them, with the last rows of the capitals level with the
// top of the control (the knob picture is empty there).
constexpr std::array<int, 5> kUpperKnobLeft{51, 161, 271, 381, 491};
constexpr std::array<int, 3> kLowerKnobLeft{161, 271, 381};
constexpr int kKnobSize = 88;
constexpr int kUpperLabelTop = 21, kLowerLabelTop = 162;
constexpr int kSwitchLabelTop = 222, kCabLabelTop = 292;
// Centred over each switch's lever.
constexpr double kLeadLabelX = 60.0, kPowerLabelX = 568.5;
// Right end of CAB, just left of the display field.
constexpr double kCabLabelRight = 195.0;

// The black field behind the cabinet menu (213, 287, 417, 306), with a rim.
constexpr int kFieldLeft = 209, kFieldTop = 286, kFieldRight = 421, kFieldBottom = 307;

constexpr Rgb kMetal{175 / 255.0, 100 / 255.0, 140 / 255.0};
constexpr Rgb kInk{0.97, 0.96, 0.97};

const Lettering kLabel{Typeface::NarrowBold, 11.0};

// Brushed metal: each row is its own streak pattern with a constant
// offset, so the grain runs strictly horizontal; a broad sheen from the
// upper left keeps the light direction of the knobs and screws.
Rgb brushedMetal(int x, int y, std::uint32_t seed)
{
    const double row = 2.0 * lattice(0, y, seed) - 1.0;
    const double length = 18.0 + 60.0 * lattice(1, y, seed);
    const double streak = valueNoise(x / length + 97.0 * lattice(2, y, seed), y, seed ^ 0x5bd1e995u);
    const double fine = valueNoise(x / 4.0, y, seed ^ 0x27d4eb2fu);
    const double grain = 2.0 * lattice(x, y, seed ^ 0x165667b1u) - 1.0;
    const double u = x / double(kWidth), v = y / double(kHeight);
    const double sheen = 0.05 * std::exp(-std::pow((u - 0.3) * 2.2 + (v - 0.2) * 1.1, 2.0)) - 0.025 * u;
    const double k = 1.0 + 0.035 * row + 0.04 * streak + 0.02 * fine + 0.012 * grain + sheen;
    return {kMetal.r * k, kMetal.g * k, kMetal.b * k};
}

// Pebbled leather: raised cells between creases (cellular noise), lit from
// the upper left by the slope of that relief.
double leatherHeight(double x, double y)
{
    const CellDistances c = cellDistances(x / 3.3, y / 3.3, 0x1ea7e5u);
    const double crease = std::min(1.0, (c.second - c.nearest) * 3.0);
    const double coarse = 0.35 * valueNoise(x / 9.0, y / 9.0, 0x77a1u);
    return crease * (1.0 - 0.25 * c.nearest) + coarse;
}

Rgb leather(int x, int y)
{
    const double cx = x + 0.5, cy = y + 0.5;
    const double dx = leatherHeight(cx + 0.5, cy) - leatherHeight(cx - 0.5, cy);
    const double dy = leatherHeight(cx, cy + 0.5) - leatherHeight(cx, cy - 0.5);
    // Light from the upper left: slopes facing it (falling to the right or
    // downwards) are lit.
    const double light = -0.7 * dx - 0.7 * dy;
    const double k = 1.0 + 0.55 * light + 0.25 * (leatherHeight(cx, cy) - 0.6) +
                     0.06 * (2.0 * lattice(x, y, 0xfeedu) - 1.0);
    constexpr Rgb base{0.125, 0.108, 0.118};
    return {base.r * k, base.g * k, base.b * k};
}

Rgb faceplatePixel(int x, int y)
{
    if (y < kUpperBottom)
        return brushedMetal(x, y, 0xa11ce5u);
    if (y < kLowerTop)
        return {0.10, 0.06, 0.08};
    if (y < kLowerBottom)
        return brushedMetal(x, y, 0xb0b5eedu);
    return leather(x, y);
}

void line(cairo_t* cr, double x0, double y0, double x1, double y1, double grey, double alpha)
{
    cairo_set_source_rgba(cr, grey, grey, grey, alpha);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
}

// A raised panel's edges: lit along the top and left, shaded along the
// bottom and right.
void panelBevel(cairo_t* cr, int top, int bottom)
{
    cairo_set_line_width(cr, 1.0);
    line(cr, 0, top + 0.5, kWidth, top + 0.5, 1.0, 0.38);
    line(cr, 0.5, top + 1, 0.5, bottom - 1, 1.0, 0.22);
    line(cr, 0, bottom - 0.5, kWidth, bottom - 0.5, 0.0, 0.45);
    line(cr, 0, bottom - 1.5, kWidth, bottom - 1.5, 0.0, 0.12);
    line(cr, kWidth - 0.5, top + 1, kWidth - 0.5, bottom - 1, 0.0, 0.35);
}

// A cross-head screw, its slots turned to `angle`.
void screw(cairo_t* cr, double cx, double cy, double angle)
{
    constexpr double r = 5.2;
    softDisc(cr, cx + kShadowDx * 1.4, cy + kShadowDy * 1.4, r - 1.0, r + 2.2, 0.5);

    cairo_pattern_t* head = cairo_pattern_create_radial(cx - 1.6, cy - 1.9, 0.3, cx, cy, r + 1.0);
    cairo_pattern_add_color_stop_rgb(head, 0.0, 0.93, 0.90, 0.92);
    cairo_pattern_add_color_stop_rgb(head, 0.45, 0.66, 0.62, 0.65);
    cairo_pattern_add_color_stop_rgb(head, 1.0, 0.30, 0.27, 0.29);
    cairo_set_source(cr, head);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(head);

    cairo_set_line_width(cr, 0.6);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_arc(cr, cx, cy, r - 0.3, 0, 2 * M_PI);
    cairo_stroke(cr);

    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    for (int slot = 0; slot < 2; ++slot) {
        const double a = angle + slot * M_PI / 2;
        const double ux = std::cos(a) * 3.4, uy = std::sin(a) * 3.4;
        // The slot's far wall catches the light, so a bright edge shows
        // below and right of the dark groove.
        cairo_set_line_width(cr, 1.3);
        line(cr, cx - ux + 0.5, cy - uy + 0.6, cx + ux + 0.5, cy + uy + 0.6, 1.0, 0.45);
        line(cr, cx - ux, cy - uy, cx + ux, cy + uy, 0.12, 0.9);
    }
}

void screws(cairo_t* cr, int top, int bottom, std::uint32_t seed)
{
    const std::array<std::array<double, 2>, 4> at{{{10.5, top + 10.5},
                                                   {kWidth - 10.5, top + 10.5},
                                                   {10.5, bottom - 10.5},
                                                   {kWidth - 10.5, bottom - 10.5}}};
    for (std::size_t i = 0; i < at.size(); ++i)
        screw(cr, at[i][0], at[i][1], M_PI / 2 * lattice(static_cast<int>(i), 0, seed));
}

// The vendor's mark: a ring crossed by one period of a wave whose end runs
// out through the ring as the tail of a Q, over the vendor's name.
void vendorLogo(cairo_t* cr, const Fonts& fonts)
{
    constexpr double cx = 72.5, cy = 180.0, r = 11.5;
    cairo_set_source_rgb(cr, kInk.r, kInk.g, kInk.b);
    cairo_set_line_width(cr, 2.4);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_stroke(cr);

    cairo_set_line_width(cr, 1.8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_new_path(cr);
    constexpr int steps = 48;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double x = cx - 7.5 + 15.0 * t;
        const double y = cy - 4.2 * std::sin(2 * M_PI * t);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_stroke(cr);
    cairo_set_line_width(cr, 2.4);
    cairo_move_to(cr, cx + 6.0, cy + 6.0);
    cairo_line_to(cr, cx + 12.0, cy + 12.0);
    cairo_stroke(cr);

    drawText(cr, fonts, {Typeface::NarrowBold, 10.0, 1.0}, "QEL AUDIO", cx, 200);
}

void titleBlock(cairo_t* cr, const Fonts& fonts, std::string_view variantCaption)
{
    constexpr double cx = 539.0;
    cairo_set_source_rgb(cr, kInk.r, kInk.g, kInk.b);
    drawText(cr, fonts, {Typeface::SansBold, 19.6, 0.0}, "KORVANE", cx, 174);
    drawText(cr, fonts, {Typeface::SansBold, 10.0, 1.0}, "GUITAR PREAMP", cx, 192);
    if (!variantCaption.empty())
        drawText(cr, fonts, {Typeface::SansBold, 7.3, 2.0}, variantCaption, cx, 204);
}

void displayField(cairo_t* cr)
{
    // A recess: the rim is dark along the top and left, where the strip
    // shades it, and catches light along the bottom and right.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, kFieldLeft, kFieldTop, kFieldRight - kFieldLeft, kFieldBottom - kFieldTop);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.0);
    line(cr, kFieldLeft, kFieldBottom - 0.5, kFieldRight, kFieldBottom - 0.5, 0.55, 0.55);
    line(cr, kFieldRight - 0.5, kFieldTop, kFieldRight - 0.5, kFieldBottom, 0.55, 0.4);
}

// Stitching along the strip, well clear of the field and its label.
void stitches(cairo_t* cr, double y)
{
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 1.1);
    for (double x = 6.0; x < kWidth - 6.0; x += 6.0) {
        line(cr, x + 0.3, y + 0.6, x + 3.8, y + 0.6, 0.0, 0.6);
        cairo_set_source_rgba(cr, 0.62, 0.55, 0.58, 0.85);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + 3.5, y);
        cairo_stroke(cr);
    }
}

void leatherStrip(cairo_t* cr)
{
    // The lower panel's edge shades the top of the strip.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, kStripTop, 0, kStripTop + 5);
    cairo_pattern_add_color_stop_rgba(p, 0.0, 0, 0, 0, 0.6);
    cairo_pattern_add_color_stop_rgba(p, 1.0, 0, 0, 0, 0.0);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, 0, kStripTop, kWidth, 5);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    stitches(cr, 281.5);
    stitches(cr, 310.5);
    displayField(cr);
}

} // namespace

Surface drawFaceplate(const Fonts& fonts, std::string_view variantCaption)
{
    Surface surface = makeSurface(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    fillPixels(surface.get(), faceplatePixel);
    Context context = makeContext(surface.get());
    cairo_t* cr = context.get();

    panelBevel(cr, kUpperTop, kUpperBottom);
    panelBevel(cr, kLowerTop, kLowerBottom);
    screws(cr, kUpperTop, kUpperBottom, 0x5c4e35u);
    screws(cr, kLowerTop, kLowerBottom, 0x5c4e36u);
    leatherStrip(cr);

    cairo_set_source_rgb(cr, kInk.r, kInk.g, kInk.b);
    const std::array<const char*, 5> upper{"PREAMP", "BASS", "MIDDLE", "TREBLE", "POWERAMP"};
    for (std::size_t i = 0; i < upper.size(); ++i)
        drawText(cr, fonts, kLabel, upper[i], kUpperKnobLeft[i] + kKnobSize / 2.0, kUpperLabelTop);
    const std::array<const char*, 3> lower{"INPUT", "THUMP", "OUTPUT"};
    for (std::size_t i = 0; i < lower.size(); ++i)
        drawText(cr, fonts, kLabel, lower[i], kLowerKnobLeft[i] + kKnobSize / 2.0, kLowerLabelTop);
    drawText(cr, fonts, kLabel, "LEAD", kLeadLabelX, kSwitchLabelTop);
    drawText(cr, fonts, kLabel, "POWER", kPowerLabelX, kSwitchLabelTop);
    drawText(cr, fonts, kLabel, "CAB", kCabLabelRight, kCabLabelTop, Align::Right);

    vendorLogo(cr, fonts);
    titleBlock(cr, fonts, variantCaption);
    return surface;
}

} // namespace editor_art
