#include "tools/editor_art/knob.h"

#include <cmath>

namespace editor_art {

namespace {

constexpr double kCentre = kKnobSize / 2.0;
constexpr double kSkirt = 27.5, kCap = 21.0;
constexpr double kTickInner = 33.5, kTickOuter = 39.0;
constexpr int kFlutes = 36;
// Up-left, as on the faceplate; angles in screen coordinates (y down).
const double kLightAngle = std::atan2(-kShadowDy, -kShadowDx);

double radians(double degrees)
{
    return degrees * M_PI / 180.0;
}

// Screen direction of a knob angle measured clockwise from straight up.
void direction(double degrees, double& ux, double& uy)
{
    ux = std::sin(radians(degrees));
    uy = -std::cos(radians(degrees));
}

// Printed on the faceplate, so the same in every picture: eleven ticks,
// the ends and the middle a little longer.
void ticks(cairo_t* cr)
{
    cairo_set_source_rgb(cr, 0.97, 0.96, 0.97);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    for (int k = 0; k <= 10; ++k) {
        const bool major = k == 0 || k == 5 || k == 10;
        double ux, uy;
        direction(-135.0 + 27.0 * k, ux, uy);
        const double inner = major ? kTickInner - 1.0 : kTickInner;
        cairo_set_line_width(cr, major ? 2.0 : 1.6);
        cairo_move_to(cr, kCentre + ux * inner, kCentre + uy * inner);
        cairo_line_to(cr, kCentre + ux * kTickOuter, kCentre + uy * kTickOuter);
        cairo_stroke(cr);
    }
}

// The skirt's fluted side: each flute is lit by how far its facet turns
// towards the light, so the pattern turns with the knob while the light
// stays put.
void skirt(cairo_t* cr, double angle)
{
    cairo_set_source_rgb(cr, 0.03, 0.03, 0.035);
    cairo_arc(cr, kCentre, kCentre, kSkirt, 0, 2 * M_PI);
    cairo_fill(cr);

    const double step = 2 * M_PI / kFlutes;
    const double start = radians(angle) - M_PI / 2;
    for (int j = 0; j < kFlutes; ++j) {
        for (int half = 0; half < 2; ++half) {
            const double a0 = start + j * step + half * step / 2;
            const double a1 = a0 + step / 2;
            // The two faces of a flute lean either way from the radius.
            const double facing = (a0 + a1) / 2 + (half == 0 ? -0.45 : 0.45);
            const double lit = std::max(0.0, std::cos(facing - kLightAngle));
            const double grey = 0.05 + 0.30 * std::pow(lit, 3.0);
            cairo_set_source_rgb(cr, grey, grey, grey * 1.05);
            cairo_new_path(cr);
            cairo_arc(cr, kCentre, kCentre, kSkirt, a0, a1);
            cairo_arc_negative(cr, kCentre, kCentre, kCap + 1.5, a1, a0);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    }
    // Rounds off the outer edge of the skirt.
    cairo_pattern_t* edge = cairo_pattern_create_radial(kCentre, kCentre, kSkirt - 2.5, kCentre, kCentre, kSkirt);
    addGreyStop(edge, 0.0, 0.0, 0.0);
    addGreyStop(edge, 1.0, 0.0, 0.55);
    cairo_set_source(cr, edge);
    cairo_arc(cr, kCentre, kCentre, kSkirt, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(edge);
}

void cap(cairo_t* cr)
{
    // A bevel ring between skirt and top, bright where it faces the light.
    cairo_pattern_t* bevel = cairo_pattern_create_linear(kCentre - kCap, kCentre - kCap, kCentre + kCap, kCentre + kCap);
    addGreyStop(bevel, 0.0, 0.42);
    addGreyStop(bevel, 0.5, 0.10);
    addGreyStop(bevel, 1.0, 0.0);
    cairo_set_source(cr, bevel);
    cairo_arc(cr, kCentre, kCentre, kCap + 1.5, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(bevel);

    cairo_pattern_t* top = cairo_pattern_create_radial(kCentre - 6, kCentre - 7, 1.0, kCentre, kCentre, kCap);
    addGreyStop(top, 0.0, 0.20);
    addGreyStop(top, 0.6, 0.08);
    addGreyStop(top, 1.0, 0.025);
    cairo_set_source(cr, top);
    cairo_arc(cr, kCentre, kCentre, kCap, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(top);
}

void pointer(cairo_t* cr, double angle)
{
    double ux, uy;
    direction(angle, ux, uy);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 3.0);
    cairo_set_source_rgb(cr, 0.98, 0.98, 0.98);
    cairo_move_to(cr, kCentre + ux * 7.0, kCentre + uy * 7.0);
    cairo_line_to(cr, kCentre + ux * (kSkirt - 1.5), kCentre + uy * (kSkirt - 1.5));
    cairo_stroke(cr);
}

// A soft gloss that stays where the light is, over whatever the knob shows.
void gloss(cairo_t* cr)
{
    cairo_save(cr);
    cairo_translate(cr, kCentre - 7.5, kCentre - 9.0);
    cairo_scale(cr, 1.0, 0.7);
    cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 9.0);
    addGreyStop(p, 0.0, 1.0, 0.22);
    addGreyStop(p, 1.0, 1.0, 0.0);
    cairo_set_source(cr, p);
    cairo_arc(cr, 0, 0, 9.0, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

void knobPicture(cairo_t* cr, double angle)
{
    ticks(cr);
    softDisc(cr, kCentre + kShadowDx * 3.5, kCentre + kShadowDy * 3.5, kSkirt - 3.0, kSkirt + 4.0, 0.55);
    skirt(cr, angle);
    cap(cr);
    pointer(cr, angle);
    gloss(cr);
}

} // namespace

double knobAngleDegrees(int picture)
{
    return -135.0 + 270.0 * picture / (kKnobPictures - 1);
}

Surface drawKnobStrip()
{
    Surface surface = makeSurface(CAIRO_FORMAT_ARGB32, kKnobSize, kKnobSize * kKnobPictures);
    Context context = makeContext(surface.get());
    cairo_t* cr = context.get();
    for (int i = 0; i < kKnobPictures; ++i) {
        cairo_save(cr);
        cairo_rectangle(cr, 0, i * kKnobSize, kKnobSize, kKnobSize);
        cairo_clip(cr);
        cairo_translate(cr, 0, i * kKnobSize);
        knobPicture(cr, knobAngleDegrees(i));
        cairo_restore(cr);
    }
    return surface;
}

} // namespace editor_art
