// VST 2 preset files (.fxp) in their parameter-list form, the form hosts
// such as REAPER and Bitwig import and export for a plug-in without chunks:
//
//   offset  size  field (integers and floats big-endian)
//   0       4     'CcnK'
//   4       4     byte size of the rest of the file (from offset 8)
//   8       4     'FxCk'
//   12      4     format version, 1
//   16      4     the plug-in's unique id
//   20      4     the plug-in's version
//   24      4     number of parameters, n
//   28      28    program name, zero-padded
//   56      4n    the parameter values, 32-bit floats
//
// Read by korvane and written by tools/factory_presets.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {

struct PresetFile {
    int32_t pluginId = 0;       // the plug-in's unique id, e.g. 'KVN2'
    int32_t pluginVersion = 0;  // AEffect::version of the plug-in that wrote it
    std::string name;           // program name, at most 27 characters
    std::vector<float> values;  // parameters 0, 1, ...
};

// Why bytes are not a preset this reads, or a preset cannot be written.
struct PresetFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Both refuse values that are not finite; values outside 0..1 pass, as
// hosts pass them on.
std::vector<unsigned char> encodePreset(const PresetFile& preset);
PresetFile decodePreset(const std::vector<unsigned char>& bytes);

// Through files; the errors name the file.
PresetFile readPresetFile(const std::string& path);
void writePresetFile(const std::string& path, const PresetFile& preset);

} // namespace korvane
