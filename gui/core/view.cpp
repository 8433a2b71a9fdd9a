#include "gui/core/view.h"

#include <algorithm>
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

// --- CView -------------------------------------------------------------------

void CView::setDirty(bool state)
{
    dirty = state;
    if (state && frame != nullptr)
        frame->invalidate(size);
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
    if (frame != nullptr)
        frame->beginEdit(tag);
}

void CControl::endEdit()
{
    if (frame != nullptr)
        frame->endEdit(tag);
}

void CControl::notify()
{
    // A control whose frame closed under its handler (the host closed the
    // editor from inside beginEdit) finishes its handler without telling
    // anyone: the editor has let go of it.
    if (listener != nullptr && (frame == nullptr || !frame->isClosing()))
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

CFrame::DispatchScope::~DispatchScope()
{
    if (--frame.dispatches > 0)
        return;
    if (frame.closing) {
        // Held for good: nothing that the deletion sets off can delete again.
        frame.dispatches = 1;
        delete &frame;
        return;
    }
    frame.retiredModal.reset();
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

void CFrame::close()
{
    DispatchScope scope(*this);
    if (closing)
        return;
    closing = true;
    mouseOwner = nullptr;
    focus = nullptr;
    if (platform != nullptr)
        platform->hide();
    // Newest first. The host may call back into the editor from each end.
    while (!openGestures.empty()) {
        const int32_t index = openGestures.back();
        openGestures.pop_back();
        if (editor != nullptr)
            editor->endEdit(index);
    }
    editor = nullptr;
}

bool CFrame::isOpen() const
{
    return !closing && platform != nullptr && platform->isValid();
}

void CFrame::beginEdit(int32_t index)
{
    if (closing || editor == nullptr)
        return;
    // Open before the host hears of it: a host that closes the editor from
    // inside this call gets the end from close().
    openGestures.push_back(index);
    editor->beginEdit(index);
}

void CFrame::endEdit(int32_t index)
{
    const auto open = std::find(openGestures.rbegin(), openGestures.rend(), index);
    if (open == openGestures.rend())
        return;
    openGestures.erase(std::next(open).base());
    if (editor != nullptr)
        editor->endEdit(index);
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
    if (dispatches == 0)
        retiredModal.reset();
    modal.reset(view);
    if (view != nullptr) {
        view->attached(this);
        view->setDirty();
    }
}

void CFrame::invalidate(const CRect& rect)
{
    if (platform != nullptr && !closing)
        platform->invalidate(rect.intersection(size));
}

void CFrame::idle()
{
    if (dispatches > 0 || closing || platform == nullptr)
        return;
    DispatchScope scope(*this);
    platform->processEvents();
}

void CFrame::drawRect(CDrawContext& context, const CRect& area)
{
    if (closing)
        return;
    if (background != nullptr)
        context.drawBitmap(*background, area, {area.left, area.top});
    const auto drawView = [&](CView& view) {
        if (!view.getViewSize().intersects(area))
            return;
        view.draw(context);
        view.setDirty(false);
    };
    for (const auto& view : views)
        drawView(*view);
    if (modal != nullptr)
        drawView(*modal);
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

// Each input handler holds a scope of its own as well as the backend's: keys
// come from the host directly, and a control may call the host.

void CFrame::mouseDown(CPoint where, int32_t buttons)
{
    DispatchScope scope(*this);
    if (closing)
        return;
    CView* view = viewAt(where);
    if (modal == nullptr)
        focus = view;
    const bool captured = view != nullptr && view->onMouseDown(where, buttons) == MouseResult::captured;
    if (!closing)
        mouseOwner = captured ? view : nullptr;
}

void CFrame::mouseMoved(CPoint where, int32_t buttons)
{
    DispatchScope scope(*this);
    if (!closing && mouseOwner != nullptr)
        mouseOwner->onMouseMoved(where, buttons);
}

void CFrame::mouseUp(CPoint where, int32_t buttons)
{
    DispatchScope scope(*this);
    CView* owner = mouseOwner;
    mouseOwner = nullptr;
    if (!closing && owner != nullptr)
        owner->onMouseUp(where, buttons);
}

void CFrame::wheel(CPoint where, float distance, int32_t buttons)
{
    DispatchScope scope(*this);
    if (closing)
        return;
    if (CView* view = viewAt(where))
        view->onWheel(where, distance, buttons);
}

bool CFrame::keyDown(const KeyEvent& key)
{
    DispatchScope scope(*this);
    if (closing || modal != nullptr)
        return false;
    return focus != nullptr && focus->onKeyDown(key);
}

bool CFrame::popupMenu(CPoint where, const std::vector<std::string>& entries, int32_t checked, CFont font,
                       std::function<void(int32_t)> chosen)
{
    return !closing && platform != nullptr && platform->popupMenu(where, entries, checked, font, std::move(chosen));
}

bool CFrame::editText(const CRect& rect, const std::string& text, CFont font,
                      std::function<void(const std::string&)> done)
{
    return !closing && platform != nullptr && platform->editText(rect, text, font, std::move(done));
}

} // namespace gui
