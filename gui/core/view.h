// The view tree: views that draw themselves into a CDrawContext, controls
// that carry a value and a tag and tell a listener when the user changes
// them, and the frame that owns them, draws what changed and routes input.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/core/bitmap.h"
#include "gui/core/geometry.h"
#include "gui/core/platform.h"

namespace gui {

class CControl;
class CFrame;

// How knobs follow a drag; one mode for the whole process.
enum KnobMode : int32_t {
    kCircularMode = 0,
    kRelativCircularMode = 1,
    kLinearMode = 2,
};
void setGlobalKnobMode(int32_t mode);
int32_t getGlobalKnobMode();

// What a frame needs of the editor that owns it: the edit gestures that the
// host hears about, by parameter index (a control's tag, unless its
// listener brackets a change of its own).
class VSTGUIEditorInterface {
public:
    virtual ~VSTGUIEditorInterface() = default;
    virtual void beginEdit(int32_t tag) = 0;
    virtual void endEdit(int32_t tag) = 0;
};

class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
};

// What a view answers a button press with: `captured` keeps the mouse on
// it (moves and the release go to it wherever the pointer is) until the
// button is released.
enum class MouseResult { notCaptured, captured };

class CView {
public:
    explicit CView(const CRect& size) : size(size) {}
    virtual ~CView() = default;
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    virtual void draw(CDrawContext&) {}
    const CRect& getViewSize() const { return size; }

    // Marks the view for drawing: the frame's window is told at once and
    // draws it from its own event handling (X11: the end of the
    // processEvents in progress or the next idle; Windows: WM_PAINT from
    // the host's message loop, however rarely the host idles). On the
    // user-interface thread only, as drawing is.
    void setDirty(bool state = true);
    // Marked, and not drawn since.
    bool isDirty() const { return dirty; }
    // A transparent view draws nothing behind its picture or text.
    void setTransparency(bool state) { transparent = state; }
    bool getTransparency() const { return transparent; }

    void attached(CFrame* owner) { frame = owner; }
    CFrame* getFrame() const { return frame; }

    virtual MouseResult onMouseDown(CPoint, int32_t) { return MouseResult::notCaptured; }
    virtual void onMouseMoved(CPoint, int32_t) {}
    virtual void onMouseUp(CPoint, int32_t) {}
    virtual bool onWheel(CPoint, float, int32_t) { return false; }
    virtual bool onKeyDown(const KeyEvent&) { return false; }

protected:
    CRect size;
    CFrame* frame = nullptr;
    bool dirty = false;
    bool transparent = false;
};

class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background = nullptr);
    ~CControl() override;

    virtual void setValue(float newValue) { value = newValue; }
    float getValue() const { return value; }
    void setDefaultValue(float v) { defaultValue = v; }
    float getDefaultValue() const { return defaultValue; }
    int32_t getTag() const { return tag; }
    CControlListener* getListener() const { return listener; }
    CBitmap* getBackground() const { return background; }
    void setBackground(CBitmap* bitmap);

    // Bracket a user gesture for the host.
    void beginEdit();
    void endEdit();

protected:
    // Tells the listener, as a user's change does.
    void notify();

    CControlListener* listener;
    int32_t tag;
    float value = 0.0f;
    float defaultValue = 0.5f;
    CBitmap* background = nullptr;
};

// The editor's root view: owns its views (drawn in the order added, later
// over earlier), draws the background image under them, holds at most one
// modal view that takes every click, and owns the native window.
//
// Made with new and ended with close(), never deleted by its owner: a host
// may close the editor from inside a callback that a control's input
// handler made, and that handler, the frame and the backend that called it
// must outlive the call. Every entry point through which input arrives
// (the backend's event handling, idle, keys from the host) holds a
// DispatchScope; a frame closed inside one goes when the outermost returns.
class CFrame : public CView {
public:
    CFrame(const CRect& size, void* parentWindow, VSTGUIEditorInterface* editor);

    // Input is being handled for as long as one of these lives.
    class DispatchScope {
    public:
        explicit DispatchScope(CFrame& frame) : frame(frame) { ++frame.dispatches; }
        // The outermost scope of a closed frame deletes it: nothing may
        // touch the frame or its backend after this returns.
        ~DispatchScope();
        DispatchScope(const DispatchScope&) = delete;
        DispatchScope& operator=(const DispatchScope&) = delete;

    private:
        CFrame& frame;
    };

    // Ends the gestures in progress (the host hears each end), hides the
    // window and stops drawing and input at once; the frame is deleted now,
    // or when the input being handled returns. The caller's pointer is
    // dead after this.
    void close();
    bool isClosing() const { return closing; }

    // Whether the native window opened.
    bool isOpen() const;
    VSTGUIEditorInterface* getEditor() const { return editor; }
    // The backend (for tests of the headless one).
    PlatformFrame* getPlatformFrame() const { return platform.get(); }

    // A user's edit of parameter `index`, told to the editor. The frame
    // keeps the gestures in progress, so that each one that began ends
    // once, also when the frame closes under it.
    void beginEdit(int32_t index);
    void endEdit(int32_t index);

    void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return background; }
    // Takes ownership.
    bool addView(CView* view);
    int32_t getNbViews() const { return static_cast<int32_t>(views.size()); }
    CView* getView(int32_t index) const;

    // Takes ownership; null removes (and deletes) the current one.
    void setModalView(CView* view);
    CView* getModalView() const { return modal.get(); }

    // Handles pending input and draws what was marked dirty (where the
    // backend does its work from idle). Nothing while input is being
    // handled: the host may idle from inside a callback.
    void idle();
    // The area needs drawing; the backend is told at once.
    void invalidate(const CRect& rect);

    // Called by the backend: drawing and the input it receives.
    void drawRect(CDrawContext& context, const CRect& area);
    void mouseDown(CPoint where, int32_t buttons);
    void mouseMoved(CPoint where, int32_t buttons);
    void mouseUp(CPoint where, int32_t buttons);
    void wheel(CPoint where, float distance, int32_t buttons);
    // Keys go to the view that took the last click.
    bool keyDown(const KeyEvent& key);

    // Through the backend, for the controls (see PlatformFrame).
    bool popupMenu(CPoint where, const std::vector<std::string>& entries, int32_t checked, CFont font,
                   std::function<void(int32_t)> chosen);
    bool editText(const CRect& rect, const std::string& text, CFont font,
                  std::function<void(const std::string&)> done);

private:
    ~CFrame() override;
    CView* viewAt(CPoint where) const;

    VSTGUIEditorInterface* editor;
    CBitmap* background = nullptr;
    std::vector<std::unique_ptr<CView>> views;
    std::unique_ptr<CView> modal;
    // A modal view removed from inside its own input handler lives until
    // the outermost dispatch returns.
    std::unique_ptr<CView> retiredModal;
    CView* mouseOwner = nullptr;  // the view that took the last press, until release
    CView* focus = nullptr;       // the view that took the last click, for keys
    std::vector<int32_t> openGestures;  // begun and not yet ended, oldest first
    int32_t dispatches = 0;             // DispatchScopes alive
    bool closing = false;
    std::unique_ptr<PlatformFrame> platform;
};

} // namespace gui
