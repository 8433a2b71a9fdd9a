// The Linux backend: the frame's child window in the host's X11 window,
// drawn with cairo through a back buffer. Linux VST 2 hosts pass their
// window's id to effEditOpen and call effEditIdle regularly from their
// user-interface thread; the frame opens its own display connection and
// does all of its X work from that idle, so nothing here starts a thread.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "gui/core/view.h"

namespace gui {

namespace {

class X11Frame;

// Errors of our own requests (on a window the host has just destroyed, or a
// parent that never was one) must reach neither Xlib's default handler,
// which ends the host, nor a handler the host installed. The handler is one
// per process, so it is ours only while an ErrorScope lives: around every
// entry point that makes requests. It hands the errors of the frames' own
// connections to their frame and every other to the handler it replaced.
struct ErrorRouting {
    std::mutex lock;  // errors of the host's connections may come on its other threads
    std::vector<std::pair<Display*, X11Frame*>> frames;
    XErrorHandler previous = nullptr;
    int scopes = 0;
};

ErrorRouting& errorRouting()
{
    static ErrorRouting routing;
    return routing;
}

int routeError(Display* display, XErrorEvent* error);

void routeErrorsOf(Display* display, X11Frame* frame)
{
    ErrorRouting& routing = errorRouting();
    std::lock_guard<std::mutex> guard(routing.lock);
    routing.frames.emplace_back(display, frame);
}

void stopRoutingErrorsOf(Display* display)
{
    ErrorRouting& routing = errorRouting();
    std::lock_guard<std::mutex> guard(routing.lock);
    std::erase_if(routing.frames, [display](const auto& entry) { return entry.first == display; });
}

// Scopes nest (an entry point called from a control's callback inside
// another). Each ends with XSync of its connection, so that the errors of
// every request made in it arrive while the handler is still ours.
class ErrorScope {
public:
    // `display` is the frame's own member: a scope that outlives the
    // connection (the frame closing it) ends without syncing.
    explicit ErrorScope(Display* const& display) : display(display), active(display != nullptr)
    {
        if (!active)
            return;
        ErrorRouting& routing = errorRouting();
        std::lock_guard<std::mutex> guard(routing.lock);
        if (routing.scopes++ == 0)
            routing.previous = XSetErrorHandler(routeError);
    }
    ~ErrorScope()
    {
        if (!active)
            return;
        if (display != nullptr)
            XSync(display, False);
        ErrorRouting& routing = errorRouting();
        std::lock_guard<std::mutex> guard(routing.lock);
        if (--routing.scopes == 0) {
            // A handler the host installed meanwhile (from inside a callback)
            // stays: it is the newer one.
            const XErrorHandler current = XSetErrorHandler(routing.previous);
            if (current != routeError)
                XSetErrorHandler(current);
            routing.previous = nullptr;
        }
    }
    ErrorScope(const ErrorScope&) = delete;
    ErrorScope& operator=(const ErrorScope&) = delete;

private:
    Display* const& display;
    const bool active;
};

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
        routeErrorsOf(display, this);
        ErrorScope scope(display);
        const auto parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
        XSetWindowAttributes attributes{};
        attributes.event_mask = kWindowEvents;
        window = XCreateWindow(display, parentWindow, 0, 0, static_cast<unsigned>(size.width()),
                               static_cast<unsigned>(size.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWEventMask, &attributes);
        XWindowAttributes created{};
        XSync(display, False);
        const bool ok = failedRequests == 0 && XGetWindowAttributes(display, window, &created) != 0;
        if (!ok) {
            closeDisplay();
            window = 0;
            return;
        }
        XMapWindow(display, window);
        visual = created.visual;
        depth = created.depth;
        gc = XCreateGC(display, window, 0, nullptr);
        if (!putImageWorks(visual, depth))
            windowSurface = cairo_xlib_surface_create(display, window, visual, size.width(), size.height());
        backBuffer = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width(), size.height());
        dirty = size;
        XFlush(display);
    }

    ~X11Frame() override
    {
        ErrorScope scope(display);
        closePopup();
        releaseKeyboard();
        if (backBuffer != nullptr)
            cairo_surface_destroy(backBuffer);
        if (windowSurface != nullptr) {
            // cairo keeps per-connection state (render formats, GCs) in a
            // device; finishing it releases that before the connection
            // closes, so that every open does not leave some behind.
            cairo_device_t* device = cairo_device_reference(cairo_surface_get_device(windowSurface));
            cairo_surface_destroy(windowSurface);
            cairo_device_finish(device);
            cairo_device_destroy(device);
        }
        if (display != nullptr) {
            XFreeGC(display, gc);
            if (!windowGone)
                XDestroyWindow(display, window);
            closeDisplay();
        }
    }

