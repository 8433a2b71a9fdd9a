// processBlock: one block of the mono amplifier chain, in the 32-bit and the
// 64-bit form, written once over the sample type.
//
// The plain definition of the chain, one sample at a time, is
// engine/plain_chain.h; read it first. This file computes the same bits
// faster. Where each plain section is computed here:
//
//   plain section     fast form                                 file
//   inputSection      HostRateSections::input (+ sanitizeInput)  signal_chain.h
//   preampSection     upsampleRunPair / upsampleRun             halfband.h, .cpp
//                     preampRun<V> (PreampStages<V>)            preamp_stage_loops.h,
//                                                               preamp_voicing.h
//                     downsampleRunPair / downsampleRun         halfband.h, .cpp
//   toneSection       HostRateSections::tone                    signal_chain.h
//   powerSection      the same converters; powerStageRun        halfband.h, signal_chain.cpp
//   outputSection     HostRateSections::output                  signal_chain.h
//                     44.1/48 kHz cabinet: convolveBlock over   cabinet.cpp
//                     queued runs, or (Korvane on AVX-512)
//                     CabinetSums carried in preampRun's lead   cabinet_shadow.h,
//                     path and cabinetTail                      preamp_stage_loops.h
//                     Output Volume in runChain
//   cabinetPostPass   cabinetPostPass<F>                        cabinet.h
//
// Vector forms per unit (vector_dispatch.h, lanes.h): the converters'
// four lanes (two signals' branches) and the preamplifier's three
// high-passes are one Lanes4 on AVX2 and AVX-512, two SSE2 registers
// (Lanes2x2) on SSE2; every form does each lane's scalar operations.
//
// runChain takes a block through these as a two-stage pipeline over runs
// of samples; processBlock cuts long blocks into pieces and runs the
// cabinet's post-pass.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/cabinet.h"
#include "engine/cabinet_shadow.h"
#include "engine/float_mode.h"
#include "engine/halfband.h"
#include "engine/preamp_engine.h"
#include "engine/preamp_voicing.h"
#include "engine/shaping.h"
#include "engine/vector_dispatch.h"

namespace korvane {

// Inputs are clamped here (120 dB above full scale) so that no finite
// input, however large, can overflow the chain's recursive states; ordinary
// audio never reaches the limit and passes exactly as it came.
inline constexpr double kInputLimit = 1.0e6;

// A NaN or infinity would stay in the recursive states until the next
// reset, silencing the instance for good; treat it as a silent sample.
inline double sanitizeInput(double x)
{
    if (std::fabs(x) <= kInputLimit)
        return x;
    if (!std::isfinite(x))
        return 0.0;
    return x < 0.0 ? -kInputLimit : kInputLimit;
}

// The power stage's saturation over a run of independent values, in place.
void powerStageRun(double* x, int32_t count);

namespace detail {

// Host samples that the chain takes through each stage at a time.
inline constexpr int32_t kStageRun = 32;

// The sections at the host rate, with the engine's coefficients and states
// copied into locals for a block and stored back at its end.
//
// Gains, coefficients and the channel are read once per block: a parameter
// changed by another thread while a block runs acts from the next block.
// The Middle set comes whole (middleInEffect); every other value here is a
// single coefficient or gain, stable whichever version a block reads.
// The states are stored back at the block's end, so a reset made by another
// thread meanwhile (switching Bypass on) can be overwritten; the host's own
// suspend and rate changes come between blocks.
class HostRateSections {
public:
    HostRateSections(const PreampEngine& e, const PeakCoefs& mid)
        : dcCoef(e.dcBlockCoef), inputGain(e.inputGain), bassA0(e.bassA0), bassGamma(e.bassGamma),
          bassShelf((e.bassMu + kEpsilon) - 1.0), midA0(mid.a0), midBeta(mid.beta), midGamma(mid.gamma),
          midPeak((mid.mu + kEpsilon) - 1.0), trebleA0(e.trebleA0), trebleGamma(e.trebleGamma),
          trebleShelf((e.trebleMu + kEpsilon) - 1.0), powerGain(e.powerGain), inputDc(e.inputDcState),
          toneDc(e.toneDcState), outputDc(e.outputDcState), bx1(e.bassState[0]), bl1(e.bassState[1]),
          mx1(e.midState[0]), mx2(e.midState[1]), mw1(e.midState[2]), mw2(e.midState[3]), tx1(e.trebleState[0]),
          th1(e.trebleState[1])
    {
    }

