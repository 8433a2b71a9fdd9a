// `korvane render` and `korvane demo`, run as a user runs them.
#include <fcntl.h>
#include <sndfile.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "tests/host/cli_fixture.h"

namespace korvane::host_test {
namespace {

struct Build {
    const char* plugin;
    const char* voicing;
};

const Build kBuilds[] = {{KORVANE_BASE_PLUGIN, "korvane"}, {KORVANE_VARIANT_PLUGIN, "blazewound"}};

// Input followed by silence as long as the longest tail, as the plug-in
// sees it when the host renders on after the input's end.
template <typename Sample>
std::vector<Sample> withSilence(const std::vector<double>& x, int rate)
{
    std::vector<Sample> padded(x.begin(), x.end());
    padded.resize(x.size() + 5 * static_cast<size_t>(rate) + 1, Sample(0));
    return padded;
}

// The first n samples.
template <typename Sample>
std::vector<double> first(const std::vector<Sample>& v, size_t n)
{
    return std::vector<double>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())));
}

class Render : public CliTest {
protected:
    // A mono float WAV of the test signal; returns its samples.
    std::vector<double> monoInput(const std::string& name, size_t frames, int rate)
    {
        std::vector<double> x = testSignal(frames, rate);
        writeAudio(path(name), {rate, 1, x});
        return x;
    }
};

