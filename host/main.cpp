// korvane: a command-line VST 2 host for offline rendering. It loads a
// plug-in library through its exported entry point, as any host does, and
// knows the plug-in only through the AEffect record.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/audio_file.h"
#include "host/console.h"
#include "host/demo.h"
#include "host/edit.h"
#include "host/failure.h"
#include "host/info.h"
#include "host/interrupt.h"
#include "host/our_plugins.h"
#include "host/plugin.h"
#include "host/presets.h"
#include "host/render.h"

using namespace korvane::host;

namespace {

constexpr const char* kExitCodes = R"(Exit codes:
  0    done (warnings, if any, are on stderr)
  1    unexpected failure
  2    command line: unknown option, unknown parameter, value out of range,
       an output that is the input file
  3    input file (audio or preset) missing or unreadable
  4    plug-in not found or cannot be loaded
  5    output file cannot be written
  129  hung up: the terminal closed (SIGHUP)
  130  interrupted: Ctrl-C (SIGINT)
  131  quit: Ctrl-\ (SIGQUIT)
  143  terminated (SIGTERM)
       after 129, 130, 131 and 143 no output file, partial or temporary, is
       left; after a kill -9 (SIGKILL), the next render to the same OUT
       removes the hidden temporary file
)";

constexpr const char* kMainHelp = R"(usage: korvane COMMAND [ARGS]

A command-line host for VST 2 plug-ins, made for Korvane.

Commands:
  demo [OUTDIR]          render the bundled DI guitar clip through the
                         factory presets of both plug-ins
  render IN OUT [...]    process an audio file through a plug-in
  info [PLUGIN]          show a plug-in's identity, parameters and programs
  edit [PLUGIN]          open the plug-in's editor in a window

Run korvane COMMAND --help for a command's options.
)";

constexpr const char* kPluginOptions =
    R"(  --plugin PATH        a VST 2 plug-in library (.so); any plug-in, not only ours
                       (korvane and blazewound name ours, as --voicing)
  --voicing korvane|blazewound
                       one of the two Korvane plug-ins, by name, in any
                       case: Korvane or Korvane Blazewound (default: korvane)
  --preset FILE|NAME   load a VST 2 preset (.fxp) first, as a DAW does: a file,
                       or a factory preset by either name korvane info
                       --presets lists (korvane-crunch; Crunch for the
                       chosen plug-in's). A preset of Korvane's picks the
                       plug-in it was made for
)";

constexpr const char* kRenderHelp = R"(usage: korvane render IN OUT [options]

Processes IN through the plug-in at IN's sample rate and writes OUT, with
the plug-in's tail after IN's end (--tail). IN is any file libsndfile reads
(WAV, FLAC, AIFF, Ogg, ...). A file with more channels than the plug-in has
inputs is mixed to mono. OUT's format follows its extension (.wav .w64
.rf64 .aif .aiff .caf .au .flac .ogg); WAV and the other PCM containers get
32-bit float by default, since the amplifier's output is not limited to
full scale. OUT appears only when complete, and never replaces IN (however
either is spelled or linked).

"-" reads IN from standard input (WAV, AIFF or AU through a pipe) or
writes OUT to standard output as an AU stream, the one form libsndfile
streams (korvane render IN - | play -t au -); the report then goes to
stderr.

Options:
)";

constexpr const char* kRenderOptions = R"(  --set NAME_OR_INDEX=VALUE
                       set a parameter before processing (repeatable,
                       applied in order, after --program and --preset).
                       NAME is matched without regard to case; INDEX
                       counts from 0 as in korvane info. VALUE is one of:
                         0.8          a bare number: the normalised value,
                                      0..1, never the unit
                         300Hz, 150 %, 7.5 level
                                      a number and the parameter's unit as
                                      korvane info shows it; the host finds
                                      the value whose display reads so
                         Lead, Modern British 4x12
                                      one of the parameter's display texts
                       e.g. --set "Preamp Drive=0.8" --set 9=0.875
                            --set Thump=300Hz --set "Loudspeaker Cabinet=Modern British 4x12"
  --cabinet N          Korvane's cabinet by number, as a --set in this place:
                       0 none, 1 Vintage American 4x10, 2 Boutique American
                       2x12, 3 Modern American 2x12, 4 Modern American 4x12,
                       5 Boutique British 4x12, 6 Modern British 4x12,
                       7 Vintage British 4x12
  --program N          select program N first (Korvane has 0..15)
  --block N            frames per processing call (default 512); the last
                       block is padded with silence
  --tail SECONDS       after IN ends, render SECONDS more of the plug-in's
                       response to silence (default: until the output has
                       stayed below -90 dBFS for 100 ms, at most 5 s, so a
                       last chord and the cabinet ring out; above 192 kHz,
                       as many frames as those times hold at 192 kHz)
  --no-tail            end OUT where IN ends (--tail 0)
  --double             process 64-bit samples (processDoubleReplacing)
  --format F           OUT's samples: float, double, pcm16, pcm24, pcm32
                       (default float; 24-bit for FLAC)
  -h, --help           this text

