// The editor in real X11 windows (run under Xvfb): opened and closed many
// times, and left open when the effect goes, it must leave nothing behind:
// no image, no display connection, no window.
#include <dirent.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "gui/core/bitmap.h"
#include "gui/core/controls.h"
#include "tests/editor/host_window.h"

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

class EditorWindow : public testing::HostWindow {};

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
    testing::HostErrorHandler hostHandler;
    AEffect* effect = newEffect();
    // An id no window has: the frame has no window, the host lives on.
    EXPECT_EQ(dispatch(effect, effEditOpen, reinterpret_cast<void*>(uintptr_t{0x7fffff0})), 1);
    dispatch(effect, effEditIdle);
    dispatch(effect, effEditClose);
    dispatch(effect, effClose);
    EXPECT_EQ(testing::HostErrorHandler::errors(), 0);
}

// Automation from another thread while the editor draws: no torn text, no
// crash, and once it stops the controls show the last values.
TEST_F(EditorWindow, AutomationFromAnotherThreadWhileDrawing)
{
    AEffect* effect = newEffect();
    ASSERT_EQ(dispatch(effect, effEditOpen, parentHandle()), 1);
    std::atomic<bool> stop{false};
    std::array<float, 11> last{};
    long calls = 0;
    std::thread automation([&] {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        while (!stop.load()) {
            for (int32_t i = 0; i < 11; ++i) {
                last[static_cast<size_t>(i)] = unit(rng);
                effect->setParameter(effect, i, last[static_cast<size_t>(i)]);
                ++calls;
            }
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        dispatch(effect, effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    automation.join();
    dispatch(effect, effEditIdle);
    std::printf("%ld parameter changes during the drawing\n", calls);

    auto* editor = static_cast<KorvaneEditor*>(static_cast<CKorvane*>(effect->object)->getEditor());
    gui::CFrame* frame = editor->getFrame();
    // The eight knobs (places 0..7, tags 3..7, 1, 2, 8) and their fields (10..17).
    const int32_t tags[] = {3, 4, 5, 6, 7, 1, 2, 8};
    for (int32_t place = 0; place < 8; ++place) {
        const int32_t tag = tags[place];
        auto* knob = dynamic_cast<gui::CAnimKnob*>(frame->getView(place));
        auto* field = dynamic_cast<gui::CTextEdit*>(frame->getView(place + 10));
        EXPECT_EQ(knob->getValue(), last[static_cast<size_t>(tag)]) << "knob " << tag;
        char text[32];
        formatFieldValue(field->getTag(), last[static_cast<size_t>(tag)], text);
        EXPECT_STREQ(field->text(), text) << "field of " << tag;
    }
    EXPECT_EQ(dynamic_cast<gui::COnOffButton*>(frame->getView(8))->getValue(), last[0]);
    EXPECT_EQ(dynamic_cast<gui::COnOffButton*>(frame->getView(9))->getValue(), last[10]);
    dispatch(effect, effClose);
}

} // namespace
} // namespace korvane