    bool isValid() const override { return display != nullptr; }

    void invalidate(const CRect& rect) override { dirty = dirty.united(rect.intersection(size)); }

    void processEvents() override
    {
        if (display == nullptr)
            return;
        ErrorScope scope(display);
        // An event may close the frame (the host closes the editor from
        // inside a control's call): then nothing more is read or drawn.
        while (!frame.isClosing() && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            handle(event);
        }
        if (!textBox.active)
            releaseKeyboard();
        if (!frame.isClosing())
            draw();
    }

    // From the error handler, for every error of our connection: nothing
    // but bookkeeping here (no requests inside a handler).
    void onError(const XErrorEvent& error)
    {
        ++failedRequests;
        // Our window went with the host's between two of our reads (not
        // a refused request, such as the focus of an unmapped window).
        if (window != 0 && error.resourceid == window &&
            (error.error_code == BadWindow || error.error_code == BadDrawable))
            windowGone = true;
    }

private:
    static constexpr long kWindowEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                          StructureNotifyMask | FocusChangeMask;

    void closeDisplay()
    {
        // XCloseDisplay syncs: its errors still come to us.
        XCloseDisplay(display);
        stopRoutingErrorsOf(display);
        display = nullptr;
    }

    void handle(XEvent& event)
    {
        if (popup.window != 0 && event.xany.window == popup.window) {
            handlePopup(event);
            return;
        }
        switch (event.type) {
        case Expose: {
            const XExposeEvent& e = event.xexpose;
            invalidate({e.x, e.y, e.x + e.width, e.y + e.height});
            break;
        }
        case ButtonPress: {
            const XButtonEvent& e = event.xbutton;
            const CPoint where{e.x, e.y};
            // A click outside the text box ends the edit, as losing focus does.
            if (textBox.active) {
                if (textBox.rect.contains(where))
                    break;
                endTextEdit(true);
            }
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
        case KeyPress:
            if (textBox.active)
                typeInto(event.xkey);
            break;
        case FocusOut:
            // Only a real loss of focus ends the edit: not the pointer-root
            // focus leaving as our own request takes it, nor a grab.
            if (textBox.active && event.xfocus.mode == NotifyNormal && event.xfocus.detail != NotifyPointer &&
                event.xfocus.detail != NotifyInferior)
                endTextEdit(true);
            break;
        case DestroyNotify:
            // The host destroyed its window, and ours with it, before
            // closing the editor.
            if (event.xdestroywindow.window == window)
                windowGone = true;
            break;
        default: break;
        }
    }

    void draw()
    {
        if (windowGone) {
            // What showed over the window goes with it: a pop-up would keep
            // the pointer and keyboard grabbed.
            closePopup();
            textBox = {};
            return;
        }
        if (dirty.empty())
            return;
        const CRect area = dirty;
        dirty = {};
        cairo_t* cr = cairo_create(backBuffer);
        cairo_rectangle(cr, area.left, area.top, area.width(), area.height());
        cairo_clip(cr);
        CairoContext context(cr);
        frame.drawRect(context, area);
        if (textBox.active && textBox.rect.intersects(area))
            drawTextBox(cr);
        cairo_destroy(cr);
        cairo_surface_flush(backBuffer);

        show(window, visual, depth, windowSurface, backBuffer, area);
        XFlush(display);
    }

    // cairo's RGB24 pixels are exactly the pixels of a 24-bit TrueColor
    // visual (every X server of today), so the back buffer goes to the
    // window with plain XPutImage. cairo's own X surface would keep state
    // per display connection that outlives it.
    bool putImageWorks(Visual* v, int d) const
    {
        return (d == 24 || d == 32) && v->red_mask == 0xFF0000 && v->green_mask == 0xFF00 && v->blue_mask == 0xFF &&
               ImageByteOrder(display) == LSBFirst;
    }

    // Shows `area` of `image` in `target` (of visual `v` and depth `d`),
    // through `targetSurface` where XPutImage cannot.
    void show(Window target, Visual* v, int d, cairo_surface_t* targetSurface, cairo_surface_t* image,
              const CRect& area)
    {
        if (targetSurface != nullptr) {
            cairo_t* out = cairo_create(targetSurface);
            cairo_set_source_surface(out, image, 0, 0);
            cairo_rectangle(out, area.left, area.top, area.width(), area.height());
            cairo_fill(out);
            cairo_destroy(out);
            cairo_surface_flush(targetSurface);
            return;
        }
        XImage* x = XCreateImage(display, v, static_cast<unsigned>(d), ZPixmap, 0,
                                 reinterpret_cast<char*>(cairo_image_surface_get_data(image)),
                                 static_cast<unsigned>(cairo_image_surface_get_width(image)),
                                 static_cast<unsigned>(cairo_image_surface_get_height(image)), 32,
                                 cairo_image_surface_get_stride(image));
        if (x == nullptr)
            return;
        XPutImage(display, target, gc, x, area.left, area.top, area.left, area.top,
                  static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()));
        x->data = nullptr;  // cairo's
        XDestroyImage(x);
    }

