// An effect with its editor, opened without a window (the headless
// backend), and the editor's controls by their place in the frame.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "editor/korvane_editor.h"
#include "gui/core/controls.h"
#include "gui/headless/headless_frame.h"
#include "shell/korvane.h"
#include "tests/fake_host.h"

namespace korvane::testing {

// The fake host, which also keeps the edit calls in the order they came
// (opcode and index: begin, automate, end) and does what a test asks from
// inside them, as a host that reacts to an edit at once does.
struct EditCalls {
    std::vector<std::pair<int32_t, int32_t>> calls;
    std::function<void(int32_t opcode, int32_t index)> reaction;
};
inline EditCalls& editCalls()
{
    static EditCalls state;
    return state;
}
inline intptr_t VSTCALLBACK reactingHost(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                         float opt)
{
    const intptr_t answer = hostCallback(effect, opcode, index, value, ptr, opt);
    if (opcode == audioMasterBeginEdit || opcode == audioMasterAutomate || opcode == audioMasterEndEdit) {
        editCalls().calls.emplace_back(opcode, index);
        // A copy: the reaction may replace itself.
        if (auto reaction = editCalls().reaction)
            reaction(opcode, index);
    }
    return answer;
}

class EditorFixture : public ::testing::Test {
protected:
    // Places of the controls in the frame, in the order open adds them.
    enum Place : int32_t {
        kPreampKnob = 0,
        kBassKnob = 1,
        kMiddleKnob = 2,
        kInputKnob = 5,
        kThumpKnob = 6,
        kChannelSwitch = 8,
        kBypassSwitch = 9,
        kPreampField = 10,
        kBassField = 11,
        kInputField = 15,
        kThumpField = 16,
        kCabinetMenu = 18,
        kLogoSplash = 19,
        kTitleSplash = 20,
    };

    void SetUp() override
    {
        host() = {};
        editCalls() = {};
        identity = kKorvanePlugin;
        identity.createEditor = &createKorvaneEditor;
        effect = (new CKorvane(&reactingHost, identity))->getAeffect();
    }
    void TearDown() override
    {
        editCalls() = {};
        dispatch(effClose);
    }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    void open() { ASSERT_EQ(dispatch(effEditOpen, 0, 0, &parentWindow), 1); }
    void idle() { dispatch(effEditIdle); }
    CKorvane& korvane() { return *static_cast<CKorvane*>(effect->object); }
    KorvaneEditor& editor() { return *static_cast<KorvaneEditor*>(korvane().getEditor()); }
    gui::CFrame* frame() { return editor().getFrame(); }
    // The frame's stand-in for a window: input goes in there and comes out
    // at the next idle, as on X11.
    gui::HeadlessFrame& window() { return *dynamic_cast<gui::HeadlessFrame*>(frame()->getPlatformFrame()); }
    template <class T>
    T* control(int32_t place)
    {
        return dynamic_cast<T*>(frame()->getView(place));
    }

    PluginDefinition identity{};
    AEffect* effect = nullptr;
    int parentWindow = 0;  // stands in for the host's window: the headless backend never touches it
};

} // namespace korvane::testing
