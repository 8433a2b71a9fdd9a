// korvane_probe: drives a plug-in library through its exported entry point
// exactly as a host does, checks what a host relies on, and writes what the
// plug-in computed into files, so that the Windows DLLs (run under Wine) can
// be compared bit for bit with the Linux build given the same calls.
//
//   korvane_probe PLUGIN NAME ID FLAGS OUTDIR [--short]
//       checks the exports, the AEffect record read at its published byte
//       offsets, the identity answers and (Windows) the version resource;
//       then renders test signals into OUTDIR/*.raw and writes texts.txt.
//       --short renders less audio (for emulated 32-bit runs).
//   korvane_probe --design OUTFILE
//       writes the engine's designed gains and coefficients for a grid of
//       rates and parameter values (the values that pow, tan and cos feed).
//   korvane_probe --compare REFERENCE_DIR OTHER_DIR
//   korvane_probe --compare-design REFERENCE_FILE OTHER_FILE
//       compares two runs and says how far apart they are.
//
// Everything that goes in is made with IEEE-exact arithmetic (no library
// sin or random distributions), so both systems feed identical bits.
// Exit code 0 when every check holds; 1 with a message naming the library
// and the check otherwise.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/preamp_engine.h"
#include "shell/text.h"
#include "shell/vst2.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using EntryPoint = AEffect*(VSTCALLBACK*)(audioMasterCallback);

// Set to the library path, to "design", or to the candidate of a comparison; fail prefixes every
// message with it, so each failure line names what it came from.
std::string g_plugin;
// Count of failed checks; the modes turn a non-zero count into exit code 1, and probePlugin stops
// before any rendering if the export, record or identity checks already failed.
int g_failures = 0;

// Prints one printf-style failure line to stderr and counts it; it never stops the run, so the
// checks after it still report.
void fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::fprintf(stderr, "korvane_probe: %s: ", g_plugin.c_str());
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    ++g_failures;
}

// The do/while(0) wrapper makes CHECK one statement that stays correct under an unbraced if/else;
// the message arguments are only evaluated when the condition fails.
#define CHECK(condition, ...) \
    do {                      \
        if (!(condition))     \
            fail(__VA_ARGS__); \
    } while (0)

// What the host callback reports as its version; probePlugin sets it to 0 for one entry call to
// check that such a host gets no instance, then sets it back to 2400.
intptr_t g_hostVersion = 2400;
// Rate the callback reports; renderSession sets it to each render rate and writeTexts to 44100
// before creating the instance, so a plug-in that asks the host at creation sees the rate it will
// render at.
intptr_t g_hostRate = 44100;

// A minimal host: it answers the version and sample-rate queries and gives 0 for every other
// opcode.
intptr_t VSTCALLBACK hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    switch (opcode) {
    case audioMasterVersion: return g_hostVersion;
    case audioMasterGetSampleRate: return g_hostRate;
    default: return 0;
    }
}

// --- loading --------------------------------------------------------------

struct Library {
    // Null when loading failed, and then both entries stay null too.
    void* handle = nullptr;
    // Both exported names are looked up separately; probePlugin requires both and that they
    // resolve to the same address.
    EntryPoint vstPluginMain = nullptr;
    EntryPoint main = nullptr;
};

// On POSIX, RTLD_NOW resolves every symbol at load, so an unresolved import fails here rather than
// partway through a render; RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
Library load(const std::string& path)
{
    Library lib;
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path.c_str());
    lib.handle = module;
    if (module != nullptr) {
        // GetProcAddress returns FARPROC; going through void* converts it to the entry type.
        lib.vstPluginMain = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(module, "VSTPluginMain")));
        lib.main = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(module, "main")));
    }
#else
    lib.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib.handle != nullptr) {
        lib.vstPluginMain = reinterpret_cast<EntryPoint>(dlsym(lib.handle, "VSTPluginMain"));
        lib.main = reinterpret_cast<EntryPoint>(dlsym(lib.handle, "main"));
    }
#endif
    return lib;
}

// --- the record at its published offsets ------------------------------------

template <class T>
T readAt(const AEffect* effect, size_t offset)
{
    T value;
    // memcpy instead of a cast reads the bytes at any offset without assuming alignment or type
    // aliasing.
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(effect) + offset, sizeof value);
    return value;
}