    // --- the text box: drawn over the field, typed into through X key
    // events once the click gave the window the keyboard focus.

public:
    bool editText(const CRect& rect, const std::string& text, CFont font,
                  std::function<void(const std::string&)> done) override
    {
        if (display == nullptr || windowGone)
            return false;
        ErrorScope scope(display);
        if (textBox.active)
            endTextEdit(true);
        // Opens with the whole text selected: typing replaces it.
        textBox = {true, rect, text, font, std::move(done), true};
        takeKeyboard();
        invalidate(rect);
        return true;
    }

private:
    // The window asks for keys only while a box is open: the others go on
    // to the host's window (its shortcuts, the keys it forwards through
    // effEditKeyDown). The focus the box took goes back once it is closed,
    // after the events at hand: a click that closes one box and opens
    // another keeps it, and no focus change of ours ends the new box.
    void takeKeyboard()
    {
        if (!keyboardTaken) {
            XGetInputFocus(display, &focusBefore, &revertBefore);
            XSelectInput(display, window, kWindowEvents | KeyPressMask);
            keyboardTaken = true;
        }
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    }

    void releaseKeyboard()
    {
        if (!std::exchange(keyboardTaken, false))
            return;
        const Window before = std::exchange(focusBefore, None);
        if (windowGone)
            return;
        XSelectInput(display, window, kWindowEvents);
        Window now = None;
        int revert = 0;
        XGetInputFocus(display, &now, &revert);
        // Not when someone else has taken it meanwhile. The window it came
        // from may be gone by now: the scope absorbs that error.
        if (now == window && before != window)
            XSetInputFocus(display, before, revertBefore, CurrentTime);
    }

    void endTextEdit(bool commit)
    {
        TextBox ended = std::move(textBox);
        textBox = {};
        invalidate(ended.rect);
        if (commit && ended.done)
            ended.done(ended.text);
    }

    void typeInto(XKeyEvent& e)
    {
        char typed[8] = {};
        KeySym sym = NoSymbol;
        const int length = XLookupString(&e, typed, sizeof typed - 1, &sym, nullptr);
        if (sym == XK_Return || sym == XK_KP_Enter) {
            endTextEdit(true);
        } else if (sym == XK_Escape) {
            endTextEdit(false);
        } else if (sym == XK_BackSpace) {
            if (textBox.selected)
                textBox.text.clear();
            else if (!textBox.text.empty())
                textBox.text.pop_back();
            textBox.selected = false;
        } else if (length == 1 && typed[0] >= 0x20 && typed[0] < 0x7F) {
            if (textBox.selected)
                textBox.text.clear();
            textBox.selected = false;
            if (textBox.text.size() < 255)
                textBox.text += typed[0];
        } else if (sym == XK_Left || sym == XK_Right || sym == XK_End || sym == XK_Home) {
            textBox.selected = false;
        }
        invalidate(textBox.rect);
    }

    void drawTextBox(cairo_t* cr)
    {
        const CRect& r = textBox.rect;
        CairoContext context(cr);
        context.fillRect(r, kWhiteCColor);
        cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, fontPixelSize(textBox.font));
        cairo_text_extents_t extents;
        cairo_text_extents(cr, textBox.text.c_str(), &extents);
        const int textRight = std::min(r.left + 2 + static_cast<int>(extents.x_advance + 0.5), r.right - 1);
        if (textBox.selected && !textBox.text.empty())
            context.fillRect({r.left + 1, r.top + 1, textRight + 1, r.bottom - 1}, {51, 120, 210, 255});
        context.drawString(textBox.text.c_str(), {r.left + 2, r.top, r.right - 2, r.bottom}, textBox.font,
                           textBox.selected ? kWhiteCColor : kBlackCColor, TextAlign::left);
        if (textBox.selected)
            return;
        // The caret after the last character.
        const double x = std::min(r.left + 2 + extents.x_advance, r.right - 2.0) + 0.5;
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1.0);
        cairo_move_to(cr, x, r.top + 1);
        cairo_line_to(cr, x, r.bottom - 1);
        cairo_stroke(cr);
    }

    // --- the pop-up list: an override-redirect window of its own, since
    // it reaches below the editor, with the pointer and keyboard grabbed
    // so that a click anywhere else (or Escape) closes it.

