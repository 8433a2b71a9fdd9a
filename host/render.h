// One file through one plug-in, offline: the rate is the file's, blocks are
// fixed-length, settings are applied before the plug-in is switched on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/parameter_setting.h"
#include "host/presets.h"

namespace korvane::host {

struct RenderOptions {
    std::string plugin;                 // library path
    std::vector<Assignment> settings;   // applied in order, last
    std::optional<std::string> program;  // selected first; checked against the plug-in's count
    std::optional<Preset> preset;       // loaded after the program, before the settings
    int32_t blockSize = 512;
    bool doublePrecision = false;       // processDoubleReplacing
    std::string sampleFormat;           // --format; empty for the container's default
    // Seconds of output after IN ends, the plug-in's response to silence
    // (a chord ringing out, the cabinet's response). Nothing: until the
    // output has stayed below -90 dBFS for 100 ms, at most 5 s, both
    // counted in frames of 192 kHz at most.
    std::optional<double> tailSeconds;
};

struct RenderResult {
    std::string plugin;        // "Korvane (KVN2)"
    int32_t programNumber = -1;  // the selected program, if one was
    std::string program;         // and its name
    std::vector<AppliedSetting> settings;
    std::string format;        // "32-bit float WAV"
    int sampleRate = 0;
    int channels = 0;
    int64_t frames = 0;
    int64_t tailFrames = 0;    // of them, after IN's end
    double peak = 0.0;         // over finite output samples
    double rms = 0.0;
};

// Throws Failure with the exit code for what went wrong; OUT then does not
// exist (or is as it was). Warnings and notes go to stderr as they arise.
RenderResult render(const std::string& in, const std::string& out, const RenderOptions& options);

// A take is often the only copy of a performance: throws Failure(kExitUsage)
// when writing `out` would replace the file `in` names.
void refuseToReplaceInput(const std::string& in, const std::string& out);

} // namespace korvane::host