// One 32-bit field of the record: its byte offset under 4-byte and 8-byte pointers, and the value
// the plug-in must publish.
struct RecordField {
    const char* name;
    size_t offset32, offset64;
    int32_t expected;
};

void checkRecord(const AEffect* effect, int32_t uniqueId, int32_t flags)
{
    // The offsets differ between the two builds because the record's pointer members grow from 4
    // to 8 bytes, shifting every field after them.
    const bool wide = sizeof(void*) == 8;
    // For example, numPrograms is read at byte 20 in a 32-bit build and byte 40 in a 64-bit one,
    // and must be 16; the record must also show 11 parameters, one input, one output and version
    // 1.
    const RecordField fields[] = {
        {"magic", 0, 0, kEffectMagic},         {"numPrograms", 20, 40, 16}, {"numParams", 24, 44, 11},
        {"numInputs", 28, 48, 1},              {"numOutputs", 32, 52, 1},   {"flags", 36, 56, flags},
        {"initialDelay", 48, 80, 0},           {"uniqueID", 72, 112, uniqueId},
        {"version", 76, 116, 1},
    };
    for (const RecordField& f : fields) {
        const int32_t got = readAt<int32_t>(effect, wide ? f.offset64 : f.offset32);
        CHECK(got == f.expected, "record field %s is %d, expected %d", f.name, got, f.expected);
    }
    // ioRatio is a float, so it is read and compared apart from the int32 table, and must be
    // exactly 1.
    const float ioRatio = readAt<float>(effect, wide ? 92 : 60);
    CHECK(ioRatio == 1.0f, "record field ioRatio is %g, expected 1", static_cast<double>(ioRatio));
    CHECK(readAt<void*>(effect, wide ? 96 : 64) != nullptr, "record field object is null");
    // Compares the bytes at the published offset with the member where the compiler placed it, so
    // a declaration of AEffect with another layout is caught, not only a wrong value.
    CHECK(readAt<void*>(effect, wide ? 120 : 80) == reinterpret_cast<void*>(effect->processReplacing),
          "processReplacing is not at its published offset");
    CHECK(readAt<void*>(effect, wide ? 128 : 84) == reinterpret_cast<void*>(effect->processDoubleReplacing),
          "processDoubleReplacing is not at its published offset");
    std::printf("record: %zu bytes, fields at their %d-bit offsets\n", sizeof(AEffect), wide ? 64 : 32);
}