public:
    bool popupMenu(CPoint where, const std::vector<std::string>& entries, int32_t checked, CFont font,
                   std::function<void(int32_t)> chosen) override
    {
        if (display == nullptr || windowGone || entries.empty())
            return false;
        ErrorScope scope(display);
        closePopup();
        const int rowHeight = fontPixelSize(font) + 8;
        int width = 0;
        {
            cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
            cairo_t* cr = cairo_create(scratch);
            cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_font_size(cr, fontPixelSize(font));
            for (const std::string& entry : entries) {
                cairo_text_extents_t extents;
                cairo_text_extents(cr, entry.c_str(), &extents);
                width = std::max(width, static_cast<int>(extents.x_advance));
            }
            cairo_destroy(cr);
            cairo_surface_destroy(scratch);
        }
        width += kPopupTextLeft + 16;
        const int height = rowHeight * static_cast<int>(entries.size()) + 2;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), where.x, where.y, &x, &y, &child);
        // On the screen, wherever the host's window is: under the point
        // where there is room, else over the row above it (the caller's
        // point is the lower left corner of a one-line display in this
        // font), and shifted in where it fits neither way.
        const int screenWidth = DisplayWidth(display, DefaultScreen(display));
        const int screenHeight = DisplayHeight(display, DefaultScreen(display));
        if (y + height > screenHeight)
            y -= rowHeight + height;
        x = std::max(0, std::min(x, screenWidth - width));
        y = std::max(0, std::min(y, screenHeight - height));
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = ExposureMask | ButtonPressMask | PointerMotionMask | KeyPressMask;
        popup.window = XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWEventMask, &attributes);
        // A child of the root: the screen's default visual, whatever the
        // host's window uses.
        Visual* rootVisual = DefaultVisual(display, DefaultScreen(display));
        const int rootDepth = DefaultDepth(display, DefaultScreen(display));
        popup.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        if (!putImageWorks(rootVisual, rootDepth))
            popup.windowSurface = cairo_xlib_surface_create(display, popup.window, rootVisual, width, height);
        popup.entries = entries;
        popup.checked = checked;
        popup.hover = -1;
        popup.font = font;
        popup.rowHeight = rowHeight;
        popup.width = width;
        popup.height = height;
        popup.chosen = std::move(chosen);
        XMapRaised(display, popup.window);
        XSync(display, False);
        XGrabPointer(display, popup.window, False, ButtonPressMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime);
        XGrabKeyboard(display, popup.window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        drawPopup();
        return true;
    }

