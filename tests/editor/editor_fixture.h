// An effect with its editor, opened without a window (the headless
// backend), and the editor's controls by their place in the frame.
#pragma once

#include <gtest/gtest.h>

#include "editor/korvane_editor.h"
#include "gui/core/controls.h"
#include "shell/korvane.h"
#include "tests/fake_host.h"

namespace korvane::testing {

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
        identity = kKorvanePlugin;
        identity.createEditor = &createKorvaneEditor;
        effect = (new CKorvane(&hostCallback, identity))->getAeffect();
    }
    void TearDown() override { dispatch(effClose); }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    void open() { ASSERT_EQ(dispatch(effEditOpen, 0, 0, &parentWindow), 1); }
    void idle() { dispatch(effEditIdle); }
    CKorvane& korvane() { return *static_cast<CKorvane*>(effect->object); }
    KorvaneEditor& editor() { return *static_cast<KorvaneEditor*>(korvane().getEditor()); }
    gui::CFrame* frame() { return editor().getFrame(); }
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
