// factory_presets_gen: writes the plug-ins' factory sounds as VST 2 preset
// files (presets/*.fxp), which korvane render --preset and DAWs load.
//
//   factory_presets_gen DIR     write every preset into DIR (created if
//                               missing), replacing files of the same name
//
// The files hold nothing but the table in factory_sounds.cpp, so every run
// writes the same bytes.
#include <cstdio>
#include <filesystem>

#include "tools/factory_presets/factory_sounds.h"

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: factory_presets_gen DIR\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    try {
        for (const auto& plugin : factory_presets::factoryPlugins()) {
            for (const auto& sound : plugin.sounds) {
                const std::string file = (folder / factory_presets::fileNameFor(plugin, sound)).string();
                korvane::writePresetFile(file, factory_presets::presetFor(plugin, sound));
                std::printf("%s\n", file.c_str());
            }
        }
    } catch (const korvane::PresetFileError& e) {
        std::fprintf(stderr, "factory_presets_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
