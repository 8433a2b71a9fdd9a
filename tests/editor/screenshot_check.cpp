// Checks a screenshot of the editor in a real window against the images it
// is drawn from: the faceplate where no control is, each knob showing the
// picture of its value, the lamps of the two switches, white text in the
// value fields and the cabinet display, of about the width the expected
// text has in its font.
//
//   korvane_screenshot_check SHOT.png RESOURCES_DIR BACKGROUND.png CABINET_TEXT TAG=VALUE...
//
// TAG=VALUE gives the parameter values the editor was opened with (knob
// tags 1 to 8, switch tags 0 and 10); unnamed ones are at their defaults.
// CABINET_TEXT "red:TEXT" expects the text in red (the block-size
// warning); "about" checks only that the about panel shows. --text-slack
// widens how far a text's width may be from cairo's measure (3 pixels).
//
//   korvane_screenshot_check --agree SHOT.png OTHER.png
//
// compares two shots of the same state (Linux and Windows) everywhere but
// in the text fields.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "gui/core/bitmap.h"
#include "gui/core/geometry.h"

using gui::CRect;
using gui::Image;

namespace {

int failures = 0;

void check(bool ok, const std::string& what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok)
        ++failures;
}

Image load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Image image;
    if (!gui::decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image)) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(2);
    }
    return image;
}

uint32_t channel(uint32_t pixel, int shift)
{
    return (pixel >> shift) & 0xFF;
}

// Premultiplied source over an opaque destination, per channel.
uint32_t over(uint32_t src, uint32_t dst)
{
    const uint32_t a = channel(src, 24);
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0})
        out |= std::min(255u, channel(src, shift) + (channel(dst, shift) * (255 - a) + 127) / 255) << shift;
    return out;
}

// Mean absolute difference per channel between the shot and the faceplate
// with `layer` (a picture starting at row `sourceRow`, or none) over it.
double difference(const Image& shot, const Image& background, const Image* layer, int sourceRow, const CRect& r)
{
    double sum = 0.0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            uint32_t expected = background.pixels[static_cast<size_t>(y * background.width + x)];
            if (layer != nullptr) {
                const int lx = x - r.left, ly = sourceRow + y - r.top;
                expected = over(layer->pixels[static_cast<size_t>(ly * layer->width + lx)], expected);
            }
            const uint32_t got = shot.pixels[static_cast<size_t>(y * shot.width + x)];
            for (int shift : {16, 8, 0})
                sum += std::abs(static_cast<int>(channel(got, shift)) - static_cast<int>(channel(expected, shift)));
        }
    }
    return sum / (3.0 * r.width() * r.height());
}

double luminance(uint32_t p)
{
    return 0.299 * channel(p, 16) + 0.587 * channel(p, 8) + 0.114 * channel(p, 0);
}

enum class Ink { white, red, other };

// Columns holding text the faceplate does not have: bright in the shot,
// dark in the faceplate. Answers the width they span, 0 for none.
int textWidth(const Image& shot, const Image& background, const CRect& r, Ink& ink)
{
    int left = r.right, right = r.left - 1, count = 0;
    double red = 0, green = 0, blue = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t got = shot.pixels[static_cast<size_t>(y * shot.width + x)];
            const uint32_t under = background.pixels[static_cast<size_t>(y * background.width + x)];
            if (luminance(got) > luminance(under) + 60.0 && std::max({channel(got, 16), channel(got, 8)}) > 150) {
                left = std::min(left, x);
                right = std::max(right, x);
                red += channel(got, 16);
                green += channel(got, 8);
                blue += channel(got, 0);
                ++count;
            }
        }
    }
    ink = Ink::other;
    if (count > 0 && green / count > 150 && blue / count > 150 && red / count > 150)
        ink = Ink::white;
    else if (count > 0 && red / count > 150 && green / count < 90 && blue / count < 90)
        ink = Ink::red;
    return count < 6 ? 0 : right - left + 1;
}

