#include "host/our_plugins.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "engine/rates.h"
#include "host/failure.h"
#include "host/plugin.h"
#include "shell/vst2.h"

namespace korvane::host {

namespace {

struct OurPluginFacts {
    OurPlugin plugin;
    int32_t uniqueId;
    const char* name;
    const char* option;
};

constexpr OurPluginFacts kOurPlugins[] = {
    {OurPlugin::korvane, fourCharCode("KVN2"), "Korvane", "korvane"},
    {OurPlugin::blazewound, fourCharCode("KVB2"), "Korvane Blazewound", "blazewound"},
};

const OurPluginFacts& ours(OurPlugin plugin)
{
    return kOurPlugins[plugin == OurPlugin::korvane ? 0 : 1];
}

} // namespace

const char* voicingName(OurPlugin plugin)
{
    return ours(plugin).option;
}

const char* effectName(OurPlugin plugin)
{
    return ours(plugin).name;
}

int32_t uniqueIdOf(OurPlugin plugin)
{
    return ours(plugin).uniqueId;
}

std::optional<OurPlugin> voicingWithId(int32_t uniqueId)
{
    for (const OurPluginFacts& p : kOurPlugins)
        if (p.uniqueId == uniqueId)
            return p.plugin;
    return std::nullopt;
}

std::optional<OurPlugin> voicingNamed(const std::string& name)
{
    // The plug-ins' names as a player writes them: any case, and the file
    // name's underscore or a hyphen for the space.
    std::string words;
    for (const char c : name)
        words += c == '_' || c == '-' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // "base" and "variant" are the names the first versions took.
    if (words == "korvane" || words == "base")
        return OurPlugin::korvane;
    if (words == "blazewound" || words == "korvane blazewound" || words == "variant")
        return OurPlugin::blazewound;
    return std::nullopt;
}

const Places& places()
{
    static const Places kPlaces = [] {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        if (fs::equivalent(self, KORVANE_BUILD_PROGRAM, ec))
            return Places{KORVANE_BUILD_PLUGIN_DIR, KORVANE_BUILD_DEMO_CLIP, KORVANE_BUILD_PRESETS_DIR, true};
        const fs::path prefix = self.parent_path().parent_path();
        const fs::path data = prefix / KORVANE_INSTALL_DATA_DIR;
        return Places{prefix / KORVANE_INSTALL_PLUGIN_DIR, data / "demo_di.flac", data / "presets", false};
    }();
    return kPlaces;
}

std::string defaultPluginPath(OurPlugin plugin)
{
    const char* file = plugin == OurPlugin::korvane ? KORVANE_BASE_PLUGIN_FILE : KORVANE_VARIANT_PLUGIN_FILE;
    const std::filesystem::path path = places().plugins / file;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        throw Failure(kExitPlugin, std::string(file) + " is not in " + places().plugins.string() +
                                       ", where this korvane looks for it (bash setup.sh installs it there); "
                                       "or give --plugin PATH");
    return path.string();
}

bool isOurPlugin(const Plugin& plugin)
{
    return voicingWithId(plugin.effect().uniqueID).has_value();
}

Assignment cabinetAssignment(int number)
{
    // Eighths and their middles are exact in decimal and in float.
    return {"Loudspeaker Cabinet", std::to_string((number + 0.5) / 8.0), "--cabinet " + std::to_string(number)};
}

bool amplifiesAt(double rate)
{
    return cabinetFactor(rate) != 0;
}

int cabinetFactor(double rate)
{
    // The file's rate is exact; only whole rates of the table are amplified.
    for (const SupportedRate& r : kSupportedRates)
        if (rate == static_cast<double>(r.hz))
            return r.cabinetFactor;
    return 0;
}

std::string amplifiedRates()
{
    std::string text;
    for (std::size_t i = 0; i < kSupportedRates.size(); ++i) {
        if (i > 0)
            text += i + 1 == kSupportedRates.size() ? " or " : ", ";
        text += std::to_string(kSupportedRates[i].hz);
    }
    return text + " Hz";
}

} // namespace korvane::host