// Defaults for the trailing dispatcher arguments, so most queries pass only the opcode.
intptr_t dispatch(AEffect* e, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f)
{
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// Checks the three strings and five numbers a host reads to identify the plug-in.
void checkIdentity(AEffect* e, const std::string& name)
{
    struct TextQuery {
        const char* what;
        int32_t opcode;
        std::string expected;
    };
    const TextQuery texts[] = {
        {"effGetEffectName", effGetEffectName, name},
        {"effGetProductString", effGetProductString, name},
        {"effGetVendorString", effGetVendorString, "Qel Audio"},
    };
    for (const TextQuery& q : texts) {
        char buffer[256];
        // Filling with 0x55 first means the string comparison only passes if the plug-in wrote a
        // terminated string; %.64s bounds the print because the buffer may hold no terminator.
        std::memset(buffer, 0x55, sizeof buffer);
        const intptr_t answer = dispatch(e, q.opcode, 0, 0, buffer);
        CHECK(answer == 1 && q.expected == buffer, "%s answers %d \"%.64s\", expected \"%s\"", q.what,
              static_cast<int>(answer), buffer, q.expected.c_str());
        // The same query with a null pointer must answer 0 rather than write anywhere.
        CHECK(dispatch(e, q.opcode) == 0, "%s with a null buffer answers non-zero", q.what);
    }
    struct NumberQuery {
        const char* what;
        int32_t opcode;
        intptr_t expected;
    };
    // The last entry sends effCanDo with a null string, which must answer 0.
    const NumberQuery numbers[] = {
        {"effGetVstVersion", effGetVstVersion, 2400},   {"effGetVendorVersion", effGetVendorVersion, 2000},
        {"effGetPlugCategory", effGetPlugCategory, 1}, {"effGetTailSize", effGetTailSize, 0},
        {"effCanDo(null)", effCanDo, 0},
    };
    for (const NumberQuery& q : numbers) {
        const intptr_t answer = dispatch(e, q.opcode);
        CHECK(answer == q.expected, "%s answers %lld, expected %lld", q.what, static_cast<long long>(answer),
              static_cast<long long>(q.expected));
    }
}

#if defined(_WIN32)
// Windows only: checks the version numbers and the named strings embedded in the DLL.
void checkVersionResource(const std::string& path, const std::string& name)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    // The buffer is sized from the first call; a size of 0 means there is no resource, reported
    // before the second call.
    std::vector<char> info(size);
    if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, info.data())) {
        fail("no version resource");
        return;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root query "\\" yields the fixed record; 0x00020000 in the high word pair is major 2,
    // minor 0, and 0 in the low pair gives 2.0.0.0.
    if (VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr) {
        CHECK(fixed->dwFileVersionMS == 0x00020000u && fixed->dwFileVersionLS == 0 &&
                  fixed->dwProductVersionMS == 0x00020000u && fixed->dwProductVersionLS == 0,
              "fixed file or product version is not 2.0.0.0");
    } else {
        fail("version resource has no fixed file information");
    }
    // find_last_of gives npos when there is no separator, and npos + 1 wraps to 0, so the whole
    // path is kept; "out\\x.dll" becomes "x.dll".
    const std::string file = path.substr(path.find_last_of("/\\") + 1);
    const std::pair<const char*, std::string> strings[] = {
        {"CompanyName", "Qel Audio"},
        {"FileDescription", name + " - VST Plug-in"},
        {"FileVersion", "2.0.0.0"},
        {"InternalName", name},
        {"OriginalFilename", file},
        {"ProductName", name},
        {"ProductVersion", "2.0.0.0"},
    };
    for (const auto& [key, expected] : strings) {
        // The string table for US English in the Unicode code page.
        const std::string query = std::string("\\StringFileInfo\\040904b0\\") + key;
        char* value = nullptr;
        // length is reset for each key so a missing entry is not reported with the previous one's
        // length.
        length = 0;
        const bool found = VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length);
        CHECK(found && value != nullptr && expected == value, "version resource %s is \"%s\", expected \"%s\"", key,
              found && value != nullptr ? value : "(missing)", expected.c_str());
    }
    std::printf("version resource: %s, 2.0.0.0, Qel Audio\n", file.c_str());
}
#endif

// --- deterministic material ----------------------------------------------

// A 32-bit linear congruential generator: integer arithmetic, the same bits
// everywhere.
struct Lcg {
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every platform and
    // compiler.
    uint32_t state;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state;
    }
    // The top 24 bits divided by 2^24 give a value in [0, 1) with steps of 2^-24; 24 bits fit a
    // float mantissa exactly, so renderSession's cast to float loses nothing.
    double unit() { return static_cast<double>(next() >> 8) / 16777216.0; }
    // Modulo reduction gives a value in [0, n); n must be positive, since 0 would divide by zero.
    int32_t below(int32_t n) { return static_cast<int32_t>(next() % static_cast<uint32_t>(n)); }
};

// A decaying chord of rotating phasors: only + and *, so exact in IEEE.
struct Signal {
    static constexpr int kVoices = 3;
    double re[kVoices] = {0.3, 0.25, 0.2};
    double im[kVoices] = {0.0, 0.0, 0.0};
    // Sine and cosine of each voice's per-sample rotation angle, fixed by the constructor.
    double c[kVoices], s[kVoices];
    // Fixed seed, so the noise is the same sequence for every rate and sample type.
    Lcg noise{12345u};

    explicit Signal(double rate)
    {
        // Rotation per sample by roughly 2 pi f / rate, from the small-angle
        // series; sqrt is correctly rounded everywhere.
        const double freqs[kVoices] = {110.0, 164.8, 246.9};
        for (int v = 0; v < kVoices; ++v) {
            // For 110 Hz at 44100 Hz, w is about 0.01567; the cubic term already makes s exact to
            // well beyond the needs of a test signal, and deriving c from s keeps s*s + c*c at 1,
            // so only the 0.99999 factor changes the amplitude.
            const double w = 6.283185307179586 * freqs[v] / rate;
            s[v] = w - w * w * w / 6.0;
            c[v] = std::sqrt(1.0 - s[v] * s[v]);
        }
    }