// The width of `text` in the editor's font (Arial, or its metric twin).
double expectedWidth(const std::string& text, double pixels)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(s);
    cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, pixels);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return extents.width;
}

// Each knob with its value field below it.
const struct {
    int tag;
    CRect rect;
    CRect field;
} knobs[] = {
    {3, {51, 27, 139, 115}, {74, 117, 118, 130}},    {4, {161, 27, 249, 115}, {184, 117, 228, 130}},
    {5, {271, 27, 359, 115}, {294, 117, 338, 130}},  {6, {381, 27, 469, 115}, {404, 117, 448, 130}},
    {7, {491, 27, 579, 115}, {514, 117, 558, 130}},  {1, {161, 167, 249, 255}, {184, 257, 228, 270}},
    {2, {271, 167, 359, 255}, {294, 257, 338, 270}}, {8, {381, 167, 469, 255}, {404, 257, 448, 270}},
};
const CRect cabinetDisplay{213, 287, 417, 306};

// Two shots of the same editor state from different systems agree
// everywhere but where text is drawn: the fonts are the systems' own.
int agree(const Image& a, const Image& b)
{
    check(a.width == b.width && a.height == b.height, "the shots have the same size");
    if (failures != 0)
        return 1;
    int worst = 0;
    long differing = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const bool text = cabinetDisplay.contains({x, y}) ||
                              std::any_of(std::begin(knobs), std::end(knobs),
                                          [&](const auto& k) { return k.field.contains({x, y}); });
            if (text)
                continue;
            const size_t i = static_cast<size_t>(y * a.width + x);
            for (int shift : {16, 8, 0}) {
                const int d = std::abs(static_cast<int>(channel(a.pixels[i], shift)) -
                                       static_cast<int>(channel(b.pixels[i], shift)));
                worst = std::max(worst, d);
                differing += d > 1 ? 1 : 0;
            }
        }
    }
    check(worst <= 2, "faceplate, knobs and switches agree outside the text (largest channel difference " +
                          std::to_string(worst) + ", " + std::to_string(differing) + " channels off by more than 1)");
    return failures == 0 ? 0 : 1;
}

