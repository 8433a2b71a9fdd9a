#include "tools/factory_presets/factory_sounds.h"

#include <cctype>

#include "shell/vst2.h"

namespace factory_presets {

// Voiced on sine tones and the demo clip: Clean stays below 1 % distortion
// on Korvane (Blazewound's biased stages colour even its clean channel),
// Edge of Breakup is clean when played softly and breaks up when dug in,
// Crunch distorts at any level, and the two lead sounds saturate fully.
// Output Volume evens out the loudness: the demo clip through each sound
// comes to about -24 dBFS RMS, with peaks kept below -1 dBFS (Blazewound's
// clean sound is quieter, for the thump its stages make when they start).
const std::vector<Plugin>& factoryPlugins()
{
    using enum Channel;
    static const std::vector<Plugin> kPlugins = {
        {"korvane", fourCharCode("KVN2"), 1,
         {
             //  name               channel sens  thump drive bass  mid   treb  power  vol  cab
             {"Clean",              clean,  100,  120,  5.0,  5.5,  5.0,  6.0,  5.0,  4.1,  3},
             {"Edge of Breakup",    clean,  200,  150,  8.0,  5.0,  6.0,  6.0,  6.0,  1.2,  2},
             {"Crunch",             lead,   80,   300,  2.0,  5.0,  6.5,  6.0,  6.0,  3.0,  5},
             {"Classic Lead",       lead,   100,  400,  6.0,  5.0,  7.0,  5.5,  6.0,  2.0,  7},
             {"Modern High Gain",   lead,   150,  700,  9.0,  6.5,  3.5,  7.0,  7.0,  1.9,  6},
         }},
        {"blazewound", fourCharCode("KVB2"), 1,
         {
             {"Clean",              clean,  60,   100,  5.0,  5.5,  5.0,  6.0,  6.0,  3.4,  1},
             {"Edge of Breakup",    lead,   100,  150,  1.0,  5.0,  5.5,  6.0,  5.0,  6.8,  2},
             {"Crunch",             lead,   100,  250,  2.5,  5.0,  6.5,  5.5,  6.0,  3.3,  5},
             {"Classic Lead",       lead,   100,  350,  6.0,  5.0,  7.0,  5.0,  6.0,  2.3,  7},
             {"Modern High Gain",   lead,   180,  750,  9.5,  6.0,  3.0,  7.0,  7.5,  2.0,  4},
         }},
    };
    return kPlugins;
}

korvane::PresetFile presetFor(const Plugin& plugin, const Sound& sound)
{
    // The plug-ins' parameters 0..10 and how each maps its 0..1 value onto
    // the unit it displays.
    const auto level = [](double knob) { return static_cast<float>(knob / 10.0); };
    korvane::PresetFile preset;
    preset.pluginId = plugin.uniqueId;
    preset.pluginVersion = plugin.version;
    preset.name = sound.name;
    preset.values = {
        sound.channel == Channel::lead ? 1.0f : 0.0f,
        static_cast<float>(sound.sensitivityPercent / 200.0),
        static_cast<float>((sound.thumpHz - 50.0) / 950.0),
        level(sound.preampDrive),
        level(sound.bass),
        level(sound.middle),
        level(sound.treble),
        level(sound.powerampDrive),
        level(sound.outputVolume),
        // The middle of the cabinet's eighth of the range.
        static_cast<float>((sound.cabinet + 0.5) / 8.0),
        0.0f,  // Bypass off
    };
    return preset;
}

std::string fileNameFor(const Plugin& plugin, const Sound& sound)
{
    std::string name = std::string(plugin.filePrefix) + "-";
    for (const char* c = sound.name; *c != '\0'; ++c)
        name += *c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return name + ".fxp";
}

} // namespace factory_presets
