#include "engine/signal_chain.h"

#include "engine/preamp_voicing.h"
#include "engine/vector_dispatch.h"

namespace korvane {

void powerStageRun(double* x, int32_t count)
{
    onVectorUnit([=] KORVANE_VECTOR_BODY {
        for (int32_t k = 0; k < count; ++k)
            x[k] = saturate(x[k] * kPowerStageGain, kPowerStageLimit, kPowerStageLimit2);
    });
}

} // namespace korvane
