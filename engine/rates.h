// The host rates the amplifier runs at, with their oversampling and cabinet
// factors: the one table that the engine, the cabinet and the command-line
// host read. Header only, with no dependencies, so that korvane can read it
// without linking the engine.
#pragma once

#include <array>
#include <cstdint>

namespace korvane {

struct SupportedRate {
    int32_t hz;
    // Oversampling factor of the preamplifier and the power stage: every
    // supported rate lands on 352.8 or 384 kHz, the rates the halfband
    // cascades were designed for.
    int32_t overFactor;
    // Host rate / cabinet rate: the responses exist for 44.1 and 48 kHz
    // only, so at higher rates the cabinet runs that many times slower.
    int32_t cabinetFactor;
    bool family48k;  // the 48 kHz family (48, 96, 192 kHz) of the cabinet tables
};

inline constexpr std::array<SupportedRate, 6> kSupportedRates{{
    {44100, 8, 1, false},
    {48000, 8, 1, true},
    {88200, 4, 2, false},
    {96000, 4, 2, true},
    {176400, 2, 4, false},
    {192000, 2, 4, true},
}};

// The entry of a whole number of hertz; nullptr for any other rate.
constexpr const SupportedRate* supportedRate(int64_t hz)
{
    for (const SupportedRate& r : kSupportedRates)
        if (r.hz == hz)
            return &r;
    return nullptr;
}

} // namespace korvane
