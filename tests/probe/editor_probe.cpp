// korvane_editor_probe: opens a plug-in DLL's editor as a Windows host does
// (a top-level window, effEditGetRect, effEditOpen with its handle,
// effEditIdle from the message loop) and plays a script of user input at
// it through SendInput, so that the Win32 editor can be checked under Wine.
//
//   korvane_editor_probe PLUGIN.dll SCRIPT
//
// Script lines (blank and # lines are skipped):
//   wait SECONDS        run the message loop and idle for a while
//   await menu|edit     ... until a menu shows, or an edit box has the
//                       keyboard focus (at most 30 s)
//   await reacted       ... until the host has made its react (below)
//   await param INDEX VALUE
//                       ... until the plug-in's parameter has that value:
//                       the input before it has been handled, however
//                       busy the machine (at most 30 s)
//   click X Y           a left click at X,Y in the editor
//   drag X Y X2 Y2      a left-button drag from X,Y to X2,Y2
//   type TEXT           the characters of TEXT, as keystrokes
//   key NAME            Return, Escape, Up, Down, Left or Right
//   screenshot FILE     the editor's pixels as a PNG
//   screen FILE HEIGHT  the screen's, from the editor's top-left corner
//   print               every parameter's value and text
//   resources           GDI objects, window objects and handles in use
//   reopen COUNT        closes and reopens the editor COUNT times
//   idle on|off         whether the host calls effEditIdle (off: a host
//                       that idles rarely, or not while the mouse is down)
//   react close|reopen begin|automate|end
//                       the host closes the editor (and opens it again)
//                       from inside its next callback of that kind, and
//                       prints "reacted close|reopen"
//
// What the host hears (automation and edit gestures) is printed as it
// happens: "automate INDEX VALUE", "begin INDEX", "end INDEX".
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/vst2.h"

namespace {

using EntryPoint = AEffect*(VSTCALLBACK*)(audioMasterCallback);

struct Session {
    AEffect* effect = nullptr;
    HWND host = nullptr;
    bool open = false;
    bool idling = true;
    std::string reaction;  // what the host does inside its next callback of kind reactOn
    int32_t reactOn = 0;
    std::vector<std::string> script;
    size_t next = 0;
    DWORD waitUntil = 0;
    std::string awaited;  // a condition the script waits for, or none
    int32_t awaitedIndex = 0;  // await param: the parameter and its value
    float awaitedValue = 0.0f;
    DWORD awaitedSince = 0;
    int failures = 0;
};

Session session;

intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr)
{
    return session.effect->dispatcher(session.effect, opcode, index, value, ptr, 0.0f);
}

HWND editorWindow()
{
    return GetWindow(session.host, GW_CHILD);
}

void openEditor()
{
    dispatch(effEditOpen, 0, 0, session.host);
    session.open = true;
}

void closeEditor()
{
    dispatch(effEditClose);
    session.open = false;
}

intptr_t VSTCALLBACK hostCallback(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float value)
{
    switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterGetSampleRate: return 44100;
    case audioMasterAutomate: std::printf("automate %d %.6f\n", index, static_cast<double>(value)); break;
    case audioMasterBeginEdit: std::printf("begin %d\n", index); break;
    case audioMasterEndEdit: std::printf("end %d\n", index); break;
    default: break;
    }
    std::fflush(stdout);
    if (!session.reaction.empty() && opcode == session.reactOn) {
        const std::string reaction = session.reaction;
        session.reaction.clear();
        closeEditor();
        if (reaction == "reopen")
            openEditor();
        std::printf("reacted %s\n", reaction.c_str());
        std::fflush(stdout);
    }
    return 0;
}

void sendMouse(int x, int y, DWORD flags)
{
    POINT at{x, y};
    ClientToScreen(editorWindow(), &at);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    SendInput(1, &input, sizeof input);
}

void sendKey(WORD key, wchar_t character)
{
    INPUT inputs[2]{};
    for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.wScan = character;
        input.ki.dwFlags = character != 0 ? KEYEVENTF_UNICODE : 0;
    }
    inputs[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof inputs[0]);
}

