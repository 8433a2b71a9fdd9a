#include "host/audio_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/console.h"
#include "host/failure.h"

namespace korvane::host {

namespace fs = std::filesystem;

std::optional<FileIdentity> identityOf(const std::string& path)
{
    struct stat s {};
    if ((isStandardStream(path) ? fstat(STDIN_FILENO, &s) : stat(path.c_str(), &s)) != 0)
        return std::nullopt;
    return FileIdentity{s.st_dev, s.st_ino};
}

namespace {

uint64_t bigEndian(const unsigned char* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

uint64_t littleEndian(const unsigned char* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// What a header states, read apart from libsndfile, which keeps neither a
// fractional rate nor a length longer than the file.
struct HeaderFacts {
    std::optional<double> sampleRate;
    std::optional<int64_t> frames;
};

// WAV: the fmt chunk's rate and block size, the data chunk's length. The
// chunks are walked rather than searched, so that long metadata chunks
// (bext, iXML) before the data do not hide it.
HeaderFacts wavHeader(FILE* f)
{
    HeaderFacts facts;
    int64_t blockAlign = 0;
    unsigned char chunk[16];
    while (std::fread(chunk, 1, 8, f) == 8) {
        const uint64_t size = littleEndian(chunk + 4, 4);
        const long next = static_cast<long>(size + (size & 1));
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            if (std::fread(chunk, 1, 16, f) != 16)
                break;
            facts.sampleRate = static_cast<double>(littleEndian(chunk + 4, 4));
            blockAlign = static_cast<int64_t>(littleEndian(chunk + 12, 2));
            if (std::fseek(f, next - 16, SEEK_CUR) != 0)
                break;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // 0 and 0xFFFFFFFF stand for "unknown" in files written as a
            // stream, where the header is never completed.
            if (blockAlign > 0 && size != 0 && size != 0xFFFFFFFFu)
                facts.frames = static_cast<int64_t>(size) / blockAlign;
            break;
        } else if (std::fseek(f, next, SEEK_CUR) != 0) {
            break;
        }
    }
    return facts;
}

// The rate and length a WAV, AIFF or CAF header states. AIFF's COMM chunk
// holds the rate as an 80-bit extended float and CAF's desc chunk as a
// double, so it may be a fraction; WAV's is a whole number. Nothing for
// any other file.
HeaderFacts headerFacts(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return {};
    std::vector<unsigned char> head(4096);
    head.resize(std::fread(head.data(), 1, head.size(), f));
    const auto at = [&head](size_t offset, const char* text) {
        return offset + 4 <= head.size() && std::memcmp(&head[offset], text, 4) == 0;
    };
    HeaderFacts facts;
    if (at(0, "RIFF") && at(8, "WAVE")) {
        if (std::fseek(f, 12, SEEK_SET) == 0)
            facts = wavHeader(f);
    } else if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) {
        for (size_t chunk = 12; chunk + 8 <= head.size();) {
            const uint64_t size = bigEndian(&head[chunk + 4], 4);
            if (at(chunk, "COMM") && chunk + 26 <= head.size()) {
                facts.frames = static_cast<int64_t>(bigEndian(&head[chunk + 10], 4));
                const unsigned char* x = &head[chunk + 16];
                const int exponent = static_cast<int>(bigEndian(x, 2) & 0x7fff);
                facts.sampleRate = std::ldexp(static_cast<double>(bigEndian(x + 2, 8)), exponent - 16383 - 63);
                break;
            }
            chunk += 8 + size + (size & 1);
        }
    } else if (at(0, "caff")) {
        for (size_t chunk = 8; chunk + 12 <= head.size();) {
            if (at(chunk, "desc") && chunk + 20 <= head.size()) {
                const uint64_t bits = bigEndian(&head[chunk + 12], 8);
                double rate = 0.0;
                std::memcpy(&rate, &bits, sizeof rate);
                facts.sampleRate = rate;
                break;
            }
            chunk += 12 + bigEndian(&head[chunk + 4], 8);
        }
    }
    std::fclose(f);
    return facts;
}

bool plausibleRate(double rate)
{
    return rate >= 1.0 && rate <= kHighestSampleRate;
}

Failure implausibleRate(const std::string& file, double rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g Hz", rate);
    return Failure(kExitInput, "cannot read " + file + ": its header states a sample rate of " + text +
                                   (rate > 0.0 ? " (audio files run at 1 MHz at most)" : "") +
                                   ": the header is damaged");
}

} // namespace

InputFile::InputFile(const std::string& path) : file(isStandardStream(path) ? "standard input" : path)
{
    if (isStandardStream(path)) {
        if (isatty(STDIN_FILENO) == 1)
            throw Failure(kExitInput,
                          "standard input is a terminal; give IN or pipe audio in (... | korvane render - OUT)");
        // libsndfile reads WAV, AIFF and AU from a pipe, but seeks in FLAC
        // and Ogg.
        handle = sf_open_fd(STDIN_FILENO, SFM_READ, &info, SF_FALSE);
        if (handle == nullptr)
            throw Failure(kExitInput, std::string("cannot read standard input: ") + sf_strerror(nullptr) +
                                          " (from a pipe, give WAV, AIFF or AU)");
    } else {
        std::error_code ec;
        if (!fs::exists(path, ec))
            throw Failure(kExitInput, "input file not found: " + path);
        if (fs::is_directory(path, ec))
            throw Failure(kExitInput, "input is a directory, not an audio file: " + path);
        const HeaderFacts header = headerFacts(path);
        handle = sf_open(path.c_str(), SFM_READ, &info);
        if (handle == nullptr) {
            // libsndfile's word for a rate of 0 is "SF_INFO struct
            // incomplete".
            if (header.sampleRate && !plausibleRate(*header.sampleRate))
                throw implausibleRate(path, *header.sampleRate);
            throw Failure(kExitInput, "cannot read " + path + ": " + sf_strerror(nullptr));
        }
        if (header.sampleRate && *header.sampleRate != info.samplerate)
            statedRate = header.sampleRate;
        announced = header.frames.value_or(0);
    }
    if (info.channels < 1 || !plausibleRate(info.samplerate)) {
        sf_close(handle);
        handle = nullptr;
        if (info.channels < 1)
            throw Failure(kExitInput, "cannot read " + file + ": no channels");
        throw implausibleRate(file, info.samplerate);
    }
    // A pipe's length is unknown; libsndfile reports a huge count then.
    if (isStandardStream(path) && info.frames == SF_COUNT_MAX)
        info.frames = 0;
}

InputFile::~InputFile()
{
    if (handle != nullptr)
        sf_close(handle);
}

sf_count_t InputFile::read(double* interleaved, sf_count_t frames)
{
    const sf_count_t got = sf_readf_double(handle, interleaved, frames);
    if (got < frames && sf_error(handle) != SF_ERR_NO_ERROR)
        throw Failure(kExitInput, "cannot read " + file + ": " + sf_strerror(handle));
    return got;
}

namespace {

struct Container {
    const char* extensions[3];
    int format;
    const char* name;
    int defaultSubtype;  // 0: the codec decides, no sample format applies
};

const Container kContainers[] = {
    {{"wav"}, SF_FORMAT_WAV, "WAV", SF_FORMAT_FLOAT},
    {{"w64"}, SF_FORMAT_W64, "Wave64", SF_FORMAT_FLOAT},
    {{"rf64"}, SF_FORMAT_RF64, "RF64", SF_FORMAT_FLOAT},
    {{"aif", "aiff", "aifc"}, SF_FORMAT_AIFF, "AIFF", SF_FORMAT_FLOAT},
    {{"caf"}, SF_FORMAT_CAF, "CAF", SF_FORMAT_FLOAT},
    {{"au", "snd"}, SF_FORMAT_AU, "AU", SF_FORMAT_FLOAT},
    // FLAC holds integers only.
    {{"flac"}, SF_FORMAT_FLAC, "FLAC", SF_FORMAT_PCM_24},
    {{"ogg", "oga"}, SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis", 0},
};

struct SampleFormat {
    const char* option;
    int subtype;
    const char* name;
    bool integer;
};

const SampleFormat kSampleFormats[] = {
    {"float", SF_FORMAT_FLOAT, "32-bit float", false}, {"double", SF_FORMAT_DOUBLE, "64-bit float", false},
    {"pcm16", SF_FORMAT_PCM_16, "16-bit", true},       {"pcm24", SF_FORMAT_PCM_24, "24-bit", true},
    {"pcm32", SF_FORMAT_PCM_32, "32-bit", true},
};

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

Failure outputIsDirectory(const std::string& path)
{
    return Failure(kExitOutput, "cannot write " + path + ": it is a directory; give a file name, e.g. " +
                                    (fs::path(path) / "take.wav").string());
}

// The process id in the name of one of our hidden files beside a
// destination: `prefix` (".take.wav.korvane-"), the id, '-' and mkstemp's
// six letters and digits.
std::optional<pid_t> temporaryOwner(const std::string& name, const std::string& prefix)
{
    if (!name.starts_with(prefix) || name.size() < prefix.size() + 8)
        return std::nullopt;
    const char* begin = name.data() + prefix.size();
    const char* end = name.data() + name.size() - 7;
    pid_t pid = 0;
    const auto [last, ec] = std::from_chars(begin, end, pid);
    if (ec != std::errc{} || last != end || pid <= 0 || *end != '-' ||
        !std::all_of(end + 1, name.data() + name.size(), [](unsigned char c) { return std::isalnum(c) != 0; }))
        return std::nullopt;
    return pid;
}

// SIGKILL, a crash or a power cut leaves a render's hidden file behind. It
// is removed only when its process is gone (a live render keeps its file
// until it ends) and nobody holds its lock (a render on another machine
// sharing the folder has another process space, but holds the lock).
void removeLeftovers(const fs::path& folder, const std::string& prefix)
{
    std::vector<fs::path> candidates;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const auto pid = temporaryOwner(entry.path().filename().string(), prefix);
        // Signal 0 only asks whether the process exists; EPERM: it does,
        // as someone else's.
        if (pid && kill(*pid, 0) != 0 && errno == ESRCH)
            candidates.push_back(entry.path());
    }
    for (const fs::path& path : candidates) {
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {}, named {};
        // The name must still be the file that was locked when it goes.
        const bool stale = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                           lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
                           named.st_ino == opened.st_ino;
        if (stale && unlink(path.c_str()) == 0)
            note("removed " + path.lexically_normal().string() +
                 ", the unfinished output of an earlier render that was killed");
        close(fd);
    }
}

} // namespace

OutputFormat outputFormatFor(const std::string& path, const std::string& sampleFormat)
{
    std::error_code ec;
    if (!isStandardStream(path) && fs::is_directory(path, ec))
        throw outputIsDirectory(path);
    std::string extension = isStandardStream(path) ? ".au" : lower(fs::path(path).extension().string());
    if (!extension.empty())
        extension.erase(0, 1);
    const Container* container = nullptr;
    std::string known;
    for (const Container& c : kContainers) {
        for (const char* e : c.extensions) {
            if (e == nullptr)
                break;
            if (extension == e)
                container = &c;
            known += (known.empty() ? "." : ", .") + std::string(e);
        }
    }
    if (container == nullptr)
        throw Failure(kExitUsage, "cannot tell the output format from \"" + path + "\"; use one of " + known);

    if (container->defaultSubtype == 0) {
        if (!sampleFormat.empty())
            throw Failure(kExitUsage, std::string("--format does not apply to ") + container->name);
        // Vorbis codes floats, and libsndfile reads them back above full
        // scale; players that decode to integers (most) clip them.
        return {container->format, container->name, false, true};
    }
    const SampleFormat* chosen = nullptr;
    for (const SampleFormat& s : kSampleFormats)
        if (sampleFormat.empty() ? s.subtype == container->defaultSubtype : sampleFormat == s.option)
            chosen = &s;
    if (chosen == nullptr)
        throw Failure(kExitUsage,
                      "unknown --format \"" + sampleFormat + "\"; use float, double, pcm16, pcm24 or pcm32");

    SF_INFO probe{};
    probe.samplerate = 48000;
    probe.channels = 1;
    probe.format = container->format | chosen->subtype;
    if (!sf_format_check(&probe))
        throw Failure(kExitUsage, std::string(container->name) + " cannot hold " + chosen->name + " samples");
    return {probe.format, std::string(chosen->name) + " " + container->name, chosen->integer, false};
}

OutputFile::OutputFile(const std::string& path, const OutputFormat& format, int sampleRate, int channels)
    : file(path)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format.sndfileFormat;
    if (!sf_format_check(&info))
        throw Failure(kExitUsage, format.description + " cannot hold " + std::to_string(channels) + " channel(s) at " +
                                      std::to_string(sampleRate) + " Hz");

