// The host's side of the editor in a real X11 window (run under Xvfb): a
// display connection of its own, a top-level window that the editor opens
// in, and effects driven through their dispatcher, as a DAW drives them.
#pragma once

// gtest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "editor/korvane_editor.h"
#include "shell/korvane.h"
#include "tests/fake_host.h"

namespace korvane::testing {

// A host's own process-wide X error handler, installed for a test's length:
// it counts the errors that reach it.
class HostErrorHandler {
public:
    HostErrorHandler() : previous(XSetErrorHandler(&count)) { errors() = 0; }
    ~HostErrorHandler() { XSetErrorHandler(previous); }
    HostErrorHandler(const HostErrorHandler&) = delete;
    HostErrorHandler& operator=(const HostErrorHandler&) = delete;
    static int& errors()
    {
        static int seen = 0;
        return seen;
    }

private:
    static int count(Display*, XErrorEvent*)
    {
        ++errors();
        return 0;
    }
    XErrorHandler previous;
};

class HostWindow : public ::testing::Test {
protected:
    static constexpr int kParentWidth = 630;
    static constexpr int kParentHeight = 315;

    void SetUp() override
    {
        // The server frees the connections of a test before only when it
        // gets to them; on a busy machine that can take a moment.
        for (int attempt = 0; attempt < 50 && display == nullptr; ++attempt) {
            display = XOpenDisplay(nullptr);
            if (display == nullptr)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_NE(display, nullptr) << "needs an X server (run under tests/editor/with_xvfb.sh)";
        // Every test starts from the server's own focus, whatever the one
        // before left.
        XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
        openParent();
        identity = kKorvanePlugin;
        identity.createEditor = &createKorvaneEditor;
    }
    void TearDown() override
    {
        if (display == nullptr)
            return;
        if (parent != 0)
            XDestroyWindow(display, parent);
        XCloseDisplay(display);
    }

    // The host's window, at the top left of the screen.
    void openParent()
    {
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kParentWidth, kParentHeight, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
    }

    AEffect* newEffect() { return (new CKorvane(&hostCallback, identity))->getAeffect(); }
    static intptr_t dispatch(AEffect* e, int32_t opcode, void* ptr = nullptr)
    {
        return e->dispatcher(e, opcode, 0, 0, ptr, 0.0f);
    }
    void* parentHandle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(parent)); }

    unsigned int childWindows()
    {
        Window root = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        XSync(display, False);
        XQueryTree(display, parent, &root, &up, &children, &count);
        if (children != nullptr)
            XFree(children);
        return count;
    }
    // The editor's own window in the parent (0 for none).
    Window editorWindow()
    {
        Window root = 0, up = 0, *children = nullptr, found = 0;
        unsigned int count = 0;
        XSync(display, False);
        if (XQueryTree(display, parent, &root, &up, &children, &count) != 0 && count > 0)
            found = children[0];
        if (children != nullptr)
            XFree(children);
        return found;
    }

    // Calls the editor's idle, as a host's timer does, until `done` holds;
    // false if it does not within ten seconds (a busy machine is slow, a
    // fault never gets there).
    template <class Done>
    static bool idleUntil(AEffect* effect, Done done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            dispatch(effect, effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    Display* display = nullptr;
    Window parent = 0;
    PluginDefinition identity{};
};

} // namespace korvane::testing
