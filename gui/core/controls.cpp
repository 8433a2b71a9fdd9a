#include "gui/core/controls.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gui {

namespace {

float clampUnit(float v)
{
    // NaN goes to 0 rather than through std::clamp's comparisons.
    return v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
}

// Whole range in 200 pixels of drag, 300 with Shift.
constexpr float kLinearRange = 200.0f;
constexpr float kZoomFactor = 1.5f;
// Circular knobs: value 0 at half past seven, 1 at half past four, turning
// clockwise through 270 degrees.
constexpr double kStartAngle = 225.0;
constexpr double kRangeAngle = 270.0;

} // namespace

// --- CAnimKnob -------------------------------------------------------------------

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                     int32_t heightOfOneImage, CBitmap* background, CPoint offset)
    : CControl(size, listener, tag, background), subPixmaps(subPixmaps), heightOfOneImage(heightOfOneImage),
      offset(offset)
{
}

int32_t CAnimKnob::pictureIndex() const
{
    if (subPixmaps <= 1)
        return 0;
    const double index = std::floor(static_cast<double>(clampUnit(value)) * (subPixmaps - 1));
    return std::clamp(static_cast<int32_t>(index), 0, subPixmaps - 1);
}

void CAnimKnob::draw(CDrawContext& context)
{
    if (background != nullptr)
        context.drawBitmap(*background, size, {offset.x, offset.y + pictureIndex() * heightOfOneImage});
}

void CAnimKnob::change(float newValue)
{
    newValue = clampUnit(newValue);
    if (newValue == value)
        return;
    value = newValue;
    setDirty();
    notify();
}

float CAnimKnob::valueAtAngle(CPoint where) const
{
    const double cx = (size.left + size.right) * 0.5, cy = (size.top + size.bottom) * 0.5;
    const double degrees = std::atan2(cy - where.y, where.x - cx) * 180.0 / 3.141592653589793;
    double turned = std::fmod(kStartAngle - degrees + 360.0, 360.0);
    // Below the knob, between the two ends: the nearer end.
    if (turned > kRangeAngle)
        turned = turned - kRangeAngle < (360.0 - kRangeAngle) / 2 ? kRangeAngle : 0.0;
    return static_cast<float>(turned / kRangeAngle);
}

MouseResult CAnimKnob::onMouseDown(CPoint where, int32_t buttons)
{
    if ((buttons & kLButton) == 0)
        return MouseResult::notCaptured;
    beginEdit();
    if (buttons & kControl) {
        change(getDefaultValue());
        endEdit();
        return MouseResult::notCaptured;
    }
    dragging = true;
    // Alt uses the other mode than the process-wide one.
    const bool linear = getGlobalKnobMode() == kLinearMode;
    circular = (buttons & kAlt) ? linear : !linear;
    dragStart = where;
    dragStartValue = value;
    if (circular)
        change(valueAtAngle(where));
    return MouseResult::captured;
}

void CAnimKnob::onMouseMoved(CPoint where, int32_t buttons)
{
    if (!dragging)
        return;
    if (circular) {
        change(valueAtAngle(where));
        return;
    }
    const float range = (buttons & kShift) ? kLinearRange * kZoomFactor : kLinearRange;
    // Right and up raise the value.
    const float moved = static_cast<float>((where.x - dragStart.x) + (dragStart.y - where.y));
    change(dragStartValue + moved / range);
}

void CAnimKnob::onMouseUp(CPoint, int32_t)
{
    if (!dragging)
        return;
    dragging = false;
    endEdit();
}

bool CAnimKnob::onWheel(CPoint, float distance, int32_t buttons)
{
    beginEdit();
    change(value + distance * ((buttons & kShift) ? 0.01f : 0.1f));
    endEdit();
    return true;
}

bool CAnimKnob::onKeyDown(const KeyEvent& key)
{
    float direction = 0.0f;
    if (key.key == VirtualKey::up || key.key == VirtualKey::right)
        direction = 1.0f;
    else if (key.key == VirtualKey::down || key.key == VirtualKey::left)
        direction = -1.0f;
    else
        return false;
    return onWheel({}, direction, key.modifiers);
}

// --- COnOffButton ------------------------------------------------------------------

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                           int32_t style)
    : CControl(size, listener, tag, background), style(style)
{
}

void COnOffButton::draw(CDrawContext& context)
{
    if (background == nullptr)
        return;
    const int32_t half = background->getHeight() / 2;
    context.drawBitmap(*background, size, {0, value != 0.0f ? half : 0});
}

MouseResult COnOffButton::onMouseDown(CPoint, int32_t buttons)
{
    if ((buttons & kLButton) == 0)
        return MouseResult::notCaptured;
    beginEdit();
    // Any value below 1 (truncated to 0) switches on; anything else off.
    value = std::trunc(value) == 0.0f ? 1.0f : 0.0f;
    // Redrawn before the listener hears of it (style 0).
    setDirty();
    notify();
    endEdit();
    return MouseResult::notCaptured;
}

// --- CTextEdit ----------------------------------------------------------------------

