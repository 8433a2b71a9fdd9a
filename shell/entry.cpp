// The plug-in's exported entry point, compiled into each plug-in with
// KORVANE_PLUGIN_DEFINITION naming its identity (kKorvanePlugin or
// kBlazewoundPlugin).
#include <new>

#include "shell/korvane.h"

#if defined(KORVANE_WITH_EDITOR)
#include "editor/korvane_editor.h"
#include "gui/core/platform.h"
#endif

#ifndef KORVANE_PLUGIN_DEFINITION
#error "KORVANE_PLUGIN_DEFINITION must name the definition this plug-in is built from"
#endif

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#define KORVANE_EXPORT extern "C" __declspec(dllexport)
#else
#define KORVANE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

#if defined(KORVANE_WITH_EDITOR)
// The plug-in's identity with its editor hook set.
const korvane::PluginDefinition& identity()
{
    static const korvane::PluginDefinition withEditor = [] {
        korvane::PluginDefinition d = korvane::KORVANE_PLUGIN_DEFINITION;
        d.createEditor = &createKorvaneEditor;
        return d;
    }();
    return withEditor;
}
#else
const korvane::PluginDefinition& identity()
{
    return korvane::KORVANE_PLUGIN_DEFINITION;
}
#endif

AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
    return new (std::nothrow) CKorvane(audioMaster, identity());
}

} // namespace

KORVANE_EXPORT AEffect* VSTCALLBACK VSTPluginMain(audioMasterCallback audioMaster)
{
    // A host that does not answer the version query is not a VST 2 host.
    if (audioMaster == nullptr || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    // Nothing may cross the boundary as an exception; a failed construction
    // reads as "no instance", which every host understands.
    try {
        AudioEffect* effect = createEffectInstance(audioMaster);
        return effect != nullptr ? effect->getAeffect() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

#if defined(_WIN32) && defined(KORVANE_WITH_EDITOR)
// The editor finds its images and registers its window class through the
// module handle; nothing else happens at load or unload.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD /*reason*/, LPVOID /*reserved*/)
{
    gui::setPlatformModule(module);
    return TRUE;
}
#endif

// Older hosts look for "main". C++ reserves that name, so the entry point
// gets it as a second symbol of the same routine: through an assembler
// label here, through the module-definition file in the Windows DLLs.
#if !defined(_WIN32)
KORVANE_EXPORT AEffect* VSTCALLBACK korvaneMainAlias(audioMasterCallback audioMaster) __asm__("main")
    __attribute__((alias("VSTPluginMain")));
#endif
