#include "engine/preamp_stage_loops.h"
#include "engine/signal_chain.h"
#include "shell/plugin_definition.h"
#include "shell/vst2.h"

namespace korvane {

template void preampRun<Voicing::korvane>(PreampStates&, const PreampControls&, double*, int32_t);
template void preampRun<Voicing::korvane>(PreampStates&, const PreampControls&, double*, int32_t, const CabinetRun&);

const PluginDefinition kKorvanePlugin{
    "Korvane",
    fourCharCode("KVN2"),
    &processBlock<Voicing::korvane, float>,
    &processBlock<Voicing::korvane, double>,
    nullptr,
};

} // namespace korvane
