// The Windows backend: the frame's child window in the host's window, drawn
// through a 32-bit DIB section that serves as back buffer. Windows hosts
// run a message loop on their user-interface thread; input and WM_PAINT
// arrive through it, so here the frame draws and takes input from the
// window procedure, and an area marked dirty is invalidated at once, to be
// painted from that loop however rarely the host idles.
//
// Each window procedure that reaches the frame (the frame window's, the
// text box's subclass) holds a CFrame::DispatchScope and returns right
// after it ends: a host that closes the editor from inside a callback has
// the frame, and this object, deleted there.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <ole2.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/core/view.h"

namespace gui {

namespace {

// Our own messages: a pop-up menu or the end of a text edit, deferred to
// the message loop so that neither runs inside the handler that asked.
constexpr UINT kShowPopupMessage = WM_APP + 1;
constexpr UINT kDestroyEditMessage = WM_APP + 2;
const wchar_t kWindowClass[] = L"KorvaneFrame";

// The plug-in's module: the handle DllMain kept, or, for a program that
// links the toolkit itself, the module this code is in.
HMODULE ownModule()
{
    if (void* module = platformModule())
        return static_cast<HMODULE>(module);
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ownModule), &module);
    return module;
}

std::wstring widen(const std::string& text)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(std::max(length, 1)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

std::string narrow(const std::wstring& text)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(length, 1)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), length, nullptr, nullptr);
    out.resize(strlen(out.c_str()));
    return out;
}

// x * y / 255 for bytes, rounded as the Linux backend's renderer (pixman)
// rounds, so that an image blended here gives the same pixels there.
inline uint32_t multiplyBytes(uint32_t x, uint32_t y)
{
    const uint32_t t = x * y + 0x80;
    return ((t >> 8) + t) >> 8;
}

// A premultiplied pixel over an opaque one.
inline uint32_t over(uint32_t source, uint32_t destination)
{
    const uint32_t alpha = source >> 24;
    if (alpha == 0xFF)
        return source;
    if (alpha == 0)
        return destination | 0xFF000000u;
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const uint32_t s = (source >> shift) & 0xFF;
        const uint32_t d = (destination >> shift) & 0xFF;
        out |= std::min<uint32_t>(0xFF, s + multiplyBytes(d, 255 - alpha)) << shift;
    }
    return out;
}

// Arial at each pixel size a frame uses, made once per frame.
class Fonts {
public:
    Fonts() = default;
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;
    ~Fonts()
    {
        for (auto& [size, font] : fonts)
            DeleteObject(font);
    }

    HFONT get(CFont font)
    {
        const int32_t pixels = fontPixelSize(font);
        HFONT& made = fonts[pixels];
        if (made == nullptr)
            // A negative height is the character height: the size in
            // pixels, as the Linux backend gives it.
            made = CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
        return made;
    }

private:
    std::map<int32_t, HFONT> fonts;
};

// Draws into the back buffer: images and fills in software (the pixels are
// ours, 0xAARRGGBB like the decoded images), text through GDI.
class DibContext : public CDrawContext {
public:
    DibContext(HDC dc, uint32_t* pixels, const CRect& bounds, const CRect& clip, Fonts& fonts)
        : dc(dc), pixels(pixels), bounds(bounds), clip(clip.intersection(bounds)), fonts(fonts)
    {
    }

    void drawBitmap(const CBitmap& bitmap, const CRect& dest, CPoint source) override
    {
        const Image& image = bitmap.getImage();
        // Where the image has pixels: outside it, it draws nothing.
        const CRect covered = CRect{dest.left - source.x, dest.top - source.y, dest.left - source.x + image.width,
                                    dest.top - source.y + image.height}
                                  .intersection(dest)
                                  .intersection(clip);
        if (covered.empty())
            return;
        GdiFlush();
        const int32_t fromLeft = covered.left - dest.left + source.x;
        for (int32_t y = covered.top; y < covered.bottom; ++y) {
            const int32_t fromRow = y - dest.top + source.y;
            const uint32_t* from = image.pixels.data() + static_cast<size_t>(fromRow * image.width + fromLeft);
            uint32_t* to = pixels + static_cast<size_t>(y * bounds.width() + covered.left);
            for (int32_t i = 0; i < covered.width(); ++i)
                to[i] = over(from[i], to[i]);
        }
    }

