// The editor as a guest in a DAW's window (real X11 windows under Xvfb,
// input played through XTest): keys it has no use for go on to the host,
// the keyboard focus goes back once a value has been typed, the cabinet
// pop-up stays on the screen, and a host that destroys its window before it
// closes the editor hears of no X error and lives on.
#include "tests/editor/host_window.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "gui/core/controls.h"

namespace korvane {
namespace {

// Where the faceplate's parts are, in editor pixels.
constexpr gui::CPoint kPreampField{96, 123};      // a value field (parameter 3)
constexpr gui::CPoint kBareFaceplate{10, 10};     // no control there
constexpr gui::CPoint kCabinetDisplay{300, 296};  // the cabinet selector
constexpr gui::CRect kCabinetRect{213, 287, 417, 306};

class EditorInHostWindow : public testing::HostWindow {
protected:
    void SetUp() override
    {
        HostWindow::SetUp();
        testing::host() = {};
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor)) << "the server lacks XTest";
    }

    AEffect* openEditor()
    {
        AEffect* effect = newEffect();
        EXPECT_EQ(dispatch(effect, effEditOpen, parentHandle()), 1);
        dispatch(effect, effEditIdle);
        return effect;
    }
    static gui::CFrame* frameOf(AEffect* effect)
    {
        auto* editor = static_cast<KorvaneEditor*>(static_cast<CKorvane*>(effect->object)->getEditor());
        return editor->getFrame();
    }

    // A point of the editor in screen pixels.
    gui::CPoint onScreen(gui::CPoint where)
    {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, editorWindow(), DefaultRootWindow(display), where.x, where.y, &x, &y, &child);
        return {x, y};
    }
    void pointerTo(gui::CPoint where)
    {
        const gui::CPoint at = onScreen(where);
        XTestFakeMotionEvent(display, -1, at.x, at.y, CurrentTime);
        XSync(display, False);
    }
    void click(gui::CPoint where)
    {
        pointerTo(where);
        XTestFakeButtonEvent(display, Button1, True, CurrentTime);
        XTestFakeButtonEvent(display, Button1, False, CurrentTime);
        XSync(display, False);
    }
    void press(KeySym key)
    {
        const KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
    }

    Window focus()
    {
        Window window = 0;
        int revert = 0;
        XGetInputFocus(display, &window, &revert);
        return window;
    }
    // Whether any client of the editor's window asks for its key presses.
    bool editorTakesKeys()
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, editorWindow(), &attributes) != 0 &&
               (attributes.all_event_masks & KeyPressMask) != 0;
    }
    // Whether `key` has reached the host's window (`heard`: all that has).
    bool hostHeard(KeySym key)
    {
        XEvent event;
        while (XCheckWindowEvent(display, parent, KeyPressMask, &event))
            heard.push_back(XLookupKeysym(&event.xkey, 0));
        return std::find(heard.begin(), heard.end(), key) != heard.end();
    }

    // A value box open in the preamp field, from a real click.
    void openValueBox(AEffect* effect)
    {
        const Window editor = editorWindow();
        click(kPreampField);
        ASSERT_TRUE(idleUntil(effect, [&] { return focus() == editor; })) << "no value box took the keyboard";
    }

    // The pop-ups on the screen (mapped override-redirect windows of the
    // root); `last` gets one of them.
    int popUpsOnScreen(XWindowAttributes* last = nullptr)
    {
        XSync(display, False);
        Window root = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &up, &children, &count);
        int popUps = 0;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(display, children[i], &a) != 0 && a.override_redirect &&
                a.map_state == IsViewable) {
                if (last != nullptr)
                    *last = a;
                ++popUps;
            }
        }
        if (children != nullptr)
            XFree(children);
        return popUps;
    }

    // The host destroys its window (so the server destroys the editor's),
    // with something on the editor and something left to draw, and closes
    // the editor after some idles or none: every order a DAW has.
    enum class Showing { nothing, valueBox, popUp };
    struct HostOrder {
        Showing showing;
        int idlesBeforeClose;
    };
    static constexpr HostOrder kHostOrders[] = {
        {Showing::nothing, 3}, {Showing::valueBox, 3}, {Showing::popUp, 3},
        {Showing::nothing, 0}, {Showing::valueBox, 0}, {Showing::popUp, 0},
    };
    void hostDestroysItsWindowFirst(HostOrder order)
    {
        if (parent == 0)
            openParent();
        AEffect* effect = openEditor();
        gui::CFrame* frame = frameOf(effect);
        if (order.showing == Showing::valueBox)
            frame->mouseDown(kPreampField, gui::kLButton);
        else if (order.showing == Showing::popUp)
            frame->mouseDown(kCabinetDisplay, gui::kLButton);
        dispatch(effect, effEditIdle);
        XDestroyWindow(display, parent);
        XSync(display, False);
        parent = 0;
        effect->setParameter(effect, 3, 0.9f);
        for (int i = 0; i < order.idlesBeforeClose; ++i)
            dispatch(effect, effEditIdle);
        // A pop-up of a window that is gone lets go of the pointer and keys.
        if (order.idlesBeforeClose > 0) {
            EXPECT_EQ(popUpsOnScreen(), 0);
        }
        dispatch(effect, effEditClose);
        dispatch(effect, effClose);
        EXPECT_EQ(popUpsOnScreen(), 0);
    }

    std::vector<KeySym> heard;
};

