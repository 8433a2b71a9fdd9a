/*
 * Turns cairo creation failures into exceptions and supplies the painting helpers every image
 * shares. makeSurface and makeContext check the new object's status, because cairo reports failure
 * through that status. fillPixels writes image memory directly between a flush and a mark-dirty.
 * softDisc fills a disc with a radial fade.
 */
#include "tools/editor_art/canvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace editor_art {

Surface makeSurface(cairo_format_t format, int width, int height)
{
    Surface s(cairo_image_surface_create(format, width, height));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cairo cannot create a surface");
    return s;
}

Context makeContext(cairo_surface_t* surface)
{
    Context cr(cairo_create(surface));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cairo cannot create a context");
    return cr;
}

namespace {

std::uint32_t channel(double v)
{
    // The value is clamped before scaling, so 1.2 gives 255, -0.1 gives 0, and 0.5 rounds 127.5 up
    // to 128.
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

} // namespace

void fillPixels(cairo_surface_t* surface, const std::function<Rgb(int x, int y)>& colourAt)
{
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    for (int y = 0; y < height; ++y) {
        // Rows start stride bytes apart, and the stride may exceed width * 4.
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            const Rgb c = colourAt(x, y);
            // This builds a native-endian 32-bit pixel: the unused top byte is set, then red,
            // green and blue bytes follow.
            row[x] = 0xff000000u | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
        }
    }
    cairo_surface_mark_dirty(surface);
}

void softDisc(cairo_t* cr, double cx, double cy, double inner, double outer, double alpha)
{
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0.0, cx, cy, outer);
    // k is where the flat core ends, as a fraction of the radius; a screw's inner 4.2 and outer
    // 7.4 give about 0.57.
    const double k = inner / outer;
    cairo_pattern_add_color_stop_rgba(p, 0.0, 0, 0, 0, alpha);
    cairo_pattern_add_color_stop_rgba(p, k, 0, 0, 0, alpha);
    // A smooth shoulder rather than a straight ramp, so the edge of the
    // shadow does not show as a ring.
    for (int i = 1; i <= 4; ++i) {
        const double t = i / 5.0;
        // The stops at t = 0.2, 0.4, 0.6 and 0.8 get about 0.90, 0.65, 0.35 and 0.10 of alpha.
        const double fall = 0.5 + 0.5 * std::cos(t * M_PI);
        cairo_pattern_add_color_stop_rgba(p, k + (1.0 - k) * t, 0, 0, 0, alpha * fall);
    }
    cairo_pattern_add_color_stop_rgba(p, 1.0, 0, 0, 0, 0.0);
    cairo_set_source(cr, p);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, outer, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void addGreyStop(cairo_pattern_t* p, double offset, double grey, double alpha)
{
    cairo_pattern_add_color_stop_rgba(p, offset, grey, grey, grey, alpha);
}

} // namespace editor_art
