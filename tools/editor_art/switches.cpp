/*
 * Draws the two switch strips. drawSwitch makes an ARGB32 surface two pictures tall. For each
 * PictureSpec it clips to that picture's band, moves the origin down to it, and paints the lamp
 * first and the toggle after it. Inside a picture all coordinates are local to the band, with kMid
 * as its centre line. toggle and lamp build each part from shadow to highlight as gradient-filled
 * paths, and each pattern is destroyed right after the fill that uses it.
 */
#include "tools/editor_art/switches.h"

#include <cmath>

namespace editor_art {

namespace {

// 20 for the 40-pixel picture; the nut, bushing, lamp and the root of the lever all sit on this
// line.
constexpr double kMid = kSwitchPictureHeight / 2.0;
// Lever and lamp centres within a picture. The faceplate's LEAD and POWER
// labels are centred over the levers.
constexpr double kLeadLever = 28.0, kLeadLamp = 62.0;
constexpr double kPowerLamp = 22.0, kPowerLever = 54.5;

constexpr double kLeverLength = 12.0, kBall = 3.0;
constexpr double kNut = 7.5;
constexpr double kBezel = 9.5, kLens = 6.8, kGlow = 17.0;

struct LampColours {
    Rgb litCore, litEdge, darkCentre, darkEdge;
};
// Colours in field order: lit core, lit edge, dark centre, dark edge.
const LampColours kBlue{{0.80, 0.92, 1.00}, {0.08, 0.32, 0.95}, {0.07, 0.10, 0.26}, {0.01, 0.02, 0.07}};
const LampColours kRed{{1.00, 0.88, 0.78}, {0.90, 0.06, 0.04}, {0.24, 0.05, 0.05}, {0.06, 0.01, 0.01}};

void stop(cairo_pattern_t* p, double at, const Rgb& c, double alpha = 1.0)
{
    cairo_pattern_add_color_stop_rgba(p, at, c.r, c.g, c.b, alpha);
}

// Polished metal lit from the upper left: a diagonal gradient over the
// shape's bounding square.
cairo_pattern_t* chrome(double cx, double cy, double r)
{
    // The gradient runs from (cx - r, cy - r) to (cx + r, cy + r). It is brightest, 0.95, at the
    // upper left and darkest, 0.30, at the lower right, with a dip to 0.42 and a rise to 0.62 in
    // between for a polished band.
    cairo_pattern_t* p = cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r);
    addGreyStop(p, 0.0, 0.95);
    addGreyStop(p, 0.35, 0.70);
    addGreyStop(p, 0.55, 0.42);
    addGreyStop(p, 0.8, 0.62);
    addGreyStop(p, 1.0, 0.30);
    return p;
}

void hexagon(cairo_t* cr, double cx, double cy, double r)
{
    cairo_new_path(cr);
    for (int k = 0; k < 6; ++k) {
        // Starting at 30 degrees in steps of 60 puts vertices straight up and straight down, so
        // the left and right sides are vertical flats. The first cairo_line_to, with no current
        // point, acts as a move.
        const double a = M_PI / 6 + k * M_PI / 3;
        cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

// The lever's outline: a bat widening from the bushing to a round tip. Both
// parts run clockwise, as cairo_arc does, so they fill as one shape.
void leverPath(cairo_t* cr, double cx, double tipY)
{
    // The sign of side keeps the outline turning the same way on screen whether the tip is above
    // or below the centre.
    const double side = tipY < kMid ? 1.0 : -1.0;
    cairo_new_path(cr);
    cairo_move_to(cr, cx - side * 1.9, kMid);
    cairo_line_to(cr, cx - side * 2.6, tipY);
    cairo_line_to(cr, cx + side * 2.6, tipY);
    cairo_line_to(cr, cx + side * 1.9, kMid);
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, tipY, kBall, 0, 2 * M_PI);
}

void toggle(cairo_t* cr, double cx, bool up)
{
    // With kMid = 20 the tip lies at 8 when up and 32 when down.
    const double tipY = kMid + (up ? -kLeverLength : kLeverLength);

    // The nut's shadow is offset down and right, away from the upper-left light.
    softDisc(cr, cx + 1.2, kMid + 1.6, kNut - 2.0, kNut + 2.0, 0.5);
    // The raised lever throws a longer shadow than the nut.
    cairo_save(cr);
    cairo_translate(cr, 2.0, 2.4);
    // Three passes at alpha 0.13, each a stroke (widths 2.0, 1.3, 0.6) plus a fill, stack up. The
    // shadow is darkest over the lever's shape and fades towards the edge that only the widest
    // stroke reaches.
    for (int k = 0; k < 3; ++k) {
        leverPath(cr, cx, tipY);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.13);
        cairo_set_line_width(cr, 2.0 - 0.7 * k);
        cairo_stroke_preserve(cr);
        cairo_fill(cr);
    }
    cairo_restore(cr);

    cairo_pattern_t* nut = chrome(cx, kMid, kNut);
    cairo_set_source(cr, nut);
    hexagon(cr, cx, kMid, kNut);
    // fill_preserve keeps the hexagon path, so the thin dark outline traces the same edge.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(nut);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_set_line_width(cr, 0.7);
    cairo_stroke(cr);

    // The threaded bushing, a ring turned the other way so it reads as a
    // separate step.
    cairo_pattern_t* bush = cairo_pattern_create_linear(cx - 5, kMid - 5, cx + 5, kMid + 5);
    addGreyStop(bush, 0.0, 0.38);
    addGreyStop(bush, 1.0, 0.90);
    cairo_set_source(cr, bush);
    cairo_arc(cr, cx, kMid, 5.0, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(bush);
    // The dark disc of radius 3 leaves a 2-pixel ring of the bushing gradient (radii 3 to 5). The
    // lever root, 1.9 pixels each side of centre, is drawn over it next.
    cairo_set_source_rgb(cr, 0.08, 0.08, 0.09);
    cairo_arc(cr, cx, kMid, 3.0, 0, 2 * M_PI);
    cairo_fill(cr);

    // Both ends lie at y = 0, so the shade varies only across x from cx - 3 to cx + 3, like a
    // cylinder with its highlight left of centre at 0.25.
    cairo_pattern_t* bat = cairo_pattern_create_linear(cx - kBall, 0, cx + kBall, 0);
    addGreyStop(bat, 0.0, 0.32);
    addGreyStop(bat, 0.25, 0.95);
    addGreyStop(bat, 0.45, 0.68);
    addGreyStop(bat, 0.75, 0.22);
    addGreyStop(bat, 1.0, 0.38);
    cairo_set_source(cr, bat);
    leverPath(cr, cx, tipY);
    cairo_fill(cr);
    cairo_pattern_destroy(bat);
    // The rounded tip catches the light on its upper left.
    cairo_pattern_t* ball = cairo_pattern_create_radial(cx - 1.2, tipY - 1.3, 0.2, cx, tipY, kBall);
    addGreyStop(ball, 0.0, 1.0, 0.95);
    addGreyStop(ball, 1.0, 1.0, 0.0);
    cairo_set_source(cr, ball);
    cairo_arc(cr, cx, tipY, kBall, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(ball);
}

void lamp(cairo_t* cr, double cx, const LampColours& c, bool lit)
{
    if (lit) {
        // The glow spreads from the lens edge (6.8) out to 17 in the lit edge colour. It is
        // painted first, so the bezel covers its inner part.
        cairo_pattern_t* glow = cairo_pattern_create_radial(cx, kMid, kLens, cx, kMid, kGlow);
        stop(glow, 0.0, c.litEdge, 0.55);
        stop(glow, 0.4, c.litEdge, 0.2);
        stop(glow, 1.0, c.litEdge, 0.0);
        cairo_set_source(cr, glow);
        cairo_arc(cr, cx, kMid, kGlow, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
    }
    // A lit lamp gets a lighter shadow, 0.3 against 0.5, over its glow.
    softDisc(cr, cx + 1.2, kMid + 1.6, kBezel - 2.0, kBezel + 2.0, lit ? 0.3 : 0.5);

    cairo_pattern_t* bezel = chrome(cx, kMid, kBezel);
    cairo_set_source(cr, bezel);
    cairo_arc(cr, cx, kMid, kBezel, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(bezel);
    // The bezel's inner wall: shaded at the top, lit at the bottom.
    cairo_pattern_t* wall = cairo_pattern_create_linear(cx, kMid - kLens - 1, cx, kMid + kLens + 1);
    addGreyStop(wall, 0.0, 0.15);
    addGreyStop(wall, 1.0, 0.85);
    cairo_set_source(cr, wall);
    // This disc has radius 7.8. The lens of 6.8 drawn over it leaves a 1-pixel wall, and the
    // chrome bezel shows from 7.8 to 9.5.
    cairo_arc(cr, cx, kMid, kLens + 1.0, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(wall);

    cairo_pattern_t* lens = cairo_pattern_create_radial(cx - 1.0, kMid - 1.2, 0.5, cx, kMid, kLens);
    if (lit) {
        stop(lens, 0.0, c.litCore);
        // The middle stop is the average of core and edge in each channel. For blue, red is (0.80
        // + 0.08) / 2 = 0.44.
        stop(lens, 0.45, {(c.litCore.r + c.litEdge.r) / 2, (c.litCore.g + c.litEdge.g) / 2,
                          (c.litCore.b + c.litEdge.b) / 2});
        stop(lens, 1.0, c.litEdge);
    } else {
        stop(lens, 0.0, c.darkCentre);
        stop(lens, 1.0, c.darkEdge);
    }
    cairo_set_source(cr, lens);
    cairo_arc(cr, cx, kMid, kLens, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(lens);

    // Facets of the jewel: six faint spokes, and a glint up-left.
    cairo_set_line_width(cr, 0.6);
    cairo_set_source_rgba(cr, 1, 1, 1, lit ? 0.25 : 0.10);
    for (int k = 0; k < 6; ++k) {
        // The spokes share the hexagon's angles and run from 1.6 pixels out to 0.6 inside the lens
        // rim. Each cairo_move_to starts a new segment, so one stroke draws all six.
        const double a = k * M_PI / 3 + M_PI / 6;
        cairo_move_to(cr, cx + 1.6 * std::cos(a), kMid + 1.6 * std::sin(a));
        cairo_line_to(cr, cx + (kLens - 0.6) * std::cos(a), kMid + (kLens - 0.6) * std::sin(a));
    }
    cairo_stroke(cr);
    // The glint centre lies about 3.8 pixels from the lamp centre. Adding its radius of 2.4 gives
    // about 6.2, which keeps it within the lens radius of 6.8.
    cairo_pattern_t* glint = cairo_pattern_create_radial(cx - 2.6, kMid - 2.8, 0, cx - 2.6, kMid - 2.8, 2.4);
    addGreyStop(glint, 0.0, 1.0, 0.85);
    addGreyStop(glint, 1.0, 1.0, 0.0);
    cairo_set_source(cr, glint);
    cairo_arc(cr, cx - 2.6, kMid - 2.8, 2.4, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(glint);
}

struct PictureSpec {
    // x centres of lever and lamp within the picture; leverUp and lampLit choose what it shows.
    double lever, lampX;
    const LampColours* colours;
    bool leverUp, lampLit;
};

Surface drawSwitch(const PictureSpec& upper, const PictureSpec& lower)
{
    // 80 pixels tall: the upper picture covers rows 0 to 39 and the lower one rows 40 to 79.
    Surface surface = makeSurface(CAIRO_FORMAT_ARGB32, kSwitchWidth, 2 * kSwitchPictureHeight);
    Context context = makeContext(surface.get());
    cairo_t* cr = context.get();
    int row = 0;
    for (const PictureSpec* p : {&upper, &lower}) {
        // The save/restore pair keeps each picture's clip and offset from carrying into the next.
        cairo_save(cr);
        cairo_rectangle(cr, 0, row, kSwitchWidth, kSwitchPictureHeight);
        cairo_clip(cr);
        cairo_translate(cr, 0, row);
        lamp(cr, p->lampX, *p->colours, p->lampLit);
        toggle(cr, p->lever, p->leverUp);
        cairo_restore(cr);
        row += kSwitchPictureHeight;
    }
    return surface;
}

} // namespace

Surface drawLeadSwitch()
{
    // Both pictures share the lever at x 28 and the blue lamp at x 62; only the two state flags
    // differ.
    return drawSwitch({kLeadLever, kLeadLamp, &kBlue, false, false}, {kLeadLever, kLeadLamp, &kBlue, true, true});
}

Surface drawPowerSwitch()
{
    // Here the lamp, at x 22, sits left of the lever at 54.5, the reverse of the lead switch's
    // layout.
    return drawSwitch({kPowerLever, kPowerLamp, &kRed, true, true}, {kPowerLever, kPowerLamp, &kRed, false, false});
}

} // namespace editor_art
