// The cabinet at 44.1/48 kHz in a form that can share a loop with other
// work: runChain carries each run's convolution inside the preamplifier's
// lead path (preamp_stage_loops.h), whose high-pass recurrences leave most
// of the vector unit idle while they wait on their own latency.
//
// It computes what convolveBlock computes: output n is the sum over the
// taps k ascending of x[n - k] * h[k], from +0. Here the lanes of one vector
// are eight consecutive outputs n0 + j, and step t (from -7 to 511) adds
// x[n0 - t] * h[t + j] to lane j: one input, broadcast, times taps that
// differ per lane. Each lane still takes its taps in ascending order. Steps
// where t + j lies outside 0..511 add x * 0 = +-0 to a sum, which leaves it
// as it was (a sum that starts at +0 cannot become -0 in round-to-nearest,
// and inputs are finite).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/cabinet.h"
#include "engine/cabinet_tables.h"
#include "engine/lanes.h"
#include "engine/preamp_engine.h"

namespace korvane {

// Groups of eight outputs per run (runs are at most 32 samples long), and
// per block tail (the last two runs).
inline constexpr int32_t kCabinetRunGroups = 4;
inline constexpr int32_t kCabinetTailGroups = 8;

// A response with seven zeros before it and nine after: at(t) reads
// h[t .. t + 7] for every step t.
class CabinetPaddedTaps {
public:
    explicit CabinetPaddedTaps(const double* h)
    {
        std::fill_n(v, kBefore, 0.0);
        std::copy_n(h, kCabinetTaps, v + kBefore);
        std::fill_n(v + kBefore + kCabinetTaps, kAfter, 0.0);
    }
    const double* at(int32_t t) const { return v + kBefore + t; }

private:
    static constexpr int32_t kBefore = 7;
    static constexpr int32_t kAfter = 9;
    alignas(64) double v[kBefore + kCabinetTaps + kAfter];
};

// The cabinet's inputs in time order on one line: the 511 that came before
// the first input not yet convolved (from the engine's ring at the start),
// then the pending ones, then zeros, which the unused lanes of a last
// partial group read. Appending also writes the ring, as convolveBlock
// would, so that the engine's history is the same whichever form ran.
class CabinetLine {
public:
    void start(const PreampEngine& e)
    {
        w = e.cabinetWriteIndex & kMask;
        unrollHistory(e, x);
        begin = end = kPast;
    }

    // Where the next n (at most kMaxRun) inputs go.
    double* space()
    {
        if (end + kMaxRun + kPad > kCapacity) {
            const int32_t from = begin - kPast;
            std::memmove(x, x + from, static_cast<std::size_t>(end - from) * sizeof(double));
            begin -= from;
            end -= from;
        }
        return x + end;
    }

    // The n inputs just written to space() join the line.
    void appended(PreampEngine& e, int32_t n)
    {
        for (int32_t m = 0; m < n; ++m) {
            e.cabinetHistory[static_cast<std::size_t>(w)] = x[end + m];
            w = (w - 1) & kMask;
        }
        e.cabinetWriteIndex = w;
        end += n;
        std::fill_n(x + end, kPad, 0.0);
    }

    const double* pending() const { return x + begin; }
    int32_t pendingCount() const { return end - begin; }
    void consumed(int32_t n) { begin += n; }

    static constexpr int32_t kMaxRun = 32;

private:
    static constexpr int32_t kMask = kCabinetTaps - 1;
    static constexpr int32_t kPast = kCabinetTaps - 1;
    static constexpr int32_t kPad = 8 * kCabinetTailGroups;
    static constexpr int32_t kCapacity = 2048;
    double x[kCapacity];
    int32_t begin = 0, end = 0, w = 0;
};

// What one carried convolution works on: taps, the first of its inputs on
// a line, and where its 8 G sums go.
struct CabinetRun {
    const CabinetPaddedTaps* taps;
    const double* first;
    double* out;
};

// The sums of G groups of eight outputs in progress, advanced a few steps
// at a time between the host loop's own steps. Kept as a local of the loop
// it shares, so that the sums stay in registers.
template <int32_t G>
class CabinetSums {
public:
    static constexpr int32_t kFirstStep = -7;
    static constexpr int32_t kEndStep = kCabinetTaps;

    [[gnu::always_inline]] explicit CabinetSums(const CabinetRun& run) : run(run)
    {
        for (int32_t g = 0; g < G; ++g)
            acc[g] = Lanes8{};
    }

    // A few steps, as many as fit beside one step of the host loop.
    [[gnu::always_inline]] void step()
    {
        if (t + kPerStep <= kEndStep) {
            for (int32_t k = 0; k < kPerStep; ++k, ++t)
                addStep();
        }
    }

    // The remaining steps, and the sums out.
    [[gnu::always_inline]] void finish()
    {
        advance(kEndStep - t);
        for (int32_t g = 0; g < G; ++g)
            storeLanes(run.out + 8 * g, acc[g]);
    }

private:
    static constexpr int32_t kPerStep = 2;

    [[gnu::always_inline]] void addStep()
    {
        const Lanes8 h = loadLanes<Lanes8>(run.taps->at(t));
        for (int32_t g = 0; g < G; ++g)
            acc[g] = acc[g] + h * run.first[8 * g - t];
    }

    [[gnu::always_inline]] void advance(int32_t steps)
    {
        const int32_t stop = std::min(t + steps, kEndStep);
        for (; t < stop; ++t)
            addStep();
    }

    CabinetRun run;
    Lanes8 acc[G];
    int32_t t = kFirstStep;
};

// The line's pending inputs (at most 8 kCabinetTailGroups) convolved at
// once, into out.
void cabinetTail(const CabinetPaddedTaps& taps, const CabinetLine& line, double* out);

} // namespace korvane
