// The factory sounds of both plug-ins, as a player dials them in: the
// channel, the knobs in the units the plug-ins display, and the cabinet by
// its number (0 none, 1..7 as korvane --cabinet and the cabinet plot count).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/preset_file.h"

namespace factory_presets {

enum class Channel { clean, lead };

struct Sound {
    const char* name;  // the program name a DAW shows
    Channel channel;
    double sensitivityPercent;  // Input Sensitivity, 0..200 %
    double thumpHz;             // 50..1000 Hz
    double preampDrive;         // the Level knobs, 0..10
    double bass;
    double middle;
    double treble;
    double powerampDrive;
    double outputVolume;
    int cabinet;
};

struct Plugin {
    const char* filePrefix;  // "korvane": korvane-clean.fxp
    int32_t uniqueId;
    int version;             // AEffect::version, which hosts write with a preset
    std::vector<Sound> sounds;
};

const std::vector<Plugin>& factoryPlugins();

// The preset a host would save with the plug-in set to `sound`.
korvane::PresetFile presetFor(const Plugin& plugin, const Sound& sound);

// "korvane-edge-of-breakup.fxp"
std::string fileNameFor(const Plugin& plugin, const Sound& sound);

} // namespace factory_presets
