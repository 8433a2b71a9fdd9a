#include "engine/preamp_stage_loops.h"
#include "engine/signal_chain.h"
#include "shell/plugin_definition.h"
#include "shell/vst2.h"

namespace korvane {

template void preampRun<Voicing::blazewound>(PreampStates&, const PreampControls&, double*, int32_t);
template void preampRun<Voicing::blazewound>(PreampStates&, const PreampControls&, double*, int32_t, const CabinetRun&);

const PluginDefinition kBlazewoundPlugin{
    "Korvane Blazewound",
    fourCharCode("KVB2"),
    &processBlock<Voicing::blazewound, float>,
    &processBlock<Voicing::blazewound, double>,
    nullptr,
};

} // namespace korvane