    if (isStandardStream(path)) {
        if (isatty(STDOUT_FILENO) == 1)
            throw Failure(kExitUsage,
                          "OUT - is a terminal; pipe it into a program (korvane render IN - | play -t au -)");
        handle = sf_open_fd(STDOUT_FILENO, SFM_WRITE, &info, SF_FALSE);
        if (handle == nullptr)
            throw Failure(kExitOutput, std::string("cannot write standard output: ") + sf_strerror(nullptr));
    } else {
        const int fd = createTemporary();
        handle = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
        if (handle == nullptr) {
            const std::string why = sf_strerror(nullptr);
            close(fd);
            std::remove(temporary.c_str());
            throw Failure(kExitOutput, "cannot write " + path + ": " + why);
        }
    }
    // Integer formats clip what lies beyond full scale instead of letting
    // it wrap around to the opposite sign.
    if (format.integer)
        sf_command(handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

int OutputFile::createTemporary()
{
    const fs::path target(file);
    std::error_code ec;
    if (fs::is_directory(target, ec))
        throw outputIsDirectory(file);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // Built piece by piece: GCC 12 warns falsely (-Wrestrict) about "." +
    // a string.
    std::string prefix(".");
    prefix += target.filename().string();
    prefix += ".korvane-";
    removeLeftovers(folder, prefix);
    const std::string pattern = (folder / (prefix + std::to_string(getpid()) + "-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        throw Failure(kExitOutput, "cannot write " + file + ": " + std::strerror(errno));
    temporary = name.data();
    // Held until libsndfile closes the descriptor, on every way out.
    flock(fd, LOCK_EX | LOCK_NB);

    // mkstemp makes the file private; the result should look like any file
    // the user creates.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return fd;
}

OutputFile::~OutputFile()
{
    if (handle != nullptr) {
        sf_close(handle);
        if (!temporary.empty())
            std::remove(temporary.c_str());
    }
}

std::string OutputFile::name() const
{
    return temporary.empty() ? "standard output" : file;
}

void OutputFile::check(sf_count_t written, sf_count_t frames)
{
    if (written == frames)
        return;
    // The failed write's errno, before anything else can change it. With
    // SIGXFSZ ignored, a write past the file-size limit fails with EFBIG.
    const int why = errno;
    if (why == EFBIG) {
        rlimit limit{};
        if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            throw Failure(kExitOutput, "cannot write " + name() + ": it reached the file-size limit (ulimit -f: " +
                                           std::to_string(limit.rlim_cur) + " bytes)");
        throw Failure(kExitOutput, "cannot write " + name() + ": " + std::strerror(why) +
                                       " (the largest file the file system holds)");
    }
    throw Failure(kExitOutput, "cannot write " + name() + ": " + sf_strerror(handle));
}

void OutputFile::write(const float* interleaved, sf_count_t frames)
{
    errno = 0;
    const sf_count_t written = sf_writef_float(handle, interleaved, frames);
    check(written, frames);
}

void OutputFile::write(const double* interleaved, sf_count_t frames)
{
    errno = 0;
    const sf_count_t written = sf_writef_double(handle, interleaved, frames);
    check(written, frames);
}

void OutputFile::commit()
{
    const int closed = sf_close(handle);
    handle = nullptr;
    if (temporary.empty()) {
        if (closed != 0)
            throw Failure(kExitOutput, std::string("cannot write standard output: ") + sf_error_number(closed));
        return;
    }
    if (closed != 0) {
        std::remove(temporary.c_str());
        throw Failure(kExitOutput, "cannot write " + file + ": " + sf_error_number(closed));
    }
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        std::remove(temporary.c_str());
        throw Failure(kExitOutput, "cannot write " + file + ": " + why);
    }
}

} // namespace korvane::host
