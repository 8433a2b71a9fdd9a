// A backend without a window: the frame keeps its views and values and
// remembers what it would draw, so the editor's layout and logic can be
// tested anywhere.

#include "gui/core/view.h"

namespace gui {

namespace {

class HeadlessFrame : public PlatformFrame {
public:
    bool isValid() const override { return true; }
    void invalidate(const CRect&) override {}
    void processEvents() override {}
    bool popupMenu(CPoint, const std::vector<std::string>&, int32_t, CFont, std::function<void(int32_t)>) override
    {
        return false;
    }
    bool editText(const CRect&, const std::string&, CFont, std::function<void(const std::string&)>) override
    {
        return false;
    }
};

} // namespace

// Nothing to set up per editor here.
PlatformScope::PlatformScope() = default;
PlatformScope::~PlatformScope() = default;

std::unique_ptr<PlatformFrame> createPlatformFrame(CFrame&, void*, const CRect&)
{
    return std::make_unique<HeadlessFrame>();
}

} // namespace gui
