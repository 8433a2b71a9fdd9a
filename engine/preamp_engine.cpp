#include "engine/preamp_engine.h"

#include <cmath>

#include "engine/cabinet.h"
#include "engine/filter_design.h"
#include "engine/float_mode.h"
#include "engine/rates.h"
#include "engine/shaping.h"

namespace korvane {

namespace {

// The table entry of the host rate's integer part (the rate a host
// reports as 44100.5 runs as 44100); nullptr for unsupported rates.
const SupportedRate* supportedRateOf(float rate)
{
    // Reject NaN, infinities, negatives and values no int can hold before
    // truncating; the conversion would be undefined otherwise.
    if (!(rate >= 0.0f && rate < 2147483648.0f))
        return nullptr;
    return supportedRate(static_cast<int32_t>(rate));
}

// Parameter copies are 32-bit; every design works on their 64-bit widening.
double param(const PreampEngine& e, int index) { return static_cast<double>(e.params[index]); }

// Input Sensitivity: 0.5, the default, is unity gain.
constexpr double kInputSensitivityGain = 2.0;
// The clean channel skips the lead's two middle stages; its drive is this
// share of the lead's, and its output gain ten times the lead's, so that the
// two channels come out at similar levels.
constexpr double kCleanDriveShare = 0.4;
constexpr double kLeadOutputGain = 0.032;
constexpr double kCleanOutputGain = 0.32;

double preampGainFor(double drive, bool lead)
{
    const double g = drive * drive + kEpsilon;
    return lead ? g : g * kCleanDriveShare;
}

double outputGainFor(double volume, bool lead)
{
    return (volume * volume + kEpsilon) * (lead ? kLeadOutputGain : kCleanOutputGain);
}

// The fixed corners: the three DC blockers at the host rate, and the
// preamplifier's coupling sections between stages 2 and 3 and after stage 3
// at the oversampled rate, where the voicing places them.
constexpr double kDcBlockerHz = 1.0;
constexpr double kInterstage1Hz = 135.46;
constexpr double kInterstage2Hz = 89.84;
// Thump: the corner of the high-pass after stage 1, swept from 50 Hz
// (most low end) to 1000 Hz by the knob.
constexpr double kThumpLowestHz = 50.0;
constexpr double kThumpSpanHz = 950.0;
// The tone stack's ranges at the ends of each knob; at 0.5 a section is
// flat. Cut or boost in dB, and a corner (or Q) that moves with the amount.
constexpr double kBassRangeDb = 16.0;
constexpr double kBassFlatHz = 400.0;      // corner at no cut or boost
constexpr double kBassSweepHz = 200.0;     // how far it falls at full cut or boost
constexpr double kMiddleRangeDb = 10.0;
constexpr double kMiddleHz = 700.0;
constexpr double kMiddleFlatQ = 0.231;     // Q near flat
constexpr double kMiddleSweepQ = 0.3645;   // added at full cut or boost
constexpr double kTrebleRangeDb = 10.0;
constexpr double kTrebleFlatHz = 700.0;
constexpr double kTrebleSweepHz = 2000.0;  // how far it rises at full cut or boost

void updateFixedFilters(PreampEngine& e)
{
    e.dcBlockCoef = designOnePole(kDcBlockerHz, e.sampleRate);
    e.interstage1Coef = designOnePole(kInterstage1Hz, e.overRate);
    e.interstage2Coef = designOnePole(kInterstage2Hz, e.overRate);
}

void updateThump(PreampEngine& e)
{
    e.thumpCoef = designOnePole(param(e, kParamThump) * kThumpSpanHz + kThumpLowestHz, e.overRate);
}

void updateBass(PreampEngine& e)
{
    const double p = param(e, kParamBass);
    const ShelfCoefs s = designLowShelf((p - 0.5) * 2.0 * kBassRangeDb,
                                        kBassFlatHz - std::fabs((p - 0.5) * 2.0) * kBassSweepHz, e.sampleRate);
    e.bassA0 = s.a0;
    e.bassGamma = s.gamma;
    e.bassMu = s.mu;
}

void updateMiddle(PreampEngine& e)
{
    const double p = param(e, kParamMiddle);
    const PeakCoefs c = designPeak((p - 0.5) * 2.0 * kMiddleRangeDb,
                                   std::fabs((p - 0.5) * 2.0) * kMiddleSweepQ + kMiddleFlatQ, kMiddleHz, e.sampleRate);
    publishMiddle(e, c);
}

void updateTreble(PreampEngine& e)
{
    const double p = param(e, kParamTreble);
    const ShelfCoefs s = designHighShelf((p - 0.5) * 2.0 * kTrebleRangeDb,
                                         std::fabs((p - 0.5) * 2.0) * kTrebleSweepHz + kTrebleFlatHz, e.sampleRate);
    e.trebleA0 = s.a0;
    e.trebleGamma = s.gamma;
    e.trebleMu = s.mu;
}

} // namespace

void setSampleRate(PreampEngine& e, float rate)
{
    const EngineFloatMode floatMode;
    e.sampleRate = static_cast<double>(rate);
    const SupportedRate* f = supportedRateOf(rate);
    if (f == nullptr) {
        e.rateUnsupported = true;
        return;
    }
    e.rateUnsupported = false;
    e.overFactor = f->overFactor;
    e.cabinetFactor = f->cabinetFactor;
    configure(e.preampResampler, e.overFactor);
    configure(e.powerResampler, e.overFactor);
    configure(e.cabinetResampler, e.cabinetFactor);
    e.overRate = e.overFactor * e.sampleRate;
    updateFixedFilters(e);
    updateBass(e);
    updateMiddle(e);
    updateTreble(e);
    updateThump(e);
    selectCabinet(e, true);
    reset(e);
}

void setParameter(PreampEngine& e, uint32_t index, float value)
{
    // A NaN or infinity would make gains and coefficients non-finite and the
    // output with them until a reset; such a value changes nothing, and the
    // copy keeps the last finite value, which is what the sound still uses.
    if (index >= kNumParams || !std::isfinite(value))
        return;
    // The designs must not depend on the caller's rounding mode.
    const EngineFloatMode floatMode;
    e.params[index] = value;
    const double v = static_cast<double>(value);
    switch (index) {
    case kParamChannel: {
        const bool lead = switchIsOn(value);
        if (lead == e.leadChannel)
            return;
        e.leadChannel = lead;
        e.preampGain = preampGainFor(e.params[kParamPreampDrive], lead);
        e.outputGain = outputGainFor(e.params[kParamOutputVolume], lead);
        return;
    }
    case kParamInputSensitivity: e.inputGain = kInputSensitivityGain * (v + kEpsilon); return;
    case kParamThump: updateThump(e); return;
    case kParamPreampDrive: e.preampGain = preampGainFor(v, e.leadChannel); return;
    case kParamBass: updateBass(e); return;
    case kParamMiddle: updateMiddle(e); return;
    case kParamTreble: updateTreble(e); return;
    case kParamPowerampDrive: e.powerGain = v * v * v + kEpsilon; return;
    case kParamOutputVolume: e.outputGain = outputGainFor(v, e.leadChannel); return;
    case kParamCabinet: selectCabinet(e, false); return;
    case kParamBypass:
        // Every switch-on clears the memory, so releasing bypass always
        // starts from silence.
        e.bypassed = switchIsOn(value);
        if (e.bypassed)
            reset(e);
        return;
    default: return;
    }
}

float getParameter(const PreampEngine& e, uint32_t index)
{
    return index < kNumParams ? e.params[index] : 0.0f;
}

void reset(PreampEngine& e)
{
    e.inputDcState = 0.0;
    e.thumpState = 0.0;
    e.interstage1State = 0.0;
    e.interstage2State = 0.0;
    e.toneDcState = 0.0;
    e.bassState.fill(0.0);
    e.midState.fill(0.0);
    e.trebleState.fill(0.0);
    e.outputDcState = 0.0;
    clear(e.preampResampler);
    clear(e.powerResampler);
    clear(e.cabinetResampler);
    e.cabinetHistory.fill(0.0);
    e.cabinetWriteIndex = 0;
}

namespace {

// Loads and stores of one double that another thread may be doing at the
// same time: single plain instructions on every target we build (SSE2 on
// 32-bit x86 too). The stores are ordered by the release of midVersion;
// each load is an acquire, so that the check of midVersion after them
// cannot move ahead of them (free on x86, and understood by ThreadSanitizer,
// which a fence is not).
void storeShared(double& to, double value)
{
    __atomic_store(&to, &value, __ATOMIC_RELAXED);
}

double loadShared(const double& from)
{
    double value;
    __atomic_load(&from, &value, __ATOMIC_ACQUIRE);
    return value;
}

} // namespace

void publishMiddle(PreampEngine& e, const PeakCoefs& design)
{
    const uint32_t version = __atomic_load_n(&e.midVersion, __ATOMIC_RELAXED);
    PeakCoefs& slot = e.midDesigns[(version + 1) & 1];
    storeShared(slot.a0, design.a0);
    storeShared(slot.beta, design.beta);
    storeShared(slot.gamma, design.gamma);
    storeShared(slot.mu, design.mu);
    __atomic_store_n(&e.midVersion, version + 1, __ATOMIC_RELEASE);
}

PeakCoefs publishedMiddle(const PreampEngine& e)
{
    for (;;) {
        const uint32_t version = __atomic_load_n(&e.midVersion, __ATOMIC_ACQUIRE);
        const PeakCoefs& slot = e.midDesigns[version & 1];
        const PeakCoefs design{loadShared(slot.a0), loadShared(slot.beta), loadShared(slot.gamma),
                               loadShared(slot.mu)};
        // One publication meanwhile wrote the other slot; two could have
        // rewritten this one.
        if (__atomic_load_n(&e.midVersion, __ATOMIC_RELAXED) - version < 2)
            return design;
    }
}

const PeakCoefs& middleInEffect(PreampEngine& e)
{
    const PeakCoefs design = publishedMiddle(e);
    // Poles of 1 - 2 gamma z^-1 + 2 beta z^-2 inside the unit circle; false
    // for NaN as well.
    const bool stable = std::fabs(2.0 * design.beta) < 1.0 && std::fabs(2.0 * design.gamma) < 1.0 + 2.0 * design.beta;
    if (stable)
        e.midInUse = design;
    return e.midInUse;
}

} // namespace korvane
