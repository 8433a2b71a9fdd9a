#include "host/render.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "host/audio_file.h"
#include "host/console.h"
#include "host/failure.h"
#include "host/interrupt.h"
#include "host/our_plugins.h"
#include "host/plugin.h"
#include "host/progress.h"
#include "engine/rates.h"

namespace korvane::host {

namespace {

void process(AEffect& e, float** in, float** out, int32_t frames)
{
    e.processReplacing(&e, in, out, frames);
}

void process(AEffect& e, double** in, double** out, int32_t frames)
{
    e.processDoubleReplacing(&e, in, out, frames);
}

// Where the output ends: with the input, a given time after it, or once
// the plug-in's response to the silence after it has died away.
class Ending {
public:
    Ending(const std::optional<double>& tailSeconds, int sampleRate)
        : untilQuiet(!tailSeconds),
          tail(tailSeconds ? frames(*tailSeconds, sampleRate) : frames(kLongestTail, countedRate(sampleRate))),
          quiet(frames(kQuietTime, countedRate(sampleRate)))
    {
    }

    // Called for every output frame in order, with its loudest sample;
    // `inputFrames` is known once the input has ended. True when this frame
    // is past the end.
    bool past(int64_t frame, std::optional<int64_t> inputFrames, double level)
    {
        const bool quietBefore = quietRun >= quiet;
        quietRun = level < kQuietLevel ? quietRun + 1 : 0;
        if (!inputFrames || frame < *inputFrames)
            return false;
        cappedAt = frame >= *inputFrames + tail;
        return cappedAt || (untilQuiet && quietBefore);
    }

    // Rendering until quiet stopped at the longest tail instead.
    bool capped() const { return untilQuiet && cappedAt; }

    static constexpr double kQuietLevel = 3.1622776601683795e-05;  // -90 dBFS
    static constexpr double kQuietTime = 0.1;                       // seconds
    static constexpr double kLongestTail = 5.0;                     // seconds
    // The tail's own times are counted in frames of this rate at most, the
    // fastest the amplifier runs at: a faster rate, such as a damaged
    // header states, must not turn them into minutes of rendering. An
    // asked-for --tail is in seconds at any rate.
    static constexpr int kFastestCountedRate = kSupportedRates.back().hz;

    // How long the tail went on, at most, in seconds.
    double longest(int sampleRate) const { return static_cast<double>(tail) / sampleRate; }

private:
    static int64_t frames(double seconds, int rate) { return static_cast<int64_t>(std::llround(seconds * rate)); }
    static int countedRate(int rate) { return std::min(rate, kFastestCountedRate); }