Warnings: IN at a rate where Korvane passes audio through unchanged, or
whose header states a fraction of a hertz; IN shorter than its header says;
the cabinet skipped because of the block size; integer output clipped, or
Ogg Vorbis output that players will clip. IN whose header states no sample
rate or one above 1 MHz is refused.

)";

constexpr const char* kInfoHelp = R"(usage: korvane info [PLUGIN] [options]

Shows a plug-in's name, vendor, product, unique id, version, flags, audio
inputs and outputs, initial delay, parameters (name, unit, value, display)
and programs; with --preset, as the preset sets them.

Options:
)";

constexpr const char* kInfoOptions = R"(  --presets            list the factory presets instead
  -h, --help           this text

)";

constexpr const char* kDemoHelp = R"(usage: korvane demo [OUTDIR] [--input FILE]

Renders the bundled DI guitar clip (single notes, a chord, palm-muted chugs)
through the factory presets of Korvane and Korvane Blazewound (korvane info
--presets) into OUTDIR (default ./korvane-demo, created if missing), as
32-bit float WAV files, and lists them.

Options:
  --input FILE         another clip instead of the bundled one
  -h, --help           this text

)";

constexpr const char* kEditHelp = R"(usage: korvane edit [PLUGIN] [options]

Opens the plug-in's editor in a window, as a DAW does, until the window is
closed (or Ctrl-C). Needs an X display.

Options:
)";

constexpr const char* kEditOptions = R"(  --set NAME_OR_INDEX=VALUE, --cabinet N
                       set a parameter before opening (repeatable; as in
                       korvane render --help)
  --seconds S          close the editor after S seconds
  --screenshot FILE    write the window as a PNG just before closing
  -h, --help           this text

)";

// Options of one command: each may be written "--name value" or
// "--name=value"; everything not starting with '-' is positional.
class Arguments {
public:
    Arguments(int argc, char** argv, int first, const char* command) : name(command)
    {
        for (int i = first; i < argc; ++i)
            args.emplace_back(argv[i]);
    }

    bool next() { return at < args.size(); }
    const std::string& peek() const { return args[at]; }

    // True (and advances) if the current argument is the flag.
    bool flag(const char* option)
    {
        if (args[at] != option)
            return false;
        ++at;
        return true;
    }

    // The value of --option, if the current argument is it.
    std::optional<std::string> option(const char* option)
    {
        const std::string& a = args[at];
        const size_t n = std::strlen(option);
        if (a.compare(0, n, option) != 0)
            return std::nullopt;
        if (a.size() == n) {
            if (at + 1 >= args.size())
                throw Failure(kExitUsage, std::string(option) + " needs a value");
            at += 2;
            return args[at - 1];
        }
        if (a[n] != '=')
            return std::nullopt;
        ++at;
        return a.substr(n + 1);
    }

    // The next argument that is no option ("-" alone is standard input or
    // output), refused once the command has the `most` it takes.
    std::string positional(size_t taken, size_t most, const char* what)
    {
        const std::string& a = args[at];
        if (a.size() > 1 && a[0] == '-')
            throw Failure(kExitUsage, "unknown option " + a + " (see korvane " + name + " --help)");
        if (taken >= most)
            throw Failure(kExitUsage, "unexpected argument " + a + ": " + name + " takes " + what + " (see korvane " +
                                          name + " --help)");
        ++at;
        return a;
    }

private:
    std::string name;
    std::vector<std::string> args;
    size_t at = 0;
};

int integerOption(const std::string& text, const char* option, int lowest, int highest)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < lowest || value > highest)
        throw Failure(kExitUsage, std::string(option) + " " + text + ": give a whole number from " +
                                      std::to_string(lowest) + " to " + std::to_string(highest));
    return value;
}

