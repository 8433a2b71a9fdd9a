// Presets in korvane: a .fxp file named by its path or, for the factory
// presets, by its name alone; loaded into a plug-in the way a DAW loads one.
#pragma once

#include <iosfwd>
#include <string>

#include "host/preset_file.h"

namespace korvane::host {

class Plugin;

struct Preset {
    std::string path;
    PresetFile file;
};

// A path to a .fxp file, or the name of a factory preset
// ("korvane-crunch"). Throws Failure(kExitInput) when there is no such
// file or it is not a preset korvane reads.
Preset findPreset(const std::string& pathOrName);

// The program name, then every parameter it holds. Throws
// Failure(kExitUsage) when the preset belongs to another plug-in or holds
// more parameters than the plug-in has.
void applyPreset(const Plugin& plugin, const Preset& preset);

// The factory presets, one a line, for korvane info --presets.
void printFactoryPresets(std::ostream& out);

} // namespace korvane::host
