// The two preamplifier voicings: four inverting stages with high-pass
// sections between them; lead runs all four, clean the first and the last.
//
// Each plug-in instantiates exactly one voicing (see signal_chain.h).
#pragma once

#include <cstdint>

#include "engine/shaping.h"

namespace korvane {

// Named after the plug-in that carries each: Korvane's hard-clipping
// stages, Korvane Blazewound's biased soft saturators.
enum class Voicing { korvane, blazewound };

// What the preamplifier reads: the controls and the fixed inter-stage
// coefficients, taken from the engine once per block.
struct PreampControls {
    bool lead;
    double gain;
    double thumpCoef;
    double interstage1Coef;
    double interstage2Coef;
};

// The preamplifier's memory: the states of its three high-pass sections.
struct PreampStates {
    double thump;
    double interstage1;
    double interstage2;
};

// The voicings' constants. Each preamplifier stage is an inverting valve
// stage: a voltage gain (negative, as the stage inverts) into a transfer
// curve that saturates at the stage's rails, the output swing it has below
// and above its resting point. Korvane models each curve as a hard clip
// between the rails; Blazewound as a biased soft saturator, whose bias is
// the stage's operating point and whose limit k is the swing it approaches.
inline constexpr double kStage1Gain = -70.875;  // input stage
inline constexpr double kStage2Gain = -59.115;  // lead gain stage, after Preamp Drive
inline constexpr double kStage3Gain = -2.25;    // lead second gain stage
inline constexpr double kStage4Gain = -13.5;    // last stage, both channels

struct ClipRails {
    double lo;
    double hi;
};
// Korvane: the stages' rails, asymmetric as a valve's swing is.
inline constexpr ClipRails kKorvaneStage1Rails{-204.5, 94.0};
inline constexpr ClipRails kKorvaneStage2Rails{-136.5, 170.0};
inline constexpr ClipRails kKorvaneStage3Rails{-9.43, 212.0};
inline constexpr ClipRails kKorvaneStage4Rails{-46.83, 108.25};
// Korvane: the lead path's divider between stage 3's two sides, 2/3 rounded
// to 64 bits; the stage gains were voiced with it.
inline constexpr double kKorvaneLeadDivider = 0.6666666666666666;

struct SaturatorStage {
    double bias;  // added to the amplified input: the operating point
    double k;     // the limit the output approaches
    double k2;    // k * k, stored so that no per-sample product is needed
};
inline constexpr SaturatorStage kBlazewoundStage1{55.25, 149.25, 22275.5625};
inline constexpr SaturatorStage kBlazewoundStage2{-16.75, 153.25, 23485.5625};
inline constexpr SaturatorStage kBlazewoundStage3{-101.285, 110.715, 12257.811225};
inline constexpr SaturatorStage kBlazewoundStage4{-30.71, 77.54, 6012.4516};
// Blazewound: stage 1's resting output, saturate(55.25; 149.25, 22275.5625),
// which stage 1 subtracts so that silence stays silence; the later stages
// keep their offsets, which the high-pass sections after them remove.
inline constexpr double kBlazewoundStage1Rest = 54.199047738280605;

// The four stages of a voicing, each memoryless; the high-pass sections
// between them hold the preamplifier's memory. The plain definition is
// plain::preamp (plain_chain.h).
template <Voicing V>
struct PreampStages;

// Korvane: asymmetric hard clippers.
template <>
struct PreampStages<Voicing::korvane> {
    template <class T>
    static T first(T x) { return clip(x * kStage1Gain, kKorvaneStage1Rails); }
    template <class T>
    static T second(T y, double gain) { return clip(y * gain * kStage2Gain, kKorvaneStage2Rails); }
    template <class T>
    static T third(T z) { return clip((z + kEpsilon) * kKorvaneLeadDivider * kStage3Gain, kKorvaneStage3Rails); }
    template <class T>
    static T leadOutput(T z) { return (z + kEpsilon) * kKorvaneLeadDivider; }
    template <class T>
    static T fourth(T w) { return clip(w * kStage4Gain, kKorvaneStage4Rails); }

private:
    template <class T>
    static T clip(T u, ClipRails r) { return hardClip(u, r.lo, r.hi); }
};

// Blazewound: biased soft saturators.
template <>
struct PreampStages<Voicing::blazewound> {
    template <class T>
    static T first(T x) { return sat(x * kStage1Gain, kBlazewoundStage1) - kBlazewoundStage1Rest; }
    template <class T>
    static T second(T y, double gain) { return sat(y * gain * kStage2Gain, kBlazewoundStage2); }
    template <class T>
    static T third(T z) { return sat((z + kEpsilon) * kStage3Gain, kBlazewoundStage3); }
    template <class T>
    static T leadOutput(T z) { return z + kEpsilon; }
    template <class T>
    static T fourth(T w) { return sat(w * kStage4Gain, kBlazewoundStage4); }

private:
    template <class T>
    static T sat(T amplified, SaturatorStage st) { return saturate(amplified + st.bias, st.k, st.k2); }
};

// The power stage, the same in both voicings: the drive into the output
// valves and the saturation limit of their swing (saturate's k and k * k).
inline constexpr double kPowerStageGain = 7.695;
inline constexpr double kPowerStageLimit = 300.0;
inline constexpr double kPowerStageLimit2 = 90000.0;

// A run of oversampled samples through the preamplifier, in place, with the
// same results as taking each sample through the four stages in turn
// (preamp_stage_loops.h).
template <Voicing V>
void preampRun(PreampStates& s, const PreampControls& c, double* x, int32_t count);
// The same, with one run's cabinet convolution carried along (cabinet_shadow.h).
struct CabinetRun;
template <Voicing V>
void preampRun(PreampStates& s, const PreampControls& c, double* x, int32_t count, const CabinetRun& cabinet);

} // namespace korvane
