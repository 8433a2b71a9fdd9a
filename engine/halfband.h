// Polyphase IIR halfband converters: up and down by 2, 4 or 8.
//
// Each 2x stage is a pair of allpass branches (one multiply per section).
// One object carries the states of both directions, so a single resampler
// serves as the up/down pair around one nonlinear section. The plain
// definition, one sample at a time, is in plain_chain.h (upsampleAny,
// downsampleAny); the block forms here give the same bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/lanes.h"

namespace korvane {

template <int N>
struct HalfbandStage {
    double phaseState = 0.0;
    double phaseCoef = 0.0;
    std::array<double, N> upEvenState{};
    std::array<double, N> upOddState{};
    std::array<double, N> evenCoefs{};
    std::array<double, N> oddCoefs{};
    std::array<double, N> downEvenState{};
    std::array<double, N> downOddState{};
};

// Designed offline for a halfband response that is flat to 0.23 of the
// high rate; stage 1 carries the steep transition, the later stages only
// have to reject images that the earlier stage already band-limited.
inline constexpr HalfbandStage<5> kHalfbandStage1{
    .phaseCoef = -0.21,
    .evenCoefs = {0.025476632149437517, 0.20237642317537216, 0.45261743891500267,
                  0.6832710928928749, 0.8708480319488705},
    .oddCoefs = {0.09710338252663438, 0.32561934430423173, 0.5734637496099136,
                 0.781497362556631, 0.9564347068133644},
};
inline constexpr HalfbandStage<3> kHalfbandStage2{
    .phaseCoef = -0.17,
    .evenCoefs = {0.023868156659369793, 0.20833477589807192, 0.5675964936463223},
    .oddCoefs = {0.09422599634300406, 0.3647495205019613, 0.8329459743459461},
};
inline constexpr HalfbandStage<2> kHalfbandStage3{
    .phaseCoef = -0.13,
    .evenCoefs = {0.034598193593907554, 0.35283505189747927},
    .oddCoefs = {0.14453304665657887, 0.7181287458620202},
};

struct HalfbandResampler {
    HalfbandStage<5> stage1 = kHalfbandStage1;
    std::array<double, 2> pair{};
    HalfbandStage<3> stage2 = kHalfbandStage2;
    std::array<double, 4> quad{};
    HalfbandStage<2> stage3 = kHalfbandStage3;
    int32_t factor = 0;
};

// Sets the factor (1, 2, 4 or 8) and clears every state.
void configure(HalfbandResampler& r, int32_t factor);
// Clears every state and working buffer; coefficients and factor stay.
void clear(HalfbandResampler& r);

// First-order allpass (c + z^-1) / (1 + c z^-1) with a single multiply,
// on one value or on lanes of independent ones.
template <class T>
[[gnu::always_inline]] inline T allpassStep(T c, T& s, T x)
{
    const T v = (s - x) * c;
    const T y = s - v;
    s = x - v;
    return y;
}

// The lanes of S signals' branches, two per signal: one SSE2 register for
// one signal, four lanes in the form that suits unit U for two.
template <int S, VectorUnit U>
using BranchLanes = std::conditional_t<S == 1, Lanes2, Lanes4On<U>>;

// S signals' pointers (or values), one per signal.
template <int S>
using PerSignal = std::array<double*, S>;
template <int S>
using ConstPerSignal = std::array<const double*, S>;

template <int S, class P>
[[gnu::always_inline]] inline std::array<P, S> advanced(const std::array<P, S>& p, int32_t by)
{
    std::array<P, S> q;
    for (int s = 0; s < S; ++s)
        q[s] = p[s] + by;
    return q;
}

// One halfband stage in one direction, for S signals (1 or 2) that have
// the same coefficients and their own states. A signal's even and odd
// branches are independent, and so are the signals: every section step
// takes all of them side by side in one lane vector, one subtract,
// multiply, subtract, subtract, which is allpassStep on each lane alone.
// Signal s has lanes 2s and 2s + 1: the even branch first upward, where the
// even branch's output is the earlier sample, and second downward, where
// it takes the later input, so that each signal's two high-rate samples
// are stored or loaded whole in either direction. The states live here for
// a run and go back to the stages at its end.
enum class Direction { up, down };

template <int N, int S, Direction D, VectorUnit U = VectorUnit::sse2>
class StageLanes {
public:
    using Lanes = BranchLanes<S, U>;
    using Stages = std::array<HalfbandStage<N>*, S>;