// The host adds nothing and loses nothing: whatever its block size (the
// last block padded), its output is what the plug-in gives for the same
// samples and the silence after them in one call, bit for bit, in both
// precisions.
TEST_F(Render, OutputIsExactlyWhatThePluginComputes)
{
    const int rate = 48000;
    const std::vector<double> x = monoInput("in.wav", 3001, rate);
    const std::vector<std::pair<int32_t, float>> settings{{3, 0.7f}, {4, 0.2f}, {9, 0.5f}};
    const std::vector<std::string> sets{"--set", "Preamp Drive=0.7", "--set", "Bass=0.2", "--set", "9=0.5"};

    for (const Build& b : kBuilds) {
        // What the float WAV holds, in both precisions.
        const std::vector<float> xf = withSilence<float>(x, rate);
        const std::vector<double> xd(xf.begin(), xf.end());
        const std::vector<float> wantFloat = processDirectly(b.plugin, rate, settings, xf);
        const std::vector<double> wantDouble = processDirectly(b.plugin, rate, settings, xd);
        ASSERT_NE(wantFloat, xf);  // the settings do something

        for (const char* block : {"512", "97"}) {
            SCOPED_TRACE(std::string(b.voicing) + ", --block " + block);
            std::vector<std::string> args{"render", path("in.wav"), path("out.wav"), "--voicing", b.voicing,
                                          "--block", block};
            args.insert(args.end(), sets.begin(), sets.end());
            Outcome r = korvane(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const Audio y = readAudio(path("out.wav"));
            EXPECT_EQ(y.sampleRate, rate);
            ASSERT_EQ(y.channels, 1);
            EXPECT_GT(y.samples.size(), x.size());
            EXPECT_TRUE(sameSamples(y.samples, first(wantFloat, y.samples.size())));

            args.insert(args.end(), {"--double", "--format", "double"});
            args[2] = path("out64.wav");
            r = korvane(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const Audio y64 = readAudio(path("out64.wav"));
            EXPECT_GT(y64.samples.size(), x.size());
            EXPECT_TRUE(sameSamples(y64.samples, first(wantDouble, y64.samples.size())));
        }
    }
}

TEST_F(Render, StereoIsMixedToMonoWithANote)
{
    const int rate = 44100;
    // The file holds floats; the mix is taken from what it holds.
    const std::vector<double> a = testSignal(2000, rate, 0.3), b = testSignal(2000, rate, -0.07);
    const std::vector<float> left(a.begin(), a.end()), right(b.begin(), b.end());
    std::vector<double> stereo, mix;
    for (size_t i = 0; i < left.size(); ++i) {
        stereo.push_back(left[i]);
        stereo.push_back(right[i]);
        mix.push_back(static_cast<float>((static_cast<double>(left[i]) + right[i]) / 2.0));
    }
    writeAudio(path("stereo.wav"), {rate, 2, stereo});

    const Outcome r = korvane({"render", path("stereo.wav"), path("out.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("note: " + path("stereo.wav") + " has 2 channels; mixed to mono"), std::string::npos)
        << r.err;
    const Audio y = readAudio(path("out.wav"));
    EXPECT_EQ(y.channels, 1);
    const std::vector<float> want = processDirectly(KORVANE_BASE_PLUGIN, rate, {}, withSilence<float>(mix, rate));
    EXPECT_TRUE(sameSamples(y.samples, first(want, y.samples.size())));
}

// Every way of writing a setting lands on the same value, and that value
// changes the sound.
TEST_F(Render, SettingsByNameIndexUnitAndTextAgree)
{
    struct Group {
        std::vector<std::string> forms;
        std::string shown;  // how the host reports the result
    };
    const Group groups[] = {
        {{"Preamp Drive=0.8", "3=0.8", "preamp drive=8 Level", " PREAMP DRIVE = 8level"}, "8.000000 Level"},
        {{"Input Sensitivity=0.75", "1=0.75", "input sensitivity=150%"}, "150.0000 %"},
        {{"Thump=300Hz", "thump = 300 HZ", "2=300 Hz"}, "300.0000 Hz"},
        {{"Channel=Clean", "0=0", "channel=CLEAN"}, "Clean"},
        {{"Loudspeaker Cabinet=Modern British 4x12", "9=0.75", "9=0.8", "loudspeaker cabinet=modern british 4X12",
          "--cabinet 6"},
         "Modern British 4x12"},
        {{"Loudspeaker Cabinet=Disengaged", "9=0", "9=0.1"}, "Disengaged"},
        {{"Bypass=On", "10=1", "bypass=on"}, "On"},
    };
    monoInput("in.wav", 2048, 44100);
    ASSERT_EQ(korvane({"render", path("in.wav"), path("default.wav")}).exitCode, 0);
    const Audio plain = readAudio(path("default.wav"));

    for (const Group& g : groups) {
        std::vector<double> first;
        for (const std::string& form : g.forms) {
            SCOPED_TRACE(form);
            // The cabinet by the number the plug-ins and the plot give it.
            const bool cabinet = form.starts_with("--cabinet ");
            const Outcome r = korvane({"render", path("in.wav"), path("out.wav"), cabinet ? "--cabinet" : "--set",
                                       cabinet ? form.substr(10) : form});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_NE(r.out.find(g.shown), std::string::npos) << r.out;
            const Audio y = readAudio(path("out.wav"));
            if (first.empty()) {
                first = y.samples;
                EXPECT_NE(first, plain.samples);
            } else {
                EXPECT_EQ(y.samples, first);
            }
        }
    }
}

TEST_F(Render, ProgramIsSelectedBeforeTheSettings)
{
    monoInput("in.wav", 1024, 44100);
    const Outcome r = korvane({"render", path("in.wav"), path("out.wav"), "--program", "3", "--set", "Treble=0.9"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("program   3 \"Default\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("9.000000 Level"), std::string::npos) << r.out;
}

TEST_F(Render, WarnsAboutWhatTheListenerWouldOtherwiseMiss)
{
    struct Case {
        const char* what;
        int rate;
        std::vector<std::string> options;
        const char* output;
        const char* warning;  // nullptr: no warning at all
    };
    const Case cases[] = {
        {"a supported rate", 48000, {}, "out.wav", nullptr},
        {"a rate the amplifier does not run at", 22050, {"--no-tail"}, "out.wav", "passes audio through unchanged"},
        {"odd blocks at 96 kHz with a cabinet", 96000, {"--block", "511", "--set", "9=0.5", "--no-tail"}, "out.wav",
         "cabinet was skipped in 4 of 4 blocks"},
        {"even blocks at 96 kHz with a cabinet", 96000, {"--block", "510", "--set", "9=0.5"}, "out.wav", nullptr},
        {"blocks of 4 at 192 kHz", 192000, {"--block", "6", "--set", "9=0.5"}, "out.wav", "multiple of 4 frames"},
        {"loud output into 16 bits", 44100, {"--set", "Output Volume=1", "--set", "9=0", "--format", "pcm16"},
         "out.wav", "clipped: the output peaks at +"},
        {"loud output into float", 44100, {"--set", "Output Volume=1", "--set", "9=0"}, "out.wav", nullptr},
        {"loud output into FLAC", 44100, {"--set", "Output Volume=1", "--set", "9=0"}, "out.flac",
         "24-bit FLAC stops at 0 dBFS"},
        // Vorbis keeps the level, but few players do.
        {"loud output into Ogg Vorbis", 44100, {"--set", "Output Volume=1", "--set", "9=0"}, "out.ogg",
         "out.ogg will clip when played: the output peaks at +"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An odd length: the last block is short unless the host pads it.
        const std::vector<double> x = monoInput("in.wav", 2001, c.rate);
        std::vector<std::string> args{"render", path("in.wav"), path(c.output)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome r = korvane(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        if (c.warning == nullptr) {
            EXPECT_EQ(r.err, "");
            continue;
        }
        EXPECT_NE(r.err.find(std::string("warning: ")), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
        if (c.rate == 22050) {
            const std::vector<float> xf(x.begin(), x.end());
            EXPECT_EQ(readAudio(path("out.wav")).samples, std::vector<double>(xf.begin(), xf.end()));
        }
    }

    // AIFF states its rate as a float, which libsndfile reads as a whole
    // number: a header of 44100.5 Hz.
    writeAudio(path("in.aiff"), {44100, 1, testSignal(2001, 44100)}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT);
    std::fstream aiff(path("in.aiff"), std::ios::in | std::ios::out | std::ios::binary);
    std::string head(512, '\0');
    aiff.read(head.data(), static_cast<std::streamsize>(head.size()));
    const size_t comm = head.find("COMM");
    ASSERT_NE(comm, std::string::npos);
    const unsigned char rate[10] = {0x40, 0x0e, 0xac, 0x44, 0x80, 0, 0, 0, 0, 0};  // 80-bit 44100.5
    aiff.clear();
    aiff.seekp(static_cast<std::streamoff>(comm + 16));
    aiff.write(reinterpret_cast<const char*>(rate), sizeof rate);
    aiff.close();
    const Outcome r = korvane({"render", path("in.aiff"), path("out.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("warning: " + path("in.aiff") +
                         "'s header gives 44100.5 Hz; libsndfile reads whole hertz, so it is rendered and written "
                         "at 44100 Hz"),
              std::string::npos)
        << r.err;

    // A WAV cut off after a twentieth of what its header announces, as an
    // interrupted copy leaves it; libsndfile reads only what is there.
    writeAudio(path("cut.wav"), {48000, 1, testSignal(48000, 48000)});
    std::filesystem::resize_file(path("cut.wav"), std::filesystem::file_size(path("cut.wav")) - 4 * 45600);
    const Outcome cut = korvane({"render", path("cut.wav"), path("out.wav")});
    ASSERT_EQ(cut.exitCode, 0) << cut.err;
    EXPECT_NE(cut.err.find("warning: " + path("cut.wav") +
                           " is shorter than its header says: 2400 of 48000 frames (0.05 of 1.00 s) are there"),
              std::string::npos)
        << cut.err;
}

// A rate far above the amplifier's, where it passes audio through, as a
// damaged header may state: the tail's 100 ms of quiet are counted as at
// 192 kHz, so that such a file cannot make the tail run for minutes.
TEST_F(Render, TailIsBoundedInFramesAtAnyRate)
{
    writeAudio(path("fast.wav"), {1000000, 1, std::vector<double>(1000, 0.5)});
    const Outcome r = korvane({"render", path("fast.wav"), path("out.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Audio y = readAudio(path("out.wav"));
    EXPECT_EQ(y.sampleRate, 1000000);
    EXPECT_EQ(y.samples.size(), 1000u + 19200u);
}

// "-" for IN and OUT, through pipes as a shell makes them: the same samples
// as files give, as an AU stream, and the report on stderr.
TEST_F(Render, ReadsAndWritesThroughPipes)
{
    monoInput("in.wav", 3000, 44100);
    Outcome r = korvane({"render", path("in.wav"), path("file.wav"), "--voicing", "blazewound"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = run("/bin/sh", {"-c", "cat '" + path("in.wav") + "' | '" KORVANE_HOST_BINARY "' render - - --voicing blazewound"
                              " | cat > '" + path("piped.au") + "'"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("- -> - through Korvane Blazewound (KVB2)\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("32-bit float AU"), std::string::npos) << r.err;
    EXPECT_TRUE(sameSamples(readAudio(path("piped.au")).samples, readAudio(path("file.wav")).samples));
}

// Silence through Korvane leaves only the denormal guards' residue, far
// below anything audible: the report says so instead of printing -300 dB.
TEST_F(Render, ReportsSilenceAsSilence)
{
    writeAudio(path("silence.wav"), {44100, 1, std::vector<double>(4410, 0.0)});
    const Outcome r = korvane({"render", path("silence.wav"), path("out.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("; peak < -200 dBFS, RMS < -200 dBFS\n"), std::string::npos) << r.out;
}

// The bar on a terminal 40 columns wide, with a file name longer than
// that: every state of the line fits, so the terminal never wraps it.
TEST_F(Render, ProgressBarFitsTheTerminal)
{
    const std::string in = path("a-take-with-a-name-far-longer-than-the-terminal-is-wide.wav");
    writeAudio(in, {44100, 1, testSignal(22050, 44100)});
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 40;
    ASSERT_EQ(ioctl(terminal, TIOCSWINSZ, &size), 0);

    const pid_t pid = start(KORVANE_HOST_BINARY, {"render", in, path("out.wav"), "--plugin", STUB_SLOW, "--block", "32",
                                                  "--no-tail"},
                            ptsname(terminal));
    std::string shown;
    char buffer[256];
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<size_t>(n));
    close(terminal);
    ASSERT_EQ(finish(pid).exitCode, 0);

    EXPECT_NE(shown.find(" 50%"), std::string::npos) << shown;
    size_t lines = 0;
    for (size_t begin = 0; begin < shown.size();) {
        const size_t end = std::min(shown.find_first_of("\r\n", begin), shown.size());
        std::string line = shown.substr(begin, end - begin);
        if (line.starts_with("\033[K"))
            line.erase(0, 3);
        EXPECT_LT(line.size(), 40u) << line;
        lines += !line.empty();
        begin = end + 1;
    }
    EXPECT_GT(lines, 10u);
}

// A chord cut off while it rings: the render goes on until the amplifier's
// response has died away below -90 dBFS, unless told otherwise.
TEST_F(Render, RingsOutAfterTheInputEnds)
{
    const int rate = 48000;
    std::vector<double> chord(rate / 2);
    for (size_t i = 0; i < chord.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        for (const double f : {82.4, 123.5, 164.8, 207.7, 246.9, 329.6})
            chord[i] += 0.05 * std::exp(-t) * std::sin(2.0 * std::numbers::pi * f * t);
    }
    writeAudio(path("chord.wav"), {rate, 1, chord});
    const size_t quiet = rate / 10;
    const auto render = [&](const std::string& out, std::vector<std::string> options) {
        std::vector<std::string> args{"render", path("chord.wav"), path(out)};
        args.insert(args.end(), options.begin(), options.end());
        const Outcome r = korvane(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return readAudio(path(out)).samples;
    };

    for (const char* voicing : {"korvane", "blazewound"}) {
        SCOPED_TRACE(voicing);
        const std::vector<double> rung = render("rung.wav", {"--voicing", voicing});
        ASSERT_GT(rung.size(), chord.size() + quiet);
        const auto loud = [](double v) { return std::fabs(v) >= 3.1622776e-5; };
        // The tail holds the ring-out, and then 100 ms below -90 dBFS.
        EXPECT_TRUE(std::any_of(rung.begin() + static_cast<std::ptrdiff_t>(chord.size()), rung.end(), loud));
        EXPECT_TRUE(loud(rung[rung.size() - quiet - 1]));
        EXPECT_TRUE(std::none_of(rung.end() - static_cast<std::ptrdiff_t>(quiet), rung.end(), loud));

        const std::vector<double> cut = render("cut.wav", {"--voicing", voicing, "--no-tail"});
        EXPECT_EQ(cut, first(rung, chord.size()));
        const std::vector<double> fixed = render("fixed.wav", {"--voicing", voicing, "--tail", "2.5"});
        ASSERT_EQ(fixed.size(), chord.size() + 5 * rate / 2);
        EXPECT_EQ(first(fixed, rung.size()), rung);
    }
}

TEST_F(Render, DemoRendersTheBundledClipThroughBothVoicings)
{
    const Outcome r = korvane({"demo", path("demo")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Audio clip = readAudio(KORVANE_DEMO_CLIP);
    std::vector<std::vector<double>> takes;
    size_t korvane = 0, blazewound = 0;
    for (const auto& entry : std::filesystem::directory_iterator(work / "demo")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        EXPECT_NE(r.out.find(name), std::string::npos) << r.out;
        korvane += name.starts_with("korvane-");
        blazewound += name.starts_with("blazewound-");
        const Audio y = readAudio(entry.path().string());
        EXPECT_EQ(y.sampleRate, clip.sampleRate);
        EXPECT_GE(y.samples.size(), clip.samples.size());
        EXPECT_LE(y.samples.size(), clip.samples.size() + 5 * static_cast<size_t>(clip.sampleRate));
        double peak = 0.0;
        for (double v : y.samples) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
        }
        // Audible and not clipping a listener's playback.
        EXPECT_GT(peak, 0.05);
        EXPECT_LT(peak, 1.0);
        EXPECT_EQ(std::count(takes.begin(), takes.end(), y.samples), 0) << "same as another take";
        takes.push_back(y.samples);
    }
    EXPECT_GE(korvane, 2u);
    EXPECT_GE(blazewound, 2u);
}

// A plug-in nobody here wrote: ZamTube, from Debian's zam-plugins.
TEST_F(Render, DrivesAThirdPartyPlugin)
{
    const char* zamTube = "/usr/lib/vst/ZamTube-vst.so";
    if (!std::filesystem::exists(zamTube))
        GTEST_SKIP() << zamTube << " not installed (apt-get install zam-plugins)";

    Outcome r = korvane({"info", zamTube});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("ZamTube"), std::string::npos);
    EXPECT_NE(r.out.find("Tube Drive"), std::string::npos);

    const std::vector<double> x = monoInput("in.wav", 4410, 44100);
    r = korvane({"render", path("in.wav"), path("out.wav"), "--plugin", zamTube, "--set", "Tube Drive=0.6"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Audio y = readAudio(path("out.wav"));
    ASSERT_GE(y.samples.size(), x.size());
    EXPECT_TRUE(std::all_of(y.samples.begin(), y.samples.end(), [](double v) { return std::isfinite(v); }));
    EXPECT_NE(first(y.samples, x.size()), std::vector<double>(x.begin(), x.end()));
    EXPECT_GT(*std::max_element(y.samples.begin(), y.samples.end()), 0.001);
}

} // namespace
} // namespace korvane::host_test