    double next()
    {
        // Noise in [-0.01, 0.01) so the signal never settles on exact repeating values.
        double sum = 0.02 * (noise.unit() - 0.5);
        for (int v = 0; v < kVoices; ++v) {
            // Complex multiplication by c + i*s rotates each phasor by one sample's angle.
            const double r = re[v] * c[v] - im[v] * s[v];
            const double i = re[v] * s[v] + im[v] * c[v];
            // Decay per sample; after 44100 samples the factor is 0.99999^44100, about 0.64.
            re[v] = r * 0.99999;
            im[v] = i * 0.99999;
            // Only the real parts are summed, so the output stays below 0.3 + 0.25 + 0.2 + 0.01 =
            // 0.76.
            sum += re[v];
        }
        return sum;
    }
};

// Hosts built with other compilers keep the 32-bit stack only 4-byte
// aligned; the x86 DLL must not rely on more. On 32-bit Windows every
// processing call goes in with the stack 4 bytes off 16.
template <class Sample>
void process(AEffect* e, Sample** inputs, Sample** outputs, int32_t frames)
{
    void* fn;
    // if constexpr picks the float or double routine at compile time from the sample type.
    if constexpr (sizeof(Sample) == 4)
        fn = reinterpret_cast<void*>(e->processReplacing);
    else
        fn = reinterpret_cast<void*>(e->processDoubleReplacing);
#if defined(_WIN32) && defined(__i386__)
    // The arguments are packed at fixed offsets 0 to 16 so the assembly reaches all of them
    // through the one register it is given.
    struct {
        void* fn;
        void* effect;
        void* inputs;
        void* outputs;
        int32_t frames;
    } call{fn, e, inputs, outputs, frames};
    // esp is saved in esi, rounded down to 16, lowered by 4, then the four 4-byte arguments go on
    // last to first, so at the call esp is 12 mod 16; restoring esp from esi afterwards drops the
    // arguments whichever side pops them.
    __asm__ volatile("mov %%esp, %%esi\n\t"
                     "and $-16, %%esp\n\t"
                     "sub $4, %%esp\n\t"
                     "pushl 16(%0)\n\t"
                     "pushl 12(%0)\n\t"
                     "pushl 8(%0)\n\t"
                     "pushl 4(%0)\n\t"
                     "call *(%0)\n\t"
                     "mov %%esi, %%esp\n\t"
                     :
                     : "D"(&call)
                     : "esi", "eax", "ecx", "edx", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4",
                       "xmm5", "xmm6", "xmm7");
#else
    using Proc = void(VSTCALLBACK*)(AEffect*, Sample**, Sample**, int32_t);
    reinterpret_cast<Proc>(fn)(e, inputs, outputs, frames);
#endif
}

// Returns false when opening, writing or closing fails; the close result matters because buffered
// bytes may only fail to reach the disk at the flush. A zero-byte write skips fwrite and leaves an
// empty file.
bool writeFile(const std::string& path, const void* data, size_t bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = bytes == 0 || std::fwrite(data, 1, bytes, f) == bytes;
    return std::fclose(f) == 0 && ok;
}

