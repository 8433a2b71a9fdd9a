// The seam between the platform-neutral toolkit and a windowing system.
// A backend (gui/x11, gui/win32, gui/headless) implements these two
// interfaces and createPlatformFrame; nothing else in the toolkit, and
// nothing in the editor, knows which system it runs on.
//
// Threads: everything here runs on the user-interface thread, the one on
// which the host opens the editor and calls its idle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/core/bitmap.h"
#include "gui/core/geometry.h"

namespace gui {

class CFrame;

// The standard font table: font 3 is Arial at 12 pixels, font 4 Arial at
// 11 pixels (a backend without Arial uses its metric twin).
enum CFont : int32_t {
    kSystemFont = 0,
    kNormalFontVeryBig = 1,
    kNormalFontBig = 2,
    kNormalFont = 3,
    kNormalFontSmall = 4,
};
int32_t fontPixelSize(CFont font);

enum class TextAlign { left, center, right };

// What views draw with, in window pixels, clipped to the area being redrawn.
class CDrawContext {
public:
    virtual ~CDrawContext() = default;
    // Draws the part of `bitmap` that starts at `source` into `dest`,
    // blended by its alpha.
    virtual void drawBitmap(const CBitmap& bitmap, const CRect& dest, CPoint source) = 0;
    virtual void fillRect(const CRect& rect, CColor color) = 0;
    // One line of text, vertically centred in `rect`.
    virtual void drawString(const char* text, const CRect& rect, CFont font, CColor color, TextAlign align) = 0;
};

// Mouse buttons and modifier keys of an input event.
enum Buttons : int32_t {
    kLButton = 1 << 0,
    kMButton = 1 << 1,
    kRButton = 1 << 2,
    kShift = 1 << 3,
    kControl = 1 << 4,
    kAlt = 1 << 5,
};

// Keys, as the host forwards them or the window receives them.
enum class VirtualKey { none, left, up, right, down, enter, escape, backspace };
struct KeyEvent {
    int32_t character = 0;  // the character typed, 0 for none
    VirtualKey key = VirtualKey::none;
    int32_t modifiers = 0;  // kShift, kControl, kAlt
};

// The frame's native window. The frame calls it; it calls the frame's
// input handlers and CFrame::drawRect from its event handling, inside a
// CFrame::DispatchScope (see CFrame::close), and stops both at once when
// the frame is closing.
class PlatformFrame {
public:
    virtual ~PlatformFrame() = default;
    // Whether the native window exists (a failed open leaves the frame
    // without one; it then draws nothing and receives nothing).
    virtual bool isValid() const = 0;
    // The area needs drawing, told at once: drawn from the backend's own
    // event handling (Windows: WM_PAINT from the host's message loop; X11:
    // the end of the processEvents in progress or the next one), on this
    // thread.
    virtual void invalidate(const CRect& rect) = 0;
    // Handles pending input and draws what was invalidated, where the
    // backend works from idle (X11, headless); nothing on Windows, whose
    // message loop does both. Called from the editor's idle; never blocks.
    virtual void processEvents() = 0;
    // The frame is closing: the window should disappear and take no more
    // input now, although this object lives until the input being handled
    // returns. Nothing to do where that is soon enough.
    virtual void hide() {}

    // A pop-up list with its top-left corner at `where` (window pixels)
    // where it fits on the screen, else opening upward over the one-line
    // control above `where`, and shifted onto the screen where it fits
    // neither way; a check mark on entry `checked` (none for -1). `chosen` runs with the
    // entry the user picks, later, from processEvents; a click elsewhere or
    // Escape closes the list without calling it. False when there is none.
    virtual bool popupMenu(CPoint where, const std::vector<std::string>& entries, int32_t checked, CFont font,
                           std::function<void(int32_t)> chosen) = 0;
    // An in-place text box over `rect` holding `text`. Enter, or a click
    // elsewhere, ends the edit and runs `done` with the text; Escape ends
    // it without. False when there is none.
    virtual bool editText(const CRect& rect, const std::string& text, CFont font,
                          std::function<void(const std::string&)> done) = 0;
};

// Milliseconds of a monotonic clock, wrapping at 2^32, for pacing work
// from idle. The same on every system: not part of what a backend
// provides.
uint32_t tickCount();

// Opens the frame's child window in `parent` (an X11 window id or a Windows
// window handle). Defined by the backend linked into the plug-in.
std::unique_ptr<PlatformFrame> createPlatformFrame(CFrame& frame, void* parent, const CRect& size);

// What a backend needs for as long as an editor object lives (Windows: OLE,
// initialised and released once per editor, for the native controls).
// Defined by the backend; nothing on the others.
class PlatformScope {
public:
    PlatformScope();
    ~PlatformScope();
    PlatformScope(const PlatformScope&) = delete;
    PlatformScope& operator=(const PlatformScope&) = delete;

private:
    bool entered = false;
};

// The module whose resources hold the images and which owns the frames'
// window class (Windows: the plug-in DLL's handle, from DllMain). Set
// before the first frame opens; unused on other systems.
void setPlatformModule(void* module);
void* platformModule();

} // namespace gui
