#include "gui/headless/headless_frame.h"

#include <memory>
#include <utility>

#include "gui/core/view.h"

namespace gui {

CRect HeadlessFrame::takeInvalidated()
{
    const CRect area = invalidated;
    invalidated = {};
    return area;
}

void HeadlessFrame::queueMouseDown(CPoint where, int32_t buttons)
{
    events.emplace_back([this, where, buttons] { frame.mouseDown(where, buttons); });
}

void HeadlessFrame::queueMouseMoved(CPoint where, int32_t buttons)
{
    events.emplace_back([this, where, buttons] { frame.mouseMoved(where, buttons); });
}

void HeadlessFrame::queueMouseUp(CPoint where, int32_t buttons)
{
    events.emplace_back([this, where, buttons] { frame.mouseUp(where, buttons); });
}

void HeadlessFrame::queueWheel(CPoint where, float distance, int32_t buttons)
{
    events.emplace_back([this, where, distance, buttons] { frame.wheel(where, distance, buttons); });
}

void HeadlessFrame::queueMenuChoice(int32_t index)
{
    events.emplace_back([this, index] {
        auto chosen = std::move(menuChosen);
        menuChosen = nullptr;
        entries.clear();
        if (chosen)
            chosen(index);
    });
}

void HeadlessFrame::queueTextCommit(const std::string& text)
{
    events.emplace_back([this, text] {
        auto done = std::move(editDone);
        editDone = nullptr;
        edited.clear();
        if (done)
            done(text);
    });
}

void HeadlessFrame::processEvents()
{
    // One at a time: an event may close the frame, and then the rest is
    // dropped, as a real window's queue goes with the window.
    while (!events.empty() && !frame.isClosing()) {
        auto event = std::move(events.front());
        events.pop_front();
        event();
    }
}

bool HeadlessFrame::popupMenu(CPoint, const std::vector<std::string>& shown, int32_t, CFont,
                              std::function<void(int32_t)> chosen)
{
    entries = shown;
    menuChosen = std::move(chosen);
    return true;
}

bool HeadlessFrame::editText(const CRect&, const std::string& text, CFont, std::function<void(const std::string&)> done)
{
    edited = text;
    editDone = std::move(done);
    return true;
}

// Nothing to set up per editor here.
PlatformScope::PlatformScope() = default;
PlatformScope::~PlatformScope() = default;

std::unique_ptr<PlatformFrame> createPlatformFrame(CFrame& frame, void*, const CRect&)
{
    return std::make_unique<HeadlessFrame>(frame);
}

} // namespace gui
