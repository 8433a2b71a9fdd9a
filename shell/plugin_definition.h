// What distinguishes the two plug-ins built from this tree: identity and
// the preamplifier voicing compiled into the chain. Each plug-in's
// definition lives in its own source file, so a plug-in links exactly one.
#pragma once

#include <cstdint>

#include "engine/preamp_engine.h"

class AEffEditor;
class AudioEffectX;

namespace korvane {

struct PluginDefinition {
    const char* effectName;  // also the product string
    int32_t uniqueID;
    void (*process32)(PreampEngine&, const float*, float*, int32_t);
    void (*process64)(PreampEngine&, const double*, double*, int32_t);
    // Creates the editor at the end of the effect's construction; set only
    // in the plug-in libraries, so that programs that link the effect
    // without a window system (the unit tests) get no editor.
    AEffEditor* (*createEditor)(AudioEffectX*);
};

inline constexpr const char* kVendorName = "Qel Audio";
inline constexpr int32_t kVendorVersion = 2000;

extern const PluginDefinition kKorvanePlugin;     // "Korvane", hard-clipping preamp
extern const PluginDefinition kBlazewoundPlugin;  // "Korvane Blazewound", soft saturators

} // namespace korvane
