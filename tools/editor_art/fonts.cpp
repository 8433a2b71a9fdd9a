#include "tools/editor_art/fonts.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <cstring>
#include <stdexcept>
#include <string>

namespace editor_art {

namespace {

constexpr const char* kFontDir = "/usr/share/fonts/truetype/liberation/";
constexpr const char* kPackage = "fonts-liberation";

struct FaceFile {
    const char* file;
    const char* family;
    const char* style;
};
// In the order of Typeface.
constexpr std::array<FaceFile, 3> kFaces{{
    {"LiberationSans-Bold.ttf", "Liberation Sans", "Bold"},
    {"LiberationSans-Regular.ttf", "Liberation Sans", "Regular"},
    {"LiberationSansNarrow-Bold.ttf", "Liberation Sans Narrow", "Bold"},
}};

// One FreeType library for the process: cairo may keep a face (and so the
// library) in its caches after the last font face is released.
FT_Library library()
{
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            throw std::runtime_error("FreeType cannot start");
        // The hinting engine shapes every label; fix it here rather than
        // take whatever FREETYPE_PROPERTIES in the environment says.
        FT_UInt interpreter = TT_INTERPRETER_VERSION_40;
        FT_Property_Set(l, "truetype", "interpreter-version", &interpreter);
        return l;
    }();
    return lib;
}

const cairo_user_data_key_t kFaceKey{};

void releaseFace(void* face)
{
    FT_Done_Face(static_cast<FT_Face>(face));
}

} // namespace

Fonts::Fonts()
{
    for (std::size_t i = 0; i < kFaces.size(); ++i) {
        const std::string path = std::string(kFontDir) + kFaces[i].file;
        FT_Face face = nullptr;
        if (FT_New_Face(library(), path.c_str(), 0, &face) != 0)
            throw std::runtime_error("cannot load the font " + path + "; install the Debian package " + kPackage);
        if (std::strcmp(face->family_name, kFaces[i].family) != 0 || std::strcmp(face->style_name, kFaces[i].style) != 0) {
            const std::string found = std::string(face->family_name) + " " + face->style_name;
            FT_Done_Face(face);
            throw std::runtime_error(path + " holds " + found + ", not " + kFaces[i].family + " " + kFaces[i].style);
        }
        cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
        if (cairo_font_face_set_user_data(cf, &kFaceKey, face, releaseFace) != CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(cf);
            FT_Done_Face(face);
            throw std::runtime_error("cairo cannot take the font " + path);
        }
        faces_[i] = cf;
    }
}

Fonts::~Fonts()
{
    for (cairo_font_face_t* f : faces_)
        if (f)
            cairo_font_face_destroy(f);
}

} // namespace editor_art