// One session: a fresh instance at `rate`, blocks of varied length with
// parameter moves between them (cabinet, channel, bypass included), a block
// of non-finite input and an in-place block.
template <class Sample>
void renderSession(EntryPoint entry, float rate, double seconds, const std::string& out)
{
    // Set before the entry call so the instance sees the render rate from its creation.
    g_hostRate = static_cast<intptr_t>(rate);
    AEffect* e = entry(hostCallback);
    if (e == nullptr) {
        fail("no instance for the render at %g Hz", static_cast<double>(rate));
        return;
    }
    // A host's order: open, rate, block size, then resume with effMainsChanged 1 before any
    // processing.
    dispatch(e, effOpen);
    dispatch(e, effSetSampleRate, 0, 0, nullptr, rate);
    dispatch(e, effSetBlockSize, 0, 512);
    dispatch(e, effMainsChanged, 0, 1);

    // Seeded from the rate, tripled for double, so the two sample types get different parameter
    // paths: at 44100 Hz the float seed is 44100 and the double seed 132300.
    Lcg rng{static_cast<uint32_t>(rate) * (sizeof(Sample) == 8 ? 3u : 1u)};
    Signal signal(rate);
    // At 2.0 s and 44100 Hz this is 88200 samples; the last block can overshoot by at most 699,
    // which the reserve of 1024 extra covers.
    const size_t total = static_cast<size_t>(seconds * rate);
    std::vector<Sample> output;
    output.reserve(total + 1024);
    std::vector<Sample> in, outBlock;
    int block = 0;
    while (output.size() < total) {
        // The first block runs at the parameter defaults.
        if (block > 0) {
            // Zero, one or two moves per block.
            for (int moves = rng.below(3); moves > 0; --moves) {
                const int32_t index = rng.below(korvane::kNumParams);
                float value = static_cast<float>(rng.unit());
                // Values below 0.85 turn bypass off, so about 85 in 100 bypass moves leave the
                // amplifier engaged.
                if (index == korvane::kParamBypass)
                    value = value < 0.85f ? 0.0f : 1.0f;
                e->setParameter(e, index, value);
            }
        }
        // Mostly whole multiples of four (the cabinet runs at the higher
        // rates only then), now and then an odd length.
        int32_t n = 1 + rng.below(700);
        // Three times in four the length is rounded up to a multiple of four: 5 becomes 8, 698
        // becomes 700, 700 stays.
        if (rng.below(4) != 0)
            n = (n + 3) & ~3;
        in.resize(static_cast<size_t>(n));
        // Zeroed each block, so output the plug-in leaves unwritten shows as zeros rather than the
        // previous block.
        outBlock.assign(static_cast<size_t>(n), Sample(0));
        for (Sample& x : in)
            x = static_cast<Sample>(signal.next());
        // Non-finite input, with the amplifier engaged: the output must
        // stay finite (at an unsupported rate it passes through unchanged).
        const bool hostile = block == 5 && n >= 3;
        if (hostile) {
            // Bypass is forced off so the non-finite values reach the processing.
            e->setParameter(e, korvane::kParamBypass, 0.0f);
            in[0] = std::numeric_limits<Sample>::quiet_NaN();
            in[1] = std::numeric_limits<Sample>::infinity();
            in[2] = -std::numeric_limits<Sample>::infinity();
        }
        Sample* inputs[1] = {in.data()};
        // Blocks 3, 10, 17 and so on pass the input buffer as the output too, testing in-place
        // processing.
        Sample* outputs[1] = {block % 7 == 3 ? in.data() : outBlock.data()};
        process(e, inputs, outputs, n);
        // 32000 Hz is skipped because its output passes the non-finite input through unchanged.
        if (hostile && rate != 32000.0f) {
            for (int32_t k = 0; k < n; ++k) {
                if (!std::isfinite(outputs[0][k])) {
                    fail("non-finite output after non-finite input at %g Hz", static_cast<double>(rate));
                    break;
                }
            }
        }
        // Collected from outputs[0], so in-place blocks are taken from the input buffer they were
        // written into.
        output.insert(output.end(), outputs[0], outputs[0] + n);
        ++block;
    }
    // Null channels and a zero-length block change nothing.
    Sample* none[1] = {nullptr};
    // These calls come after the collected audio and their results are not kept; only a crash or
    // hang would show.
    process<Sample>(e, none, none, 64);
    process<Sample>(e, nullptr, nullptr, 64);
    process<Sample>(e, none, none, 0);
    // Suspend before close, the reverse of the start.
    dispatch(e, effMainsChanged, 0, 0);
    dispatch(e, effClose);
    // Raw samples in native byte order with no header; compareDirectories reads them back the same
    // way.
    if (!writeFile(out, output.data(), output.size() * sizeof(Sample)))
        fail("cannot write %s", out.c_str());
}