    // Only the states of the direction in use are loaded, which keeps a
    // stage's whole working set in registers. Lanes go through small local
    // arrays at constant indices: through indices known only at run time
    // GCC kept the states of a whole run in memory (seen on AVX2).
    [[gnu::always_inline]] explicit StageLanes(const Stages& st) : phaseCoef(everySignal(st[0]->phaseCoef))
    {
        for (int s = 0; s < S; ++s)
            phaseState[s] = st[s]->phaseState;
        for (int k = 0; k < N; ++k) {
            double c[2 * S], z[2 * S];
            for (int s = 0; s < S; ++s) {
                c[2 * s + kEven] = st[0]->evenCoefs[k];
                c[2 * s + 1 - kEven] = st[0]->oddCoefs[k];
                z[2 * s + kEven] = evenStates(*st[s])[k];
                z[2 * s + 1 - kEven] = oddStates(*st[s])[k];
            }
            coef[k] = loadLanes<Lanes>(c);
            state[k] = loadLanes<Lanes>(z);
        }
    }

    [[gnu::always_inline]] void storeStates(const Stages& st) const
    {
        for (int k = 0; k < N; ++k) {
            double z[2 * S];
            storeLanes(z, state[k]);
            for (int s = 0; s < S; ++s) {
                evenStates(*st[s])[k] = z[2 * s + kEven];
                oddStates(*st[s])[k] = z[2 * s + 1 - kEven];
            }
        }
        if constexpr (D == Direction::up) {
            for (int s = 0; s < S; ++s)
                st[s]->phaseState = phaseState[s];
        }
    }

    // Each signal's x[s] in, its two high-rate samples to out[s][0..1]
    // (the even branch's, the earlier, first).
    [[gnu::always_inline]] void interpolate(const std::array<double, S>& x, const PerSignal<S>& out)
    {
        Lanes v;
        if constexpr (kPhaseLanes) {
            const Lanes2 y = allpassStep(phaseCoef, phaseState, Lanes2{x[0], x[1]});
            v = joinHalves<Lanes>(__builtin_shufflevector(y, y, 0, 0), __builtin_shufflevector(y, y, 1, 1));
        } else {
            double y[S];
            for (int s = 0; s < S; ++s)
                y[s] = allpassStep(phaseCoef, phaseState[s], x[s]);
            if constexpr (S == 1)
                v = Lanes{y[0], y[0]};
            else
                v = lanesOf<Lanes>(y[0], y[0], y[1], y[1]);
        }
        for (int k = 0; k < N; ++k)
            v = allpassStep(coef[k], state[k], v);
        if constexpr (S == 1) {
            storeLanes(out[0], v);
        } else {
            storeLanes(out[0], halfOf<0>(v));
            storeLanes(out[1], halfOf<1>(v));
        }
    }

    // Each signal's two high-rate samples in[s][0..1] in (in[s][0] the
    // earlier), its low-rate sample out.
    [[gnu::always_inline]] std::array<double, S> decimate(const ConstPerSignal<S>& in)
    {
        Lanes v;
        if constexpr (S == 1)
            v = loadLanes<Lanes2>(in[0]);
        else
            v = joinHalves<Lanes>(loadLanes<Lanes2>(in[0]), loadLanes<Lanes2>(in[1]));
        for (int k = 0; k < N; ++k)
            v = allpassStep(coef[k], state[k], v);
        // Even plus odd: a sum of two, the same bits in either order.
        std::array<double, S> y;
        for (int s = 0; s < S; ++s)
            y[s] = (lane(v, 2 * s + 1) + lane(v, 2 * s)) * 0.5;
        return y;
    }

private:
    // The lane of a signal's even branch: the first upward, the second
    // downward.
    static constexpr int kEven = D == Direction::up ? 0 : 1;
    template <class Stage>
    static auto& evenStates(Stage& t)
    {
        return D == Direction::up ? t.upEvenState : t.downEvenState;
    }
    template <class Stage>
    static auto& oddStates(Stage& t)
    {
        return D == Direction::up ? t.upOddState : t.downOddState;
    }