    bool untilQuiet;
    int64_t tail;   // frames at most
    int64_t quiet;  // frames below kQuietLevel that end a tail
    int64_t quietRun = 0;
    bool cappedAt = false;
};

struct Tally {
    double peak = 0.0;
    double energy = 0.0;
    int64_t samples = 0;  // finite ones
    int64_t nonFinite = 0;
    int64_t frames = 0;
    std::optional<int64_t> inputFrames;  // once the input has ended
    int64_t blocks = 0;
    int64_t cabinetSkipped = 0;
};

template <typename Sample>
void run(const Plugin& plugin, InputFile& in, OutputFile& out, int32_t blockSize, bool ours, Ending& ending,
         Tally& tally)
{
    AEffect& e = plugin.effect();
    const auto block = static_cast<size_t>(blockSize);
    const auto fileChannels = static_cast<size_t>(in.channels());
    const auto inputs = static_cast<size_t>(e.numInputs);
    const auto outputs = static_cast<size_t>(e.numOutputs);
    // A file with one channel per plug-in input goes in as it is; anything
    // else is mixed to mono and fed to every input.
    const bool direct = fileChannels == inputs;

    std::vector<double> read(block * fileChannels);
    std::vector<std::vector<Sample>> inBuffers(inputs, std::vector<Sample>(block));
    std::vector<std::vector<Sample>> outBuffers(outputs, std::vector<Sample>(block));
    std::vector<Sample*> inPointers, outPointers;
    for (auto& b : inBuffers)
        inPointers.push_back(b.data());
    for (auto& b : outBuffers)
        outPointers.push_back(b.data());
    std::vector<Sample> interleaved(block * outputs);

    Progress progress("rendering " + std::filesystem::path(in.name()).filename().string(), in.frames());
    for (;;) {
        if (interrupted())
            throw interruption();
        // After the input, the plug-in gets silence for its tail.
        const auto got =
            tally.inputFrames ? 0 : static_cast<size_t>(in.read(read.data(), static_cast<sf_count_t>(block)));
        if (got < block && !tally.inputFrames)
            tally.inputFrames = tally.frames + static_cast<int64_t>(got);
        for (size_t i = 0; i < got; ++i) {
            const double* frame = &read[i * fileChannels];
            if (direct) {
                for (size_t c = 0; c < inputs; ++c)
                    inBuffers[c][i] = static_cast<Sample>(frame[c]);
            } else {
                double sum = 0.0;
                for (size_t c = 0; c < fileChannels; ++c)
                    sum += frame[c];
                const auto mono = static_cast<Sample>(sum / static_cast<double>(fileChannels));
                for (auto& b : inBuffers)
                    b[i] = mono;
            }
        }
        // The last block is padded with silence rather than shortened: every
        // call has the announced block size, which the cabinet needs at the
        // higher rates, and the padding is the start of the tail.
        for (auto& b : inBuffers)
            std::fill(b.begin() + static_cast<std::ptrdiff_t>(got), b.end(), Sample(0));
        for (auto& b : outBuffers)
            std::fill(b.begin(), b.end(), Sample(0));

        process(e, inPointers.data(), outPointers.data(), blockSize);
        ++tally.blocks;
        // Read after every block: the status describes the block just run.
        if (ours && e.getParameter(&e, kCabinetSkippedStatus) == 1.0f)
            ++tally.cabinetSkipped;

        size_t keep = 0;
        for (; keep < block; ++keep) {
            double level = 0.0;
            for (const auto& b : outBuffers)
                level = std::max(level, std::fabs(static_cast<double>(b[keep])));
            if (ending.past(tally.frames + static_cast<int64_t>(keep), tally.inputFrames, level))
                break;
        }
        for (size_t i = 0; i < keep; ++i) {
            for (size_t c = 0; c < outputs; ++c) {
                const Sample y = outBuffers[c][i];
                interleaved[i * outputs + c] = y;
                const double v = static_cast<double>(y);
                if (!std::isfinite(v)) {
                    ++tally.nonFinite;
                    continue;
                }
                tally.peak = std::max(tally.peak, std::fabs(v));
                tally.energy += v * v;
                ++tally.samples;
            }
        }
        out.write(interleaved.data(), static_cast<sf_count_t>(keep));
        tally.frames += static_cast<int64_t>(keep);
        progress.update(tally.frames);
        if (keep < block)
            break;
    }
}

// The plug-in switched on for the render and off again on every way out,
// as hosts do around processing.
class Session {
public:
    Session(const Plugin& p, bool doublePrecision) : plugin(p)
    {
        // 2.4: the precision is announced while the plug-in is off.
        plugin.dispatch(effSetProcessPrecision, 0, doublePrecision ? 1 : 0);
        plugin.dispatch(effMainsChanged, 0, 1);
        plugin.dispatch(effStartProcess);
    }
    ~Session()
    {
        plugin.dispatch(effStopProcess);
        plugin.dispatch(effMainsChanged, 0, 0);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    const Plugin& plugin;
};

std::string frequencyText(double rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g Hz", rate);
    return text;
}

} // namespace

void refuseToReplaceInput(const std::string& in, const std::string& out)
{
    if (isStandardStream(out))
        return;
    const auto input = identityOf(in);
    if (input && identityOf(out) == input)
        throw Failure(kExitUsage, out + " is the input file " + in +
                                      ": writing it would replace the recording; give the output another name "
                                      "(nothing was written)");
}

RenderResult render(const std::string& inPath, const std::string& outPath, const RenderOptions& options)
{
    // Everything the command line alone can get wrong is checked before any
    // file or library is opened.
    const OutputFormat format = outputFormatFor(outPath, options.sampleFormat);

    InputFile in(inPath);
    refuseToReplaceInput(inPath, outPath);
    hostContext().sampleRate = in.sampleRate();
    hostContext().blockSize = options.blockSize;
    const auto plugin = Plugin::load(options.plugin);
    AEffect& e = plugin->effect();
    RenderResult result;
    result.plugin = plugin->title();

    if (e.numInputs < 1 || e.numOutputs < 1)
        throw Failure(kExitPlugin, result.plugin + " has " + std::to_string(e.numInputs) + " input(s) and " +
                                       std::to_string(e.numOutputs) + " output(s); it cannot process a file");
    if (options.doublePrecision) {
        if ((e.flags & effFlagsCanDoubleReplacing) == 0 || e.processDoubleReplacing == nullptr)
            throw Failure(kExitUsage, "--double: " + result.plugin + " does not process 64-bit samples");
    } else if ((e.flags & effFlagsCanReplacing) == 0 || e.processReplacing == nullptr) {
        throw Failure(kExitPlugin, result.plugin + " does not offer replacing processing");
    }

    plugin->dispatch(effOpen);
    plugin->dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(in.sampleRate()));
    plugin->dispatch(effSetBlockSize, 0, options.blockSize);
    if (options.program) {
        // The range is the plug-in's, so the number is read only now.
        int32_t p = -1;
        const std::string& text = *options.program;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), p);
        if (ec != std::errc{} || end != text.data() + text.size() || p < 0 || p >= e.numPrograms)
            throw Failure(kExitUsage, "--program " + text + ": " + result.plugin + " has " +
                                          (e.numPrograms > 0 ? "programs 0.." + std::to_string(e.numPrograms - 1)
                                                             : "no programs"));
        plugin->dispatch(effBeginSetProgram);
        plugin->dispatch(effSetProgram, 0, p);
        plugin->dispatch(effEndSetProgram);
        result.programNumber = p;
        result.program = plugin->programName(p);
    }
    if (options.preset)
        applyPreset(*plugin, *options.preset);
    for (const Assignment& a : options.settings)
        result.settings.push_back(applyAssignment(*plugin, a));

    if (const auto stated = in.statedSampleRate())
        warning(in.name() + "'s header gives " + frequencyText(*stated) +
                "; libsndfile reads whole hertz, so it is rendered and written at " + frequencyText(in.sampleRate()));
    const bool ours = isOurPlugin(*plugin);
    if (ours && !amplifiesAt(in.sampleRate()))
        warning(in.name() + " is at " + frequencyText(in.sampleRate()) + ", where " + plugin->effectName() +
                " passes audio through unchanged; it amplifies at " + amplifiedRates() +
                " (resample first, e.g. sox IN -r 48000 OUT)");
    if (in.channels() > 1 && in.channels() != e.numInputs)
        note(in.name() + " has " + std::to_string(in.channels()) + " channels; mixed to mono for " + result.plugin +
             (e.numInputs == 1 ? "'s single input" : "'s " + std::to_string(e.numInputs) + " inputs"));

    OutputFile out(outPath, format, in.sampleRate(), e.numOutputs);
    Ending ending(options.tailSeconds, in.sampleRate());
    Tally tally;
    {
        Session session(*plugin, options.doublePrecision);
        if (options.doublePrecision)
            run<double>(*plugin, in, out, options.blockSize, ours, ending, tally);
        else
            run<float>(*plugin, in, out, options.blockSize, ours, ending, tally);
    }
    // A complete file is still not what was asked for after Ctrl-C.
    if (interrupted())
        throw interruption();
    out.commit();

    result.format = format.description;
    result.sampleRate = in.sampleRate();
    result.channels = e.numOutputs;
    result.frames = tally.frames;
    result.tailFrames = tally.frames - tally.inputFrames.value_or(tally.frames);
    result.peak = tally.peak;
    result.rms = tally.samples > 0 ? std::sqrt(tally.energy / static_cast<double>(tally.samples)) : 0.0;

    if (ending.capped()) {
        char after[32];
        std::snprintf(after, sizeof after, "%.3g s", ending.longest(in.sampleRate()));
        note("the output had not died away below -90 dBFS " + std::string(after) +
             " after the input; it ends there (--tail SECONDS renders longer)");
    }
    if (const int64_t read = tally.inputFrames.value_or(tally.frames); in.announcedFrames() > read) {
        char length[64];
        std::snprintf(length, sizeof length, " (%.2f of %.2f s)", static_cast<double>(read) / in.sampleRate(),
                      static_cast<double>(in.announcedFrames()) / in.sampleRate());
        warning(in.name() + " is shorter than its header says: " + std::to_string(read) + " of " +
                std::to_string(in.announcedFrames()) + " frames" + length +
                " are there, and only they were rendered (was a copy or a recording cut off?)");
    }
    if (tally.cabinetSkipped > 0)
        warning("the cabinet was skipped in " + std::to_string(tally.cabinetSkipped) + " of " +
                std::to_string(tally.blocks) + " blocks: at " + frequencyText(in.sampleRate()) +
                " it needs blocks of a multiple of " + std::to_string(cabinetFactor(in.sampleRate())) +
                " frames (--block " + std::to_string(options.blockSize) + " is not)");
    if (tally.nonFinite > 0)
        warning(result.plugin + " produced " + std::to_string(tally.nonFinite) +
                " non-finite samples (NaN or infinity)");
    const std::string remedy = "; write a float WAV (the default for .wav) or lower " +
                               std::string(ours ? "Output Volume" : "the output level");
    if (format.integer && tally.peak > 1.0)
        warning(outPath + " clipped: the output peaks at " + dbfs(tally.peak) + " and " + format.description +
                " stops at 0 dBFS" + remedy);
    if (format.clipsWhenPlayed && tally.peak > 1.0)
        warning(outPath + " will clip when played: the output peaks at " + dbfs(tally.peak) +
                ", and most players decode " + format.description + " to integer samples, which stop at 0 dBFS" +
                remedy);
    return result;
}

} // namespace korvane::host
