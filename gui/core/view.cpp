#include "gui/core/view.h"

#include <atomic>
#include <utility>

namespace gui {

namespace {
// Process-wide, as hosts expect of this library; read and written on the
// user-interface thread, atomic only so that two editors never tear it.
std::atomic<int32_t> knobMode{kCircularMode};
} // namespace

void setGlobalKnobMode(int32_t mode)
{
    knobMode.store(mode, std::memory_order_relaxed);
}

int32_t getGlobalKnobMode()
{
    return knobMode.load(std::memory_order_relaxed);
}

int32_t fontPixelSize(CFont font)
{
    switch (font) {
    case kNormalFontVeryBig: return 18;
    case kNormalFontBig: return 14;
    case kNormalFont: return 12;
    case kNormalFontSmall: return 11;
    case kSystemFont: break;
    }
    return 12;
}

// --- CControl ---------------------------------------------------------------

CControl::CControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background)
    : CView(size), listener(listener), tag(tag)
{
    setBackground(background);
}

CControl::~CControl()
{
    if (background != nullptr)
        background->forget();
}

void CControl::setBackground(CBitmap* bitmap)
{
    holdBitmap(background, bitmap);
    setDirty();
}

void CControl::beginEdit()
{
    if (frame != nullptr && frame->getEditor() != nullptr)
        frame->getEditor()->beginEdit(tag);
}

void CControl::endEdit()
{
    if (frame != nullptr && frame->getEditor() != nullptr)
        frame->getEditor()->endEdit(tag);
}

void CControl::notify()
{
    if (listener != nullptr)
        listener->valueChanged(nullptr, this);
}

// --- CFrame -------------------------------------------------------------------

CFrame::CFrame(const CRect& size, void* parentWindow, VSTGUIEditorInterface* editor)
    : CView(size), editor(editor)
{
    frame = this;
    if (parentWindow != nullptr)
        platform = createPlatformFrame(*this, parentWindow, size);
}

CFrame::~CFrame()
{
    // Views first: their drawing state may refer to the window.
    retiredModal.reset();
    modal.reset();
    views.clear();
    platform.reset();
    if (background != nullptr)
        background->forget();
}

bool CFrame::isOpen() const
{
    return platform != nullptr && platform->isValid();
}

void CFrame::setBackground(CBitmap* bitmap)
{
    holdBitmap(background, bitmap);
    invalidate(size);
}

bool CFrame::addView(CView* view)
{
    if (view == nullptr)
        return false;
    view->attached(this);
    views.emplace_back(view);
    view->setDirty();
    return true;
}

CView* CFrame::getView(int32_t index) const
{
    return index >= 0 && index < getNbViews() ? views[static_cast<size_t>(index)].get() : nullptr;
}

void CFrame::setModalView(CView* view)
{
    if (modal != nullptr)
        invalidate(modal->getViewSize());
    if (mouseOwner == modal.get())
        mouseOwner = nullptr;
    if (focus == modal.get())
        focus = nullptr;
    retiredModal = std::move(modal);
    modal.reset(view);
    if (view != nullptr) {
        view->attached(this);
        invalidate(view->getViewSize());
    }
}

void CFrame::invalidate(const CRect& rect)
{
    if (platform != nullptr)
        platform->invalidate(rect.intersection(size));
}

void CFrame::idle()
{
    retiredModal.reset();
    for (const auto& view : views) {
        if (view->isDirty()) {
            view->setDirty(false);
            invalidate(view->getViewSize());
        }
    }
    if (modal != nullptr && modal->isDirty()) {
        modal->setDirty(false);
        invalidate(modal->getViewSize());
    }
    if (platform != nullptr)
        platform->processEvents();
}

void CFrame::drawRect(CDrawContext& context, const CRect& area)
{
    if (background != nullptr)
        context.drawBitmap(*background, area, {area.left, area.top});
    for (const auto& view : views) {
        if (view->getViewSize().intersects(area))
            view->draw(context);
    }
    if (modal != nullptr && modal->getViewSize().intersects(area))
        modal->draw(context);
}

CView* CFrame::viewAt(CPoint where) const
{
    if (modal != nullptr)
        return modal.get();
    // The last view added is drawn on top, so it takes the click.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        if ((*it)->getViewSize().contains(where))
            return it->get();
    }
    return nullptr;
}

void CFrame::mouseDown(CPoint where, int32_t buttons)
{
    CView* view = viewAt(where);
    if (modal == nullptr)
        focus = view;
    mouseOwner = view != nullptr && view->onMouseDown(where, buttons) == MouseResult::handled ? view : nullptr;
}

void CFrame::mouseMoved(CPoint where, int32_t buttons)
{
    if (mouseOwner != nullptr)
        mouseOwner->onMouseMoved(where, buttons);
}

void CFrame::mouseUp(CPoint where, int32_t buttons)
{
    CView* owner = mouseOwner;
    mouseOwner = nullptr;
    if (owner != nullptr)
        owner->onMouseUp(where, buttons);
}

void CFrame::wheel(CPoint where, float distance, int32_t buttons)
{
    if (CView* view = viewAt(where))
        view->onWheel(where, distance, buttons);
}

bool CFrame::keyDown(const KeyEvent& key)
{
    if (modal != nullptr)
        return false;
    return focus != nullptr && focus->onKeyDown(key);
}

bool CFrame::popupMenu(CPoint where, const std::vector<std::string>& entries, int32_t checked, CFont font,
                       std::function<void(int32_t)> chosen)
{
    return platform != nullptr && platform->popupMenu(where, entries, checked, font, std::move(chosen));
}

bool CFrame::editText(const CRect& rect, const std::string& text, CFont font,
                      std::function<void(const std::string&)> done)
{
    return platform != nullptr && platform->editText(rect, text, font, std::move(done));
}

} // namespace gui