private:
    static constexpr int kPopupTextLeft = 22;

    int popupRowAt(int x, int y) const
    {
        if (x < 0 || x >= popup.width || y < 1 || y >= popup.height - 1)
            return -1;
        const int row = (y - 1) / popup.rowHeight;
        return row < static_cast<int>(popup.entries.size()) ? row : -1;
    }

    void handlePopup(XEvent& event)
    {
        switch (event.type) {
        case Expose: drawPopup(); break;
        case MotionNotify: {
            const int row = popupRowAt(event.xmotion.x, event.xmotion.y);
            if (row != popup.hover) {
                popup.hover = row;
                drawPopup();
            }
            break;
        }
        case ButtonPress: {
            const int row = popupRowAt(event.xbutton.x, event.xbutton.y);
            auto chosen = std::move(popup.chosen);
            closePopup();
            if (row >= 0 && chosen)
                chosen(row);
            break;
        }
        case KeyPress: {
            char typed[8] = {};
            KeySym sym = NoSymbol;
            XLookupString(&event.xkey, typed, sizeof typed - 1, &sym, nullptr);
            if (sym == XK_Escape) {
                closePopup();
            } else if (sym == XK_Up || sym == XK_Down) {
                const int count = static_cast<int>(popup.entries.size());
                popup.hover = sym == XK_Down ? (popup.hover + 1) % count : (popup.hover + count - 1) % count;
                drawPopup();
            } else if ((sym == XK_Return || sym == XK_KP_Enter) && popup.hover >= 0) {
                const int row = popup.hover;
                auto chosen = std::move(popup.chosen);
                closePopup();
                if (chosen)
                    chosen(row);
            }
            break;
        }
        default: break;
        }
    }

    void drawPopup()
    {
        if (popup.surface == nullptr)
            return;
        cairo_t* cr = cairo_create(popup.surface);
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
        cairo_paint(cr);
        cairo_rectangle(cr, 1, 1, popup.width - 2, popup.height - 2);
        cairo_set_source_rgb(cr, 0.96, 0.96, 0.96);
        cairo_fill(cr);
        CairoContext context(cr);
        for (int row = 0; row < static_cast<int>(popup.entries.size()); ++row) {
            const CRect r{1, 1 + row * popup.rowHeight, popup.width - 1, 1 + (row + 1) * popup.rowHeight};
            const bool hot = row == popup.hover;
            if (hot)
                context.fillRect(r, {51, 120, 210, 255});
            const CColor ink = hot ? kWhiteCColor : CColor{20, 20, 20, 255};
            context.drawString(popup.entries[static_cast<size_t>(row)].c_str(),
                               {r.left + kPopupTextLeft, r.top, r.right, r.bottom}, popup.font, ink, TextAlign::left);
            if (row == popup.checked) {
                // A check mark in the margin.
                const double cx = r.left + 8, cy = (r.top + r.bottom) / 2.0;
                cairo_set_source_rgba(cr, ink.red / 255.0, ink.green / 255.0, ink.blue / 255.0, 1.0);
                cairo_set_line_width(cr, 1.8);
                cairo_move_to(cr, cx - 3, cy);
                cairo_line_to(cr, cx, cy + 3);
                cairo_line_to(cr, cx + 5, cy - 4);
                cairo_stroke(cr);
            }
        }
        cairo_destroy(cr);
        cairo_surface_flush(popup.surface);
        show(popup.window, DefaultVisual(display, DefaultScreen(display)), DefaultDepth(display, DefaultScreen(display)),
             popup.windowSurface, popup.surface, {0, 0, popup.width, popup.height});
        XFlush(display);
    }

    void closePopup()
    {
        if (popup.window == 0)
            return;
        ErrorScope scope(display);
        XUngrabPointer(display, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
        cairo_surface_destroy(popup.surface);
        if (popup.windowSurface != nullptr)
            cairo_surface_destroy(popup.windowSurface);
        XDestroyWindow(display, popup.window);
        XFlush(display);
        popup = {};
    }

    struct TextBox {
        bool active = false;
        CRect rect;
        std::string text;
        CFont font = kNormalFontSmall;
        std::function<void(const std::string&)> done;
        bool selected = false;
    };
    struct Popup {
        Window window = 0;
        cairo_surface_t* surface = nullptr;        // drawn into
        cairo_surface_t* windowSurface = nullptr;  // only where XPutImage cannot show it
        std::vector<std::string> entries;
        int32_t checked = -1;
        int hover = -1;
        CFont font = kNormalFont;
        int rowHeight = 0;
        int width = 0;
        int height = 0;
        std::function<void(int32_t)> chosen;
    };

    TextBox textBox;
    Popup popup;
    CFrame& frame;
    CRect size;
    Display* display = nullptr;
    Window window = 0;
    // Destroyed by the server with the host's window: nothing is drawn or
    // requested on it any more.
    bool windowGone = false;
    unsigned long failedRequests = 0;
    bool keyboardTaken = false;
    Window focusBefore = None;  // the focus when the text box took it
    int revertBefore = RevertToParent;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    cairo_surface_t* windowSurface = nullptr;  // only where XPutImage cannot show the back buffer
    cairo_surface_t* backBuffer = nullptr;
    CRect dirty;
};

int routeError(Display* display, XErrorEvent* error)
{
    XErrorHandler chained = nullptr;
    {
        ErrorRouting& routing = errorRouting();
        std::lock_guard<std::mutex> guard(routing.lock);
        for (const auto& [ours, frame] : routing.frames) {
            if (ours == display) {
                frame->onError(*error);
                return 0;
            }
        }
        chained = routing.previous;
    }
    return chained != nullptr ? chained(display, error) : 0;
}

} // namespace

// Nothing to set up per editor here.
PlatformScope::PlatformScope() = default;
PlatformScope::~PlatformScope() = default;

std::unique_ptr<PlatformFrame> createPlatformFrame(CFrame& frame, void* parent, const CRect& size)
{
    return std::make_unique<X11Frame>(frame, parent, size);
}

} // namespace gui
