#include "engine/halfband.h"

#include "engine/vector_dispatch.h"

namespace korvane {

namespace {

template <int N>
void clearStage(HalfbandStage<N>& st)
{
    st.phaseState = 0.0;
    st.upEvenState.fill(0.0);
    st.upOddState.fill(0.0);
    st.downEvenState.fill(0.0);
    st.downOddState.fill(0.0);
}

} // namespace

template <int F>
void upsampleRunPair(HalfbandResampler& ra, const double* inA, double* outA, HalfbandResampler& rb,
                     const double* inB, double* outB, int32_t count, double* scratch)
{
    if (count <= 0)
        return;
    onVectorUnit([&ra, &rb, inA, inB, outA, outB, count, scratch] KORVANE_VECTOR_BODY_ON(on) {
        upsampleRuns<F, 2, decltype(on)::unit>({&ra, &rb}, {inA, inB}, {outA, outB}, count, scratch);
    });
}

template <int F>
void downsampleRunPair(HalfbandResampler& ra, const double* inA, double* outA, HalfbandResampler& rb,
                       const double* inB, double* outB, int32_t count, double* scratch)
{
    if (count <= 0)
        return;
    onVectorUnit([&ra, &rb, inA, inB, outA, outB, count, scratch] KORVANE_VECTOR_BODY_ON(on) {
        downsampleRuns<F, 2, decltype(on)::unit>({&ra, &rb}, {inA, inB}, {outA, outB}, count, scratch);
    });
}

template void upsampleRunPair<2>(HalfbandResampler&, const double*, double*, HalfbandResampler&, const double*,
                                 double*, int32_t, double*);
template void upsampleRunPair<4>(HalfbandResampler&, const double*, double*, HalfbandResampler&, const double*,
                                 double*, int32_t, double*);
template void upsampleRunPair<8>(HalfbandResampler&, const double*, double*, HalfbandResampler&, const double*,
                                 double*, int32_t, double*);
template void downsampleRunPair<2>(HalfbandResampler&, const double*, double*, HalfbandResampler&, const double*,
                                   double*, int32_t, double*);
template void downsampleRunPair<4>(HalfbandResampler&, const double*, double*, HalfbandResampler&, const double*,
                                   double*, int32_t, double*);
template void downsampleRunPair<8>(HalfbandResampler&, const double*, double*, HalfbandResampler&, const double*,
                                   double*, int32_t, double*);

void clear(HalfbandResampler& r)
{
    clearStage(r.stage1);
    clearStage(r.stage2);
    clearStage(r.stage3);
    r.pair.fill(0.0);
    r.quad.fill(0.0);
}

void configure(HalfbandResampler& r, int32_t factor)
{
    r.factor = factor;
    clear(r);
}

void upsample(HalfbandResampler& r, double x, double* out)
{
    double scratch[6];
    switch (r.factor) {
    case 2: upsampleRun<2>(r, &x, out, 1, scratch); break;
    case 4: upsampleRun<4>(r, &x, out, 1, scratch); break;
    case 8: upsampleRun<8>(r, &x, out, 1, scratch); break;
    default: break;
    }
}

double downsample(HalfbandResampler& r, const double* in)
{
    double scratch[6];
    double y = 0.0;
    switch (r.factor) {
    case 2: downsampleRun<2>(r, in, &y, 1, scratch); break;
    case 4: downsampleRun<4>(r, in, &y, 1, scratch); break;
    case 8: downsampleRun<8>(r, in, &y, 1, scratch); break;
    default: break;
    }
    return y;
}

} // namespace korvane