// --set and --cabinet, in the order given, shared by render and edit.
bool settingOption(Arguments& args, std::vector<Assignment>& settings)
{
    if (auto s = args.option("--set")) {
        settings.push_back(parseAssignment(*s));
        return true;
    }
    if (auto c = args.option("--cabinet")) {
        settings.push_back(cabinetAssignment(integerOption(*c, "--cabinet", 0, 7)));
        return true;
    }
    return false;
}

// Seconds, from 0 to an hour.
double secondsOption(const std::string& text, const char* option)
{
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || !(value >= 0.0 && value <= 3600.0))
        throw Failure(kExitUsage, std::string(option) + " " + text + ": give seconds, from 0 to 3600");
    return value;
}

// --plugin, --voicing and --preset, shared by render, info and edit.
struct PluginChoice {
    std::optional<std::string> path;
    std::optional<OurPlugin> voicing;
    std::optional<std::string> presetName;
    std::optional<Preset> preset;  // found by resolve()

    bool parse(Arguments& args)
    {
        if (auto p = args.option("--plugin")) {
            path = *p;
            return true;
        }
        if (auto v = args.option("--voicing")) {
            voicing = voicingNamed(*v);
            if (!voicing)
                throw Failure(kExitUsage, "--voicing " + *v + ": give korvane or blazewound");
            return true;
        }
        if (auto p = args.option("--preset")) {
            presetName = *p;
            return true;
        }
        return false;
    }

    // The plug-in's library, once all options are read: a preset named as
    // the list shows it depends on the plug-in, and a preset of ours picks
    // the plug-in when none is given.
    std::string resolve()
    {
        if (path && voicing)
            throw Failure(kExitUsage, "give --plugin or --voicing, not both");
        // Our plug-ins by the names --voicing takes, where a library is
        // asked for and no file has the name.
        std::error_code ec;
        if (path && !std::filesystem::exists(*path, ec)) {
            if (const auto named = voicingNamed(*path)) {
                voicing = named;
                path.reset();
            }
        }
        if (presetName) {
            preset = presetFile(*presetName);
            if (!preset)
                preset = findPreset(*presetName, chosenId());
        }
        if (path)
            return *path;
        if (!voicing && preset)
            return defaultPluginPath(voicingWithId(preset->file.pluginId).value_or(OurPlugin::korvane));
        return defaultPluginPath(voicing.value_or(OurPlugin::korvane));
    }

    // The chosen plug-in, opened, with the chosen preset applied.
    std::unique_ptr<Plugin> load()
    {
        auto plugin = Plugin::load(resolve());
        plugin->dispatch(effOpen);
        if (preset)
            applyPreset(*plugin, *preset);
        return plugin;
    }

private:
    // A library's id is known only once it is loaded, as a DAW's scan
    // learns it.
    std::optional<int32_t> chosenId() const
    {
        if (voicing)
            return uniqueIdOf(*voicing);
        if (path)
            return Plugin::load(*path)->effect().uniqueID;
        return std::nullopt;
    }
};

int renderCommand(Arguments& args)
{
    RenderOptions options;
    PluginChoice choice;
    std::vector<std::string> files;
    while (args.next()) {
        if (args.flag("-h") || args.flag("--help")) {
            std::cout << kRenderHelp << kPluginOptions << kRenderOptions << kExitCodes;
            return kExitOk;
        }
        if (choice.parse(args))
            continue;
        if (settingOption(args, options.settings))
            continue;
        if (auto p = args.option("--program"))
            options.program = *p;
        else if (auto b = args.option("--block"))
            options.blockSize = integerOption(*b, "--block", 1, 1 << 20);
        else if (args.flag("--double"))
            options.doublePrecision = true;
        else if (auto f = args.option("--format"))
            options.sampleFormat = *f;
        else if (auto t = args.option("--tail"))
            options.tailSeconds = secondsOption(*t, "--tail");
        else if (args.flag("--no-tail"))
            options.tailSeconds = 0.0;
        else
            files.push_back(args.positional(files.size(), 2, "IN and OUT"));
    }
    if (files.size() != 2)
        throw Failure(kExitUsage, "render needs IN and OUT (see korvane render --help)");
    options.plugin = choice.resolve();
    options.preset = choice.preset;

    const RenderResult r = render(files[0], files[1], options);
    // With the audio on standard output, the report goes beside it.
    FILE* report = isStandardStream(files[1]) ? stderr : stdout;
    std::fprintf(report, "%s -> %s through %s\n", files[0].c_str(), files[1].c_str(), r.plugin.c_str());
    if (!r.program.empty())
        std::fprintf(report, "  program   %d \"%s\"\n", r.programNumber, r.program.c_str());
    if (options.preset)
        std::fprintf(report, "  preset    \"%s\" from %s\n", options.preset->file.name.c_str(),
                     options.preset->path.c_str());
    for (const AppliedSetting& s : r.settings)
        std::fprintf(report, "  %-2d %-24s %-28s (%.6g)\n", s.index, s.name.c_str(), s.shown.c_str(),
                     static_cast<double>(s.value));
    const auto seconds = [&r](int64_t frames) { return static_cast<double>(frames) / r.sampleRate; };
    char tail[48] = "";
    if (r.tailFrames > 0)
        std::snprintf(tail, sizeof tail, " (a %.2f s tail)", seconds(r.tailFrames));
    std::fprintf(report, "  wrote %.2f s%s, %d Hz, %d channel(s), %s; peak %s, RMS %s\n", seconds(r.frames), tail,
                 r.sampleRate, r.channels, r.format.c_str(), dbfs(r.peak).c_str(), dbfs(r.rms).c_str());
    return kExitOk;
}

