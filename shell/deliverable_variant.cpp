#include "engine/preamp_stage_loops.h"
#include "engine/signal_chain.h"
#include "shell/deliverable.h"
#include "shell/vst2.h"

namespace korvane {

template void preampRun<Voicing::blazewound>(PreampStates&, const PreampControls&, double*, int32_t);

const Deliverable kVariantDeliverable{
    "Korvane Blazewound",
    fourCharCode("KVB2"),
    &processBlock<Voicing::blazewound, float>,
    &processBlock<Voicing::blazewound, double>,
    nullptr,
};

} // namespace korvane