    void fillRect(const CRect& rect, CColor color) override
    {
        const CRect covered = rect.intersection(clip);
        if (covered.empty())
            return;
        const uint32_t a = color.alpha;
        const uint32_t premultiplied = (a << 24) | (multiplyBytes(color.red, a) << 16) |
                                       (multiplyBytes(color.green, a) << 8) | multiplyBytes(color.blue, a);
        GdiFlush();
        for (int32_t y = covered.top; y < covered.bottom; ++y) {
            uint32_t* row = &pixels[static_cast<size_t>(y * bounds.width())];
            for (int32_t x = covered.left; x < covered.right; ++x)
                row[x] = over(premultiplied, row[x]);
        }
    }

    void drawString(const char* text, const CRect& rect, CFont font, CColor color, TextAlign align) override
    {
        const CRect area = rect.intersection(clip);
        if (text == nullptr || *text == '\0' || area.empty())
            return;
        const std::wstring wide = widen(text);
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
        SelectObject(dc, fonts.get(font));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(color.red, color.green, color.blue));
        SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
        SIZE extent{};
        GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        int32_t x = rect.left;
        if (align == TextAlign::center)
            x = rect.left + (rect.width() - extent.cx) / 2;
        else if (align == TextAlign::right)
            x = rect.right - extent.cx;
        // Vertically centred on the font's ascent plus descent, as on Linux.
        const int32_t y = rect.top + (rect.height() - (metrics.tmAscent + metrics.tmDescent)) / 2;
        TextOutW(dc, x, y, wide.c_str(), static_cast<int>(wide.size()));
        RestoreDC(dc, saved);
    }

private:
    HDC dc;
    uint32_t* pixels;
    CRect bounds;
    CRect clip;
    Fonts& fonts;
};

int32_t modifiers()
{
    int32_t buttons = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        buttons |= kShift;
    if (GetKeyState(VK_CONTROL) < 0)
        buttons |= kControl;
    if (GetKeyState(VK_MENU) < 0)
        buttons |= kAlt;
    return buttons;
}

int32_t buttonsOf(WPARAM state)
{
    int32_t buttons = modifiers();
    if (state & MK_LBUTTON)
        buttons |= kLButton;
    if (state & MK_MBUTTON)
        buttons |= kMButton;
    if (state & MK_RBUTTON)
        buttons |= kRButton;
    return buttons;
}

// The window class is the module's; registered while any frame of the
// module is open, so that an unloaded DLL leaves no class behind. Frames
// open and close on user-interface threads only.
int classUsers = 0;