    // The phase allpass before the branches: two signals' side by side in
    // the later stages (measured faster at 8x, slower where the first stage
    // takes part).
    static constexpr bool kPhaseLanes = S == 2 && N < 5;

    using PhaseCoef = std::conditional_t<kPhaseLanes, Lanes2, double>;
    static PhaseCoef everySignal(double c)
    {
        if constexpr (kPhaseLanes)
            return Lanes2{c, c};
        else
            return c;
    }

    Lanes coef[N];
    Lanes state[N];
    PhaseCoef phaseCoef;
    std::conditional_t<kPhaseLanes, Lanes2, double[S]> phaseState;
};

template <int S>
[[gnu::always_inline]] inline std::array<double, S> valuesAt(const ConstPerSignal<S>& p, int32_t i)
{
    std::array<double, S> x;
    for (int s = 0; s < S; ++s)
        x[s] = p[s][i];
    return x;
}

template <int S>
[[gnu::always_inline]] inline ConstPerSignal<S> asConst(const PerSignal<S>& p)
{
    ConstPerSignal<S> q;
    for (int s = 0; s < S; ++s)
        q[s] = p[s];
    return q;
}

// Block forms: one stage over a run of samples, the next stage over all of
// its outputs, and so on. Each stage still sees its own inputs in time
// order, so the results are those of the plain chain's sample-by-sample
// steps; but a stage's sections now form short recurrences that
// consecutive samples overlap, instead of one long dependency chain per
// low-rate sample.
template <int S, class Stage>
[[gnu::always_inline]] inline void interpolateRun(Stage& st, const ConstPerSignal<S>& in,
                                                  const PerSignal<S>& out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        st.interpolate(valuesAt<S>(in, i), advanced<S>(out, 2 * i));
}

template <int S, class Stage>
[[gnu::always_inline]] inline void decimateRun(Stage& st, const ConstPerSignal<S>& in,
                                               const PerSignal<S>& out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const std::array<double, S> y = st.decimate(advanced<S>(in, 2 * i));
        for (int s = 0; s < S; ++s)
            out[s][i] = y[s];
    }
}

// Where two stages share one loop, the later one runs this many of the
// earlier one's steps behind, so that consecutive steps of the two
// recurrences overlap rather than wait on each other (measured best at 3).
inline constexpr int32_t kFusedStageLag = 3;

// Two consecutive stages upward in one loop, the inner one kFusedStageLag
// steps of the outer one behind: their short states fit the registers
// together, and their recurrences overlap. The outer stage interpolates
// in[count] into mid[2 count], the inner one mid into out[4 count].
template <class Outer, class Inner, int S>
[[gnu::always_inline]] inline void interpolateFusedRun(Outer& outer, Inner& inner, const ConstPerSignal<S>& in,
                                                       const PerSignal<S>& mid, const PerSignal<S>& out,
                                                       int32_t count)
{
    const ConstPerSignal<S> midIn = asConst<S>(mid);
    for (int32_t i = 0; i < count + kFusedStageLag; ++i) {
        if (i < count)
            outer.interpolate(valuesAt<S>(in, i), advanced<S>(mid, 2 * i));
        const int32_t k = i - kFusedStageLag;
        if (k >= 0) {
            inner.interpolate(valuesAt<S>(midIn, 2 * k), advanced<S>(out, 4 * k));
            inner.interpolate(valuesAt<S>(midIn, 2 * k + 1), advanced<S>(out, 4 * k + 2));
        }
    }
}