CTextEdit::CTextEdit(const CRect& size, CControlListener* listener, int32_t tag, const char* text,
                     CBitmap* background, int32_t style)
    : CParamDisplay(size, listener, tag, background), style(style)
{
    setText(text);
}

void CTextEdit::setText(const char* text)
{
    const size_t length = text != nullptr ? strnlen(text, kMaxText) : 0;
    if (length > 0)
        std::memcpy(content.data(), text, length);
    content[length] = '\0';
    setDirty();
}

void CTextEdit::getText(char* out) const
{
    if (out != nullptr)
        std::memcpy(out, content.data(), std::strlen(content.data()) + 1);
}

MouseResult CTextEdit::onMouseDown(CPoint, int32_t buttons)
{
    if ((buttons & kLButton) == 0 || frame == nullptr)
        return MouseResult::notCaptured;
    frame->editText(size, content.data(), font, [this](const std::string& edited) {
        if (edited == content.data())
            return;
        setText(edited.c_str());
        // No gesture of its own: the listener knows whether the text is a
        // value and of which parameter, and brackets that change itself.
        notify();
    });
    return MouseResult::notCaptured;
}

void CParamDisplay::drawText(CDrawContext& context, const char* text)
{
    if (!transparent)
        context.fillRect(size, backColor);
    if (text != nullptr)
        context.drawString(text, size, font, fontColor, TextAlign::center);
}

void CTextEdit::draw(CDrawContext& context)
{
    drawText(context, content.data());
}

// --- COptionMenu ----------------------------------------------------------------------

COptionMenu::COptionMenu(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                         CBitmap* whenClicked, int32_t style)
    : CParamDisplay(size, listener, tag, background), backgroundWhenClicked(whenClicked), style(style)
{
    if (backgroundWhenClicked != nullptr)
        backgroundWhenClicked->remember();
}

COptionMenu::~COptionMenu()
{
    if (backgroundWhenClicked != nullptr)
        backgroundWhenClicked->forget();
}

bool COptionMenu::addEntry(const char* text)
{
    entries.emplace_back(text != nullptr ? text : "");
    setDirty();
    return true;
}

bool COptionMenu::setEntry(int32_t index, const char* text)
{
    if (index < 0 || index >= getNbEntries())
        return false;
    entries[static_cast<size_t>(index)] = text != nullptr ? text : "";
    setDirty();
    return true;
}

const char* COptionMenu::getEntry(int32_t index) const
{
    return index >= 0 && index < getNbEntries() ? entries[static_cast<size_t>(index)].c_str() : nullptr;
}

bool COptionMenu::setCurrent(int32_t index)
{
    if (index < 0 || index >= getNbEntries())
        return false;
    current = index;
    value = static_cast<float>(index);
    setDirty();
    return true;
}

MouseResult COptionMenu::onMouseDown(CPoint, int32_t buttons)
{
    if ((buttons & kLButton) == 0 || frame == nullptr || entries.empty())
        return MouseResult::notCaptured;
    const int32_t checked = (style & kCheckStyle) != 0 ? current : -1;
    frame->popupMenu({size.left, size.bottom}, entries, checked, font, [this](int32_t index) {
        beginEdit();
        setCurrent(index);
        notify();
        endEdit();
    });
    return MouseResult::notCaptured;
}

void COptionMenu::draw(CDrawContext& context)
{
    drawText(context, getEntry(current));
}

// --- CSplashScreen -----------------------------------------------------------------

namespace {

// The shown image; a click on it hides it again.
class SplashPanel : public CView {
public:
    SplashPanel(const CRect& size, CBitmap* bitmap, CPoint offset, CSplashScreen& owner)
        : CView(size), bitmap(bitmap), offset(offset), owner(owner)
    {
        bitmap->remember();
    }
    ~SplashPanel() override { bitmap->forget(); }
    void draw(CDrawContext& context) override { context.drawBitmap(*bitmap, size, offset); }
    MouseResult onMouseDown(CPoint, int32_t buttons) override
    {
        if (buttons & kLButton)
            owner.unSplash();
        return MouseResult::notCaptured;
    }

private:
    CBitmap* bitmap;
    CPoint offset;
    CSplashScreen& owner;
};

} // namespace

CSplashScreen::CSplashScreen(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                             const CRect& displayRect, CPoint offset)
    : CControl(size, listener, tag, background), displayRect(displayRect), offset(offset)
{
}

MouseResult CSplashScreen::onMouseDown(CPoint, int32_t buttons)
{
    if ((buttons & kLButton) == 0 || frame == nullptr || background == nullptr)
        return MouseResult::notCaptured;
    value = 1.0f;
    frame->setModalView(new SplashPanel(displayRect, background, offset, *this));
    notify();
    return MouseResult::notCaptured;
}

void CSplashScreen::unSplash()
{
    value = 0.0f;
    if (frame != nullptr) {
        frame->setModalView(nullptr);
        frame->invalidate(frame->getViewSize());
    }
    notify();
}

} // namespace gui
