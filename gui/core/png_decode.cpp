// PNG decoding with libpng's simplified reading interface, which converts
// every colour type and bit depth to 8-bit RGBA for us.
#include <png.h>

#include <cstring>

#include "gui/core/bitmap.h"

namespace gui {

bool decodePng(const uint8_t* data, size_t size, Image& out)
{
    out = Image{};
    if (data == nullptr || size == 0)
        return false;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size))
        return false;
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    out.width = static_cast<int32_t>(png.width);
    out.height = static_cast<int32_t>(png.height);
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        const uint8_t* p = &rgba[4 * i];
        const uint32_t a = p[3];
        // Premultiply with rounding: (c * a + 127) / 255.
        auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
        out.pixels[i] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
    }
    return true;
}

} // namespace gui