    void store(PreampEngine& e) const
    {
        e.inputDcState = inputDc;
        e.toneDcState = toneDc;
        e.outputDcState = outputDc;
        e.bassState = {bx1, bl1};
        e.midState = {mx1, mx2, mw1, mw2};
        e.trebleState = {tx1, th1};
    }

    // plain::inputSection, on a sanitised input.
    double input(double x)
    {
        return (onePoleHighPass(dcCoef, inputDc, sanitizeInput(x) + kEpsilon) + kEpsilon) * inputGain;
    }

    // plain::toneSection: DC blocker, Bass, Middle, Treble, the power drive.
    double tone(double x)
    {
        const double b = onePoleHighPass(dcCoef, toneDc, x) + kEpsilon;

        // Bass: first-order low shelf.
        const double l = (b + bx1) * bassA0 + bl1 * bassGamma + kEpsilon;
        bx1 = b;
        bl1 = l;
        const double c = bassShelf * l + b;

        // Middle: second-order peaking section around 700 Hz.
        const double v = ((c - mx2) * midA0 + midGamma * mw1 + kEpsilon) - mw2 * midBeta;
        mx2 = mx1;
        mx1 = c;
        const double w = v + v;
        mw2 = mw1;
        mw1 = w;
        const double m = midPeak * w + c;

        // Treble: first-order high shelf, then the power drive.
        const double h = (m - tx1) * trebleA0 + th1 * trebleGamma + kEpsilon;
        tx1 = m;
        th1 = h;
        return (m + trebleShelf * h) * powerGain;
    }

    // The output DC blocker of plain::outputSection.
    double output(double x) { return onePoleHighPass(dcCoef, outputDc, x) + kEpsilon; }

