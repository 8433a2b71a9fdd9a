// The Linux backend: the frame's child window in the host's X11 window,
// drawn with cairo through a back buffer. Linux VST 2 hosts pass their
// window's id to effEditOpen and call effEditIdle regularly from their
// user-interface thread; the frame opens its own display connection and
// does all of its X work from that idle, so nothing here starts a thread.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <chrono>
#include <cstdint>

#include "gui/core/view.h"

namespace gui {

namespace {

// Errors of our own requests (a parent window that is gone) must not end
// the host, which is what Xlib's default handler does. The handler is
// process-wide, so it is ours only around the requests that can fail.
bool g_requestFailed = false;
int recordError(Display*, XErrorEvent*)
{
    g_requestFailed = true;
    return 0;
}

class CairoContext : public CDrawContext {
public:
    explicit CairoContext(cairo_t* cr) : cr(cr) {}

    void drawBitmap(const CBitmap& bitmap, const CRect& dest, CPoint source) override
    {
        const Image& image = bitmap.getImage();
        if (image.width <= 0 || image.height <= 0 || dest.empty())
            return;
        // Wraps the pixels without copying; cairo only reads a source.
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels.data())), CAIRO_FORMAT_ARGB32,
            image.width, image.height, image.width * 4);
        cairo_save(cr);
        cairo_rectangle(cr, dest.left, dest.top, dest.width(), dest.height());
        cairo_clip(cr);
        cairo_set_source_surface(cr, surface, dest.left - source.x, dest.top - source.y);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(surface);
    }

    void fillRect(const CRect& rect, CColor color) override
    {
        cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0);
        cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
        cairo_fill(cr);
    }

    void drawString(const char* text, const CRect& rect, CFont font, CColor color, TextAlign align) override
    {
        if (text == nullptr || *text == '\0')
            return;
        cairo_save(cr);
        cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
        cairo_clip(cr);
        // fontconfig maps Arial to its metric twin (Liberation Sans) where
        // Arial itself is not installed.
        cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, fontPixelSize(font));
        cairo_text_extents_t text_extents;
        cairo_font_extents_t font_extents;
        cairo_text_extents(cr, text, &text_extents);
        cairo_font_extents(cr, &font_extents);
        double x = rect.left;
        if (align == TextAlign::center)
            x = rect.left + (rect.width() - text_extents.x_advance) / 2.0;
        else if (align == TextAlign::right)
            x = rect.right - text_extents.x_advance;
        const double y =
            rect.top + (rect.height() - (font_extents.ascent + font_extents.descent)) / 2.0 + font_extents.ascent;
        cairo_move_to(cr, static_cast<int>(x + 0.5), static_cast<int>(y + 0.5));
        cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0);
        cairo_show_text(cr, text);
        cairo_restore(cr);
    }

private:
    cairo_t* cr;
};

int32_t buttonsOf(unsigned int state, unsigned int button)
{
    int32_t buttons = 0;
    if (button == Button1 || (state & Button1Mask))
        buttons |= kLButton;
    if (button == Button2 || (state & Button2Mask))
        buttons |= kMButton;
    if (button == Button3 || (state & Button3Mask))
        buttons |= kRButton;
    if (state & ShiftMask)
        buttons |= kShift;
    if (state & ControlMask)
        buttons |= kControl;
    if (state & Mod1Mask)
        buttons |= kAlt;
    return buttons;
}

class X11Frame : public PlatformFrame {
public:
    X11Frame(CFrame& frame, void* parent, const CRect& size) : frame(frame), size(size)
    {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        const auto parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
        XSync(display, False);
        g_requestFailed = false;
        XErrorHandler previous = XSetErrorHandler(recordError);
        XSetWindowAttributes attributes{};
        attributes.event_mask =
            ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
        window = XCreateWindow(display, parentWindow, 0, 0, static_cast<unsigned>(size.width()),
                               static_cast<unsigned>(size.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWEventMask, &attributes);
        XWindowAttributes created{};
        XSync(display, False);
        const bool ok = !g_requestFailed && XGetWindowAttributes(display, window, &created) != 0;
        XSync(display, False);
        XSetErrorHandler(previous);
        if (!ok) {
            XCloseDisplay(display);
            display = nullptr;
            window = 0;
            return;
        }
        XMapWindow(display, window);
        windowSurface = cairo_xlib_surface_create(display, window, created.visual, size.width(), size.height());
        backBuffer = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width(), size.height());
        dirty = size;
        XFlush(display);
    }

    ~X11Frame() override
    {
        if (backBuffer != nullptr)
            cairo_surface_destroy(backBuffer);
        if (windowSurface != nullptr)
            cairo_surface_destroy(windowSurface);
        if (display != nullptr) {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }

    bool isValid() const override { return display != nullptr; }

    void invalidate(const CRect& rect) override { dirty = dirty.united(rect.intersection(size)); }

    void processEvents() override
    {
        if (display == nullptr)
            return;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            handle(event);
        }
        draw();
    }

private:
    void handle(const XEvent& event)
    {
        switch (event.type) {
        case Expose: {
            const XExposeEvent& e = event.xexpose;
            invalidate({e.x, e.y, e.x + e.width, e.y + e.height});
            break;
        }
        case ButtonPress: {
            const XButtonEvent& e = event.xbutton;
            const CPoint where{e.x, e.y};
            if (e.button == Button4 || e.button == Button5)
                frame.wheel(where, e.button == Button4 ? 1.0f : -1.0f, buttonsOf(e.state, 0));
            else
                frame.mouseDown(where, buttonsOf(e.state, e.button));
            break;
        }
        case ButtonRelease: {
            const XButtonEvent& e = event.xbutton;
            if (e.button != Button4 && e.button != Button5)
                frame.mouseUp({e.x, e.y}, buttonsOf(e.state, 0));
            break;
        }
        case MotionNotify: {
            const XMotionEvent& e = event.xmotion;
            frame.mouseMoved({e.x, e.y}, buttonsOf(e.state, 0));
            break;
        }
        default: break;
        }
    }

    void draw()
    {
        if (dirty.empty())
            return;
        const CRect area = dirty;
        dirty = {};
        cairo_t* cr = cairo_create(backBuffer);
        cairo_rectangle(cr, area.left, area.top, area.width(), area.height());
        cairo_clip(cr);
        CairoContext context(cr);
        frame.drawRect(context, area);
        cairo_destroy(cr);
        cairo_surface_flush(backBuffer);

        cairo_t* out = cairo_create(windowSurface);
        cairo_set_source_surface(out, backBuffer, 0, 0);
        cairo_rectangle(out, area.left, area.top, area.width(), area.height());
        cairo_fill(out);
        cairo_destroy(out);
        cairo_surface_flush(windowSurface);
        XFlush(display);
    }

    CFrame& frame;
    CRect size;
    Display* display = nullptr;
    Window window = 0;
    cairo_surface_t* windowSurface = nullptr;
    cairo_surface_t* backBuffer = nullptr;
    CRect dirty;
};

} // namespace

uint32_t tickCount()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

std::unique_ptr<PlatformFrame> createPlatformFrame(CFrame& frame, void* parent, const CRect& size)
{
    return std::make_unique<X11Frame>(frame, parent, size);
}

} // namespace gui