// Pixels of `source` (a device context) from x,y as a PNG.
bool writeShot(const std::string& path, HDC source, int x, int y, int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HDC memory = CreateCompatibleDC(nullptr);
    const HBITMAP shot = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(memory, shot);
    BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    GdiFlush();
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    const auto* pixels = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        rgba[4 * i] = static_cast<uint8_t>(pixels[i] >> 16);
        rgba[4 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgba[4 * i + 2] = static_cast<uint8_t>(pixels[i]);
        rgba[4 * i + 3] = 0xFF;
    }
    SelectObject(memory, previous);
    DeleteObject(shot);
    DeleteDC(memory);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

// What the editor's window shows, once what it was asked to draw is
// drawn: the host's idle (when it idles) and then the paint that is due,
// at once rather than whenever the message loop gets to it.
bool screenshot(const std::string& path)
{
    if (session.open && session.idling)
        dispatch(effEditIdle);
    const HWND editor = editorWindow();
    RedrawWindow(editor, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT r{};
    GetClientRect(editor, &r);
    const HDC window = GetDC(editor);
    const bool written = writeShot(path, window, 0, 0, r.right, r.bottom);
    ReleaseDC(editor, window);
    return written;
}

// The screen from the editor's top-left corner down by `height` pixels:
// the editor with a menu that opened below it.
bool screenArea(const std::string& path, int height)
{
    const HWND editor = editorWindow();
    RECT r{};
    GetClientRect(editor, &r);
    POINT corner{0, 0};
    ClientToScreen(editor, &corner);
    const HDC screen = GetDC(nullptr);
    const bool written = writeShot(path, screen, corner.x, corner.y, r.right, height);
    ReleaseDC(nullptr, screen);
    return written;
}

void printParameters()
{
    for (int32_t i = 0; i < session.effect->numParams; ++i) {
        char text[64] = {};
        dispatch(effGetParamDisplay, i, 0, text);
        std::printf("param %d %.6f %s\n", i, static_cast<double>(session.effect->getParameter(session.effect, i)),
                    text);
    }
}

BOOL CALLBACK countWindow(HWND window, LPARAM count)
{
    ++*reinterpret_cast<DWORD*>(count);
    EnumChildWindows(window, countWindow, count);
    return TRUE;
}

// GDI objects, windows and kernel handles in use. Windows counts the first
// two for GetGuiResources; Wine answers 0 there, so under Wine the GDI
// objects are counted by asking each index of its handle table for an
// object type (Wine takes an index without its upper bits as the handle),
// and the windows by enumerating this thread's.
void printResources()
{
    const HANDLE self = GetCurrentProcess();
    DWORD gdi = GetGuiResources(self, GR_GDIOBJECTS);
    DWORD user = GetGuiResources(self, GR_USEROBJECTS);
    const char* how = "GetGuiResources";
    if (gdi == 0) {
        how = "counted";
        for (uintptr_t index = 1; index < 0x10000; ++index)
            gdi += GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0 ? 1 : 0;
        EnumThreadWindows(GetCurrentThreadId(), countWindow, reinterpret_cast<LPARAM>(&user));
    }
    DWORD handles = 0;
    GetProcessHandleCount(self, &handles);
    std::printf("resources gdi %lu user %lu handles %lu (%s)\n", gdi, user, handles, how);
}

WORD keyNamed(const std::string& name)
{
    if (name == "Return")
        return VK_RETURN;
    if (name == "Escape")
        return VK_ESCAPE;
    if (name == "Up")
        return VK_UP;
    if (name == "Down")
        return VK_DOWN;
    if (name == "Left")
        return VK_LEFT;
    if (name == "Right")
        return VK_RIGHT;
    return 0;
}

// One script step; false when the script is over.
bool step()
{
    while (session.next < session.script.size()) {
        std::istringstream line(session.script[session.next++]);
        std::string verb;
        if (!(line >> verb) || verb[0] == '#')
            continue;
        if (verb == "await") {
            line >> session.awaited;
            if (session.awaited == "param")
                line >> session.awaitedIndex >> session.awaitedValue;
            session.awaitedSince = GetTickCount();
            return true;
        }
        if (verb == "wait") {
            double seconds = 0;
            line >> seconds;
            session.waitUntil = GetTickCount() + static_cast<DWORD>(seconds * 1000.0);
            return true;
        }
        if (verb == "click") {
            int x = 0, y = 0;
            line >> x >> y;
            sendMouse(x, y, 0);
            sendMouse(x, y, MOUSEEVENTF_LEFTDOWN);
            sendMouse(x, y, MOUSEEVENTF_LEFTUP);
        } else if (verb == "drag") {
            // Down, moves in ten steps, up.
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            line >> x0 >> y0 >> x1 >> y1;
            sendMouse(x0, y0, 0);
            sendMouse(x0, y0, MOUSEEVENTF_LEFTDOWN);
            for (int i = 1; i <= 10; ++i)
                sendMouse(x0 + (x1 - x0) * i / 10, y0 + (y1 - y0) * i / 10, 0);
            sendMouse(x1, y1, MOUSEEVENTF_LEFTUP);
        } else if (verb == "type") {
            std::string text;
            line >> text;
            for (char c : text)
                sendKey(0, static_cast<wchar_t>(c));
        } else if (verb == "key") {
            std::string name;
            line >> name;
            if (keyNamed(name) == 0) {
                std::fprintf(stderr, "korvane_editor_probe: unknown key %s\n", name.c_str());
                ++session.failures;
            }
            sendKey(keyNamed(name), 0);
        } else if (verb == "screenshot") {
            std::string path;
            line >> path;
            if (!screenshot(path)) {
                std::fprintf(stderr, "korvane_editor_probe: cannot write %s\n", path.c_str());
                ++session.failures;
            }
        } else if (verb == "screen") {
            std::string path;
            int height = 0;
            line >> path >> height;
            if (height <= 0 || !screenArea(path, height)) {
                std::fprintf(stderr, "korvane_editor_probe: cannot write %s\n", path.c_str());
                ++session.failures;
            }
        } else if (verb == "print") {
            printParameters();
        } else if (verb == "resources") {
            printResources();
        } else if (verb == "idle") {
            std::string state;
            line >> state;
            session.idling = state != "off";
        } else if (verb == "react") {
            std::string reaction, call;
            line >> reaction >> call;
            const int32_t opcode = call == "begin"      ? audioMasterBeginEdit
                                   : call == "automate" ? audioMasterAutomate
                                   : call == "end"      ? audioMasterEndEdit
                                                        : -1;
            if ((reaction != "close" && reaction != "reopen") || opcode < 0) {
                std::fprintf(stderr, "korvane_editor_probe: cannot react %s %s\n", reaction.c_str(), call.c_str());
                ++session.failures;
            } else {
                session.reaction = reaction;
                session.reactOn = opcode;
            }
        } else if (verb == "reopen") {
            int count = 0;
            line >> count;
            for (int i = 0; i < count; ++i) {
                closeEditor();
                openEditor();
                dispatch(effEditIdle);
            }
        } else {
            std::fprintf(stderr, "korvane_editor_probe: unknown step %s\n", verb.c_str());
            ++session.failures;
        }
        std::fflush(stdout);
    }
    return false;
}

bool awaitedHolds()
{
    if (session.awaited == "menu") {
        const HWND menu = FindWindowW(L"#32768", nullptr);
        return menu != nullptr && IsWindowVisible(menu);
    }
    if (session.awaited == "edit") {
        wchar_t name[16] = {};
        const HWND focus = GetFocus();
        return focus != nullptr && GetClassNameW(focus, name, 16) > 0 && _wcsicmp(name, L"Edit") == 0;
    }
    if (session.awaited == "reacted")
        return session.reaction.empty();
    if (session.awaited == "param") {
        const float value = session.effect->getParameter(session.effect, session.awaitedIndex);
        return std::fabs(value - session.awaitedValue) < 1e-6f;
    }
    std::fprintf(stderr, "korvane_editor_probe: cannot await %s\n", session.awaited.c_str());
    ++session.failures;
    return true;
}

// The host's idle and the script both run from a timer: timers keep coming
// while a menu runs its own message loop.
void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD)
{
    if (session.open && session.idling)
        dispatch(effEditIdle);
    if (static_cast<int32_t>(GetTickCount() - session.waitUntil) < 0)
        return;
    if (!session.awaited.empty()) {
        if (!awaitedHolds()) {
            if (GetTickCount() - session.awaitedSince < 30000)
                return;
            std::fprintf(stderr, "korvane_editor_probe: no %s after 30 s\n", session.awaited.c_str());
            ++session.failures;
        }
        session.awaited.clear();
    }
    if (!step())
        PostQuitMessage(0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvane_editor_probe PLUGIN.dll SCRIPT\n");
        return 2;
    }
    std::ifstream in(argv[2]);
    for (std::string line; std::getline(in, line);)
        session.script.push_back(line);
    if (session.script.empty()) {
        std::fprintf(stderr, "korvane_editor_probe: cannot read %s\n", argv[2]);
        return 2;
    }
    const HMODULE module = LoadLibraryA(argv[1]);
    const auto entry = module != nullptr ? reinterpret_cast<EntryPoint>(
                                               reinterpret_cast<void*>(GetProcAddress(module, "VSTPluginMain")))
                                         : nullptr;
    session.effect = entry != nullptr ? entry(hostCallback) : nullptr;
    if (session.effect == nullptr) {
        std::fprintf(stderr, "korvane_editor_probe: cannot load %s\n", argv[1]);
        return 1;
    }
    dispatch(effOpen);
    ERect* rect = nullptr;
    if (dispatch(effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr) {
        std::fprintf(stderr, "korvane_editor_probe: the plug-in has no editor rectangle\n");
        return 1;
    }
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    std::printf("rect %d %d\n", width, height);

    WNDCLASSW hostClass{};
    hostClass.lpfnWndProc = DefWindowProcW;
    hostClass.hInstance = GetModuleHandleW(nullptr);
    hostClass.lpszClassName = L"KorvaneProbeHost";
    RegisterClassW(&hostClass);
    RECT outer{0, 0, width, height};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    AdjustWindowRect(&outer, style, FALSE);
    session.host = CreateWindowW(L"KorvaneProbeHost", L"korvane editor probe", style | WS_CLIPCHILDREN, 20, 20,
                                 outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                 hostClass.hInstance, nullptr);
    ShowWindow(session.host, SW_SHOW);
    SetForegroundWindow(session.host);
    openEditor();
    RECT inner{};
    GetClientRect(editorWindow(), &inner);
    std::printf("editor %ld %ld\n", inner.right, inner.bottom);
    std::fflush(stdout);

    SetTimer(nullptr, 0, 20, tick);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (session.open)
        closeEditor();
    DestroyWindow(session.host);
    dispatch(effClose);
    return session.failures == 0 ? 0 : 1;
}
