// PNG output through libpng, so that the file holds exactly the pixels and
// nothing else (no time stamp, no text chunks) and is the same on every run.
#pragma once

#include <cairo.h>

#include <string>

namespace editor_art {

// An RGB24 surface becomes an 8-bit RGB file; an ARGB32 surface an 8-bit
// RGBA file with straight (not premultiplied) colour. Throws on failure.
void writePng(cairo_surface_t* surface, const std::string& path);

} // namespace editor_art
