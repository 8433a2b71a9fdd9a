// The committed editor images as the editor uses them: the sizes and pixel
// formats it loads, the knob pictures it selects by value, and the places on
// the faceplate where its controls sit.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// These are values of the PNG header's colour-type byte: RGB without alpha, and RGB with alpha.
constexpr int kRgb = 2, kRgba = 6;  // PNG colour types

struct Image {
    int width = 0, height = 0;
    int bitDepth = 0, colourType = -1;
    std::vector<std::uint8_t> rgba;  // straight alpha, 255 where the file has none

    // Rows are width * 4 bytes apart. The index is widened to size_t before multiplying, and the
    // returned pointer addresses R, G, B, A in that order.
    const std::uint8_t* at(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

Image load(const std::string& name)
{
    const std::string path = std::string(KORVANE_RESOURCES_DIR) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing file leaves the vector empty. 33 bytes is the 8-byte signature plus the whole
    // header chunk (4-byte length, 4-byte name, 13 data bytes, 4-byte CRC), so bytes 24 and 25 are
    // guaranteed to exist.
    if (bytes.size() < 33)
        throw std::runtime_error("cannot read " + path);
    Image image;
    // The header chunk comes first: bit depth and colour type follow the
    // signature, chunk length, chunk name, width and height.
    image.bitDepth = bytes[24];
    image.colourType = bytes[25];

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    // libpng parses the header again and rejects data that is not a PNG.
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        throw std::runtime_error("not a PNG: " + path);
    // Asking for RGBA makes libpng expand files without alpha to opaque 255, so every image is
    // read the same way whatever colour type was recorded above.
    png.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    // PNG_IMAGE_SIZE follows the RGBA format just set, giving width * height * 4 bytes. The row
    // stride of 0 passed below means tightly packed rows.
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr))
        throw std::runtime_error("cannot decode " + path);
    return image;
}

const Image& cached(const std::string& name)
{
    // Each file is decoded once per run. The first empty slot takes a new name, so six distinct
    // files fit and a seventh throws. References stay valid because the array is static and slots
    // are never reassigned to another name.
    static std::array<std::pair<std::string, Image>, 6> images;
    for (auto& [n, image] : images) {
        if (n == name)
            return image;
        if (n.empty()) {
            n = name;
            image = load(name);
            return image;
        }
    }
    throw std::logic_error("more images than the cache holds");
}

const std::array<const char*, 2> kBackgrounds{"background_korvane.png", "background_blazewound.png"};

bool printed(const std::uint8_t* p)
{
    // A pixel counts as white print when all three colour channels exceed 200. Alpha is ignored
    // here, so callers test it themselves where it matters.
    return std::min({p[0], p[1], p[2]}) > 200;
}

struct Rect {
    int left, top, right, bottom;  // right and bottom exclusive
};

