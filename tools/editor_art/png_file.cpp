/*
 * Writes a cairo image surface as an 8-bit PNG. writePng first copies the pixels into a packed RGB
 * or RGBA buffer and undoes cairo's premultiplied alpha. It then opens the file and hands libpng
 * one row pointer per line, at the highest compression level. Every failure becomes a
 * std::runtime_error that names the path, and the FILE is closed by its unique_ptr on every exit.
 */
#include "tools/editor_art/png_file.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace editor_art {

namespace {

struct FileClose {
    // Deleter for the unique_ptr, so the file is also closed when an exception leaves writePng.
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Cairo keeps colour premultiplied by alpha; PNG wants it straight.
unsigned char unpremultiply(std::uint32_t c, std::uint32_t a)
{
    // Rounds to the nearest value. For example, c = 64 and a = 128 give (16320 + 64) / 128 = 128.
    // A fully transparent pixel becomes black.
    return static_cast<unsigned char>(a == 0 ? 0 : (c * 255 + a / 2) / a);
}

} // namespace

void writePng(cairo_surface_t* surface, const std::string& path)
{
    // Flushing makes sure pending drawing has reached memory before the data is read.
    cairo_surface_flush(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32)
        throw std::runtime_error("writePng: only RGB24 and ARGB32 surfaces");
    const bool alpha = format == CAIRO_FORMAT_ARGB32;
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    // Rows may be padded beyond width times 4 bytes, so each row is found through the stride.
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int channels = alpha ? 4 : 3;

    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        // cairo stores each pixel as a native-endian 32-bit word, with alpha in the top byte and
        // then red, green and blue. Reading whole words makes the shifts independent of byte
        // order.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        unsigned char* out = pixels.data() + static_cast<std::size_t>(y) * width * channels;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            // The top byte of RGB24 is unused, so its pixels count as opaque. With a = 255,
            // unpremultiply returns c unchanged: c = 200 gives (51000 + 127) / 255 = 200.
            const std::uint32_t a = alpha ? p >> 24 : 255;
            *out++ = unpremultiply(p >> 16 & 0xff, a);
            *out++ = unpremultiply(p >> 8 & 0xff, a);
            *out++ = unpremultiply(p & 0xff, a);
            if (alpha)
                *out++ = static_cast<unsigned char>(a);
        }
    }

    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("libpng cannot start writing " + path);
    }
    // The row pointers are built before setjmp, so no object with a destructor is created after
    // the jump target.
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y)
        rows[y] = pixels.data() + static_cast<std::size_t>(y) * width * channels;
    // libpng reports errors by longjmp; nothing with a destructor is created
    // between here and the end of the writing.
    if (setjmp(png_jmpbuf(png))) {
        // An error inside libpng longjmps here with setjmp returning nonzero. The write structures
        // are freed and the error is thrown as an exception.
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed writing " + path);
    }
    png_init_io(png, file.get());
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // With the rows set and PNG_TRANSFORM_IDENTITY, png_write_png writes the buffer exactly as it
    // was packed.
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    // Checks that the buffered bytes reached the file. FileClose ignores the result of fclose.
    if (std::fflush(file.get()) != 0)
        throw std::runtime_error("cannot write " + path);
}

} // namespace editor_art
