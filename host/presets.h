// Presets in korvane: a .fxp file named by its path or, for the factory
// presets, by its name alone; loaded into a plug-in the way a DAW loads one.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "host/preset_file.h"

namespace korvane::host {

class Plugin;

struct Preset {
    std::string path;
    PresetFile file;
};

// A path to a .fxp file, or a factory preset by its file's name
// ("korvane-crunch"); nothing when there is neither. Throws
// Failure(kExitInput) when the file is not a preset korvane reads.
std::optional<Preset> presetFile(const std::string& pathOrName);

// presetFile(), or else a factory preset by the program name the list
// shows ("crunch", "Classic Lead", in any case, hyphens for spaces), among
// the presets for the plug-in with `pluginId` when that has one of the
// name. Throws Failure(kExitInput) when there is no such preset,
// Failure(kExitUsage) listing the candidates when the name fits several.
Preset findPreset(const std::string& pathOrName, std::optional<int32_t> pluginId = std::nullopt);

// The program name, then every parameter it holds, with a warning for a
// value outside 0..1. Throws Failure(kExitUsage) when the preset belongs to
// another plug-in or holds more parameters than the plug-in has.
void applyPreset(const Plugin& plugin, const Preset& preset);

// The factory presets, one a line, for korvane info --presets.
void printFactoryPresets(std::ostream& out);

} // namespace korvane::host