// The box of white print inside `window`; empty (left > right) when none.
Rect inkBox(const Image& image, const Rect& window)
{
    // The box starts inverted, with left past right and top past bottom, so the first printed
    // pixel sets all four edges. With no print it stays inverted, which callers detect with left >
    // right.
    Rect box{window.right, window.bottom, window.left - 1, window.top - 1};
    for (int y = window.top; y < window.bottom; ++y)
        for (int x = window.left; x < window.right; ++x)
            if (printed(image.at(x, y))) {
                box.left = std::min(box.left, x);
                // Unlike the window, the result's right and bottom are inclusive: they hold the
                // last printed column and row.
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

TEST(EditorImages, HaveTheSizesAndPixelFormatsTheEditorLoads)
{
    struct Case {
        const char* name;
        int width, height, colourType;
    };
    // knob.png is a vertical strip of 135 square pictures, so its height is 135 * 88 = 11880.
    const Case cases[] = {
        {"background_korvane.png", 630, 315, kRgb},    {"background_blazewound.png", 630, 315, kRgb},
        {"knob.png", 88, 135 * 88, kRgba},              {"switch_lead.png", 84, 80, kRgba},
        {"switch_power.png", 84, 80, kRgba},            {"about.png", 330, 125, kRgb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image& image = cached(c.name);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.bitDepth, 8);
        EXPECT_EQ(image.colourType, c.colourType);
    }
}

// The pointer is the only white on the knob inside the tick ring; its
// centre of mass gives the direction it points.
TEST(EditorImages, KnobPointerTurnsEvenlyFromSevenThirtyToFourThirty)
{
    const Image& strip = cached("knob.png");
    // This is the centre of each 88 x 88 picture. Pixels are measured from it at their own
    // centres, x + 0.5 and y + 0.5.
    constexpr double c = 44.0;
    for (int picture = 0; picture < 135; ++picture) {
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < 88; ++y)
            for (int x = 0; x < 88; ++x) {
                const double dx = x + 0.5 - c, dy = y + 0.5 - c;
                const std::uint8_t* p = strip.at(x, picture * 88 + y);
                // Only bright, nearly opaque pixels within radius 30 of the centre count toward
                // the pointer's centre of mass.
                if (std::hypot(dx, dy) < 30.0 && printed(p) && p[3] > 200) {
                    sx += dx;
                    sy += dy;
                    ++n;
                }
            }
        ASSERT_GT(n, 20) << "picture " << picture << " has no pointer";
        // atan2(sx, -sy) measures clockwise from straight up, with y growing downward. A pointer
        // straight up gives 0, one pointing right gives 90, and one pointing lower left gives
        // -135.
        const double degrees = std::atan2(sx, -sy) * 180.0 / M_PI;
        // The 270-degree sweep is spread over 134 steps, about 2.01 degrees each: picture 0 at
        // -135, picture 67 at 0, picture 134 at +135, each within 1 degree.
        EXPECT_NEAR(degrees, -135.0 + 270.0 * picture / 134.0, 1.0) << "picture " << picture;
    }
}

// What is not artwork must be fully transparent, or the editor would show a
// haze or a cut edge over the faceplate.
TEST(EditorImages, KnobAndSwitchPicturesAreTransparentAroundTheirArtwork)
{
    const Image& strip = cached("knob.png");
    for (int picture = 0; picture < 135; ++picture)
        for (int y = 0; y < 88; ++y)
            for (int x = 0; x < 88; ++x)
                if (std::hypot(x + 0.5 - 44.0, y + 0.5 - 44.0) > 42.0) {
                    ASSERT_EQ(strip.at(x, picture * 88 + y)[3], 0) << "knob picture " << picture << " at " << x
                                                                   << ", " << y;
                }

    for (const char* name : {"switch_lead.png", "switch_power.png"}) {
        const Image& image = cached(name);
        // Each switch image stacks two 84 x 40 pictures, and only their one-pixel border is
        // checked.
        for (int picture = 0; picture < 2; ++picture) {
            const int top = picture * 40;
            for (int x = 0; x < 84; ++x) {
                ASSERT_EQ(image.at(x, top)[3], 0) << name << " picture " << picture << " top row at " << x;
                ASSERT_EQ(image.at(x, top + 39)[3], 0) << name << " picture " << picture << " bottom row at " << x;
            }
            for (int y = top; y < top + 40; ++y) {
                ASSERT_EQ(image.at(0, y)[3], 0) << name << " left column at " << y;
                ASSERT_EQ(image.at(83, y)[3], 0) << name << " right column at " << y;
            }
        }
    }
}

// A switch shows its upper picture at 0. LEAD (channel) lights blue in its
// lower picture; POWER (bypass) is lit red at 0 and dark when bypassed. The
// lever stands up when the lamp is lit.
TEST(EditorImages, SwitchPicturesShowTheirStates)
{
    struct Case {
        const char* name;
        int picture;
        int lampX, leverX;
        bool lit;
        int channel;  // of the lamp's colour
    };
    const Case cases[] = {
        {"switch_lead.png", 0, 62, 28, false, 2},
        {"switch_lead.png", 1, 62, 28, true, 2},
        {"switch_power.png", 0, 22, 54, true, 0},
        {"switch_power.png", 1, 22, 54, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " picture " + std::to_string(c.picture));
        const Image& image = cached(c.name);
        const int top = c.picture * 40;
        double lamp = 0, other = 0;
        // This samples a 7 x 7 block around the lamp, rows 17 to 23. Dividing each sample by 49
        // makes lamp and other the block's mean in their channels.
        for (int y = 17; y < 24; ++y)
            for (int x = c.lampX - 3; x <= c.lampX + 3; ++x) {
                const std::uint8_t* p = image.at(x, top + y);
                lamp += p[c.channel] / 49.0;
                // 2 - channel picks blue when the lamp is red (channel 0) and red when it is blue
                // (channel 2), so a lit lamp must lead the opposite primary.
                other += p[2 - c.channel] / 49.0;
            }
        // A lit lamp needs a mean above 160 and at least 40 over the other primary. An unlit lamp
        // only has to stay below 90.
        if (c.lit) {
            EXPECT_GT(lamp, 160.0);
            EXPECT_GT(lamp, other + 40.0) << "the lamp has the wrong colour";
        } else {
            EXPECT_LT(lamp, 90.0);
        }

        int above = 0, below = 0;
        // This counts opaque pixels in the lever's column over rows 3 to 10 and the mirrored rows
        // 29 to 36. More than 4 of the 8 means the lever reaches that side.
        for (int y = 3; y < 11; ++y) {
            above += image.at(c.leverX, top + y)[3] > 200;
            below += image.at(c.leverX, top + 39 - y)[3] > 200;
        }
        EXPECT_EQ(above > 4, c.lit) << "lever above the nut in " << above << " rows";
        EXPECT_EQ(below > 4, !c.lit) << "lever below the nut in " << below << " rows";
    }
}

// Labels: white capitals on exactly these rows, centred over their controls.
TEST(EditorImages, FaceplateLabelsSitAboveTheirControls)
{
    struct Label {
        const char* text;
        double centreX;
        int top, bottom;  // inclusive rows
    };
    const Label labels[] = {
        {"PREAMP", 95, 21, 28},   {"BASS", 205, 21, 28},    {"MIDDLE", 315, 21, 28}, {"TREBLE", 425, 21, 28},
        {"POWERAMP", 535, 21, 28}, {"INPUT", 205, 162, 169}, {"THUMP", 315, 162, 169}, {"OUTPUT", 425, 162, 169},
        {"LEAD", 60.5, 222, 229}, {"POWER", 569, 222, 229},   {"CAB", 185.5, 292, 299},
    };
    for (const char* name : kBackgrounds) {
        const Image& image = cached(name);
        for (const Label& l : labels) {
            SCOPED_TRACE(std::string(name) + " " + l.text);
            // The centre is truncated, so 60.5 searches from 60. For PREAMP the window covers
            // columns 60 to 129 and rows 16 to 33: 35 columns either side and 5 rows beyond the
            // expected ink.
            const int x = static_cast<int>(l.centreX);
            const Rect box = inkBox(image, {x - 35, l.top - 5, x + 35, l.bottom + 6});
            ASSERT_LE(box.left, box.right) << "no label";
            EXPECT_EQ(box.top, l.top);
            EXPECT_EQ(box.bottom, l.bottom);
            // box.right is inclusive, so the ink spans left to right + 1 and its midpoint is (left
            // + right + 1) / 2, allowed 2 pixels of slack.
            EXPECT_NEAR((box.left + box.right + 1) / 2.0, l.centreX, 2.0);
        }
    }
}

// The value fields draw white text on the plain faceplate, the cabinet menu
// on the black display field: nothing may be printed there.
TEST(EditorImages, ValueFieldsAndCabinetDisplayAreClear)
{
    const Rect fields[] = {
        {74, 117, 118, 130},  {184, 117, 228, 130}, {294, 117, 338, 130}, {404, 117, 448, 130},
        {514, 117, 558, 130}, {184, 257, 228, 270}, {294, 257, 338, 270}, {404, 257, 448, 270},
    };
    // This is the plain plate colour per channel. Every field pixel must stay within 35 of it, so
    // texture variation passes but white print fails.
    constexpr int metal[3] = {175, 100, 140};
    const Rect display{209, 286, 421, 307};
    const Rect menu{213, 287, 417, 306};
    for (const char* name : kBackgrounds) {
        const Image& image = cached(name);
        for (const Rect& f : fields)
            for (int y = f.top; y < f.bottom; ++y)
                for (int x = f.left; x < f.right; ++x)
                    for (int ch = 0; ch < 3; ++ch)
                        ASSERT_NEAR(image.at(x, y)[ch], metal[ch], 35) << name << " value field at " << x << ", " << y;
        for (int y = display.top; y < display.bottom; ++y)
            for (int x = display.left; x < display.right; ++x) {
                const bool underMenu = x >= menu.left && x < menu.right && y >= menu.top && y < menu.bottom;
                // Inside the menu area every channel must be 0. The rim ring around it may reach
                // 160.
                const int limit = underMenu ? 0 : 160;
                const std::uint8_t* p = image.at(x, y);
                ASSERT_LE(std::max({p[0], p[1], p[2]}), limit) << name << " display at " << x << ", " << y;
            }
    }
}

TEST(EditorImages, BackgroundsDifferOnlyInTheVariantCaption)
{
    const Image& base = cached("background_korvane.png");
    const Image& variant = cached("background_blazewound.png");
    // Equal byte counts are required before pixels are compared; the size test separately pins
    // both backgrounds to 630 x 315.
    ASSERT_EQ(base.rgba.size(), variant.rgba.size());
    const Rect caption{485, 203, 595, 210};
    for (int y = 0; y < base.height; ++y)
        for (int x = 0; x < base.width; ++x) {
            const bool inCaption = x >= caption.left && x < caption.right && y >= caption.top && y < caption.bottom;
            if (!inCaption) {
                // Only the three colour bytes of each pixel outside the caption rectangle are
                // compared.
                ASSERT_TRUE(std::equal(base.at(x, y), base.at(x, y) + 3, variant.at(x, y))) << x << ", " << y;
            }
        }
    // An inverted ink box means the base plate has no white print in the caption area.
    EXPECT_GT(inkBox(base, caption).left, inkBox(base, caption).right) << "the base faceplate has a caption";
    const Rect ink = inkBox(variant, caption);
    ASSERT_LE(ink.left, ink.right) << "the variant faceplate has no caption";
    // These are inclusive rows 204 to 208, five rows of caption print.
    EXPECT_EQ(ink.top, 204);
    EXPECT_EQ(ink.bottom, 208);
}

} // namespace
