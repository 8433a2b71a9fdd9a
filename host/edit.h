// `korvane edit`: the plug-in's editor in a window of its own, embedded the
// way Linux VST 2 hosts do it (effEditGetRect, effEditOpen with the window's
// X11 id, effEditIdle from the host's loop, effEditClose).
#pragma once

#include <functional>
#include <string>

struct _XDisplay;

namespace korvane::host {

class Plugin;

// The window the editor is open in.
struct EditorWindow {
    _XDisplay* display;
    unsigned long window;  // the X11 id
    int width, height;
};

struct EditOptions {
    double seconds = 0.0;    // close after this long; 0 waits for the window to close
    std::string screenshot;  // a PNG of the window, taken just before closing
    // Called before each idle call while the editor is open, from its first
    // one on; returning false closes the editor. Lets a test drive it.
    std::function<bool(const EditorWindow&)> beforeIdle;
};

// Throws Failure when there is no X display or the plug-in has no editor.
void runEditor(const Plugin& plugin, const EditOptions& options);

// The window as a PNG; throws Failure(kExitOutput) when it cannot be written.
void writeScreenshot(const EditorWindow& window, const std::string& path);

} // namespace korvane::host
