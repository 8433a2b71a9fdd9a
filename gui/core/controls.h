// The controls of a bitmap panel: a knob drawn as one of a strip of
// pictures, a two-picture switch, a text field, a menu that shows its
// current entry, and a click area that shows an image as a modal panel.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "gui/core/view.h"

namespace gui {

// Shows picture floor(value x (pictures - 1)) of a vertical strip.
class CAnimKnob : public CControl {
public:
    CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
              int32_t heightOfOneImage, CBitmap* background, CPoint offset);

    void draw(CDrawContext& context) override;
    int32_t pictureIndex() const;

    MouseResult onMouseDown(CPoint where, int32_t buttons) override;
    void onMouseMoved(CPoint where, int32_t buttons) override;
    void onMouseUp(CPoint where, int32_t buttons) override;
    bool onWheel(CPoint where, float distance, int32_t buttons) override;

    // Keys forwarded by the host: up and right raise the value by 0.1
    // (0.01 with Shift).
    bool onKeyDown(const KeyEvent& key) override;

private:
    float valueAtAngle(CPoint where) const;
    void change(float newValue);

    int32_t subPixmaps;
    int32_t heightOfOneImage;
    CPoint offset;
    // The drag in progress.
    bool dragging = false;
    bool circular = false;
    CPoint dragStart;
    float dragStartValue = 0.0f;
};

// Upper picture while the value is 0, lower picture otherwise; a click
// toggles between 0 and 1.
class COnOffButton : public CControl {
public:
    COnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                 int32_t style = 0);
    void draw(CDrawContext& context) override;
    MouseResult onMouseDown(CPoint where, int32_t buttons) override;

private:
    int32_t style;
};

// A control that shows one line of text: its font, colours and the
// drawing of the line (centred; the back colour unless transparent).
class CParamDisplay : public CControl {
public:
    using CControl::CControl;

    void setFont(CFont newFont)
    {
        font = newFont;
        setDirty();
    }
    CFont getFont() const { return font; }
    void setFontColor(CColor color)
    {
        fontColor = color;
        setDirty();
    }
    CColor getFontColor() const { return fontColor; }
    void setBackColor(CColor color)
    {
        backColor = color;
        setDirty();
    }

protected:
    void drawText(CDrawContext& context, const char* text);

    CFont font = kSystemFont;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
};

// A one-line text; the user edits it in place (the backend's text box).
class CTextEdit : public CParamDisplay {
public:
    static constexpr size_t kMaxText = 255;

    CTextEdit(const CRect& size, CControlListener* listener, int32_t tag, const char* text = nullptr,
              CBitmap* background = nullptr, int32_t style = 0);
    void draw(CDrawContext& context) override;
    // A click opens the text box; the listener hears of the edit only when
    // it ended with a text other than the one shown. No edit gesture: the
    // listener brackets what the text changes.
    MouseResult onMouseDown(CPoint where, int32_t buttons) override;

    // Keeps at most kMaxText characters.
    void setText(const char* text);
    // Copies the text with its terminator into `out` (room for kMaxText + 1).
    void getText(char* out) const;
    const char* text() const { return content.data(); }


private:
    std::array<char, kMaxText + 1> content{};
    int32_t style;
};

// Shows the text of its current entry; choosing from the pop-up list (the
// backend's) makes another entry current.
class COptionMenu : public CParamDisplay {
public:
    static constexpr int32_t kCheckStyle = 1024;

    COptionMenu(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background = nullptr,
                CBitmap* backgroundWhenClicked = nullptr, int32_t style = 0);
    ~COptionMenu() override;
    void draw(CDrawContext& context) override;
    // A click opens the list of entries at the lower-left corner.
    MouseResult onMouseDown(CPoint where, int32_t buttons) override;

    bool addEntry(const char* text);
    // Replaces the text of an existing entry.
    bool setEntry(int32_t index, const char* text);
    const char* getEntry(int32_t index) const;
    int32_t getNbEntries() const { return static_cast<int32_t>(entries.size()); }
    // Refuses an index outside the entries and keeps the current one.
    bool setCurrent(int32_t index);
    int32_t getCurrent() const { return current; }
    int32_t getStyle() const { return style; }

    CColor getBackColor() const { return backColor; }

private:
    std::vector<std::string> entries;
    int32_t current = 0;
    CBitmap* backgroundWhenClicked = nullptr;
    int32_t style;
};

// An invisible click area: a click shows `bitmap` in `displayRect` as the
// frame's modal view (value 1); a click on that view hides it (value 0).
// The listener hears of both.
class CSplashScreen : public CControl {
public:
    CSplashScreen(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                  const CRect& displayRect, CPoint offset);
    MouseResult onMouseDown(CPoint where, int32_t buttons) override;
    const CRect& getDisplayRect() const { return displayRect; }

    // Called by the modal panel when it is clicked.
    void unSplash();

private:
    CRect displayRect;
    CPoint offset;
};

} // namespace gui
