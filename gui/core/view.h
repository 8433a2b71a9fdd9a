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
// host hears about (the control's tag).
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

enum class MouseResult { notHandled, handled };

class CView {
public:
    explicit CView(const CRect& size) : size(size) {}
    virtual ~CView() = default;
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    virtual void draw(CDrawContext&) {}
    const CRect& getViewSize() const { return size; }

    // Marks the view for drawing at the frame's next idle. Drawing itself
    // happens only there, on the user-interface thread.
    void setDirty(bool state = true) { dirty = state; }
    bool isDirty() const { return dirty; }
    // A transparent view draws nothing behind its picture or text.
    void setTransparency(bool state) { transparent = state; }
    bool getTransparency() const { return transparent; }

    void attached(CFrame* owner) { frame = owner; }
    CFrame* getFrame() const { return frame; }

    virtual MouseResult onMouseDown(CPoint, int32_t) { return MouseResult::notHandled; }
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
class CFrame : public CView {
public:
    CFrame(const CRect& size, void* parentWindow, VSTGUIEditorInterface* editor);
    ~CFrame() override;

    // Whether the native window opened.
    bool isOpen() const;
    VSTGUIEditorInterface* getEditor() const { return editor; }

    void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return background; }
    // Takes ownership.
    bool addView(CView* view);
    int32_t getNbViews() const { return static_cast<int32_t>(views.size()); }
    CView* getView(int32_t index) const;

    // Takes ownership; null removes (and deletes) the current one.
    void setModalView(CView* view);
    CView* getModalView() const { return modal.get(); }

    // Draws what was marked dirty and handles pending input.
    void idle();
    // Everything needs drawing (the window was exposed).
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
    CView* viewAt(CPoint where) const;

    VSTGUIEditorInterface* editor;
    CBitmap* background = nullptr;
    std::vector<std::unique_ptr<CView>> views;
    std::unique_ptr<CView> modal;
    // A modal view removed from inside its own input handler lives until
    // the next idle.
    std::unique_ptr<CView> retiredModal;
    CView* mouseOwner = nullptr;  // the view that took the last press, until release
    CView* focus = nullptr;       // the view that took the last click, for keys
    std::unique_ptr<PlatformFrame> platform;
};

} // namespace gui
