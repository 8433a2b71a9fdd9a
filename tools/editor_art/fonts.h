// The typefaces of the images, loaded from their files by path (not through
// fontconfig), so a machine's font configuration cannot swap in another face.
#pragma once

#include <cairo.h>

#include <array>

namespace editor_art {

enum class Typeface { SansBold, SansRegular, NarrowBold };

class Fonts {
public:
    // Throws std::runtime_error naming the missing file and its Debian
    // package when a face cannot be loaded.
    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    cairo_font_face_t* face(Typeface t) const { return faces_[static_cast<int>(t)]; }

private:
    std::array<cairo_font_face_t*, 3> faces_{};
};

} // namespace editor_art