int infoCommand(Arguments& args)
{
    PluginChoice choice;
    while (args.next()) {
        if (args.flag("-h") || args.flag("--help")) {
            std::cout << kInfoHelp << kPluginOptions << kInfoOptions << kExitCodes;
            return kExitOk;
        }
        if (args.flag("--presets")) {
            printFactoryPresets(std::cout);
            return kExitOk;
        }
        if (choice.parse(args))
            continue;
        choice.path = args.positional(choice.path ? 1 : 0, 1, "one plug-in");
    }
    const auto plugin = choice.load();
    printInfo(*plugin, std::cout);
    return kExitOk;
}

int editCommand(Arguments& args)
{
    PluginChoice choice;
    EditOptions options;
    std::vector<Assignment> settings;
    while (args.next()) {
        if (args.flag("-h") || args.flag("--help")) {
            std::cout << kEditHelp << kPluginOptions << kEditOptions << kExitCodes;
            return kExitOk;
        }
        if (choice.parse(args) || settingOption(args, settings))
            continue;
        if (auto s = args.option("--seconds")) {
            options.seconds = integerOption(*s, "--seconds", 1, 1 << 20);
            continue;
        }
        if (auto f = args.option("--screenshot")) {
            options.screenshot = *f;
            continue;
        }
        choice.path = args.positional(choice.path ? 1 : 0, 1, "one plug-in");
    }
    const auto plugin = choice.load();
    for (const Assignment& setting : settings)
        applyAssignment(*plugin, setting);
    runEditor(*plugin, options);
    // Ctrl-C is one of the ways to close the editor: no error to report.
    return interrupted() ? interruption().code : kExitOk;
}

int demoCommand(Arguments& args)
{
    std::optional<std::string> folder;
    std::string clip = places().demoClip.string();
    while (args.next()) {
        if (args.flag("-h") || args.flag("--help")) {
            std::cout << kDemoHelp << kExitCodes;
            return kExitOk;
        }
        if (auto i = args.option("--input")) {
            clip = *i;
            continue;
        }
        folder = args.positional(folder ? 1 : 0, 1, "one output folder");
    }
    runDemo(folder.value_or("korvane-demo"), clip);
    return kExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    catchInterrupts();
    if (argc < 2) {
        std::cerr << kMainHelp;
        return kExitUsage;
    }
    const std::string command = argv[1];
    try {
        if (command == "-h" || command == "--help" || command == "help") {
            std::cout << kMainHelp << "\n" << kExitCodes;
            return kExitOk;
        }
        if (command == "--version") {
            std::cout << "korvane " << KORVANE_VERSION << "\n";
            return kExitOk;
        }
        Arguments args(argc, argv, 2, command.c_str());
        if (command == "render")
            return renderCommand(args);
        if (command == "info")
            return infoCommand(args);
        if (command == "demo")
            return demoCommand(args);
        if (command == "edit")
            return editCommand(args);
        throw Failure(kExitUsage, "unknown command \"" + command + "\" (see korvane --help)");
    } catch (const Failure& f) {
        error(f.what());
        return f.code;
    } catch (const std::exception& e) {
        error(e.what());
        return kExitFailure;
    }
}
