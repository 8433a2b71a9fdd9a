// The amplifier, read from input to output: one host sample at a time,
// every step in the order that defines the sound, run-time factors, the
// cabinet ring indexed with a modulo. This is where to learn the algorithm
// and where a change to it is made first; the fast chain (signal_chain.h,
// whose opening map names the fast form of each section) must give the
// same bits, which the oracle tests check on long random sessions.
//
// It shares nothing with the fast code but the PreampEngine record and the
// constants that name the design, so that the oracle compares two
// independent evaluations. The plug-ins never run it.
//
//   input     DC blocker, Input Sensitivity gain        inputSection
//   preamp    up, the voicing's four stages, down        preampSection
//   tone      DC blocker, Bass, Middle, Treble, drive    toneSection
//   power     up, saturation, down                       powerSection
//   output    DC blocker, cabinet, Output Volume         outputSection
//   cabinet   at 2x and 4x its rate, after the block     cabinetPostPass
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "engine/preamp_engine.h"
#include "engine/preamp_voicing.h"

namespace korvane::plain {

inline constexpr double eps = 1e-16;

inline double highPass(double c, double& s, double x)
{
    double d = s - x;
    double v = c * d;
    double y = x - v;
    s = (d + v) - y;
    return y;
}

inline double saturate(double u, double k, double k2)
{
    double a = std::fabs(u);
    double den = a * k + a * k + a * a + a * a + a * a + k2;
    double r = a + (((-a - a) + k) - a) * (a * a) * (1.0 / den);
    return u < 0.0 ? -r : r;
}

inline double hardClip(double u, double lo, double hi)
{
    return ((std::fabs(u - lo) + lo + hi) - std::fabs(u - hi)) * 0.5;
}

inline double allpass(double c, double& s, double x)
{
    double v = (s - x) * c;
    double y = s - v;
    s = x - v;
    return y;
}

template <int N>
double branch(const std::array<double, N>& c, std::array<double, N>& s, double x)
{
    for (int k = 0; k < N; ++k)
        x = allpass(c[k], s[k], x);
    return x;
}

template <int N>
void interpolateStage(HalfbandStage<N>& st, double x, double& e, double& o)
{
    double y = allpass(st.phaseCoef, st.phaseState, x);
    e = branch<N>(st.evenCoefs, st.upEvenState, y);
    o = branch<N>(st.oddCoefs, st.upOddState, y);
}

template <int N>
double decimateStage(HalfbandStage<N>& st, double x0, double x1)
{
    double e = branch<N>(st.evenCoefs, st.downEvenState, x1);
    double o = branch<N>(st.oddCoefs, st.downOddState, x0);
    return (e + o) * 0.5;
}

inline void upsampleAny(HalfbandResampler& r, double x, double* out)
{
    if (r.factor == 2) {
        interpolateStage(r.stage1, x, out[0], out[1]);
    } else if (r.factor == 4) {
        interpolateStage(r.stage1, x, r.pair[0], r.pair[1]);
        interpolateStage(r.stage2, r.pair[0], out[0], out[1]);
        interpolateStage(r.stage2, r.pair[1], out[2], out[3]);
    } else {
        interpolateStage(r.stage1, x, r.pair[0], r.pair[1]);
        interpolateStage(r.stage2, r.pair[0], r.quad[0], r.quad[1]);
        interpolateStage(r.stage2, r.pair[1], r.quad[2], r.quad[3]);
        for (int j = 0; j < 4; ++j)
            interpolateStage(r.stage3, r.quad[j], out[2 * j], out[2 * j + 1]);
    }
}

inline double downsampleAny(HalfbandResampler& r, const double* s)
{
    if (r.factor == 2)
        return decimateStage(r.stage1, s[0], s[1]);
    if (r.factor == 4) {
        r.pair[0] = decimateStage(r.stage2, s[0], s[1]);
        r.pair[1] = decimateStage(r.stage2, s[2], s[3]);
        return decimateStage(r.stage1, r.pair[0], r.pair[1]);
    }
    for (int j = 0; j < 4; ++j)
        r.quad[j] = decimateStage(r.stage3, s[2 * j], s[2 * j + 1]);
    r.pair[0] = decimateStage(r.stage2, r.quad[0], r.quad[1]);
    r.pair[1] = decimateStage(r.stage2, r.quad[2], r.quad[3]);
    return decimateStage(r.stage1, r.pair[0], r.pair[1]);
}

// One oversampled sample through the voicing's four stages and the
// high-pass sections between them (constants in preamp_voicing.h).
inline double preamp(PreampEngine& e, Voicing voicing, bool lead, double gain, double thump, double x)
{
    double w;
    if (voicing == Voicing::korvane) {
        double y = hardClip(x * kStage1Gain, kKorvaneStage1Rails.lo, kKorvaneStage1Rails.hi);
        y = highPass(thump, e.thumpState, y) + eps;
        if (lead) {
            double z = hardClip(y * gain * kStage2Gain, kKorvaneStage2Rails.lo, kKorvaneStage2Rails.hi);
            z = highPass(e.interstage1Coef, e.interstage1State, z);
            double u = (z + eps) * kKorvaneLeadDivider * kStage3Gain;
            z = hardClip(u, kKorvaneStage3Rails.lo, kKorvaneStage3Rails.hi);
            z = highPass(e.interstage2Coef, e.interstage2State, z);
            w = (z + eps) * kKorvaneLeadDivider;
        } else {
            w = gain * y;
        }
        return hardClip(w * kStage4Gain, kKorvaneStage4Rails.lo, kKorvaneStage4Rails.hi);
    }
    const auto stage = [](double u, const SaturatorStage& s) { return saturate(u + s.bias, s.k, s.k2); };
    double y = stage(x * kStage1Gain, kBlazewoundStage1) - kBlazewoundStage1Rest;
    y = highPass(thump, e.thumpState, y) + eps;
    if (lead) {
        double z = stage(y * gain * kStage2Gain, kBlazewoundStage2);
        z = highPass(e.interstage1Coef, e.interstage1State, z);
        z = stage((z + eps) * kStage3Gain, kBlazewoundStage3);
        z = highPass(e.interstage2Coef, e.interstage2State, z);
        w = z + eps;
    } else {
        w = gain * y;
    }
    return stage(w * kStage4Gain, kBlazewoundStage4);
}

inline double convolve(PreampEngine& e, double x)
{
    int32_t w = e.cabinetWriteIndex;
    e.cabinetHistory[static_cast<std::size_t>(w)] = x;
    double y = 0.0;
    for (int k = 0; k < 512; ++k)
        y = y + e.cabinetHistory[static_cast<std::size_t>((w + k) % 512)] * e.cabinetIr[k];
    e.cabinetWriteIndex = (w + 511) % 512;
    return y;
}

// Input DC blocker, then the Input Sensitivity gain.
inline double inputSection(PreampEngine& e, double x)
{
    double y = highPass(e.dcBlockCoef, e.inputDcState, x + eps);
    return (y + eps) * e.inputGain;
}

// Up to the oversampled rate, the voicing's stages, back down.
inline double preampSection(PreampEngine& e, Voicing voicing, double a)
{
    const int n = e.overFactor;
    double o[8];
    upsampleAny(e.preampResampler, a, o);
    bool lead = e.leadChannel;
    double gain = e.preampGain;
    double thump = e.thumpCoef;
    for (int k = 0; k < n; ++k)
        o[k] = preamp(e, voicing, lead, gain, thump, o[k]);
    return downsampleAny(e.preampResampler, o);
}

// DC blocker; Bass (low shelf), Middle (peaking, 700 Hz), Treble (high
// shelf); the Poweramp Drive gain.
inline double toneSection(PreampEngine& e, const PeakCoefs& mid, double b)
{
    b = highPass(e.dcBlockCoef, e.toneDcState, b) + eps;

    double l = (b + e.bassState[0]) * e.bassA0 + e.bassState[1] * e.bassGamma + eps;
    e.bassState[0] = b;
    e.bassState[1] = l;
    double c = ((e.bassMu + eps) - 1.0) * l + b;

    double v = ((c - e.midState[1]) * mid.a0 + mid.gamma * e.midState[2] + eps) - e.midState[3] * mid.beta;
    e.midState[1] = e.midState[0];
    e.midState[0] = c;
    double w = v + v;
    e.midState[3] = e.midState[2];
    e.midState[2] = w;
    double m = ((mid.mu + eps) - 1.0) * w + c;

    double h = (m - e.trebleState[0]) * e.trebleA0 + e.trebleState[1] * e.trebleGamma + eps;
    e.trebleState[0] = m;
    e.trebleState[1] = h;
    return (m + ((e.trebleMu + eps) - 1.0) * h) * e.powerGain;
}

// Up, the power stage's saturation, down.
inline double powerSection(PreampEngine& e, double t)
{
    const int n = e.overFactor;
    double p[8];
    upsampleAny(e.powerResampler, t, p);
    for (int k = 0; k < n; ++k)
        p[k] = saturate(p[k] * kPowerStageGain, kPowerStageLimit, kPowerStageLimit2);
    return downsampleAny(e.powerResampler, p);
}

// Output DC blocker; the cabinet when it runs at the host rate; Output
// Volume.
inline double outputSection(PreampEngine& e, bool inlineCabinet, double q)
{
    q = highPass(e.dcBlockCoef, e.outputDcState, q) + eps;
    if (inlineCabinet)
        q = convolve(e, q);
    return q * e.outputGain;
}

// The output in the host's sample type. A float that rounds to infinity
// becomes the largest float of its sign instead: the cabinet's post-pass
// reads the output back, and an infinity there would stay in its resampler
// for good (a huge Output Volume gets there). Every finite rounding stays.
template <class Sample>
Sample toSample(double y)
{
    Sample s = static_cast<Sample>(y);
    if (std::is_same_v<Sample, float> && std::isinf(s))
        s = std::copysign(static_cast<Sample>(FLT_MAX), s);
    return s;
}

// At 2x and 4x the cabinet's rate: each group of f output samples down to
// one, through the response, and back up. Only a block of whole groups
// gets the cabinet; any other raises blockSizeIncompatible.
template <class Sample>
void cabinetPostPass(PreampEngine& e, Sample* output, int32_t frames)
{
    const int f = e.cabinetFactor;
    if (frames % f != 0) {
        e.blockSizeIncompatible = true;
        return;
    }
    for (int32_t i = 0; i < frames; i += f) {
        double g[8];  // f is 2 or 4; upsampleAny is sized for any factor
        for (int j = 0; j < f; ++j)
            g[j] = static_cast<double>(output[i + j]);
        double y = convolve(e, downsampleAny(e.cabinetResampler, g));
        upsampleAny(e.cabinetResampler, y, g);
        for (int j = 0; j < f; ++j)
            output[i + j] = toSample<Sample>(g[j]);
    }
    e.blockSizeIncompatible = false;
}

// One block. Gains, coefficients and the cabinet are those in the record
// when the block starts. Non-finite and huge inputs are outside what this
// chain is for: the fast chain's sanitiser (sanitizeInput) leaves every
// other input as it is, and its own tests cover them.
template <class Sample>
void processBlock(Voicing voicing, PreampEngine& e, const Sample* input, Sample* output, int32_t frames)
{
    // blockSizeIncompatible tells of a cabinet pass skipped; a block that
    // owes none (bypassed, no rate, no cabinet or the cabinet inline)
    // clears it.
    if (e.bypassed || e.rateUnsupported) {
        for (int32_t i = 0; i < frames; ++i)
            output[i] = input[i];
        e.blockSizeIncompatible = false;
        return;
    }
    const uint32_t cabinet = e.cabinet;
    const bool inlineCabinet = cabinet != 0 && e.cabinetFactor == 1;
    const PeakCoefs mid = middleInEffect(e);
    for (int32_t i = 0; i < frames; ++i) {
        double a = inputSection(e, static_cast<double>(input[i]));
        double b = preampSection(e, voicing, a);
        double t = toneSection(e, mid, b);
        double q = powerSection(e, t);
        output[i] = toSample<Sample>(outputSection(e, inlineCabinet, q));
    }
    if (cabinet != 0 && e.cabinetFactor != 1)
        cabinetPostPass(e, output, frames);
    else
        e.blockSizeIncompatible = false;
}

} // namespace korvane::plain