std::string fieldText(int tag, float v)
{
    char text[32];
    if (tag == 1)
        std::snprintf(text, sizeof text, "%3.0f%%", 200.0 * v);
    else if (tag == 2)
        std::snprintf(text, sizeof text, "%4.0f Hz", 950.0 * v + 50.0);
    else
        std::snprintf(text, sizeof text, "%2.2f", 10.0 * v);
    // Leading blanks take no ink.
    return std::string(text).erase(0, std::string(text).find_first_not_of(' '));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--agree")
        return agree(load(argv[2]), load(argv[3]));
    // Text drawn by another system's font renderer may be a little
    // narrower or wider than cairo measures it here.
    double textSlack = 3.0;
    if (argc > 2 && std::string(argv[1]) == "--text-slack") {
        textSlack = std::atof(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc < 5) {
        std::fprintf(stderr, "usage: korvane_screenshot_check [--text-slack PX] SHOT.png RESOURCES_DIR BACKGROUND.png "
                             "CABINET_TEXT TAG=VALUE...\n"
                             "       korvane_screenshot_check --agree SHOT.png OTHER.png\n");
        return 2;
    }
    const Image shot = load(argv[1]);
    const std::string resources = argv[2];
    const Image background = load(argv[3]);
    const std::string cabinet = argv[4];
    std::map<int, float> values = {{0, 1.0f}, {10, 0.0f}};
    for (int tag = 1; tag <= 8; ++tag)
        values[tag] = 0.5f;
    for (int i = 5; i < argc; ++i) {
        const std::string a = argv[i];
        values[std::atoi(a.c_str())] = std::strtof(a.c_str() + a.find('=') + 1, nullptr);
    }
    if (cabinet == "about") {
        const Image about = load(resources + "/about.png");
        const CRect panel{150, 95, 480, 220};
        const double d = difference(shot, background, &about, 0, panel);
        check(d < 1.0, "the about panel shows at 150,95 (mean difference " + std::to_string(d) + ")");
        return failures == 0 ? 0 : 1;
    }
    const Image knob = load(resources + "/knob.png");
    const Image lead = load(resources + "/switch_lead.png");
    const Image power = load(resources + "/switch_power.png");

    check(shot.width == 630 && shot.height == 315, "the window is 630 x 315");
    if (failures != 0)
        return 1;

    // Faceplate between the knobs and at the leather strip's left end.
    for (const CRect& r : {CRect{141, 35, 159, 105}, CRect{251, 35, 269, 105}, CRect{5, 285, 150, 310}}) {
        const double d = difference(shot, background, nullptr, 0, r);
        check(d < 1.0, "faceplate unchanged at " + std::to_string(r.left) + "," + std::to_string(r.top) +
                           " (mean difference " + std::to_string(d) + ")");
    }
    // The faceplate's colour itself: pink-violet brushed metal.
    const uint32_t sample = shot.pixels[static_cast<size_t>(70 * shot.width + 150)];
    check(channel(sample, 16) > channel(sample, 8) + 30 && channel(sample, 0) > channel(sample, 8) + 10,
          "faceplate is pink-violet");

    for (const auto& k : knobs) {
        const int picture = static_cast<int>(std::floor(values[k.tag] * 134.0));
        const double right = difference(shot, background, &knob, picture * 88, k.rect);
        // The picture a quarter turn away must fit clearly worse.
        const int other = (picture + 34) % 135;
        const double wrong = difference(shot, background, &knob, other * 88, k.rect);
        check(right < 1.5 && wrong > 3.0 * right + 1.0,
              "knob " + std::to_string(k.tag) + " shows picture " + std::to_string(picture) + " (difference " +
                  std::to_string(right) + ", picture " + std::to_string(other) + ": " + std::to_string(wrong) + ")");
        Ink ink = Ink::other;
        const int width = textWidth(shot, background, k.field, ink);
        const std::string text = fieldText(k.tag, values[k.tag]);
        const double want = expectedWidth(text, 11.0);
        check(ink == Ink::white && std::abs(width - want) <= textSlack, "field under knob " + std::to_string(k.tag) +
                                                          " reads \"" + text + "\" (text " + std::to_string(width) +
                                                          " px wide, expected about " + std::to_string(want) + ")");
    }
    const struct {
        const char* name;
        int tag;
        CRect rect;
        const Image& image;
    } switches[] = {{"LEAD", 0, {32, 232, 116, 272}, lead}, {"POWER", 10, {514, 232, 598, 272}, power}};
    for (const auto& s : switches) {
        const int shown = values[s.tag] != 0.0f ? 40 : 0;
        const double right = difference(shot, background, &s.image, shown, s.rect);
        const double wrong = difference(shot, background, &s.image, 40 - shown, s.rect);
        check(right < 1.5 && wrong > 3.0 * right + 1.0, std::string(s.name) + " switch shows its " +
                                                            (shown != 0 ? "lower" : "upper") + " picture");
    }
    const bool warning = cabinet.rfind("red:", 0) == 0;
    const std::string shown = warning ? cabinet.substr(4) : cabinet;
    Ink ink = Ink::other;
    const int width = textWidth(shot, background, cabinetDisplay, ink);
    const double want = expectedWidth(shown, 12.0);
    check(ink == (warning ? Ink::red : Ink::white) && std::abs(width - want) <= textSlack,
          "cabinet display reads \"" + shown + "\" in " + (warning ? "red" : "white") + " (text " +
              std::to_string(width) + " px wide, expected about " + std::to_string(want) + ")");
    return failures == 0 ? 0 : 1;
}