    // The host-rate work between two pipeline steps (see runChain), each
    // part on its own run:
    // - the output DC blocker on powerHalf (a run back from the power
    //   stage) into toCabinet;
    // - the tone stack on preampHalf (a run back from the preamplifier)
    //   into powerHalf: that run goes to the power stage next;
    // - the input section on the block's next run, in, into preampHalf:
    //   that run goes to the preamplifier next.
    // Any part may be absent, with a count of 0. With equal counts the three
    // go in one loop: independent recurrences whose latencies overlap.
    template <class Sample>
    void betweenSteps(double* powerHalf, int32_t powerCount, double* toCabinet, double* preampHalf,
                      int32_t preampCount, const Sample* in, int32_t nextCount)
    {
        // Each element is read before the same element is overwritten.
        if (powerCount == preampCount && preampCount == nextCount) {
            for (int32_t i = 0; i < preampCount; ++i) {
                const double o = output(powerHalf[i]);
                const double t = tone(preampHalf[i]);
                const double x = input(static_cast<double>(in[i]));
                toCabinet[i] = o;
                powerHalf[i] = t;
                preampHalf[i] = x;
            }
            return;
        }
        for (int32_t i = 0; i < powerCount; ++i)
            toCabinet[i] = output(powerHalf[i]);
        for (int32_t i = 0; i < preampCount; ++i)
            powerHalf[i] = tone(preampHalf[i]);
        for (int32_t i = 0; i < nextCount; ++i)
            preampHalf[i] = input(static_cast<double>(in[i]));
    }

private:
    const double dcCoef, inputGain;
    const double bassA0, bassGamma, bassShelf;
    const double midA0, midBeta, midGamma, midPeak;
    const double trebleA0, trebleGamma, trebleShelf;
    const double powerGain;
    double inputDc, toneDc, outputDc;
    double bx1, bl1, mx1, mx2, mw1, mw2, tx1, th1;
};

// The block goes through the chain in runs, as a two-stage pipeline: step r
// takes run r from the input section through the preamplifier to the tone
// stack (the preamplifier half), and run r - 1 from the power stage to the
// output (the power half). The two halves of a step are independent, so
// their converters, which are most of the work, run paired
// (upsampleRunPair). Each stage still sees its own values in time order, so
// the results are those of taking every sample through the whole chain in
// turn (plain_chain.h). Runs of at most kStageRun keep the buffers small; a
// block of more than a few samples is cut into at least two runs so that
// short blocks pair as well.
template <Voicing V, class Sample, int N>
void runChain(PreampEngine& e, const Sample* input, Sample* output, int32_t frames, uint32_t cabinet,
              const PeakCoefs& mid)
{
    // Inline cabinet at 44.1/48 kHz; higher rates run it after the block.
    const bool inlineCabinet = cabinet != 0 && e.cabinetFactor == 1;
    const double outputGain = e.outputGain;
    const PreampControls controls{e.leadChannel, e.preampGain, e.thumpCoef, e.interstage1Coef, e.interstage2Coef};
    PreampStates pre{e.thumpState, e.interstage1State, e.interstage2State};
    HostRateSections host(e, mid);

    constexpr int32_t kMinPairedRun = 8;
    int32_t runs = (frames + kStageRun - 1) / kStageRun;
    if (runs == 1 && frames >= 2 * kMinPairedRun)
        runs = 2;
    const int32_t runLength = runs > 0 ? (frames + runs - 1) / runs : 0;
    const auto runCount = [&](int32_t r) { return r < runs ? std::min(runLength, frames - r * runLength) : 0; };

    // Host-rate samples of the run in each half: the preamplifier half's
    // go input section -> preamplifier -> tone stack, after which they are
    // the power half's, which go power stage -> output DC blocker.
    double preampHalf[kStageRun] = {};
    double powerHalf[kStageRun] = {};
    double preampOver[N * kStageRun];  // the same runs at the oversampled rate
    double powerOver[N * kStageRun];
    double scratch[12 * kStageRun];

    // The cabinet, where it runs inline, takes the output DC blocker's
    // results in one of two ways:
    // - carried: step r convolves run r - 2 inside the preamplifier's lead
    //   path (cabinet_shadow.h), the last two runs after the loop, when the
    //   block makes more than two runs. Only where it was measured to pay:
    //   on AVX-512, in the Korvane voicing (Blazewound's stages divide,
    //   which leaves fewer idle slots: 2 % slower; on AVX2 the sums need
    //   twice the registers: 30 % slower).
    // - queued: the results wait in a queue, which convolveBlock takes
    //   whole (it runs best over long stretches).
    // Either way Output Volume comes last.
    static_assert(kStageRun <= CabinetLine::kMaxRun);
    const bool carried =
        inlineCabinet && runs > 2 && V == Voicing::korvane && vectorUnit() == VectorUnit::avx512;
    std::optional<CabinetPaddedTaps> taps;
    CabinetLine line;
    double cabinetQueue[kCabinetChunk];
    int32_t queued = 0;
    int32_t outputStart = 0;
    const auto emit = [&](const double* sums, int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            output[outputStart + i] = toSample<Sample>(sums[i] * outputGain);
        outputStart += n;
    };
    const auto flush = [&] {
        if (inlineCabinet)
            convolveBlock(e, cabinetQueue, queued);
        emit(cabinetQueue, queued);
        queued = 0;
    };
    if (carried) {
        taps.emplace(e.cabinetIr);
        line.start(e);
    }

    host.betweenSteps(powerHalf, 0, cabinetQueue, preampHalf, 0, input, runCount(0));
    for (int32_t r = 0; r <= runs; ++r) {
        const int32_t preampN = runCount(r);
        const int32_t powerN = r > 0 ? runCount(r - 1) : 0;
        if (preampN == powerN) {
            upsampleRunPair<N>(e.preampResampler, preampHalf, preampOver, e.powerResampler, powerHalf, powerOver,
                               preampN, scratch);
        } else {
            upsampleRun<N>(e.preampResampler, preampHalf, preampOver, preampN, scratch);
            upsampleRun<N>(e.powerResampler, powerHalf, powerOver, powerN, scratch);
        }
        if (carried && r >= 2 && preampN > 0) {
            double sums[8 * kCabinetRunGroups];
            preampRun<V>(pre, controls, preampOver, N * preampN, CabinetRun{&*taps, line.pending(), sums});
            const int32_t n = runCount(r - 2);
            emit(sums, n);
            line.consumed(n);
        } else if (preampN > 0) {
            preampRun<V>(pre, controls, preampOver, N * preampN);
        }
        powerStageRun(powerOver, N * powerN);
        if (preampN == powerN) {
            downsampleRunPair<N>(e.preampResampler, preampOver, preampHalf, e.powerResampler, powerOver, powerHalf,
                                 preampN, scratch);
        } else {
            downsampleRun<N>(e.preampResampler, preampOver, preampHalf, preampN, scratch);
            downsampleRun<N>(e.powerResampler, powerOver, powerHalf, powerN, scratch);
        }

        if (!carried && queued + powerN > kCabinetChunk)
            flush();
        const int32_t nextN = runCount(r + 1);
        double* toCabinet = carried ? line.space() : cabinetQueue + queued;
        host.betweenSteps(powerHalf, powerN, toCabinet, preampHalf, preampN,
                          input + (nextN > 0 ? (r + 1) * runLength : 0), nextN);
        if (carried)
            line.appended(e, powerN);
        else
            queued += powerN;
    }
    if (carried) {
        double sums[8 * kCabinetTailGroups];
        cabinetTail(*taps, line, sums);
        emit(sums, line.pendingCount());
    } else {
        flush();
    }

    host.store(e);
    e.thumpState = pre.thump;
    e.interstage1State = pre.interstage1;
    e.interstage2State = pre.interstage2;
}

} // namespace detail

// The longest piece of a block that goes through the chain at once: every
// length computed inside then fits 32 bits with room to spare, however long
// the host's block. A multiple of 4, so that the cabinet's groups never
// straddle two pieces; the pieces give exactly the sound of one long block.
inline constexpr int32_t kMaxPiece = 1 << 16;

// Replaces output[0..frames) with the processed input. input and output may
// be the same array: each input sample is read before its output is written.
template <Voicing V, class Sample>
void processBlock(PreampEngine& e, const Sample* input, Sample* output, int32_t frames)
{
    if (frames < 0)
        frames = 0;
    // blockSizeIncompatible tells of a cabinet pass skipped; a block that
    // owes none (bypassed, no rate, no cabinet or the cabinet inline)
    // clears it.
    if (e.bypassed || e.rateUnsupported || e.overFactor == 0) {
        // overFactor 0: no rate set yet, treated like an unsupported one.
        for (int32_t i = 0; i < frames; ++i)
            output[i] = input[i];
        e.blockSizeIncompatible = false;
        return;
    }
    // The cabinet is read once: a change of parameter 9 during the block
    // acts from the next block. No table yet means no cabinet. At 2x and 4x
    // the cabinet rate it runs after the chain, in groups of that many
    // samples, and only over a block that is made of whole groups.
    const uint32_t cabinet = e.cabinetIr != nullptr ? e.cabinet : 0;
    const bool postPass = cabinet != 0 && e.cabinetFactor > 1;
    const bool wholeGroups = postPass && frames % e.cabinetFactor == 0;
    const EngineFloatMode floatMode;
    // One Middle design for the whole block.
    const PeakCoefs mid = middleInEffect(e);
    for (int32_t start = 0; start < frames; start += std::min(kMaxPiece, frames - start)) {
        const int32_t n = std::min(kMaxPiece, frames - start);
        switch (e.overFactor) {
        case 8: detail::runChain<V, Sample, 8>(e, input + start, output + start, n, cabinet, mid); break;
        case 4: detail::runChain<V, Sample, 4>(e, input + start, output + start, n, cabinet, mid); break;
        default: detail::runChain<V, Sample, 2>(e, input + start, output + start, n, cabinet, mid); break;
        }
        if (wholeGroups && e.cabinetFactor == 2)
            cabinetPostPass<2>(e, output + start, n);
        else if (wholeGroups)
            cabinetPostPass<4>(e, output + start, n);
        // The last piece ends where the block ends; no sum passes INT_MAX.
        if (n == frames - start)
            break;
    }
    e.blockSizeIncompatible = postPass && !wholeGroups;
}

} // namespace korvane
