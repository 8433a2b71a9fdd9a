#include "host/demo.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "host/console.h"
#include "host/failure.h"
#include "host/our_plugins.h"
#include "host/render.h"

namespace korvane::host {

namespace fs = std::filesystem;

namespace {

struct Take {
    const char* file;
    Voicing voicing;
    const char* description;
    std::vector<std::string> settings;  // --set syntax, as a user would write it
};

// Output Volume evens out the levels (the clean channel runs ten times the
// lead channel's output gain, and each cabinet has its own loudness), so
// the takes compare at a similar peak level, around -8 dBFS.
const std::vector<Take>& takes()
{
    static const std::vector<Take> kTakes = {
        {"korvane-clean.wav", Voicing::base, "Korvane, clean channel, Modern American 2x12",
         {"Channel=Clean", "Input Sensitivity=150 %", "Preamp Drive=0.7", "Bass=6 Level", "Poweramp Drive=0.8",
          "Output Volume=0.12", "Loudspeaker Cabinet=Modern American 2x12"}},
        {"korvane-lead.wav", Voicing::base, "Korvane, lead channel, Modern British 4x12",
         {"Channel=Lead", "Preamp Drive=0.7", "Thump=300 Hz", "Poweramp Drive=0.7", "Output Volume=0.25",
          "Loudspeaker Cabinet=Modern British 4x12"}},
        {"korvane-lead-no-cabinet.wav", Voicing::base, "Korvane, the same lead sound without a cabinet",
         {"Channel=Lead", "Preamp Drive=0.7", "Thump=300 Hz", "Poweramp Drive=0.7", "Output Volume=0.19",
          "Loudspeaker Cabinet=Disengaged"}},
        {"blazewound-clean.wav", Voicing::variant, "Korvane Blazewound, clean channel, Vintage American 4x10",
         {"Channel=Clean", "Input Sensitivity=150 %", "Preamp Drive=0.8", "Poweramp Drive=1", "Output Volume=0.078",
          "Loudspeaker Cabinet=Vintage American 4x10"}},
        {"blazewound-crunch.wav", Voicing::variant, "Korvane Blazewound, light drive, Boutique British 4x12",
         {"Channel=Lead", "Preamp Drive=0.45", "Middle=6.5 Level", "Poweramp Drive=0.8", "Output Volume=0.23",
          "Loudspeaker Cabinet=Boutique British 4x12"}},
        {"blazewound-lead.wav", Voicing::variant, "Korvane Blazewound, lead channel, Vintage British 4x12",
         {"Channel=Lead", "Preamp Drive=0.75", "Poweramp Drive=0.6", "Output Volume=0.31",
          "Loudspeaker Cabinet=Vintage British 4x12"}},
    };
    return kTakes;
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

void renderTakes(const std::string& folder, const std::string& clip)
{
    std::printf("Rendering %s into %s/\n", clip.c_str(), folder.c_str());
    for (const Take& take : takes()) {
        RenderOptions options;
        options.plugin = defaultPluginPath(take.voicing);
        options.settings = take.settings;
        const std::string out = (fs::path(folder) / take.file).string();
        const RenderResult r = render(clip, out, options);
        std::printf("  %-28s %-58s peak %s\n", take.file, take.description, dbfs(r.peak).c_str());
        std::fflush(stdout);
    }
}

} // namespace

void runDemo(const std::string& folder, const std::string& clip)
{
    // All of them before any is written: a clip in the output folder may
    // carry a take's name.
    for (const Take& take : takes()) {
        refuseToReplaceInput(clip, (fs::path(folder) / take.file).string());
        defaultPluginPath(take.voicing);
    }

    const std::vector<fs::path> created = missingFolders(folder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw Failure(kExitOutput, "cannot create " + folder + ": " + ec.message());
    try {
        renderTakes(folder, clip);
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