TEST_F(EditorInHostWindow, KeysGoOnToTheHostUnlessAValueBoxIsOpen)
{
    // The DAW listens to keys in its window (transport, forwarded arrows).
    XSelectInput(display, parent, KeyPressMask);
    AEffect* effect = openEditor();
    pointerTo(kBareFaceplate);

    EXPECT_FALSE(editorTakesKeys());
    press(XK_space);
    EXPECT_TRUE(idleUntil(effect, [&] { return hostHeard(XK_space); })) << "the editor swallowed the space bar";

    // While the box is open the typing is the box's.
    openValueBox(effect);
    EXPECT_TRUE(editorTakesKeys());
    press(XK_7);
    press(XK_Return);
    ASSERT_TRUE(idleUntil(effect, [&] { return !testing::host().automated.empty(); })) << "the typed value got lost";
    EXPECT_EQ(testing::host().automated.back().first, 3);
    EXPECT_FLOAT_EQ(testing::host().automated.back().second, 0.7f);
    EXPECT_FALSE(editorTakesKeys());

    press(XK_Right);
    EXPECT_TRUE(idleUntil(effect, [&] { return hostHeard(XK_Right); })) << "keys stayed with the closed box";
    EXPECT_EQ(heard, (std::vector<KeySym>{XK_space, XK_Right})) << "the box's typing reached the host";

    dispatch(effect, effClose);
}

TEST_F(EditorInHostWindow, TheFocusGoesBackToTheHostWhenTheValueBoxCloses)
{
    struct Closing {
        const char* how;
        std::function<void(AEffect*)> close;
    };
    const Closing closings[] = {
        {"Enter", [this](AEffect*) { press(XK_Return); }},
        {"Escape", [this](AEffect*) { press(XK_Escape); }},
        {"a click elsewhere", [this](AEffect*) { click(kBareFaceplate); }},
        {"the editor closing", [](AEffect* e) { dispatch(e, effEditClose); }},
    };
    for (const Closing& closing : closings) {
        SCOPED_TRACE(closing.how);
        // The DAW's window has the keyboard.
        XSetInputFocus(display, parent, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        AEffect* effect = openEditor();
        const Window editor = editorWindow();
        openValueBox(effect);
        closing.close(effect);
        EXPECT_TRUE(idleUntil(effect, [&] { return focus() != editor; })) << "the editor kept the keyboard";
        EXPECT_EQ(focus(), parent);
        dispatch(effect, effClose);
    }
}

TEST_F(EditorInHostWindow, AFocusWindowGoneMeanwhileCostsTheHostNothing)
{
    testing::HostErrorHandler hostHandler;
    const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 700, 400, 100, 100, 0, 0, 0);
    XMapWindow(display, other);
    XSync(display, False);
    XSetInputFocus(display, other, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    AEffect* effect = openEditor();
    openValueBox(effect);
    XDestroyWindow(display, other);
    XSync(display, False);
    press(XK_7);
    press(XK_Return);
    EXPECT_TRUE(idleUntil(effect, [&] { return !testing::host().automated.empty(); }));
    dispatch(effect, effClose);
    XSync(display, False);
    EXPECT_EQ(testing::HostErrorHandler::errors(), 0);
}

// The cabinet pop-up on the screen, wherever the host put its window.
TEST_F(EditorInHostWindow, TheCabinetPopUpStaysOnTheScreen)
{
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    struct Place {
        const char* where;
        int x, y;
        bool below;  // room under the selector
    };
    const Place places[] = {
        {"top left", 0, 0, true},
        {"bottom", 100, screenHeight - kParentHeight, false},
        {"right edge, partly off", screenWidth - 300, 40, true},
        {"bottom right corner", screenWidth - 300, screenHeight - kParentHeight, false},
        {"partly below the bottom edge", 100, screenHeight - 200, false},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.where);
        XMoveWindow(display, parent, place.x, place.y);
        XSync(display, False);
        AEffect* effect = openEditor();
        frameOf(effect)->mouseDown(kCabinetDisplay, gui::kLButton);
        frameOf(effect)->mouseUp(kCabinetDisplay, 0);

        XWindowAttributes menu{};
        ASSERT_EQ(popUpsOnScreen(&menu), 1);
        EXPECT_GE(menu.x, 0);
        EXPECT_GE(menu.y, 0);
        EXPECT_LE(menu.x + menu.width, screenWidth);
        EXPECT_LE(menu.y + menu.height, screenHeight);
        const gui::CPoint anchor = onScreen({kCabinetRect.left, kCabinetRect.top});
        if (place.below) {
            EXPECT_EQ(menu.y, anchor.y + kCabinetRect.height()) << "not under the selector";
        } else if (anchor.y < screenHeight) {
            EXPECT_LE(menu.y + menu.height, anchor.y) << "over the selector";
        }
        dispatch(effect, effClose);
        EXPECT_EQ(popUpsOnScreen(), 0);
    }
}

TEST_F(EditorInHostWindow, AHostWindowDestroyedBeforeTheEditorClosesRaisesNoErrorForTheHost)
{
    for (const HostOrder& order : kHostOrders) {
        SCOPED_TRACE(::testing::Message() << "showing " << static_cast<int>(order.showing) << ", "
                                          << order.idlesBeforeClose << " idles");
        testing::HostErrorHandler hostHandler;
        hostDestroysItsWindowFirst(order);
        EXPECT_EQ(testing::HostErrorHandler::errors(), 0);
    }
}

TEST_F(EditorInHostWindow, AHostWindowDestroyedBeforeTheEditorClosesLeavesXlibsDefaultHandlerQuiet)
{
    // Xlib's own handler ends the process at the first error: a child
    // process plays the host.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            XSetErrorHandler(nullptr);
            for (const HostOrder& order : kHostOrders)
                hostDestroysItsWindowFirst(order);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace korvane