// Every text the host can ask for, for a spread of values: the number
// formatting goes through the runtime library's floor and fmod.
void writeTexts(EntryPoint entry, const std::string& out)
{
    g_hostRate = 44100;
    AEffect* e = entry(hostCallback);
    if (e == nullptr) {
        fail("no instance for the texts");
        return;
    }
    std::string log;
    char buffer[256];
    // Fills the buffer with 0x55, asks for one text and appends one log line: "untouched" when the
    // first byte is unchanged, otherwise the text in brackets.
    auto text = [&](int32_t opcode, int32_t index) {
        std::memset(buffer, 0x55, sizeof buffer);
        const intptr_t answer = dispatch(e, opcode, index, 0, buffer);
        char line[96];
        // Only the first byte is tested, so a query that wrote nothing logs only its answer.
        if (buffer[0] == 0x55) {
            std::snprintf(line, sizeof line, "%d %d %d untouched\n", opcode, index, static_cast<int>(answer));
        } else {
            // A text that is written must end within the plug-in's 24 bytes.
            const bool terminated = std::memchr(buffer, 0, korvane::kParamTextCapacity) != nullptr;
            CHECK(terminated, "text of opcode %d index %d is not terminated within 24 bytes", opcode, index);
            std::snprintf(line, sizeof line, "%d %d %d [%.24s]\n", opcode, index, static_cast<int>(answer),
                          buffer);
        }
        log += line;
    };
    // Includes values outside [0, 1], the float just below 1 and a tiny value, to exercise
    // clamping and rounding in the display.
    const float values[] = {0.0f, 1e-7f, 0.1f, 0.25f, 0.3333333f, 0.5f, 0.66f, 0.875f, 0.99999994f, 1.0f, -0.5f, 3.0f};
    // From -1 to kNumParams inclusive, so one index out of range at each end is asked too.
    for (int32_t index = -1; index <= korvane::kNumParams; ++index) {
        text(effGetParamName, index);
        text(effGetParamLabel, index);
        for (float v : values) {
            e->setParameter(e, index, v);
            text(effGetParamDisplay, index);
            char value[40];
            // %a prints the exact bits in hexadecimal, so the log compares bit-exactly across
            // runtimes.
            std::snprintf(value, sizeof value, "get %a\n", static_cast<double>(e->getParameter(e, index)));
            log += value;
        }
    }
    // With 16 programs, -1 and 16 are out of range at each end.
    for (int32_t program = -1; program <= 16; ++program) {
        text(effGetProgramNameIndexed, program);
    }
    dispatch(e, effSetProgram, 0, 3);
    // Longer than 24 bytes, so the name read back shows how the plug-in truncates and terminates
    // it; it is a writable array because the dispatcher takes void*.
    char longName[] = "A program name far longer than twenty-four bytes";
    dispatch(e, effSetProgramName, 0, 0, longName);
    text(effGetProgramName, 0);
    dispatch(e, effClose);
    if (!writeFile(out, log.data(), log.size()))
        fail("cannot write %s", out.c_str());
}

int probePlugin(const std::string& path, const std::string& name, const std::string& id, int32_t flags,
                const std::string& outdir, bool shortRun)
{
    g_plugin = path;
    const Library lib = load(path);
    if (lib.handle == nullptr) {
        fail("the library does not load");
        return 1;
    }
    // Both names must be exported; without either the rest of the probe cannot run.
    if (lib.vstPluginMain == nullptr || lib.main == nullptr) {
        fail("missing export: VSTPluginMain %s, main %s", lib.vstPluginMain ? "found" : "absent",
             lib.main ? "found" : "absent");
        return 1;
    }
    CHECK(lib.vstPluginMain == lib.main, "VSTPluginMain and main are different routines");

    // A null callback and a host answering version 0 must both get no instance.
    CHECK(lib.vstPluginMain(nullptr) == nullptr, "an instance without a host callback");
    g_hostVersion = 0;
    CHECK(lib.vstPluginMain(hostCallback) == nullptr, "an instance for a host that answers version 0");
    g_hostVersion = 2400;

    AEffect* e = lib.vstPluginMain(hostCallback);
    if (e == nullptr) {
        fail("the entry point returns no instance");
        return 1;
    }
    // main has checked that the ID has exactly four characters, so those four and the terminator
    // form the char[5] that fourCharCode takes.
    checkRecord(e, fourCharCode(*reinterpret_cast<const char(*)[5]>(id.c_str())), flags);
    checkIdentity(e, name);
    // This instance is only for the checks; each render and the texts create their own.
    dispatch(e, effClose);
#if defined(_WIN32)
    checkVersionResource(path, name);
#endif
    // Stops before writing any output when a check has failed.
    if (g_failures != 0)
        return 1;

    writeTexts(lib.vstPluginMain, outdir + "/texts.txt");
    // 32000 Hz is the one rate renderSession expects to pass through unchanged.
    const float rates[] = {44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f, 32000.0f};
    // Wall time as a rough sign that the wide vector paths run (not a
    // benchmark: the renders are short and include the writes).
    const auto start = std::chrono::steady_clock::now();
    double audioSeconds = 0.0;
    for (float rate : rates) {
        // At full length these three rates get 2 s each and the rest 0.5 s; --short gives every
        // rate 0.5 s.
        const bool top = rate == 44100.0f || rate == 96000.0f || rate == 192000.0f;
        // The host rates a user picks most get the long renders.
        const double seconds = shortRun ? 0.5 : (top ? 2.0 : 0.5);
        // 44100 Hz gives OUTDIR/44100_float.raw and OUTDIR/44100_double.raw, the names
        // compareDirectories reads.
        const std::string base = outdir + "/" + std::to_string(static_cast<int>(rate));
        renderSession<float>(lib.vstPluginMain, rate, seconds, base + "_float.raw");
        renderSession<double>(lib.vstPluginMain, rate, seconds, base + "_double.raw");
        // Twice, since each rate is rendered once in float and once in double.
        audioSeconds += 2.0 * seconds;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: rendered 7 rates in both sample types into %s (%.1f s of audio in %.2f s)\n", name.c_str(),
                outdir.c_str(), audioSeconds, wall);
    return g_failures == 0 ? 0 : 1;
}

