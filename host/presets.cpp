#include "host/presets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <vector>

#include "host/console.h"
#include "host/failure.h"
#include "host/our_plugins.h"
#include "host/plugin.h"

namespace korvane::host {

namespace fs = std::filesystem;

namespace {

// "Korvane Blazewound (KVB2)" for ours, the id alone for any other.
std::string pluginNamed(int32_t id)
{
    const auto voicing = voicingWithId(id);
    return voicing ? std::string(effectName(*voicing)) + " (" + fourCharText(id) + ")" : fourCharText(id);
}

Preset read(const fs::path& path)
{
    try {
        return {path.string(), readPresetFile(path.string())};
    } catch (const PresetFileError& e) {
        throw Failure(kExitInput, e.what());
    }
}

// In the order of their names.
std::vector<fs::path> factoryPresetFiles()
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(places().presets, ec))
        if (entry.path().extension() == ".fxp")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

std::optional<Preset> presetFile(const std::string& pathOrName)
{
    std::error_code ec;
    if (fs::is_regular_file(pathOrName, ec))
        return read(pathOrName);
    const fs::path factory = places().presets / (pathOrName + ".fxp");
    if (pathOrName.find('/') == std::string::npos && fs::is_regular_file(factory, ec))
        return read(factory);
    return std::nullopt;
}

Preset findPreset(const std::string& pathOrName, std::optional<int32_t> pluginId)
{
    if (auto preset = presetFile(pathOrName))
        return *preset;
    // The program names as a player types them from the list.
    const auto words = [](const std::string& name) {
        std::string w;
        for (const char c : name)
            w += c == '-' || c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return w;
    };
    std::vector<Preset> named, forPlugin;
    if (pathOrName.find('/') == std::string::npos) {
        for (const fs::path& path : factoryPresetFiles()) {
            Preset preset = read(path);
            if (words(preset.file.name) != words(pathOrName))
                continue;
            if (pluginId && preset.file.pluginId == *pluginId)
                forPlugin.push_back(preset);
            named.push_back(std::move(preset));
        }
    }
    // A name only another plug-in's preset has is taken, for applyPreset()
    // to say whose it is.
    const std::vector<Preset>& candidates = forPlugin.empty() ? named : forPlugin;
    if (candidates.size() == 1)
        return candidates[0];
    if (candidates.empty())
        throw Failure(kExitInput, "no preset file " + pathOrName + ", nor a factory preset of that name "
                                                                   "(korvane info --presets lists them)");
    std::string list;
    for (const Preset& p : candidates)
        list += (list.empty() ? "" : ", ") + fs::path(p.path).stem().string() + " for " + pluginNamed(p.file.pluginId);
    throw Failure(kExitUsage, "--preset " + pathOrName + " names " + std::to_string(candidates.size()) +
                                  " factory presets: " + list + "; give the full name, or --voicing");
}

void applyPreset(const Plugin& plugin, const Preset& preset)
{
    const AEffect& e = plugin.effect();
    const PresetFile& file = preset.file;
    if (file.pluginId != e.uniqueID) {
        const auto voicing = voicingWithId(file.pluginId);
        throw Failure(kExitUsage, preset.path + " is a preset for " + pluginNamed(file.pluginId) + ", not for " +
                                      plugin.title() +
                                      (voicing ? std::string("; it loads with --voicing ") + voicingName(*voicing)
                                               : std::string()));
    }
    if (file.values.size() > static_cast<size_t>(std::max(e.numParams, 0)))
        throw Failure(kExitUsage, preset.path + " sets " + std::to_string(file.values.size()) + " parameters; " +
                                      plugin.title() + " has " + std::to_string(e.numParams));
    // The interface's limit for a program name: 24 bytes with the terminator.
    std::array<char, 24> name{};
    std::strncpy(name.data(), file.name.c_str(), name.size() - 1);
    plugin.dispatch(effSetProgramName, 0, 0, name.data());
    for (size_t i = 0; i < file.values.size(); ++i) {
        const float v = file.values[i];
        const auto index = static_cast<int32_t>(i);
        // As a DAW would, the value goes to the plug-in unchanged; what it
        // makes of it is its own affair.
        if (v < 0.0f || v > 1.0f) {
            char value[32];
            std::snprintf(value, sizeof value, "%.6g", static_cast<double>(v));
            warning(preset.path + " sets " + plugin.parameterName(index) + " (parameter " + std::to_string(i) +
                    ") to " + value + ", outside 0..1; it is passed on as it is");
        }
        plugin.setParameter(index, v);
    }
}

void printFactoryPresets(std::ostream& out)
{
    const fs::path folder = places().presets;
    const std::vector<fs::path> files = factoryPresetFiles();
    if (files.empty())
        throw Failure(kExitInput, "no factory presets in " + folder.string());

    out << "Factory presets in " << folder.string() << "\n";
    for (const fs::path& path : files) {
        const Preset preset = read(path);
        std::string name = path.stem().string();
        name.resize(std::max<size_t>(name.size(), 28), ' ');
        std::string program = "\"" + preset.file.name + "\"";
        program.resize(std::max<size_t>(program.size(), 20), ' ');
        out << "  " << name << "  " << program << "  " << pluginNamed(preset.file.pluginId) << "\n";
    }
    out << "\nkorvane render IN OUT --preset NAME plays one; DAWs import the .fxp files.\n";
}

} // namespace korvane::host