class Win32Frame : public PlatformFrame {
public:
    Win32Frame(CFrame& frame, void* parent, const CRect& size) : frame(frame), size(size)
    {
        const HWND parentWindow = static_cast<HWND>(parent);
        if (parentWindow == nullptr || !IsWindow(parentWindow))
            return;
        module = ownModule();
        if (classUsers++ == 0) {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = &Win32Frame::windowProcedure;
            windowClass.hInstance = module;
            windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
            windowClass.lpszClassName = kWindowClass;
            RegisterClassExW(&windowClass);
        }
        classRegistered = true;

        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = size.width();
        info.bmiHeader.biHeight = -size.height();  // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        memoryDc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        backBuffer = CreateDIBSection(memoryDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (memoryDc == nullptr || backBuffer == nullptr)
            return;
        pixels = static_cast<uint32_t*>(bits);
        previousBitmap = SelectObject(memoryDc, backBuffer);

        window = CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, size.width(),
                                 size.height(), parentWindow, nullptr, module, this);
        if (window != nullptr)
            drawInto(size);
    }

    ~Win32Frame() override
    {
        // An edit still open is dropped, not committed: the views it would
        // report to are gone (the frame deletes them before its window).
        if (edit.window != nullptr) {
            SetWindowLongPtrW(edit.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(edit.procedure));
            SetWindowLongPtrW(edit.window, GWLP_USERDATA, 0);
            DestroyWindow(edit.window);
            edit = {};
        }
        if (window != nullptr) {
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            DestroyWindow(window);
        }
        if (previousBitmap != nullptr)
            SelectObject(memoryDc, previousBitmap);
        if (backBuffer != nullptr)
            DeleteObject(backBuffer);
        if (memoryDc != nullptr)
            DeleteDC(memoryDc);
        if (classRegistered && --classUsers == 0)
            UnregisterClassW(kWindowClass, module);
    }

    bool isValid() const override { return window != nullptr; }

    void invalidate(const CRect& rect) override
    {
        const CRect area = rect.intersection(size);
        if (window == nullptr || area.empty())
            return;
        const RECT r{area.left, area.top, area.right, area.bottom};
        InvalidateRect(window, &r, FALSE);
    }

    // Windows delivers input and paint requests through the host's message
    // loop; nothing waits here.
    void processEvents() override {}

    void hide() override
    {
        // An edit still open is dropped; its box goes with the window.
        if (edit.window != nullptr) {
            SetWindowLongPtrW(edit.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(edit.procedure));
            SetWindowLongPtrW(edit.window, GWLP_USERDATA, 0);
            edit = {};
        }
        if (menuShowing)
            EndMenu();
        if (window == nullptr)
            return;
        if (dragging) {
            dragging = false;
            if (GetCapture() == window)
                ReleaseCapture();
        }
        ShowWindow(window, SW_HIDE);
    }

    bool popupMenu(CPoint where, const std::vector<std::string>& entries, int32_t checked, CFont,
                   std::function<void(int32_t)> chosen) override
    {
        if (window == nullptr || entries.empty())
            return false;
        // The menu's own loop must not run inside the click that asked
        // for it: the frame is in the middle of handling that click.
        popup = {where, entries, checked, std::move(chosen)};
        PostMessageW(window, kShowPopupMessage, 0, 0);
        return true;
    }

    bool editText(const CRect& rect, const std::string& text, CFont font,
                  std::function<void(const std::string&)> done) override
    {
        if (window == nullptr)
            return false;
        if (edit.window != nullptr)
            endTextEdit(true, true);
        const HWND box =
            CreateWindowExW(0, L"EDIT", widen(text).c_str(), WS_CHILD | WS_VISIBLE | ES_LEFT | ES_AUTOHSCROLL,
                            rect.left, rect.top, rect.width(), rect.height(), window, nullptr, module, nullptr);
        if (box == nullptr)
            return false;
        edit.window = box;
        edit.done = std::move(done);
        SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.get(font)), FALSE);
        // Enter, Escape and the loss of focus are ours to handle.
        SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        edit.procedure =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&editProcedure)));
        // Opens with the whole text selected: typing replaces it.
        SendMessageW(box, EM_SETSEL, 0, -1);
        SetFocus(box);
        return true;
    }

