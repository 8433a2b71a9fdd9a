#include "host/edit.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "host/failure.h"
#include "host/interrupt.h"
#include "host/plugin.h"

namespace korvane::host {

namespace {

// About 60 idle calls a second, as DAWs call it.
constexpr auto kIdlePeriod = std::chrono::milliseconds(16);

struct Connection {
    Display* display = XOpenDisplay(nullptr);
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
};

} // namespace

void writeScreenshot(const EditorWindow& editor, const std::string& path)
{
    Display* display = editor.display;
    const Window window = editor.window;
    const int width = editor.width, height = editor.height;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    XSync(display, False);
    cairo_surface_t* surface = cairo_xlib_surface_create(display, window, attributes.visual, width, height);
    // Copy into memory first: the PNG writer reads the window once, whole.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(image, path.c_str());
    cairo_surface_destroy(image);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw Failure(kExitOutput, "cannot write the screenshot " + path + ": " + cairo_status_to_string(status));
}

void runEditor(const Plugin& plugin, const EditOptions& options)
{
    ERect* rect = nullptr;
    if (plugin.dispatch(effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr)
        throw Failure(kExitPlugin, plugin.title() + " has no editor");
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    if (width <= 0 || height <= 0)
        throw Failure(kExitPlugin, plugin.title() + " gives its editor no size");

    Connection x;
    if (x.display == nullptr)
        throw Failure(kExitFailure, "cannot open the X display (is DISPLAY set?)");
    Display* display = x.display;
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, BlackPixel(display, screen), BlackPixel(display, screen));
    const std::string title = "korvane edit: " + plugin.title();
    XStoreName(display, window, title.c_str());
    // A fixed-size window, as the editor has a fixed size.
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify)
            break;
    }

    plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(window)));
    const EditorWindow editor{display, window, width, height};
    const auto start = std::chrono::steady_clock::now();
    bool open = true;
    while (open && !interrupted()) {
        if (options.beforeIdle && !options.beforeIdle(editor))
            break;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
                open = false;
        }
        plugin.dispatch(effEditIdle);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (options.seconds > 0.0 && elapsed >= options.seconds)
            break;
        std::this_thread::sleep_for(kIdlePeriod);
    }
    if (!options.screenshot.empty() && open)
        writeScreenshot(editor, options.screenshot);
    plugin.dispatch(effEditClose);
    XDestroyWindow(display, window);
    XSync(display, False);
}

} // namespace korvane::host