// --- the filter design -----------------------------------------------------

int writeDesign(const std::string& out)
{
    g_plugin = "design";
    std::vector<double> values;
    const float rates[] = {44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f};
    for (float rate : rates) {
        // 21 steps from 0 to 1 in 0.05, each applied to every parameter at once.
        for (int step = 0; step <= 20; ++step) {
            // A fresh engine per grid point, so no state carries from one point to the next.
            korvane::PreampEngine e;
            korvane::setSampleRate(e, rate);
            for (uint32_t index = 0; index < korvane::kNumParams; ++index)
                korvane::setParameter(e, index, static_cast<float>(step) / 20.0f);
            const korvane::PeakCoefs mid = korvane::publishedMiddle(e);
            // 18 values per point, so the file holds 6 rates x 21 steps x 18 = 2268 doubles.
            const double designed[] = {
                e.inputGain, e.thumpCoef,  e.preampGain, e.interstage1Coef, e.interstage2Coef, e.dcBlockCoef,
                e.bassA0,    e.bassGamma,  e.bassMu,     mid.a0,            mid.beta,          mid.gamma,
                mid.mu,      e.trebleA0,   e.trebleGamma, e.trebleMu,       e.powerGain,       e.outputGain,
            };
            values.insert(values.end(), std::begin(designed), std::end(designed));
        }
    }
    // Native-order doubles with no header, read back by compareDesigns.
    if (!writeFile(out, values.data(), values.size() * sizeof(double))) {
        fail("cannot write %s", out.c_str());
        return 1;
    }
    std::printf("design: %zu values\n", values.size());
    return 0;
}

// --- comparison -------------------------------------------------------------

std::vector<char> readFile(const std::string& path)
{
    std::vector<char> data;
    FILE* f = std::fopen(path.c_str(), "rb");
    // An unreadable file gives an empty vector, which both comparisons report as a failure.
    if (f == nullptr)
        return data;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        data.insert(data.end(), chunk, chunk + got);
    std::fclose(f);
    return data;
}

