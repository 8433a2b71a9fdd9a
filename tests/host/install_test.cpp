// korvane installed like a program: a copy in a prefix of its own finds its
// plug-ins, the demo clip and the presets there, never in the build or
// source tree.
#include <filesystem>

#include "tests/host/cli_fixture.h"

namespace korvane::host_test {
namespace {

namespace fs = std::filesystem;

class Installed : public CliTest {};

TEST_F(Installed, FindsItsPluginsAndDataInItsPrefix)
{
    const fs::path prefix = root / "prefix";
    Outcome r = run(CMAKE_COMMAND, {"--install", KORVANE_BUILD_DIR, "--component", "cli", "--prefix", prefix.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string korvane = (prefix / "bin" / "korvane").string();

    struct Case {
        std::vector<std::string> args;
        std::string shown;
    };
    const Case cases[] = {
        {{"info"}, "File           " + (prefix / "lib" / "korvane" / "Korvane.so").string() + "\n"},
        {{"info", "--voicing", "blazewound"},
         "File           " + (prefix / "lib" / "korvane" / "Korvane_Blazewound.so").string() + "\n"},
        {{"info", "--presets"}, "Factory presets in " + (prefix / "share" / "korvane" / "presets").string() + "\n"},
        // The demo plays the factory presets.
        {{"demo", path("demo")}, "Rendering " + (prefix / "share" / "korvane" / "demo_di.flac").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        r = run(korvane, c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    }
    EXPECT_FALSE(fs::is_empty(work / "demo"));

    // The program alone, away from its prefix, says where it looked.
    const fs::path alone = root / "alone" / "bin" / "korvane";
    fs::create_directories(alone.parent_path());
    fs::copy_file(korvane, alone);
    r = run(alone.string(), {"info"});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("Korvane.so is not in " + (root / "alone" / "lib" / "korvane").string()), std::string::npos)
        << r.err;
    r = run(alone.string(), {"demo", path("demo2")});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("nor a factory preset"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(work / "demo2"));
}

} // namespace
} // namespace korvane::host_test
