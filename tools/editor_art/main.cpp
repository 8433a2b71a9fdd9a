// editor_art_gen: draws the editor's images into a folder.
//
//   editor_art_gen resources
//
// writes background_korvane.png and background_blazewound.png (630 x 315,
// RGB; they differ only in the caption line naming the variant), knob.png
// (135 pictures of 88 x 88, RGBA), switch_lead.png and switch_power.png
// (two pictures of 84 x 40 each, RGBA) and about.png (330 x 125, RGB).
// Textures come from a fixed hash and the labels from the Liberation fonts
// loaded by path, so the files are the same, byte for byte, on every run.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tools/editor_art/about_panel.h"
#include "tools/editor_art/faceplate.h"
#include "tools/editor_art/fonts.h"
#include "tools/editor_art/knob.h"
#include "tools/editor_art/png_file.h"
#include "tools/editor_art/switches.h"

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: editor_art_gen OUTDIR\n");
        return 2;
    }
    try {
        using namespace editor_art;
        const Fonts fonts;
        const std::filesystem::path dir(argv[1]);
        std::filesystem::create_directories(dir);
        const auto write = [&](const Surface& s, const char* name) {
            writePng(s.get(), (dir / name).string());
            std::printf("%s\n", (dir / name).c_str());
        };
        write(drawFaceplate(fonts, ""), "background_korvane.png");
        write(drawFaceplate(fonts, "BLAZEWOUND"), "background_blazewound.png");
        write(drawKnobStrip(), "knob.png");
        write(drawLeadSwitch(), "switch_lead.png");
        write(drawPowerSwitch(), "switch_power.png");
        write(drawAboutPanel(fonts), "about.png");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "editor_art_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
