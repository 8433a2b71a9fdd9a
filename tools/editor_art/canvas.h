// Owning handles for cairo objects and the few painting helpers that every
// image shares.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace editor_art {

struct SurfaceRelease {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextRelease {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using Context = std::unique_ptr<cairo_t, ContextRelease>;

// A cleared image surface; throws when cairo cannot make one.
Surface makeSurface(cairo_format_t format, int width, int height);
Context makeContext(cairo_surface_t* surface);

struct Rgb {
    double r, g, b;
};

// Writes every pixel of an RGB24 surface from a function of its centre
// (x + 0.5, y + 0.5); components are clamped and rounded to 8 bits.
void fillPixels(cairo_surface_t* surface, const std::function<Rgb(int x, int y)>& colourAt);

// The light comes from the upper left everywhere: highlights sit up-left,
// shadows fall down-right by this much per pixel of height.
inline constexpr double kShadowDx = 0.6, kShadowDy = 0.8;

// A round soft shadow: darkness `alpha` inside `inner`, fading to exactly
// nothing at `outer`.
void softDisc(cairo_t* cr, double cx, double cy, double inner, double outer, double alpha);

// A radial gradient stop list in one call: offsets with grey levels.
void addGreyStop(cairo_pattern_t* p, double offset, double grey, double alpha = 1.0);

} // namespace editor_art
