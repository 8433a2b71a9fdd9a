#include "host/demo.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "host/console.h"
#include "host/failure.h"
#include "host/our_plugins.h"
#include "host/presets.h"
#include "host/render.h"

namespace korvane::host {

namespace fs = std::filesystem;

namespace {

struct Take {
    const char* preset;  // a factory preset
    std::vector<std::string> settings;  // then these, in --set syntax
    const char* file;
    const char* aside = "";  // what the settings change
};

// Every factory sound, and one of them without its cabinet, to hear what
// the cabinet does. The presets even out the loudness; without the cabinet
// the lead needs 8 dB less.
const std::vector<Take>& takes()
{
    static const std::vector<Take> kTakes = {
        {"korvane-clean", {}, "korvane-clean.wav"},
        {"korvane-edge-of-breakup", {}, "korvane-edge-of-breakup.wav"},
        {"korvane-crunch", {}, "korvane-crunch.wav"},
        {"korvane-classic-lead", {}, "korvane-classic-lead.wav"},
        {"korvane-classic-lead", {"Loudspeaker Cabinet=Disengaged", "Output Volume=1.2 Level"},
         "korvane-classic-lead-no-cabinet.wav", ", without its cabinet"},
        {"korvane-modern-high-gain", {}, "korvane-modern-high-gain.wav"},
        {"blazewound-clean", {}, "blazewound-clean.wav"},
        {"blazewound-edge-of-breakup", {}, "blazewound-edge-of-breakup.wav"},
        {"blazewound-crunch", {}, "blazewound-crunch.wav"},
        {"blazewound-classic-lead", {}, "blazewound-classic-lead.wav"},
        {"blazewound-modern-high-gain", {}, "blazewound-modern-high-gain.wav"},
    };
    return kTakes;
}

// Where each take's sound comes from, found before anything is written.
struct Plan {
    const Take& take;
    Preset preset;
    std::string plugin;
};

std::vector<Plan> plan()
{
    std::vector<Plan> plans;
    for (const Take& take : takes()) {
        Preset preset = findPreset(take.preset);
        const auto voicing = voicingWithId(preset.file.pluginId);
        if (!voicing)
            throw Failure(kExitInput, preset.path + " is not a preset of Korvane's plug-ins");
        plans.push_back({take, preset, defaultPluginPath(*voicing)});
    }
    return plans;
}

// The folders that creating `folder` adds, deepest first.
std::vector<fs::path> missingFolders(const fs::path& folder)
{
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path())
            break;
    }
    return missing;
}

void renderTakes(const std::string& folder, const std::string& clip, const std::vector<Plan>& plans)
{
    std::printf("Rendering %s into %s/\n", clip.c_str(), folder.c_str());
    for (const Plan& plan : plans) {
        RenderOptions options;
        options.plugin = plan.plugin;
        options.preset = plan.preset;
        for (const std::string& setting : plan.take.settings)
            options.settings.push_back(parseAssignment(setting));
        const std::string out = (fs::path(folder) / plan.take.file).string();
        const RenderResult r = render(clip, out, options);
        const std::string sound =
            r.plugin.substr(0, r.plugin.find(" (")) + ", " + plan.preset.file.name + plan.take.aside;
        std::printf("  %-36s %-48s peak %s\n", plan.take.file, sound.c_str(), dbfs(r.peak).c_str());
        std::fflush(stdout);
    }
}

} // namespace

void runDemo(const std::string& folder, const std::string& clip)
{
    // All of them before any is written: a clip in the output folder may
    // carry a take's name.
    const std::vector<Plan> plans = plan();
    for (const Take& take : takes())
        refuseToReplaceInput(clip, (fs::path(folder) / take.file).string());

    const std::vector<fs::path> created = missingFolders(folder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw Failure(kExitOutput, "cannot create " + folder + ": " + ec.message());
    try {
        renderTakes(folder, clip, plans);
    } catch (...) {
        // Takes already written stay (each is complete); folders left empty
        // go, and remove() leaves a folder with anything in it alone.
        for (const fs::path& p : created)
            fs::remove(p, ec);
        throw;
    }
    const auto where = fs::absolute(folder, ec);
    std::printf("Wrote %zu files (32-bit float WAV) to %s\n", takes().size(),
                (ec ? folder : where.lexically_normal().string()).c_str());
}

} // namespace korvane::host