template <class T>
std::vector<T> asValues(const std::vector<char>& bytes)
{
    // Trailing bytes beyond whole values are dropped: 10 bytes read as floats give 2 values.
    std::vector<T> values(bytes.size() / sizeof(T));
    // The copy is skipped when empty, since data() may then be null.
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

// Bit for bit, or as close as a last-bit difference in the runtime
// library's pow, tan or cos allows: doubles within 1e-12 of the render's
// peak, floats within one unit in the last place.
template <class T>
bool compareSamples(const std::string& name, const std::vector<char>& a, const std::vector<char>& b)
{
    // The caller has checked that both byte vectors have the same size, so y has as many values as
    // x.
    const std::vector<T> x = asValues<T>(a), y = asValues<T>(b);
    size_t differing = 0;
    double peak = 0.0, worst = 0.0;
    bool withinUlp = true;
    for (size_t i = 0; i < x.size(); ++i) {
        // The peak is taken from the reference render only.
        peak = std::max(peak, std::fabs(static_cast<double>(x[i])));
        // Bits are compared, so a NaN matches the same NaN and -0 against +0 counts as a
        // difference.
        if (std::memcmp(&x[i], &y[i], sizeof(T)) == 0)
            continue;
        ++differing;
        worst = std::max(worst, std::fabs(static_cast<double>(x[i]) - static_cast<double>(y[i])));
        if (sizeof(T) == 4)
            withinUlp = withinUlp && std::nextafter(x[i], y[i]) == y[i];
    }
    // Scaled to the render's peak; an all-zero reference falls back to the absolute difference.
    const double relative = peak > 0.0 ? worst / peak : worst;
    // Floats pass on the one-ulp rule alone, doubles on the relative bound: peak 0.7 and worst
    // 7e-13 gives 1e-12, just within.
    const bool ok = sizeof(T) == 4 ? withinUlp : relative <= 1e-12;
    if (differing == 0)
        std::printf("  %-20s bit-identical (%zu samples)\n", name.c_str(), x.size());
    else
        std::printf("  %-20s %zu of %zu samples differ, at most %.3g of the peak%s\n", name.c_str(), differing,
                    x.size(), relative, ok ? "" : "  <-- beyond the tolerance");
    return ok;
}

int compareDirectories(const std::string& reference, const std::string& candidate)
{
    g_plugin = candidate;
    // The names and order must match what probePlugin writes.
    const char* const rates[] = {"44100", "48000", "88200", "96000", "176400", "192000", "32000"};
    std::vector<std::string> names = {"texts.txt"};
    for (const char* rate : rates) {
        names.push_back(std::string(rate) + "_float.raw");
        names.push_back(std::string(rate) + "_double.raw");
    }
    for (const std::string& name : names) {
        const std::vector<char> a = readFile(reference + "/" + name), b = readFile(candidate + "/" + name);
        // A missing or empty reference, or a size mismatch, fails that file and moves on to the
        // next.
        if (a.empty() || a.size() != b.size()) {
            fail("%s: %zu bytes against %zu in the reference", name.c_str(), b.size(), a.size());
            continue;
        }
        bool ok;
        if (name == "texts.txt") {
            // Texts must match byte for byte, with no tolerance.
            ok = a == b;
            std::printf("  %-20s %s\n", name.c_str(), ok ? "identical" : "differ");
        } else if (name.find("_float") != std::string::npos) {
            ok = compareSamples<float>(name, a, b);
        } else {
            ok = compareSamples<double>(name, a, b);
        }
        CHECK(ok, "%s differs from the reference", name.c_str());
    }
    return g_failures == 0 ? 0 : 1;
}

int compareDesigns(const std::string& reference, const std::string& candidate)
{
    g_plugin = candidate;
    const std::vector<double> a = asValues<double>(readFile(reference)), b = asValues<double>(readFile(candidate));
    if (a.empty() || a.size() != b.size()) {
        fail("%zu design values against %zu in the reference", b.size(), a.size());
        return 1;
    }
    size_t differing = 0;
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::memcmp(&a[i], &b[i], sizeof(double)) == 0)
            continue;
        ++differing;
        // Relative to the reference value; the 1e-300 floor avoids dividing by zero, so any change
        // to a zero coefficient shows as a huge relative difference.
        worst = std::max(worst, std::fabs(a[i] - b[i]) / std::max(std::fabs(a[i]), 1e-300));
    }
    std::printf("  design: %zu of %zu coefficients differ, at most %.3g relative\n", differing, a.size(), worst);
    CHECK(worst <= 1e-12, "design coefficients differ beyond 1e-12");
    return g_failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Each mode is chosen by its flag and exact argument count; anything else prints the usage and
    // exits with 2.
    if (argc == 3 && std::strcmp(argv[1], "--design") == 0)
        return writeDesign(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "--compare") == 0)
        return compareDirectories(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--compare-design") == 0)
        return compareDesigns(argv[2], argv[3]);
    // Six arguments, or seven when the last is exactly --short.
    if (argc == 6 || (argc == 7 && std::strcmp(argv[6], "--short") == 0)) {
        if (std::strlen(argv[3]) != 4) {
            std::fprintf(stderr, "korvane_probe: ID must have four characters\n");
            return 2;
        }
        // atoi turns a non-numeric FLAGS argument into 0, which checkRecord then expects in the
        // record.
        return probePlugin(argv[1], argv[2], argv[3], std::atoi(argv[4]), argv[5], argc == 7);
    }
    std::fprintf(stderr, "usage: korvane_probe PLUGIN NAME ID FLAGS OUTDIR [--short]\n"
                         "       korvane_probe --design OUTFILE\n"
                         "       korvane_probe --compare REFERENCE_DIR OTHER_DIR\n"
                         "       korvane_probe --compare-design REFERENCE_FILE OTHER_FILE\n");
    return 2;
}
