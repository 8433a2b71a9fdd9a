// What the host knows about the two plug-ins built in this tree beyond what
// any VST 2 plug-in tells a host: where the builds are, the rates at which
// the amplifier runs, and the cabinet's block-size status.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "host/parameter_setting.h"

namespace korvane::host {

class Plugin;

// Which of the two plug-ins of this tree, as --voicing names them.
enum class OurPlugin { korvane, blazewound };

// "korvane" or "blazewound" (or "korvane blazewound"), in any case.
std::optional<OurPlugin> voicingNamed(const std::string& name);
const char* voicingName(OurPlugin plugin);  // "korvane", "blazewound", as --voicing takes it
const char* effectName(OurPlugin plugin);   // "Korvane", "Korvane Blazewound"
// By unique id: Korvane (KVN2) and Korvane Blazewound (KVB2).
std::optional<OurPlugin> voicingWithId(int32_t uniqueId);
int32_t uniqueIdOf(OurPlugin plugin);

// Where this program finds the two plug-ins, the demo clip and the factory
// presets. The program a build tree makes uses that tree: the plug-ins
// beside it, the data in the sources. Any other copy looks only around
// itself, in the layout it is installed in:
//   PREFIX/bin/korvane
//   PREFIX/lib/korvane/      Korvane.so, Korvane_Blazewound.so
//   PREFIX/share/korvane/    demo_di.flac, presets/
struct Places {
    std::filesystem::path plugins;  // folder
    std::filesystem::path demoClip;
    std::filesystem::path presets;  // folder
    bool buildTree;
};
const Places& places();

// The plug-in in places().plugins. Throws Failure(kExitPlugin) when it is
// not there, saying where it was looked for.
std::string defaultPluginPath(OurPlugin plugin);

bool isOurPlugin(const Plugin& plugin);

// --cabinet N: cabinet 0 (none) to 7, numbered as the plug-ins number them
// (and the cabinet plot), set in the middle of its eighth of the
// Loudspeaker Cabinet range.
Assignment cabinetAssignment(int number);

// At any other rate the amplifier passes audio through unchanged.
bool amplifiesAt(double sampleRate);
// "44100, 48000, ... or 192000 Hz", from the engine's table.
std::string amplifiedRates();

// The cabinet runs at 44.1/48 kHz; above, blocks must be a multiple of the
// rate's ratio to it, or the plug-in skips the cabinet for that block.
int cabinetFactor(double sampleRate);
// getParameter at this index reads 1 after a block that skipped the cabinet.
inline constexpr int32_t kCabinetSkippedStatus = 50;

} // namespace korvane::host