// Downward, the inner stage decimates in[4 count] into mid[2 count] and the
// outer one mid into out[count], kFusedStageLag steps behind.
template <class Inner, class Outer, int S>
[[gnu::always_inline]] inline void decimateFusedRun(Inner& inner, Outer& outer, const ConstPerSignal<S>& in,
                                                    const PerSignal<S>& mid, const PerSignal<S>& out, int32_t count)
{
    const ConstPerSignal<S> midIn = asConst<S>(mid);
    for (int32_t i = 0; i < count + kFusedStageLag; ++i) {
        if (i < count) {
            const std::array<double, S> y0 = inner.decimate(advanced<S>(in, 4 * i));
            for (int s = 0; s < S; ++s)
                mid[s][2 * i] = y0[s];
            const std::array<double, S> y1 = inner.decimate(advanced<S>(in, 4 * i + 2));
            for (int s = 0; s < S; ++s)
                mid[s][2 * i + 1] = y1[s];
        }
        const int32_t k = i - kFusedStageLag;
        if (k >= 0) {
            const std::array<double, S> y = outer.decimate(advanced<S>(midIn, 2 * k));
            for (int s = 0; s < S; ++s)
                out[s][k] = y[s];
        }
    }
}

// S resamplers' stages, and their twice- and four-times-rate signals in
// scratch (6 S count doubles), for a run of count low-rate samples.
template <int S>
struct CascadeOf {
    std::array<HalfbandStage<5>*, S> stage1;
    std::array<HalfbandStage<3>*, S> stage2;
    std::array<HalfbandStage<2>*, S> stage3;
    PerSignal<S> twice;
    PerSignal<S> fourTimes;

    [[gnu::always_inline]] CascadeOf(const std::array<HalfbandResampler*, S>& r, int32_t count, double* scratch)
    {
        for (int s = 0; s < S; ++s) {
            stage1[s] = &r[s]->stage1;
            stage2[s] = &r[s]->stage2;
            stage3[s] = &r[s]->stage3;
            twice[s] = scratch + 2 * count * s;
            fourTimes[s] = scratch + 2 * count * S + 4 * count * s;
        }
    }

    // The working buffers pair and quad end as the sample-by-sample forms
    // leave them: the last twice-rate pair and four-times-rate quad.
    template <int F>
    [[gnu::always_inline]] void keepLastBuffers(const std::array<HalfbandResampler*, S>& r, int32_t count) const
    {
        const auto last = static_cast<std::size_t>(count);
        for (int s = 0; s < S; ++s) {
            if constexpr (F >= 4)
                r[s]->pair = {twice[s][2 * last - 2], twice[s][2 * last - 1]};
            if constexpr (F == 8) {
                for (std::size_t j = 0; j < 4; ++j)
                    r[s]->quad[j] = fourTimes[s][4 * last - 4 + j];
            }
        }
    }
};

// S resamplers of factor F, each in[s][count] -> out[s][F count], stage
// after stage over the whole run (the later two fused). scratch holds at
// least 6 S count doubles.
template <int F, int S, VectorUnit U = VectorUnit::sse2>
[[gnu::always_inline]] inline void upsampleRuns(const std::array<HalfbandResampler*, S>& r,
                                                const ConstPerSignal<S>& in, const PerSignal<S>& out, int32_t count,
                                                double* scratch)
{
    static_assert(F == 2 || F == 4 || F == 8);
    using L5 = StageLanes<5, S, Direction::up, U>;
    using L3 = StageLanes<3, S, Direction::up, U>;
    using L2 = StageLanes<2, S, Direction::up, U>;
    const CascadeOf<S> c(r, count, scratch);
    const auto& [st1, st2, st3, twice, fourTimes] = c;
    if constexpr (F == 2) {
        L5 s1(st1);
        interpolateRun<S>(s1, in, out, count);
        s1.storeStates(st1);
    } else if constexpr (F == 4) {
        L5 s1(st1);
        L3 s2(st2);
        interpolateFusedRun<L5, L3, S>(s1, s2, in, twice, out, count);
        s1.storeStates(st1);
        s2.storeStates(st2);
    } else {
        L5 s1(st1);
        interpolateRun<S>(s1, in, twice, count);
        s1.storeStates(st1);
        L3 s2(st2);
        L2 s3(st3);
        interpolateFusedRun<L3, L2, S>(s2, s3, asConst<S>(twice), fourTimes, out, 2 * count);
        s2.storeStates(st2);
        s3.storeStates(st3);
    }
    c.template keepLastBuffers<F>(r, count);
}

