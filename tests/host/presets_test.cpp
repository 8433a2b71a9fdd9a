// The factory presets: standard parameter-list .fxp files that korvane
// loads into the plug-in they name, setting exactly what they hold.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "shell/vst2.h"
#include "tests/host/cli_fixture.h"

namespace korvane::host_test {
namespace {

namespace fs = std::filesystem;

uint32_t bigEndian(const std::vector<unsigned char>& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

struct Fxp {
    int32_t pluginId;
    std::string name;
    std::vector<float> values;
};

// The layout as hosts write it, read here without korvane's reader.
Fxp readFxp(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(b.size(), 56u + 4 * 11);
    if (b.size() != 56u + 4 * 11)
        return {};
    EXPECT_EQ(bigEndian(b, 0), static_cast<uint32_t>(fourCharCode("CcnK")));
    EXPECT_EQ(bigEndian(b, 4), b.size() - 8);
    EXPECT_EQ(bigEndian(b, 8), static_cast<uint32_t>(fourCharCode("FxCk")));
    EXPECT_EQ(bigEndian(b, 12), 1u);  // format version
    EXPECT_EQ(bigEndian(b, 20), 1u);  // the plug-ins' version
    EXPECT_EQ(bigEndian(b, 24), 11u);
    Fxp fxp{static_cast<int32_t>(bigEndian(b, 16)), std::string(reinterpret_cast<const char*>(&b[28])), {}};
    for (size_t i = 0; i < 11; ++i) {
        const uint32_t bits = bigEndian(b, 56 + 4 * i);
        float v = 0.0f;
        std::memcpy(&v, &bits, sizeof v);
        fxp.values.push_back(v);
    }
    return fxp;
}

// The Value column of korvane info, by parameter index: rows under the
// header "  #   Name ... Value     Display", read at the header's column.
std::map<int, double> shownValues(const std::string& info)
{
    std::map<int, double> values;
    std::istringstream lines(info);
    size_t column = std::string::npos;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("  #   "))
            column = line.find("Value");
        else if (line.empty())  // the table ends at a blank line
            column = std::string::npos;
        else if (column != std::string::npos && line.size() > column)
            values[std::stoi(line)] = std::stod(line.substr(column));
    }
    return values;
}

class Presets : public CliTest {};

TEST_F(Presets, EachSetsTheValuesItHoldsInThePluginItNames)
{
    const std::map<int32_t, std::string> plugins{{fourCharCode("KVN2"), "Korvane"},
                                                 {fourCharCode("KVB2"), "Korvane Blazewound"}};
    std::map<std::string, std::set<std::string>> sounds;
    for (const auto& entry : fs::directory_iterator(KORVANE_PRESETS_DIR)) {
        const fs::path file = entry.path();
        SCOPED_TRACE(file.filename().string());
        const Fxp fxp = readFxp(file);
        ASSERT_EQ(plugins.count(fxp.pluginId), 1u);
        const std::string plugin = plugins.at(fxp.pluginId);
        sounds[plugin].insert(fxp.name);

        // No --voicing: the preset picks its plug-in.
        const Outcome r = korvane({"info", "--preset", file.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("Name           " + plugin + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\n  0   " + fxp.name + "\n"), std::string::npos) << "program name\n" << r.out;
        const std::map<int, double> shown = shownValues(r.out);
        ASSERT_EQ(shown.size(), 11u) << r.out;
        for (int i = 0; i < 11; ++i)
            EXPECT_NEAR(shown.at(i), fxp.values[static_cast<size_t>(i)], 5e-7) << "parameter " << i;
        EXPECT_EQ(shown.at(10), 0.0) << "Bypass";
    }
    const std::set<std::string> range{"Clean", "Edge of Breakup", "Crunch", "Classic Lead", "Modern High Gain"};
    for (const auto& [plugin, names] : plugins)
        EXPECT_EQ(sounds[names], range) << names;

    const Outcome list = korvane({"info", "--presets"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("  korvane-edge-of-breakup       \"Edge of Breakup\"     Korvane (KVN2)\n"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("  blazewound-crunch             \"Crunch\"              Korvane Blazewound (KVB2)\n"),
              std::string::npos)
        << list.out;
}

// A render with a preset is the render with its values set by hand, and
// --set changes what the preset set.
TEST_F(Presets, RenderWithOneIsRenderWithItsValues)
{
    writeAudio(path("in.wav"), {48000, 1, testSignal(4800, 48000)});
    const std::string file = std::string(KORVANE_PRESETS_DIR) + "/blazewound-crunch.fxp";
    std::vector<std::string> byHand{"render", path("in.wav"), path("hand.wav"), "--voicing", "blazewound"};
    const Fxp fxp = readFxp(file);
    for (size_t i = 0; i < fxp.values.size(); ++i) {
        char value[64];
        std::snprintf(value, sizeof value, "%zu=%.9g", i, static_cast<double>(fxp.values[i]));
        byHand.insert(byHand.end(), {"--set", value});
    }
    Outcome r = korvane(byHand);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = korvane({"render", path("in.wav"), path("preset.wav"), "--preset", "blazewound-crunch"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("through Korvane Blazewound (KVB2)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("preset    \"Crunch\" from " + file), std::string::npos) << r.out;
    EXPECT_TRUE(sameSamples(readAudio(path("preset.wav")).samples, readAudio(path("hand.wav")).samples));

    r = korvane({"render", path("in.wav"), path("more.wav"), "--preset", file, "--set", "Preamp Drive=9 Level"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Preamp Drive             9.000000 Level"), std::string::npos) << r.out;
    EXPECT_NE(readAudio(path("more.wav")).samples, readAudio(path("preset.wav")).samples);
}

// The names korvane info --presets shows (the program's, in any case, with
// spaces or hyphens) find a preset when the chosen plug-in has one of that
// name; with both candidates open, the refusal lists them.
TEST_F(Presets, AreFoundByTheNamesTheListShows)
{
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string shown;  // on stdout, or on stderr when refused
    };
    const Case cases[] = {
        {{"--preset", "crunch", "--voicing", "blazewound"}, 0, "Name           Korvane Blazewound\n"},
        {{"--voicing", "korvane", "--preset", "Classic Lead"}, 0, "\n  0   Classic Lead\n"},
        {{"--preset", "edge-of-breakup", "--plugin", KORVANE_VARIANT_PLUGIN}, 0, "\n  0   Edge of Breakup\n"},
        {{"--preset", "korvane-crunch"}, 0, "Name           Korvane\n"},
        {{"--preset", "Crunch"}, 2,
         "korvane: error: --preset Crunch names 2 factory presets: blazewound-crunch for Korvane Blazewound "
         "(KVB2), korvane-crunch for Korvane (KVN2); give the full name, or --voicing\n"},
        {{"--preset", "crunchy", "--voicing", "blazewound"}, 3, "no preset file crunchy, nor a factory preset"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"info"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(args[2]);
        const Outcome r = korvane(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE((c.exitCode == 0 ? r.out : r.err).find(c.shown), std::string::npos) << r.out << r.err;
    }
}

// A preset is taken as hosts take one, but values a VST 2 parameter never
// has (outside 0..1) are pointed out.
TEST_F(Presets, WarnsAboutValuesOutOfRange)
{
    std::vector<float> values(11, 0.5f);
    values[1] = 1.5f;
    values[2] = -0.25f;
    writePreset(path("odd.fxp"), fourCharCode("KVN2"), "Odd", values);
    const Outcome r = korvane({"info", "--preset", path("odd.fxp")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "korvane: warning: " + path("odd.fxp") +
                         " sets Input Sensitivity (parameter 1) to 1.5, outside 0..1; it is passed on as it is\n"
                         "korvane: warning: " + path("odd.fxp") +
                         " sets Thump (parameter 2) to -0.25, outside 0..1; it is passed on as it is\n");
}

} // namespace
} // namespace korvane::host_test
