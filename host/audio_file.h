// Audio files through libsndfile: an input read block by block, and an
// output that only appears under its name once it is complete.
#pragma once

#include <sndfile.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace korvane::host {

// Where a file's data lives: every name of one file (hard and symbolic
// links, "./take.wav", "a/../take.wav") has the same identity.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

// Nothing when there is no such file; "-" is standard input.
std::optional<FileIdentity> identityOf(const std::string& path);

// No audio file runs faster: the fastest converters run at 768 kHz. A
// header stating more is damaged, and taken at its word it would make a
// file of a few hundred bytes render for minutes.
inline constexpr int kHighestSampleRate = 1'000'000;

// "-" for IN or OUT: standard input or output.
inline bool isStandardStream(const std::string& path)
{
    return path == "-";
}

class InputFile {
public:
    // Throws Failure(kExitInput): not found, not a file, not audio, a
    // sample rate of 0 or above kHighestSampleRate; "-" reads standard
    // input.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    int sampleRate() const { return info.samplerate; }
    int channels() const { return info.channels; }
    // What there is to read; unknown (0) for standard input.
    sf_count_t frames() const { return info.frames; }
    // The length a WAV or AIFF header announces (0 for other files, whose
    // lengths libsndfile may only estimate): more than frames() when the
    // file was cut off, by an interrupted copy or recording, and libsndfile
    // reads only what is there.
    sf_count_t announcedFrames() const { return announced; }
    // For messages: the path, or "standard input".
    const std::string& name() const { return file; }
    // The rate as the header states it, when it is not the whole number
    // libsndfile reads (AIFF and CAF store fractions; libsndfile drops
    // them).
    std::optional<double> statedSampleRate() const { return statedRate; }

    // Interleaved frames at full scale +-1; fewer than asked at the end.
    sf_count_t read(double* interleaved, sf_count_t frames);

private:
    std::string file;
    SF_INFO info{};
    SNDFILE* handle = nullptr;
    std::optional<double> statedRate;
    sf_count_t announced = 0;
};

struct OutputFormat {
    int sndfileFormat = 0;
    std::string description;  // "32-bit float WAV"
    bool integer = false;     // clips at full scale
    // Holds what lies beyond full scale, but most players decode it to
    // integers, which clip there (Ogg Vorbis).
    bool clipsWhenPlayed = false;
};

// The container from the file name's extension (AU for "-", the one form
// libsndfile streams); the sample format from `sampleFormat` (float,
// double, pcm16, pcm24, pcm32) or, when empty, float where the container
// holds it (the amplifier's output is not limited to full scale) and
// 24-bit FLAC. Throws Failure(kExitUsage), or Failure(kExitOutput) for a
// path that is a directory.
OutputFormat outputFormatFor(const std::string& path, const std::string& sampleFormat);

class OutputFile {
public:
    // Creates a hidden temporary file in the destination's folder, so the
    // final rename is atomic and an error leaves no partial file. Its name
    // carries our process id and it stays locked (flock) while it is ours:
    // the hidden files of earlier renders to the same destination that
    // were killed are removed first, and only those. "-" writes standard
    // output as it goes. Throws Failure(kExitOutput), or Failure(kExitUsage)
    // for a rate or channel count the format cannot hold or a terminal as
    // standard output.
    OutputFile(const std::string& path, const OutputFormat& format, int sampleRate, int channels);
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const float* interleaved, sf_count_t frames);
    void write(const double* interleaved, sf_count_t frames);
    // Closes the file and gives it its name. Throws Failure(kExitOutput).
    void commit();

private:
    // The hidden file beside `file`, opened; returns its descriptor.
    int createTemporary();
    void check(sf_count_t written, sf_count_t frames);
    std::string name() const;  // for messages
    std::string file;
    std::string temporary;  // empty for standard output
    SNDFILE* handle = nullptr;
};

} // namespace korvane::host
