// The editor in real X11 windows (run under Xvfb): opened and closed many
// times, and left open when the effect goes, it must leave nothing behind:
// no image, no display connection, no window.
// gtest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dirent.h>

#include "editor/korvane_editor.h"
#include "gui/core/bitmap.h"
#include "shell/korvane.h"
#include "tests/fake_host.h"

namespace korvane {
namespace {

int openDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
}

// The host's side: a display connection and a top-level window.
class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "needs an X server (run under tests/editor/with_xvfb.sh)";
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 630, 315, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        identity = kBaseDeliverable;
        identity.createEditor = &createKorvaneEditor;
    }
    void TearDown() override
    {
        if (display != nullptr) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }
    AEffect* newEffect() { return (new CKorvane(&testing::hostCallback, identity))->getAeffect(); }
    static intptr_t dispatch(AEffect* e, int32_t opcode, void* ptr = nullptr)
    {
        return e->dispatcher(e, opcode, 0, 0, ptr, 0.0f);
    }
    void* parentHandle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(parent)); }
    unsigned int childWindows()
    {
        Window root = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        XSync(display, False);
        XQueryTree(display, parent, &root, &up, &children, &count);
        if (children != nullptr)
            XFree(children);
        return count;
    }

    Display* display = nullptr;
    Window parent = 0;
    Deliverable identity{};
};

TEST_F(EditorWindow, OpenAndCloseTwoHundredTimesLeavesNothingBehind)
{
    AEffect* effect = newEffect();
    // A first round loads what the font machinery keeps for the process.
    ASSERT_EQ(dispatch(effect, effEditOpen, parentHandle()), 1);
    dispatch(effect, effEditIdle);
    dispatch(effect, effEditClose);
    const int images = gui::CBitmap::liveCount();
    const int descriptors = openDescriptors();
    for (int round = 0; round < 200; ++round) {
        ASSERT_EQ(dispatch(effect, effEditOpen, parentHandle()), 1);
        EXPECT_EQ(childWindows(), 1u);
        for (int i = 0; i < 3; ++i)
            dispatch(effect, effEditIdle);
        dispatch(effect, effEditClose);
    }
    EXPECT_EQ(childWindows(), 0u);
    EXPECT_EQ(gui::CBitmap::liveCount(), images);
    EXPECT_EQ(openDescriptors(), descriptors);
    dispatch(effect, effClose);
}

TEST_F(EditorWindow, EffectClosedWithItsEditorOpenTakesTheWindowAlong)
{
    const int images = gui::CBitmap::liveCount();
    AEffect* effect = newEffect();
    ASSERT_EQ(dispatch(effect, effEditOpen, parentHandle()), 1);
    dispatch(effect, effEditIdle);
    EXPECT_EQ(childWindows(), 1u);
    dispatch(effect, effClose);
    EXPECT_EQ(childWindows(), 0u);
    EXPECT_EQ(gui::CBitmap::liveCount(), images);
}

TEST_F(EditorWindow, AParentThatIsNoWindowOpensNothingAndHarmsNoOne)
{
    AEffect* effect = newEffect();
    // An id no window has: the frame has no window, the host lives on.
    EXPECT_EQ(dispatch(effect, effEditOpen, reinterpret_cast<void*>(uintptr_t{0x7fffff0})), 1);
    dispatch(effect, effEditIdle);
    dispatch(effect, effEditClose);
    dispatch(effect, effClose);
    SUCCEED();
}

} // namespace
} // namespace korvane
