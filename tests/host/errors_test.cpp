// Every way `korvane` refuses: one line on stderr saying why, the exit code
// its help documents, and no output file, partial or temporary, left behind.
#include <signal.h>
#include <sndfile.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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
    {"unknown command", {"play", "{in}"}, 2, "unknown command \"play\""},
    {"unknown voicing", {"info", "--voicing", "blazing"}, 2, "--voicing blazing: give korvane or blazewound"},
};

class Refuses : public CliTest {};

TEST_F(Refuses, WithOneLineAnExitCodeAndNoOutputFile)
{
    writeAudio(path("in.wav"), {44100, 1, testSignal(4000, 44100)});
    std::ofstream(path("notes.txt")) << "not audio\n";
    std::ofstream(path("chunk.fxp"), std::ios::binary) << std::string("CcnK\0\0\0\x34" "FPCh", 12) << std::string(52, '\0');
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
    for (const Case& c : {Case{SIGHUP, "hung up"}, Case{SIGTERM, "terminated"}, Case{SIGINT, "interrupted"}}) {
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
