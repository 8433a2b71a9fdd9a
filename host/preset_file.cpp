#include "host/preset_file.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "shell/vst2.h"

namespace korvane {

namespace {

constexpr size_t kHeaderSize = 56;
constexpr size_t kNameSize = 28;
// A plug-in with more parameters than this is not what a preset of a few
// kilobytes describes; the limit keeps a damaged size field from asking
// for gigabytes.
constexpr uint32_t kMostParameters = 1u << 16;

uint32_t fourChars(const char (&text)[5])
{
    return static_cast<uint32_t>(fourCharCode(text));
}

void put(std::vector<unsigned char>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

// Why a value cannot be in a preset, or nothing: NaN and the infinities
// are no position of a knob, and a plug-in may not survive them.
std::string nonFinite(size_t index, float v)
{
    if (std::isfinite(v))
        return {};
    return "parameter " + std::to_string(index) + " holds " +
           (std::isnan(v) ? "NaN" : v > 0.0f ? "infinity" : "-infinity") + ", not a value from 0 to 1";
}

uint32_t get(const std::vector<unsigned char>& in, size_t at)
{
    return static_cast<uint32_t>(in[at]) << 24 | static_cast<uint32_t>(in[at + 1]) << 16 |
           static_cast<uint32_t>(in[at + 2]) << 8 | static_cast<uint32_t>(in[at + 3]);
}

} // namespace

std::vector<unsigned char> encodePreset(const PresetFile& preset)
{
    if (preset.name.size() >= kNameSize)
        throw PresetFileError("program name \"" + preset.name + "\" is longer than 27 characters");
    if (preset.values.size() > kMostParameters)
        throw PresetFileError("more than " + std::to_string(kMostParameters) + " parameters");
    for (size_t i = 0; i < preset.values.size(); ++i)
        if (const std::string why = nonFinite(i, preset.values[i]); !why.empty())
            throw PresetFileError(why);
    const auto n = static_cast<uint32_t>(preset.values.size());
    std::vector<unsigned char> out;
    put(out, fourChars("CcnK"));
    put(out, static_cast<uint32_t>(kHeaderSize - 8) + 4 * n);
    put(out, fourChars("FxCk"));
    put(out, 1);
    put(out, static_cast<uint32_t>(preset.pluginId));
    put(out, static_cast<uint32_t>(preset.pluginVersion));
    put(out, n);
    out.insert(out.end(), preset.name.begin(), preset.name.end());
    out.resize(kHeaderSize, 0);
    for (const float v : preset.values) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        put(out, bits);
    }
    return out;
}

PresetFile decodePreset(const std::vector<unsigned char>& in)
{
    if (in.size() < kHeaderSize || get(in, 0) != fourChars("CcnK"))
        throw PresetFileError("not a VST 2 preset (no CcnK header)");
    const uint32_t kind = get(in, 8);
    if (kind == fourChars("FPCh"))
        throw PresetFileError("a preset in the chunk form (the plug-in's own data), not a parameter list");
    if (kind == fourChars("FxBk") || kind == fourChars("FBCh"))
        throw PresetFileError("a bank of programs (.fxb), not a preset");
    if (kind != fourChars("FxCk"))
        throw PresetFileError("not a VST 2 preset (no FxCk parameter list)");
    const uint32_t n = get(in, 24);
    if (n > kMostParameters || in.size() < kHeaderSize + 4 * static_cast<size_t>(n))
        throw PresetFileError("cut short: it announces " + std::to_string(n) + " parameters");

    PresetFile preset;
    preset.pluginId = static_cast<int32_t>(get(in, 16));
    preset.pluginVersion = static_cast<int32_t>(get(in, 20));
    const auto name = reinterpret_cast<const char*>(&in[28]);
    preset.name.assign(name, strnlen(name, kNameSize));
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t bits = get(in, kHeaderSize + 4 * static_cast<size_t>(i));
        float v = 0.0f;
        std::memcpy(&v, &bits, sizeof v);
        if (const std::string why = nonFinite(i, v); !why.empty())
            throw PresetFileError("damaged: " + why);
        preset.values.push_back(v);
    }
    return preset;
}

PresetFile readPresetFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw PresetFileError("cannot open " + path);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    try {
        return decodePreset(bytes);
    } catch (const PresetFileError& e) {
        throw PresetFileError(path + " is " + e.what());
    }
}

void writePresetFile(const std::string& path, const PresetFile& preset)
{
    const std::vector<unsigned char> bytes = encodePreset(preset);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file.flush())
        throw PresetFileError("cannot write " + path);
}

} // namespace korvane
