// What a careless or hostile host must not be able to do to an instance:
// tear a coefficient set from another thread, hand over a block of any
// length, a parameter value that is not a number or far out of range, or
// a thread whose floating-point mode is not the default.
#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>
#include <xmmintrin.h>

#include "engine/signal_chain.h"
#include "shell/korvane.h"
#include "tests/engine_fixtures.h"
#include "tests/fake_host.h"

namespace korvane {
namespace {

std::vector<double> noise(size_t n, unsigned seed, double level = 0.5)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-level, level);
    std::vector<double> x(n);
    for (double& v : x)
        v = u(rng);
    return x;
}

bool allFinite(const std::vector<double>& x)
{
    for (double v : x) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

double peak(const std::vector<double>& x)
{
    double p = 0.0;
    for (double v : x)
        p = std::max(p, std::fabs(v));
    return p;
}

// Middle moved between two designs by another thread while blocks run: a
// block that took beta from one design and gamma from the other could be
// unstable and leave the states non-finite for good.
TEST(Reliability, MiddleAutomatedFromAnotherThreadNeverBlowsUp)
{
    for (Voicing v : {Voicing::korvane, Voicing::blazewound}) {
        PreampEngine e = testing::engineAt(48000.0f);
        std::atomic<bool> stop{false};
        long changes = 0;
        std::thread automation([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                setParameter(e, kParamMiddle, 1.0f);
                setParameter(e, kParamMiddle, 0.5f);
                changes += 2;
            }
        });
        const std::vector<double> in = noise(512, 3);
        std::vector<double> out(512);
        bool finite = true;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (finite && std::chrono::steady_clock::now() < end) {
            testing::processWith(v, e, in.data(), out.data(), 512);
            finite = allFinite(out);
        }
        stop = true;
        automation.join();
        EXPECT_TRUE(finite) << "non-finite output after " << changes << " changes of Middle";
    }
}