private:
    void drawInto(const CRect& area)
    {
        DibContext context(memoryDc, pixels, size, area, fonts);
        frame.drawRect(context, area);
        GdiFlush();
    }

    void paint()
    {
        PAINTSTRUCT paint{};
        const HDC dc = BeginPaint(window, &paint);
        const CRect area = CRect{paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right, paint.rcPaint.bottom}
                               .intersection(size);
        if (dc != nullptr && !area.empty()) {
            drawInto(area);
            BitBlt(dc, area.left, area.top, area.width(), area.height(), memoryDc, area.left, area.top, SRCCOPY);
        }
        EndPaint(window, &paint);
    }

    void showPopup()
    {
        Popup request = std::move(popup);
        popup = {};
        const HMENU menu = CreatePopupMenu();
        if (menu == nullptr)
            return;
        for (size_t i = 0; i < request.entries.size(); ++i) {
            const UINT flags = MF_STRING | (static_cast<int32_t>(i) == request.checked ? MF_CHECKED : MF_UNCHECKED);
            AppendMenuW(menu, flags, i + 1, widen(request.entries[i]).c_str());
        }
        POINT at{request.where.x, request.where.y};
        ClientToScreen(window, &at);
        // The menu runs its own message loop, from which the host may close
        // the editor: this object stays (the window procedure that got here
        // holds the frame's dispatch scope), but the choice goes nowhere.
        menuShowing = true;
        const int command =
            static_cast<int>(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD |
                                                      TPM_NONOTIFY,
                                            at.x, at.y, 0, window, nullptr));
        menuShowing = false;
        DestroyMenu(menu);
        if (!frame.isClosing() && command > 0 && request.chosen)
            request.chosen(command - 1);
    }

    // Ends the edit; the box itself is destroyed from the message loop,
    // since this may run inside its own window procedure.
    void endTextEdit(bool commit, bool takeFocus)
    {
        const HWND box = edit.window;
        if (box == nullptr)
            return;
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(box, text.data(), static_cast<int>(text.size()))));
        // The box is the edit control again until it is destroyed.
        SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(edit.procedure));
        SetWindowLongPtrW(box, GWLP_USERDATA, 0);
        auto done = std::move(edit.done);
        edit = {};
        ShowWindow(box, SW_HIDE);
        if (takeFocus && GetFocus() == box)
            SetFocus(window);
        PostMessageW(window, kDestroyEditMessage, 0, reinterpret_cast<LPARAM>(box));
        if (commit && done)
            done(narrow(text));
    }

    static LRESULT CALLBACK editProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Set only while the box is the current edit (see endTextEdit).
        auto* self = reinterpret_cast<Win32Frame*>(GetWindowLongPtrW(box, GWLP_USERDATA));
        if (self == nullptr || self->edit.window != box)
            return DefWindowProcW(box, message, wParam, lParam);
        const WNDPROC original = self->edit.procedure;
        LRESULT result = 0;
        {
            CFrame::DispatchScope scope(self->frame);
            result = self->handleEdit(box, original, message, wParam, lParam);
        }
        return result;
    }

    LRESULT handleEdit(HWND box, WNDPROC original, UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case WM_GETDLGCODE:
            // A host that keeps its editors in a dialog would otherwise take
            // Enter and Escape for its own buttons.
            return CallWindowProcW(original, box, message, wParam, lParam) | DLGC_WANTALLKEYS;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
                endTextEdit(wParam == VK_RETURN, true);
                return 0;
            }
            break;
        case WM_CHAR:
            // No beep for the keys that ended the edit.
            if (wParam == L'\r' || wParam == 27)
                return 0;
            break;
        case WM_KILLFOCUS: {
            // Focus going elsewhere commits the edit, as a click elsewhere does.
            const LRESULT result = CallWindowProcW(original, box, message, wParam, lParam);
            endTextEdit(true, false);
            return result;
        }
        default: break;
        }
        return CallWindowProcW(original, box, message, wParam, lParam);
    }

    void mouseDown(LPARAM where, int32_t buttons)
    {
        // A click outside the text box ends the edit first, which may close
        // the frame.
        if (edit.window != nullptr)
            endTextEdit(true, false);
        if (frame.isClosing())
            return;
        SetCapture(window);
        dragging = true;
        frame.mouseDown({GET_X_LPARAM(where), GET_Y_LPARAM(where)}, buttons);
    }

    void mouseUp(LPARAM where, WPARAM state)
    {
        if (!dragging)
            return;
        dragging = false;
        lastPoint = {GET_X_LPARAM(where), GET_Y_LPARAM(where)};
        if (GetCapture() == window)
            ReleaseCapture();
        frame.mouseUp(lastPoint, buttonsOf(state));
    }

    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (frame.isClosing()) {
            // Hidden and about to go: nothing is drawn or handled.
            if (message != WM_PAINT)
                return DefWindowProcW(window, message, wParam, lParam);
            ValidateRect(window, nullptr);
            return 0;
        }
        switch (message) {
        case WM_PAINT: paint(); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_PRINTCLIENT: {
            drawInto(size);
            BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, size.width(), size.height(), memoryDc, 0, 0, SRCCOPY);
            return 0;
        }
        case WM_LBUTTONDOWN: mouseDown(lParam, buttonsOf(wParam) | kLButton); return 0;
        case WM_MBUTTONDOWN: mouseDown(lParam, buttonsOf(wParam) | kMButton); return 0;
        case WM_RBUTTONDOWN: mouseDown(lParam, buttonsOf(wParam) | kRButton); return 0;
        case WM_LBUTTONUP:
        case WM_MBUTTONUP:
        case WM_RBUTTONUP: mouseUp(lParam, wParam); return 0;
        case WM_MOUSEMOVE:
            lastPoint = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            frame.mouseMoved(lastPoint, buttonsOf(wParam));
            return 0;
        case WM_CAPTURECHANGED:
            // Capture taken away mid-drag (another window, a dialog): the
            // gesture ends here rather than never.
            if (dragging && reinterpret_cast<HWND>(lParam) != window) {
                dragging = false;
                frame.mouseUp(lastPoint, modifiers());
            }
            return 0;
        case WM_MOUSEWHEEL: {
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(window, &at);
            const float notches = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_DELTA;
            frame.wheel({at.x, at.y}, notches, buttonsOf(GET_KEYSTATE_WPARAM(wParam)));
            return 0;
        }
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_KEYDOWN: {
            KeyEvent key;
            key.modifiers = modifiers();
            switch (wParam) {
            case VK_LEFT: key.key = VirtualKey::left; break;
            case VK_UP: key.key = VirtualKey::up; break;
            case VK_RIGHT: key.key = VirtualKey::right; break;
            case VK_DOWN: key.key = VirtualKey::down; break;
            case VK_RETURN: key.key = VirtualKey::enter; break;
            case VK_ESCAPE: key.key = VirtualKey::escape; break;
            case VK_BACK: key.key = VirtualKey::backspace; break;
            default: break;
            }
            if (key.key != VirtualKey::none && frame.keyDown(key))
                return 0;
            break;
        }
        case kShowPopupMessage: showPopup(); return 0;
        case kDestroyEditMessage: DestroyWindow(reinterpret_cast<HWND>(lParam)); return 0;
        default: break;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            auto* created = reinterpret_cast<CREATESTRUCTW*>(lParam);
            auto* self = static_cast<Win32Frame*>(created->lpCreateParams);
            self->window = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<Win32Frame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self == nullptr)
            return DefWindowProcW(window, message, wParam, lParam);
        if (message == WM_NCDESTROY) {
            // Destroyed with the host's window before the editor was closed:
            // the handles go stale (the text box went first, as a child).
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            self->window = nullptr;
            self->edit = {};
            return DefWindowProcW(window, message, wParam, lParam);
        }
        LRESULT result = 0;
        {
            CFrame::DispatchScope scope(self->frame);
            result = self->handle(message, wParam, lParam);
        }
        return result;
    }

    struct Popup {
        CPoint where;
        std::vector<std::string> entries;
        int32_t checked = -1;
        std::function<void(int32_t)> chosen;
    };
    struct TextBox {
        HWND window = nullptr;
        WNDPROC procedure = nullptr;
        std::function<void(const std::string&)> done;
    };

    CFrame& frame;
    CRect size;
    HMODULE module = nullptr;
    bool classRegistered = false;
    HWND window = nullptr;
    HDC memoryDc = nullptr;
    HBITMAP backBuffer = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    uint32_t* pixels = nullptr;
    Fonts fonts;
    Popup popup;
    TextBox edit;
    bool menuShowing = false;
    bool dragging = false;
    CPoint lastPoint;
};

} // namespace

ImageResource findImageResource(int32_t id)
{
    const HMODULE module = ownModule();
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    if (found == nullptr)
        return {};
    const HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr)
        return {};
    return {id, static_cast<const uint8_t*>(data), SizeofResource(module, found)};
}

// The native controls (the edit box, the menu) want OLE on the thread.
PlatformScope::PlatformScope() : entered(SUCCEEDED(OleInitialize(nullptr))) {}

PlatformScope::~PlatformScope()
{
    if (entered)
        OleUninitialize();
}

std::unique_ptr<PlatformFrame> createPlatformFrame(CFrame& frame, void* parent, const CRect& size)
{
    return std::make_unique<Win32Frame>(frame, parent, size);
}

} // namespace gui
