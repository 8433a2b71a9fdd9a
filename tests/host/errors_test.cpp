// Every way `korvane` refuses: one line on stderr saying why, the exit code
// its help documents, and no output file, partial or temporary, left behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sndfile.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "shell/vst2.h"
#include "tests/host/cli_fixture.h"

namespace korvane::host_test {
namespace {

struct Refusal {
    const char* what;
    std::vector<std::string> args;  // {in}, {work}: the test's files and folder
    int exitCode;
    const char* message;
};

const Refusal kRefusals[] = {
    {"missing input", {"render", "{work}/absent.wav", "{work}/out.wav"}, 3, "input file not found: "},
    {"input that is not audio", {"render", "{work}/notes.txt", "{work}/out.wav"}, 3, "cannot read "},
    {"unknown parameter", {"render", "{in}", "{work}/out.wav", "--set", "Gain=0.5"}, 2,
     "unknown parameter \"Gain\"; Korvane (KVN2) has: Channel, Input Sensitivity,"},
    {"parameter index past the last", {"render", "{in}", "{work}/out.wav", "--set", "11=0.5"}, 2,
     "no parameter 11; Korvane (KVN2) has 0..10"},
    {"normalised value out of range", {"render", "{in}", "{work}/out.wav", "--set", "Preamp Drive=1.5"}, 2,
     "out of range: a bare number is the normalised value, 0..1; in its unit, write \"1.5 Level\""},
    {"negative value", {"render", "{in}", "{work}/out.wav", "--set", "Bass=-0.1"}, 2, "out of range"},
    {"unit value out of range", {"render", "{in}", "{work}/out.wav", "--set", "Thump=20Hz"}, 2,
     "out of range: Thump goes from 50.00000 to 1000.000 Hz"},
    {"wrong unit", {"render", "{in}", "{work}/out.wav", "--set", "Thump=0.3kHz"}, 2,
     "\"0.3kHz\" is not a value of Thump; give 0..1, or a number in Hz"},
    {"text the parameter never shows", {"render", "{in}", "{work}/out.wav", "--set", "Loudspeaker Cabinet=Green 4x12"},
     2, "is not a setting of Loudspeaker Cabinet; it shows: Disengaged, Vintage American 4x10,"},
    {"setting without a value", {"render", "{in}", "{work}/out.wav", "--set", "Bass"}, 2, "--set expects"},
    {"program past the last", {"render", "{in}", "{work}/out.wav", "--program", "16"}, 2, "programs 0..15"},
    {"program that is no number", {"render", "{in}", "{work}/out.wav", "--program", "last"}, 2,
     "--program last: Korvane (KVN2) has programs 0..15"},
    {"argument past IN and OUT", {"render", "{in}", "{work}/out.wav", "{work}/more.wav"}, 2,
     "/more.wav: render takes IN and OUT"},
    {"second plug-in", {"info", "{work}/a.so", "{work}/b.so"}, 2, "unexpected argument "},
    {"cabinet past the last", {"render", "{in}", "{work}/out.wav", "--cabinet", "8"}, 2,
     "--cabinet 8: give a whole number from 0 to 7"},
    {"cabinet of a plug-in without one", {"render", "{in}", "{work}/out.wav", "--plugin", STUB_SLOW, "--cabinet", "3"},
     2, "--cabinet 3: unknown parameter \"Loudspeaker Cabinet\""},
    {"block size zero", {"render", "{in}", "{work}/out.wav", "--block", "0"}, 2, "--block 0: give a whole number"},
    {"unknown output type", {"render", "{in}", "{work}/out.mp9"}, 2, "cannot tell the output format"},
    {"output that is a folder", {"render", "{in}", "{work}"}, 5, "/work: it is a directory; give a file name"},
    {"input whose header claims 2147483647 Hz", {"render", "{work}/fast.wav", "{work}/out.wav"}, 3,
     "fast.wav: its header states a sample rate of 2147483647 Hz (audio files run at 1 MHz at most): the header "
     "is damaged"},
    {"input whose header claims 1000001 Hz", {"render", "{work}/faster.wav", "{work}/out.wav"}, 3,
     "faster.wav: its header states a sample rate of 1000001 Hz"},
    {"input whose header claims 0 Hz", {"render", "{work}/still.wav", "{work}/out.wav"}, 3,
     "still.wav: its header states a sample rate of 0 Hz: the header is damaged"},
    {"sample format FLAC cannot hold", {"render", "{in}", "{work}/out.flac", "--format", "float"}, 2,
     "FLAC cannot hold 32-bit float samples"},
    {"unknown option", {"render", "{in}", "{work}/out.wav", "--gain", "3"}, 2, "unknown option --gain"},
    {"output folder missing", {"render", "{in}", "{work}/missing/out.wav"}, 5, "cannot write "},
    {"plug-in not found", {"render", "{in}", "{work}/out.wav", "--plugin", "{work}/none.so"}, 4,
     "plug-in not found: "},
    {"library without entry point", {"render", "{in}", "{work}/out.wav", "--plugin", STUB_NO_ENTRY}, 4,
     "exports neither VSTPluginMain nor main"},
    {"entry point returning nothing", {"render", "{in}", "{work}/out.wav", "--plugin", STUB_NULL_ENTRY}, 4,
     "returned no effect from its entry point"},
    {"plug-in that is not a library", {"info", "{work}/notes.txt"}, 4, "cannot load plug-in "},
    {"64-bit on a plug-in without it", {"render", "{in}", "{work}/out.wav", "--plugin", STUB_INTERRUPTING, "--double"},
     2, "does not process 64-bit samples"},
    {"Ctrl-C in the middle", {"render", "{in}", "{work}/out.wav", "--plugin", STUB_INTERRUPTING, "--block", "64"},
     130, "interrupted"},
    {"demo of a missing clip", {"demo", "{work}/new/demo", "--input", "{work}/absent.wav"}, 3,
     "input file not found: "},
    {"preset of the other plug-in", {"render", "{in}", "{work}/out.wav", "--voicing", "korvane", "--preset",
                                     "blazewound-crunch"},
     2, "is a preset for Korvane Blazewound (KVB2), not for Korvane (KVN2); it loads with --voicing blazewound"},
    {"preset not found", {"info", "--preset", "lead"}, 3, "no preset file lead, nor a factory preset of that name"},
    {"preset that is not one", {"info", "--preset", "{work}/notes.txt"}, 3, "notes.txt is not a VST 2 preset"},
    {"preset in the chunk form", {"info", "--preset", "{work}/chunk.fxp"}, 3,
     "chunk.fxp is a preset in the chunk form (the plug-in's own data)"},
    {"preset holding NaN", {"info", "--preset", "{work}/nan.fxp"}, 3,
     "nan.fxp is damaged: parameter 2 holds NaN, not a value from 0 to 1"},
    {"preset holding infinity", {"render", "{in}", "{work}/out.wav", "--preset", "{work}/inf.fxp"}, 3,
     "inf.fxp is damaged: parameter 10 holds -infinity, not a value from 0 to 1"},
    {"unknown command", {"play", "{in}"}, 2, "unknown command \"play\""},
    {"unknown voicing", {"info", "--voicing", "blazing"}, 2, "--voicing blazing: give korvane or blazewound"},
};

// A mono 16-bit WAV whose header states `rate`, with 200 frames: 444 bytes.
void writeWavAtRate(const std::string& path, uint32_t rate)
{
    std::string bytes = "RIFF";
    const auto put = [&bytes](uint32_t v, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>(v >> (8 * i));
    };
    put(436, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // channels
    put(rate, 4);
    put(2 * rate, 4);
    put(2, 2);  // block align
    put(16, 2);
    bytes += "data";
    put(400, 4);
    for (int i = 0; i < 200; ++i)
        put(static_cast<uint32_t>(1000 * (i % 7)), 2);
    std::ofstream(path, std::ios::binary) << bytes;
}

class Refuses : public CliTest {};

TEST_F(Refuses, WithOneLineAnExitCodeAndNoOutputFile)
{
    writeAudio(path("in.wav"), {44100, 1, testSignal(4000, 44100)});
    std::ofstream(path("notes.txt")) << "not audio\n";
    std::ofstream(path("chunk.fxp"), std::ios::binary) << std::string("CcnK\0\0\0\x34" "FPCh", 12) << std::string(52, '\0');
    std::vector<float> values(11, 0.5f);
    values[2] = std::numeric_limits<float>::quiet_NaN();
    writePreset(path("nan.fxp"), fourCharCode("KVN2"), "Broken", values);
    values[2] = 0.5f;
    values[10] = -std::numeric_limits<float>::infinity();
    writePreset(path("inf.fxp"), fourCharCode("KVN2"), "Broken", values);
    writeWavAtRate(path("fast.wav"), 2147483647);
    writeWavAtRate(path("faster.wav"), 1000001);
    writeWavAtRate(path("still.wav"), 0);
    const std::vector<std::string> before = files();

    for (const Refusal& c : kRefusals) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args;
        for (std::string a : c.args) {
            if (a == "{in}")
                a = path("in.wav");
            if (a.starts_with("{work}"))
                a = work.string() + a.substr(6);
            args.push_back(a);
        }
        const Outcome r = korvane(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_TRUE(r.err.starts_with("korvane: error: ")) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(files(), before);
    }
}

// A failed render must not touch a file already at the destination either.
TEST_F(Refuses, LeavesAnExistingOutputAsItWas)
{
    writeAudio(path("in.wav"), {44100, 1, testSignal(4000, 44100)});
    writeAudio(path("out.wav"), {44100, 1, {0.25, -0.25}});
    const Outcome r =
        korvane({"render", path("in.wav"), path("out.wav"), "--plugin", STUB_INTERRUPTING, "--block", "64"});
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_EQ(readAudio(path("out.wav")).samples, (std::vector<double>{0.25, -0.25}));
    EXPECT_EQ(files(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

// A closed terminal, a kill or Ctrl-C from outside, in the middle of a
// render: the program cleans up and says which signal ended it.
TEST_F(Refuses, ToLeaveAnythingBehindWhenASignalEndsTheRender)
{
    writeAudio(path("in.wav"), {44100, 1, testSignal(44100, 44100)});
    const std::vector<std::string> before = files();
    struct Case {
        int signal;
        const char* message;
    };
    for (const Case& c : {Case{SIGHUP, "hung up"}, Case{SIGTERM, "terminated"}, Case{SIGINT, "interrupted"},
                          Case{SIGQUIT, "quit (SIGQUIT: Ctrl-\\)"}}) {
        SCOPED_TRACE(c.message);
        const pid_t pid = start(KORVANE_HOST_BINARY, {"render", path("in.wav"), path("out.wav"), "--plugin", STUB_SLOW, "--block", "64"});
        ASSERT_GT(pid, 0);
        // Killed once the temporary file exists, so in the middle of writing.
        const auto temporaryExists = [&] {
            const std::vector<std::string> now = files();
            return std::any_of(now.begin(), now.end(), [](const std::string& f) { return f.starts_with(".out.wav."); });
        };
        for (int i = 0; i < 2000 && !temporaryExists(); ++i)
            usleep(5000);
        EXPECT_TRUE(temporaryExists());
        kill(pid, c.signal);
        const Outcome r = finish(pid);
        EXPECT_EQ(r.exitCode, 128 + c.signal) << r.err;
        EXPECT_TRUE(r.err.starts_with(std::string("korvane: error: ") + c.message)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(files(), before);
    }
}

// A render that reaches the file-size limit (ulimit -f) fails like any
// other write, instead of being ended by SIGXFSZ with its temporary file
// left behind.
TEST_F(Refuses, ToLeaveAnythingBehindAtTheFileSizeLimit)
{
    writeAudio(path("in.wav"), {44100, 1, testSignal(44100, 44100)});
    const std::vector<std::string> before = files();
    // 64 blocks (of 512 or 1024 bytes, as the shell counts them): at most
    // a third of the float output.
    const Outcome r = run("/bin/sh", {"-c", "ulimit -f 64 && exec \"$0\" \"$@\"", KORVANE_HOST_BINARY, "render",
                                      path("in.wav"), path("out.wav")});
    EXPECT_EQ(r.exitCode, 5) << r.err;
    EXPECT_TRUE(r.err.starts_with("korvane: error: cannot write " + path("out.wav") +
                                  ": it reached the file-size limit (ulimit -f: "))
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(files(), before);
}

// SIGKILL cannot be caught: the hidden file of a killed render stays, and
// the next render to the same OUT removes it, but nothing that another
// render still writes, nor anyone else's file.
TEST_F(Refuses, ToKeepTheHiddenFileOfAKilledRender)
{
    writeAudio(path("in.wav"), {44100, 1, testSignal(44100, 44100)});
    const std::vector<std::string> slow{"render", path("in.wav"), path("out.wav"), "--plugin", STUB_SLOW,
                                        "--block", "64"};
    const auto temporaries = [&] {
        std::vector<std::string> found;
        for (const std::string& f : files())
            if (f.starts_with(".out.wav."))
                found.push_back(f);
        return found;
    };
    const auto waitFor = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i)
            usleep(5000);
        return done();
    };

    const pid_t killed = start(KORVANE_HOST_BINARY, slow);
    ASSERT_GT(killed, 0);
    ASSERT_TRUE(waitFor([&] { return !temporaries().empty(); }));
    const std::vector<std::string> left = temporaries();
    kill(killed, SIGKILL);
    EXPECT_EQ(finish(killed).exitCode, 128 + SIGKILL);
    ASSERT_EQ(temporaries(), left);

    // Names like ours that are not ours to remove: another OUT's, a file
    // someone else holds locked (a render on another machine sharing the
    // folder), and a name in another pattern.
    const std::string dead = left[0].substr(std::string(".out.wav.").size());
    const std::vector<std::string> others{".in.wav." + dead, ".out.wav." + dead.substr(0, dead.size() - 6) + "Locked",
                                          ".out.wav.backup"};
    for (const std::string& f : others)
        std::ofstream(path(f)) << "not audio\n";
    const int locked = open(path(others[1]).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(locked, LOCK_EX), 0);

    Outcome r = korvane({"render", path("in.wav"), path("fresh.wav"), "--no-tail"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "") << "a render to another OUT leaves them alone";
    EXPECT_EQ(temporaries().size(), 3u);

    // The next render to OUT, still writing (a take long enough to last
    // for many seconds) while another one to OUT starts and ends.
    writeAudio(path("long.wav"), {44100, 1, testSignal(10 * 44100, 44100)});
    const std::string liveErrors = (root / "live.txt").string();
    std::ofstream(liveErrors).close();
    std::vector<std::string> slower = slow;
    slower[1] = path("long.wav");
    const pid_t live = start(KORVANE_HOST_BINARY, slower, liveErrors);
    ASSERT_GT(live, 0);
    const auto liveOnes = [&] {
        std::vector<std::string> found;
        for (const std::string& f : temporaries())
            if (f != left[0] && std::find(others.begin(), others.end(), f) == others.end())
                found.push_back(f);
        return found;
    };
    ASSERT_TRUE(waitFor([&] { return liveOnes().size() == 1; })) << ::testing::PrintToString(files());
    const std::vector<std::string> writing = liveOnes();
    r = korvane({"render", path("in.wav"), path("out.wav"), "--no-tail"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(liveOnes(), writing);
    kill(live, SIGTERM);
    EXPECT_EQ(finish(live).exitCode, 128 + SIGTERM);
    close(locked);

    std::ifstream noted(liveErrors);
    const std::string said((std::istreambuf_iterator<char>(noted)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(said.starts_with("korvane: note: removed " + path(left[0]) +
                                 ", the unfinished output of an earlier render that was killed\n"))
        << said;
    EXPECT_EQ(temporaries(), (std::vector<std::string>{others[2], others[1]}));
    for (const std::string& f : others)
        EXPECT_TRUE(std::filesystem::exists(path(f))) << f;
}

// The take may be the only copy: OUT naming the same file as IN, however
// spelled or linked, is refused before anything is written.
TEST_F(Refuses, ToWriteOverTheInput)
{
    const Audio take{44100, 1, testSignal(4000, 44100)};
    writeAudio(path("take.wav"), take);
    std::filesystem::create_hard_link(path("take.wav"), path("hard.wav"));
    std::filesystem::create_symlink(path("take.wav"), path("soft.wav"));
    const std::vector<std::string> before = files();
    const std::string dotted = (work / "." / "take.wav").string(), around = (work / ".." / "work" / "take.wav").string();

    const std::vector<std::vector<std::string>> cases = {
        {"render", path("take.wav"), path("take.wav")},
        {"render", path("take.wav"), dotted},
        {"render", dotted, around},
        {"render", path("take.wav"), path("hard.wav")},
        {"render", path("soft.wav"), path("take.wav")},
        {"render", path("take.wav"), path("soft.wav"), "--voicing", "variant"},
        // The demo's takes: one of them carries the clip's name.
        {"demo", work.string(), "--input", path("korvane-crunch.wav")},
    };
    std::filesystem::copy_file(path("take.wav"), path("korvane-crunch.wav"));
    for (const auto& args : cases) {
        SCOPED_TRACE(args[1] + " -> " + args[2]);
        const Outcome r = korvane(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("is the input file"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    std::filesystem::remove(path("korvane-crunch.wav"));
    EXPECT_EQ(files(), before);
    EXPECT_EQ(readAudio(path("take.wav")).samples, readAudio(path("hard.wav")).samples);
    const std::vector<float> stored(take.samples.begin(), take.samples.end());
    EXPECT_EQ(readAudio(path("take.wav")).samples, std::vector<double>(stored.begin(), stored.end()));
}

} // namespace
} // namespace korvane::host_test