// The effect as a host with an automation thread drives it: one thread
// processes while another moves every parameter, switches programs and
// renames them. Nothing may crash or go non-finite.
TEST(Reliability, AutomationAndProgramsWhileProcessing)
{
    testing::host() = {};
    AEffect* effect = (new CKorvane(&testing::hostCallback, kBlazewoundPlugin))->getAeffect();
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 96000.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    std::atomic<bool> stop{false};
    long calls = 0;
    std::thread automation([&] {
        std::mt19937 rng(13);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        char name[32] = "Automated";
        while (!stop.load(std::memory_order_relaxed)) {
            for (int32_t i = 0; i < kNumParams; ++i)
                effect->setParameter(effect, i, i == kParamBypass ? 0.0f : unit(rng));
            effect->dispatcher(effect, effSetProgram, 0, static_cast<intptr_t>(rng() % 16), nullptr, 0.0f);
            name[9] = static_cast<char>('a' + rng() % 26);
            effect->dispatcher(effect, effSetProgramName, 0, 0, name, 0.0f);
            calls += kNumParams + 2;
        }
    });
    std::vector<float> in(256), out(256);
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    bool finite = true;
    long blocks = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (finite && std::chrono::steady_clock::now() < end) {
        for (float& x : in)
            x = u(rng);
        float* inputs[1] = {in.data()};
        float* outputs[1] = {out.data()};
        effect->processReplacing(effect, inputs, outputs, 256);
        for (float y : out)
            finite = finite && std::isfinite(y);
        ++blocks;
    }
    stop = true;
    automation.join();
    EXPECT_TRUE(finite);
    std::printf("%ld calls from the automation thread over %ld blocks\n", calls, blocks);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

// Blocks of any length, as long as the host likes: the sound is that of
// the same samples in ordinary blocks, and the cabinet's block-size rule
// holds for the block as a whole.
TEST(Reliability, LongBlocksSoundLikeShortOnes)
{
    const int32_t frames = 3 * kMaxPiece + 6;  // not a multiple of 4
    const std::vector<double> in = noise(static_cast<size_t>(frames), 5, 0.3);
    for (float rate : {48000.0f, 96000.0f, 192000.0f}) {
        PreampEngine whole = testing::engineAt(rate);
        PreampEngine pieces = whole;
        std::vector<double> a(in.size()), b(in.size());
        processBlock<Voicing::korvane>(whole, in.data(), a.data(), frames);
        for (int32_t start = 0; start < frames; start += 512) {
            const int32_t n = std::min(512, frames - start);
            processBlock<Voicing::korvane>(pieces, in.data() + start, b.data() + start, n);
        }
        if (rate == 48000.0f) {
            EXPECT_EQ(a, b);
            continue;
        }
        // A multiple of 2 but not of 4: the cabinet runs at 96 kHz only.
        EXPECT_EQ(whole.blockSizeIncompatible, rate == 192000.0f);
        if (rate == 96000.0f) {
            EXPECT_EQ(a, b);
        }
    }
}

TEST(Reliability, ParameterThatIsNoNumberChangesNothing)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float rate : {44100.0f, 96000.0f}) {
        PreampEngine e = testing::engineAt(rate);
        const PreampEngine before = e;
        for (uint32_t index = 0; index < kNumParams; ++index) {
            for (float value : bad)
                setParameter(e, index, value);
        }
        EXPECT_EQ(std::memcmp(&e, &before, sizeof e), 0) << rate;
    }
    // The effect keeps the value in effect, for the host and the program.
    testing::host() = {};
    AEffect* effect = (new CKorvane(&testing::hostCallback, kKorvanePlugin))->getAeffect();
    effect->setParameter(effect, kParamBass, 0.25f);
    effect->setParameter(effect, kParamBass, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(effect->getParameter(effect, kParamBass), 0.25f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

// Values a host's automation may overshoot to, and far beyond: loud noise
// through them stays finite, and once the value is back the sound is back
// to normal levels without a reset.
TEST(Reliability, ValuesFarOutsideTheRangeDoNotKillTheInstance)
{
    const struct {
        uint32_t index;
        float value;
    } cases[] = {
        {kParamThump, -0.06f},   {kParamThump, -1.0f},       {kParamThump, 1e30f},     {kParamThump, -1e30f},
        {kParamBass, -0.6f},     {kParamBass, 1.5f},         {kParamBass, 3e38f},      {kParamBass, -3e38f},
        {kParamTreble, -10.0f},  {kParamTreble, 3e38f},      {kParamMiddle, 3e38f},    {kParamMiddle, -3e38f},
        {kParamInputSensitivity, 3e38f}, {kParamPreampDrive, 3e38f}, {kParamPowerampDrive, 1e30f},
    };
    const std::vector<double> loud = noise(4096, 9, 0.9);
    for (float rate : {44100.0f, 96000.0f}) {
        for (Voicing v : {Voicing::korvane, Voicing::blazewound}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(::testing::Message() << "parameter " << c.index << " at " << c.value << ", " << rate
                                                  << " Hz, voicing " << static_cast<int>(v));
                PreampEngine e = testing::engineAt(rate);
                setParameter(e, c.index, c.value);
                std::vector<double> out(loud.size());
                for (int block = 0; block < 20; ++block) {
                    testing::processWith(v, e, loud.data(), out.data(), 4096);
                    ASSERT_TRUE(allFinite(out)) << "block " << block;
                }
                setParameter(e, c.index, 0.5f);
                for (int block = 0; block < static_cast<int>(rate) / 4096; ++block)
                    testing::processWith(v, e, loud.data(), out.data(), 4096);
                ASSERT_TRUE(allFinite(out));
                EXPECT_LT(peak(out), 20.0);
            }
        }
    }
}

// Random parameter states, most far outside 0..1 (including the largest
// floats): loud noise through them gives finite output, and with the
// default sound back the output returns to normal levels without a reset.
TEST(Reliability, AnyParameterStateLeavesTheInstanceAlive)
{
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> exponent(-3.0f, 38.5f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const std::vector<double> loud = noise(2048, 23, 0.9);
    std::vector<double> out(loud.size());
    for (int trial = 0; trial < 60; ++trial) {
        const float rate = trial % 2 == 0 ? 44100.0f : 192000.0f;
        const Voicing v = trial % 4 < 2 ? Voicing::korvane : Voicing::blazewound;
        PreampEngine e = testing::engineAt(rate);
        setParameter(e, kParamCabinet, unit(rng));
        for (uint32_t i = 1; i <= 8; ++i) {
            const float magnitude = unit(rng) < 0.3f ? unit(rng) : std::pow(10.0f, exponent(rng));
            setParameter(e, i, unit(rng) < 0.5f ? -magnitude : magnitude);
        }
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        for (int block = 0; block < 8; ++block) {
            testing::processWith(v, e, loud.data(), out.data(), 2048);
            ASSERT_TRUE(allFinite(out));
        }
        for (uint32_t i = 1; i <= 8; ++i)
            setParameter(e, i, kDefaultParams[i]);
        for (int block = 0; block < static_cast<int>(rate) / 2048; ++block)
            testing::processWith(v, e, loud.data(), out.data(), 2048);
        ASSERT_TRUE(allFinite(out));
        EXPECT_LT(peak(out), 20.0);
    }
}

// After a loud passage the output falls in silence as fast as the 1 Hz DC
// blockers let go of it, about 45 dB a second: below 1e-3 (-60 dBFS) after
// one second, 1e-5 (-100 dBFS) after two, 1e-7 (-140 dBFS) after three,
// at every rate and in both voicings (measured: 3.5e-4, 2.5e-6, 1.1e-8 at
// 44.1 kHz, less at the higher rates).
TEST(Reliability, SilenceAfterALoudPassageDecaysToTheFloor)
{
    const std::vector<double> loud = noise(4096, 29, 0.9);
    const std::vector<double> silence(4096, 0.0);
    for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
        for (Voicing v : {Voicing::korvane, Voicing::blazewound}) {
            PreampEngine e = testing::engineAt(rate);
            std::vector<double> out(4096);
            for (int block = 0; block < static_cast<int>(rate) / 4096; ++block)
                testing::processWith(v, e, loud.data(), out.data(), 4096);
            const int blocksPerSecond = static_cast<int>(rate) / 4096;
            double after[4] = {};
            for (int second = 1; second <= 3; ++second) {
                for (int block = 0; block < blocksPerSecond; ++block) {
                    testing::processWith(v, e, silence.data(), out.data(), 4096);
                    after[second] = peak(out);
                }
            }
            SCOPED_TRACE(::testing::Message() << rate << " Hz, voicing " << static_cast<int>(v));
            EXPECT_LT(after[1], 1e-3);
            EXPECT_LT(after[2], 1e-5);
            EXPECT_LT(after[3], 1e-7);
            std::printf("%6.0f Hz, voicing %d: %.2g, %.2g, %.2g after 1, 2, 3 s of silence\n",
                        static_cast<double>(rate), static_cast<int>(v), after[1], after[2], after[3]);
        }
    }
}

TEST(Reliability, SaturatorStaysBelowItsLimitForAnyInput)
{
    const double atLimit = saturate(kSaturatorLimit, 300.0, 90000.0);
    EXPECT_LT(atLimit, 300.0);
    EXPECT_NEAR(atLimit, 300.0, 1e-5);
    for (double u : {1.0000001e10, 1e17, 1e154, 1e300, std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(saturate(u, 300.0, 90000.0), atLimit) << u;
        EXPECT_EQ(saturate(-u, 300.0, 90000.0), -atLimit) << u;
    }
    const Lanes8 huge = {1e30, -1e30, 2.0, -2.0, 1e300, 0.0, 5e9, -5e9};
    const Lanes8 r = saturate(huge, 300.0, 90000.0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(r[i], saturate(huge[i], 300.0, 90000.0)) << i;
}

// The host's thread may round toward zero and trap invalid operations;
// the call gives the default-mode sound, raises nothing on a NaN input and
// leaves the host's mode as it found it.
TEST(Reliability, HostFloatingPointModeDoesNotReachTheSound)
{
    std::vector<double> in = noise(1024, 11);
    in[100] = std::numeric_limits<double>::quiet_NaN();
    PreampEngine plain = testing::engineAt(44100.0f);
    PreampEngine hostile = plain;
    std::vector<double> expected(in.size()), got(in.size());
    processBlock<Voicing::blazewound>(plain, in.data(), expected.data(), 1024);

    const unsigned saved = _mm_getcsr();
    // Round toward zero, invalid operation unmasked.
    const unsigned host = (saved & ~0x6000u & ~0x0080u) | 0x6000u;
    _mm_setcsr(host);
    processBlock<Voicing::blazewound>(hostile, in.data(), got.data(), 1024);
    const unsigned after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(after & ~0x3Fu, host & ~0x3Fu);
    EXPECT_EQ(std::memcmp(expected.data(), got.data(), sizeof(double) * 1024), 0);
}

} // namespace
} // namespace korvane