// S resamplers of factor F, each in[s][F count] -> out[s][count], from the
// innermost stage outwards. scratch holds at least 6 S count doubles.
template <int F, int S, VectorUnit U = VectorUnit::sse2>
[[gnu::always_inline]] inline void downsampleRuns(const std::array<HalfbandResampler*, S>& r,
                                                  const ConstPerSignal<S>& in, const PerSignal<S>& out,
                                                  int32_t count, double* scratch)
{
    static_assert(F == 2 || F == 4 || F == 8);
    using L5 = StageLanes<5, S, Direction::down, U>;
    using L3 = StageLanes<3, S, Direction::down, U>;
    using L2 = StageLanes<2, S, Direction::down, U>;
    const CascadeOf<S> c(r, count, scratch);
    const auto& [st1, st2, st3, twice, fourTimes] = c;
    if constexpr (F == 2) {
        L5 s1(st1);
        decimateRun<S>(s1, in, out, count);
        s1.storeStates(st1);
    } else if constexpr (F == 4) {
        L3 s2(st2);
        L5 s1(st1);
        decimateFusedRun<L3, L5, S>(s2, s1, in, twice, out, count);
        s2.storeStates(st2);
        s1.storeStates(st1);
    } else {
        L2 s3(st3);
        L3 s2(st2);
        decimateFusedRun<L2, L3, S>(s3, s2, in, fourTimes, twice, 2 * count);
        s3.storeStates(st3);
        s2.storeStates(st2);
        L5 s1(st1);
        decimateRun<S>(s1, asConst<S>(twice), out, count);
        s1.storeStates(st1);
    }
    c.template keepLastBuffers<F>(r, count);
}

// One resampler: in[count] -> out[F * count]. scratch holds at least
// 6 * count doubles.
template <int F>
inline void upsampleRun(HalfbandResampler& r, const double* in, double* out, int32_t count, double* scratch)
{
    if (count > 0)
        upsampleRuns<F, 1>({&r}, {in}, {out}, count, scratch);
}

// in[F * count] -> out[count]. scratch holds at least 6 * count doubles.
template <int F>
inline void downsampleRun(HalfbandResampler& r, const double* in, double* out, int32_t count, double* scratch)
{
    if (count > 0)
        downsampleRuns<F, 1>({&r}, {in}, {out}, count, scratch);
}

// Two resamplers of the same factor over runs of the same length, stepped
// together: the chain pairs the preamplifier's converter on one run with the
// power stage's on the run before, two independent signals. Each section
// step then carries four lanes (both branches of both signals), and the two
// recurrences hide each other's latency. Results are those of upsampleRun
// and downsampleRun on each resampler. Dispatched to the widest vector
// unit. scratch holds at least 12 * count doubles.
template <int F>
void upsampleRunPair(HalfbandResampler& ra, const double* inA, double* outA, HalfbandResampler& rb,
                     const double* inB, double* outB, int32_t count, double* scratch);
template <int F>
void downsampleRunPair(HalfbandResampler& ra, const double* inA, double* outA, HalfbandResampler& rb,
                       const double* inB, double* outB, int32_t count, double* scratch);

// One sample at a time with a run-time factor (the block forms over a run
// of one), for tests. Factors other than 2, 4 and 8 leave the output
// untouched and return 0.
void upsample(HalfbandResampler& r, double x, double* out);
double downsample(HalfbandResampler& r, const double* in);

} // namespace korvane
