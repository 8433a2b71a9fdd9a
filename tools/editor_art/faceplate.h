// The editor's background (630 x 315, RGB): two brushed-metal panels with
// the knob and switch labels, the vendor logo and the title block, over a
// leather strip with the cabinet display field.
#pragma once

#include <string_view>

#include "tools/editor_art/canvas.h"
#include "tools/editor_art/fonts.h"

namespace editor_art {

// `variantCaption` is the third line of the title block; empty for the base
// plug-in, whose faceplate has no third line.
Surface drawFaceplate(const Fonts& fonts, std::string_view variantCaption);

} // namespace editor_art
