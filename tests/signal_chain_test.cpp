// processBlock end to end: reference responses, pass-through, block and
// sample-type equivalences, and robustness against hostile input.
#include "engine/signal_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/plain_chain.h"

namespace korvane {
namespace {

// Engine at a rate with the cabinet disengaged, states cleared.
PreampEngine engineAt(float rate, bool lead = true)
{
    PreampEngine e;
    setSampleRate(e, rate);
    setParameter(e, kParamCabinet, 0.0f);
    setParameter(e, kParamChannel, lead ? 1.0f : 0.0f);
    reset(e);
    return e;
}

template <Voicing V, class Sample>
std::vector<Sample> run(PreampEngine& e, const std::vector<Sample>& in)
{
    std::vector<Sample> out(in.size());
    processBlock<V>(e, in.data(), out.data(), static_cast<int32_t>(in.size()));
    return out;
}

std::vector<double> impulse(size_t n, double height)
{
    std::vector<double> x(n, 0.0);
    x[0] = height;
    return x;
}

// A guitar-like test signal: decaying partials with some noise.
template <class Sample>
std::vector<Sample> guitarish(size_t n, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<Sample> x(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        const double env = std::exp(-3.0 * std::fmod(t, 0.5));
        x[i] = static_cast<Sample>(env * (0.3 * std::sin(2 * 3.141592653589793 * 110.0 * t) +
                                         0.15 * std::sin(2 * 3.141592653589793 * 330.0 * t)) +
                                   noise(rng));
    }
    return x;
}

TEST(SignalChain, BaseImpulseResponsesMatchReferenceOnBothChannels)
{
    const struct {
        bool lead;
        double expected[7];  // samples 13..19
    } cases[] = {
        {true, {-0.01835, -0.09891, -0.2065, -0.05367, 0.5276, 0.8278, 0.2098}},
        {false, {-0.004625, -0.02233, -0.01433, 0.2575, 1.106, 1.920, 0.9924}},
    };
    for (const auto& c : cases) {
        PreampEngine e = engineAt(44100.0f, c.lead);
        const std::vector<double> y = run<Voicing::korvane>(e, impulse(64, 0.5));
        for (int i = 0; i < 10; ++i)
            EXPECT_LT(std::abs(y[i]), 2e-5) << "sample " << i;
        for (int i = 0; i < 7; ++i)
            EXPECT_NEAR(y[13 + i], c.expected[i], std::abs(c.expected[i]) * 2e-3)
                << (c.lead ? "lead" : "clean") << " sample " << 13 + i;
    }
}

TEST(SignalChain, BaseVoicingStaysSilentOnSilence)
{
    PreampEngine e = engineAt(44100.0f);
    const std::vector<double> y = run<Voicing::korvane>(e, std::vector<double>(20000, 0.0));
    for (double s : y)
        ASSERT_LT(std::abs(s), 1e-13);
}

TEST(SignalChain, VariantVoicingHasAStartUpTransientFromClearedStates)
{
    PreampEngine lead = engineAt(44100.0f);
    const std::vector<double> y = run<Voicing::blazewound>(lead, std::vector<double>(10001, 0.0));
    const auto peak = std::max_element(y.begin(), y.end(), [](double a, double b) { return std::abs(a) < std::abs(b); });
    EXPECT_NEAR(*peak, 0.69, 0.05);
    EXPECT_NEAR(peak - y.begin(), 14, 2);
    EXPECT_NEAR(std::abs(y[10000]), 0.03, 0.015);

    PreampEngine clean = engineAt(44100.0f, false);
    const std::vector<double> z = run<Voicing::blazewound>(clean, std::vector<double>(30001, 0.0));
    const auto cpeak = std::max_element(z.begin(), z.end(), [](double a, double b) { return std::abs(a) < std::abs(b); });
    EXPECT_NEAR(*cpeak, -2.8, 0.15);
    EXPECT_NEAR(cpeak - z.begin(), 14, 2);
    EXPECT_NEAR(std::abs(z[30000]), 0.1, 0.05);
}

TEST(SignalChain, VoicingsDifferOnTheSameInput)
{
    PreampEngine a = engineAt(48000.0f);
    PreampEngine b = engineAt(48000.0f);
    const auto x = guitarish<double>(2048);
    EXPECT_NE(run<Voicing::korvane>(a, x), run<Voicing::blazewound>(b, x));
}

TEST(SignalChain, PowerStageBoundsTheLevelOfALoudSine)
{
    // Full-scale 110 Hz with input, drive, power drive and volume at 1.0,
    // no cabinet: the power stage saturates at 300, so the settled peak is
    // near 300 x the output gain (0.32 clean, 0.032 lead), moved by the
    // resamplers' ringing and the output DC blocker's shift of an
    // asymmetric wave. Reference peaks of this engine, to 2 %.
    struct Case {
        bool lead;
        bool variant;
        double peak;
    };
    const Case cases[] = {
        {false, false, 93.06}, {false, true, 86.11}, {true, false, 10.62}, {true, true, 9.15},
    };
    for (const Case& c : cases) {
        PreampEngine e = engineAt(44100.0f, c.lead);
        for (ParamIndex p : {kParamInputSensitivity, kParamPreampDrive, kParamPowerampDrive, kParamOutputVolume})
            setParameter(e, p, 1.0f);
        std::vector<double> x(88200);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = std::sin(2 * 3.141592653589793 * 110.0 * static_cast<double>(i) / 44100.0);
        const std::vector<double> y = c.variant ? run<Voicing::blazewound>(e, x) : run<Voicing::korvane>(e, x);
        double peak = 0.0;
        for (size_t i = 44100; i < y.size(); ++i)
            peak = std::max(peak, std::abs(y[i]));
        EXPECT_NEAR(peak, c.peak, c.peak * 0.02) << (c.lead ? "lead" : "clean") << (c.variant ? " variant" : " base");
    }
}

TEST(SignalChain, PassThroughIsBitExactWhenBypassedOrAtAnUnsupportedRate)
{
    std::vector<float> in = guitarish<float>(777);
    in[5] = std::numeric_limits<float>::quiet_NaN();  // copied as it is, too
    in[6] = -0.0f;
    for (bool bypass : {true, false}) {
        PreampEngine e = bypass ? engineAt(44100.0f) : engineAt(32000.0f);
        if (bypass)
            setParameter(e, kParamBypass, 1.0f);
        const PreampEngine before = e;
        const std::vector<float> out = run<Voicing::blazewound>(e, in);
        ASSERT_EQ(std::memcmp(out.data(), in.data(), in.size() * sizeof(float)), 0);
        std::vector<double> wide(in.begin(), in.end());
        const std::vector<double> outWide = run<Voicing::korvane>(e, wide);
        ASSERT_EQ(std::memcmp(outWide.data(), wide.data(), wide.size() * sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(&before, &e, sizeof e), 0) << "pass-through advanced state";
    }
}

TEST(SignalChain, SplitBlocksEqualOneBlockAtEveryRateWithAndWithoutCabinet)
{
    for (float rate : {44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f}) {
      for (float cabinet : {0.0f, 0.9f}) {
        PreampEngine whole = engineAt(rate);
        PreampEngine split = engineAt(rate);
        setParameter(whole, kParamCabinet, cabinet);
        setParameter(split, kParamCabinet, cabinet);
        const auto x = guitarish<float>(128, 3);
        const std::vector<float> a = run<Voicing::blazewound>(whole, x);
        std::vector<float> b(128);
        processBlock<Voicing::blazewound>(split, x.data(), b.data(), 64);
        processBlock<Voicing::blazewound>(split, x.data() + 64, b.data() + 64, 64);
        EXPECT_EQ(a, b) << rate << " cabinet " << cabinet;
      }
    }
}

TEST(SignalChain, InPlaceEqualsSeparateBuffers)
{
    PreampEngine a = engineAt(96000.0f);
    PreampEngine b = engineAt(96000.0f);
    std::vector<double> x = guitarish<double>(500);
    const std::vector<double> separate = run<Voicing::korvane>(a, x);
    processBlock<Voicing::korvane>(b, x.data(), x.data(), static_cast<int32_t>(x.size()));
    EXPECT_EQ(separate, x);
}

TEST(SignalChain, FloatFormDiffersFromDoubleOnlyByTheFinalRounding)
{
    // At 44.1 kHz with the inline cabinet too; at higher rates the float
    // form rounds the block before the cabinet post-pass, so only without.
    for (auto [rate, cabinet] : {std::pair{44100.0f, 0.0f}, {44100.0f, 0.6f}, {192000.0f, 0.0f}}) {
        PreampEngine a = engineAt(rate);
        PreampEngine b = engineAt(rate);
        setParameter(a, kParamCabinet, cabinet);
        setParameter(b, kParamCabinet, cabinet);
        const std::vector<float> x = guitarish<float>(4000, 5);
        const std::vector<float> narrow = run<Voicing::blazewound>(a, x);
        const std::vector<double> wide = run<Voicing::blazewound>(b, std::vector<double>(x.begin(), x.end()));
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(narrow[i], static_cast<float>(wide[i])) << "sample " << i << " at " << rate;
    }
}

TEST(SignalChain, ChannelSwitchActsFromTheFirstSampleOfTheNextBlock)
{
    const auto x = guitarish<double>(256, 9);
    PreampEngine switched = engineAt(44100.0f);
    PreampEngine reference = engineAt(44100.0f);
    std::vector<double> first(x.begin(), x.begin() + 128), second(x.begin() + 128, x.end());
    run<Voicing::korvane>(switched, first);
    run<Voicing::korvane>(reference, first);
    setParameter(switched, kParamChannel, 0.0f);
    const std::vector<double> y = run<Voicing::korvane>(switched, second);
    const std::vector<double> z = run<Voicing::korvane>(reference, second);
    EXPECT_NE(y[0], z[0]);
}

TEST(SignalChain, CleanChannelLeavesInterStageStatesUntouched)
{
    PreampEngine e = engineAt(44100.0f);
    run<Voicing::blazewound>(e, guitarish<double>(300));
    setParameter(e, kParamChannel, 0.0f);
    const double s1 = e.interstage1State, s2 = e.interstage2State;
    run<Voicing::blazewound>(e, guitarish<double>(300, 2));
    EXPECT_EQ(e.interstage1State, s1);
    EXPECT_EQ(e.interstage2State, s2);
}

TEST(SignalChain, EmptyAndNegativeBlocksTouchNothing)
{
    PreampEngine e = engineAt(88200.0f);
    run<Voicing::korvane>(e, guitarish<double>(100));
    const PreampEngine before = e;
    double sentinel[2] = {7.0, 7.0};
    const double input[2] = {0.5, 0.5};
    processBlock<Voicing::korvane>(e, input, sentinel, 0);
    processBlock<Voicing::korvane>(e, input, sentinel, -5);
    EXPECT_EQ(sentinel[0], 7.0);
    EXPECT_EQ(std::memcmp(&before, &e, sizeof e), 0);
}

TEST(SignalChain, NonFiniteInputIsProcessedAsSilence)
{
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double b : bad) {
        PreampEngine hit = engineAt(44100.0f);
        PreampEngine silent = engineAt(44100.0f);
        std::vector<double> x = guitarish<double>(400);
        std::vector<double> s = x;
        x[100] = b;
        s[100] = 0.0;
        EXPECT_EQ(run<Voicing::blazewound>(hit, x), run<Voicing::blazewound>(silent, s)) << b;
    }
}

TEST(SignalChain, HugeFiniteInputNeverProducesNonFiniteValues)
{
    for (double huge : {1e6, 3.4e38, 1e300, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()}) {
        for (float rate : {44100.0f, 192000.0f}) {
            PreampEngine b = engineAt(rate);
            PreampEngine v = engineAt(rate);
            for (ParamIndex p : {kParamInputSensitivity, kParamPreampDrive, kParamPowerampDrive, kParamOutputVolume})
                setParameter(v, p, 1.0f);
            std::vector<double> x = guitarish<double>(300);
            for (size_t i = 50; i < 60; ++i)
                x[i] = (i % 2 ? huge : -huge);
            for (double y : run<Voicing::korvane>(b, x))
                ASSERT_TRUE(std::isfinite(y)) << huge;
            for (double y : run<Voicing::blazewound>(v, x))
                ASSERT_TRUE(std::isfinite(y)) << huge;
            const double* states[] = {&b.inputDcState, &b.thumpState, &b.toneDcState, &b.outputDcState,
                                      &v.inputDcState, &v.thumpState, &v.interstage1State, &v.bassState[1]};
            for (const double* s : states)
                ASSERT_TRUE(std::isfinite(*s));
        }
        // The float form sees the same values rounded to float.
        PreampEngine f = engineAt(48000.0f);
        std::vector<float> xf(64, std::numeric_limits<float>::max());
        for (float y : run<Voicing::korvane>(f, xf))
            ASSERT_TRUE(std::isfinite(y));
    }
}

// Output Volume is stored as received, so a corrupted automation value can
// be as large as FLT_MAX. The float form then saturates at +-FLT_MAX: above
// 44.1/48 kHz the cabinet's post-pass reads that output back into its
// resampler, whose recursive states would keep an infinity for good. Both
// chains must agree, and 28 blocks after the volume is back (75 ms at
// 192 kHz) the sound must be that of an instance that never saw it.
TEST(SignalChain, HugeOutputVolumeLeavesTheFloatOutputFiniteAndRecoverable)
{
    for (float rate : {44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f}) {
        for (float volume : {1e19f, 1e30f, std::numeric_limits<float>::max()}) {
            SCOPED_TRACE(::testing::Message() << rate << " Hz, volume " << volume);
            PreampEngine fast = engineAt(rate);
            setParameter(fast, kParamCabinet, 0.6f);
            PreampEngine slow = fast;
            PreampEngine undisturbed = fast;
            const std::vector<float> x = guitarish<float>(512, 4);
            std::vector<float> a(x.size()), b(x.size()), c(x.size());
            for (int block = 0; block < 32; ++block) {
                const float v = block < 4 ? volume : 0.5f;
                setParameter(fast, kParamOutputVolume, v);
                setParameter(slow, kParamOutputVolume, v);
                processBlock<Voicing::korvane>(fast, x.data(), a.data(), 512);
                plain::processBlock(Voicing::korvane, slow, x.data(), b.data(), 512);
                processBlock<Voicing::korvane>(undisturbed, x.data(), c.data(), 512);
                ASSERT_EQ(a, b) << "block " << block;
                ASSERT_EQ(std::memcmp(&fast, &slow, sizeof fast), 0) << "block " << block;
                for (float y : a)
                    ASSERT_TRUE(std::isfinite(y)) << "block " << block;
            }
            for (size_t i = 0; i < a.size(); ++i)
                ASSERT_NEAR(a[i], c[i], 1e-6) << "sample " << i;
        }
    }
}

TEST(SignalChain, InputsUpToAThousandAreProcessedUnclamped)
{
    // sanitizeInput must be the identity on anything a real signal can be.
    for (double x : {0.0, -0.0, 1e-30, 0.5, -1.0, 999.999, 1000.0, -1000.0, 123456.0})
        EXPECT_EQ(sanitizeInput(x), x);
}

} // namespace
} // namespace korvane
