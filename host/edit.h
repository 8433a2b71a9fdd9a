// `korvane edit`: the plug-in's editor in a window of its own, embedded the
// way Linux VST 2 hosts do it (effEditGetRect, effEditOpen with the window's
// X11 id, effEditIdle from the host's loop, effEditClose).
#pragma once

#include <string>

namespace korvane::host {

class Plugin;

struct EditOptions {
    double seconds = 0.0;    // close after this long; 0 waits for the window to close
    std::string screenshot;  // a PNG of the window, taken just before closing
    std::string script;      // steps to play instead of waiting for a user (see kScriptHelp)
    bool trace = false;      // print automation and edit gestures as the plug-in reports them
};

// The steps a script may use, for korvane edit --help.
extern const char* const kScriptHelp;

// Throws Failure when there is no X display or the plug-in has no editor.
void runEditor(const Plugin& plugin, const EditOptions& options);

} // namespace korvane::host
