// A backend without a window: the frame keeps its views and values; the
// backend draws nothing but remembers the area invalidated, and plays the
// input a test queues from processEvents, as the X11 backend handles its
// window's events from idle. A test reaches it through
// CFrame::getPlatformFrame.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "gui/core/platform.h"

namespace gui {

class HeadlessFrame : public PlatformFrame {
public:
    explicit HeadlessFrame(CFrame& frame) : frame(frame) {}

    // The area invalidated since the last call (one rectangle holding it all).
    CRect takeInvalidated();

    // Input for the next processEvents, in the order queued.
    void queueMouseDown(CPoint where, int32_t buttons);
    void queueMouseMoved(CPoint where, int32_t buttons);
    void queueMouseUp(CPoint where, int32_t buttons);
    void queueWheel(CPoint where, float distance, int32_t buttons);
    // The pop-up list a control opened, if one shows: its entries.
    bool isMenuShown() const { return menuChosen != nullptr; }
    const std::vector<std::string>& menuEntries() const { return entries; }
    // The user picks entry `index` of the list that shows.
    void queueMenuChoice(int32_t index);
    // The text box a control opened, if one shows, and its text.
    bool isEditing() const { return editDone != nullptr; }
    const std::string& editedText() const { return edited; }
    // The user ends the edit with `text` (Enter).
    void queueTextCommit(const std::string& text);

    bool isValid() const override { return true; }
    void invalidate(const CRect& rect) override { invalidated = invalidated.united(rect); }
    void processEvents() override;
    bool popupMenu(CPoint where, const std::vector<std::string>& entries, int32_t checked, CFont font,
                   std::function<void(int32_t)> chosen) override;
    bool editText(const CRect& rect, const std::string& text, CFont font,
                  std::function<void(const std::string&)> done) override;

private:
    CFrame& frame;
    CRect invalidated;
    std::deque<std::function<void()>> events;
    std::vector<std::string> entries;
    std::function<void(int32_t)> menuChosen;
    std::string edited;
    std::function<void(const std::string&)> editDone;
};

} // namespace gui
