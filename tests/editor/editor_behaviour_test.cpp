// What the faceplate does while it is used, without a window: typed
// values, host changes reaching the controls at idle, the cabinet menu's
// arithmetic, the block-size poll, the knob modes and the edit gestures.
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "tests/editor/editor_fixture.h"

namespace korvane {
namespace {

using namespace gui;

class EditorUse : public testing::EditorFixture {
protected:
    // Types `text` into a field as the text box would hand it over.
    void type(int32_t place, const char* text)
    {
        auto* field = control<CTextEdit>(place);
        field->setText(text);
        editor().valueChanged(nullptr, field);
        idle();
    }
    const char* menuText()
    {
        auto* menu = control<COptionMenu>(kCabinetMenu);
        return menu->getEntry(menu->getCurrent());
    }
};

TEST_F(EditorUse, TypedValuesAreAcceptedClampedOrRefused)
{
    const struct {
        int32_t field;
        const char* typed;
        int32_t parameter;
        float value;  // the parameter afterwards; 0.5 untouched for refused texts
        const char* shown;
    } cases[] = {
        {kBassField, "7", 4, 0.7f, "7.00"},         {kBassField, "12", 4, 1.0f, "10.00"},
        {kBassField, "-5", 4, 0.0f, "0.00"},        {kBassField, "+", 4, 0.0f, "0.00"},
        {kBassField, ".25", 4, 0.025f, "0.25"},     {kBassField, "abc", 4, 0.5f, "5.00"},
        {kBassField, "7 dB", 4, 0.5f, "5.00"},      {kBassField, "1e3", 4, 0.5f, "5.00"},
        {kBassField, "3,5", 4, 0.5f, "5.00"},       {kBassField, "1.2.3", 4, 0.5f, "5.00"},
        {kBassField, "", 4, 0.5f, "5.00"},          {kInputField, "150", 1, 0.75f, "150%"},
        {kInputField, "250", 1, 1.0f, "200%"},      {kInputField, "150%", 1, 0.5f, "100%"},
        {kThumpField, "20", 2, 0.0f, "  50 Hz"},    {kThumpField, "1500", 2, 0.99999994f, "1000 Hz"},
        {kThumpField, "525", 2, 0.49999997f, " 525 Hz"}, {kPreampField, "2.5", 3, 0.25f, "2.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        // Each case from the default sound, with the editor reopened on it.
        for (int32_t i = 0; i < kNumParams; ++i)
            effect->setParameter(effect, i, kDefaultParams[static_cast<size_t>(i)]);
        open();
        testing::host().automated.clear();
        type(c.field, c.typed);
        EXPECT_EQ(effect->getParameter(effect, c.parameter), c.value);
        EXPECT_STREQ(control<CTextEdit>(c.field)->text(), c.shown);
        const bool accepted = c.value != 0.5f;
        ASSERT_EQ(testing::host().automated.size(), accepted ? 1u : 0u);
        if (accepted) {
            EXPECT_EQ(testing::host().automated[0].first, c.parameter);
        }
        dispatch(effEditClose);
    }
}

TEST_F(EditorUse, HostChangesReachTheControlsAtTheNextIdle)
{
    effect->setParameter(effect, 4, 0.3f);  // closed: nothing to move
    open();
    EXPECT_EQ(control<CAnimKnob>(kBassKnob)->getValue(), 0.3f);
    effect->setParameter(effect, 4, 0.8f);
    effect->setParameter(effect, 0, 0.0f);
    effect->setParameter(effect, -1, 0.1f);  // not a parameter: ignored
    effect->setParameter(effect, 11, 0.1f);
    EXPECT_EQ(control<CAnimKnob>(kBassKnob)->getValue(), 0.3f) << "moved outside idle";
    idle();
    EXPECT_EQ(control<CAnimKnob>(kBassKnob)->getValue(), 0.8f);
    EXPECT_STREQ(control<CTextEdit>(kBassField)->text(), "8.00");
    EXPECT_EQ(control<COnOffButton>(kChannelSwitch)->getValue(), 0.0f);
    // A program change is eleven changes; the last of each index shows.
    dispatch(effSetProgram, 0, 1);
    idle();
    EXPECT_EQ(control<CAnimKnob>(kBassKnob)->getValue(), 0.5f);
    EXPECT_STREQ(control<CTextEdit>(kBassField)->text(), "5.00");
}

TEST_F(EditorUse, CabinetEntryIsEightTimesTheValueTruncated)
{
    open();
    const struct {
        float value;
        const char* shown;
    } cases[] = {{0.3f, "Boutique American 2x12"}, {1.0f, "Boutique American 2x12"},  // 8: no entry, kept
                 {0.875f, "Vintage British 4x12"}, {0.124f, "Disengage Loudspeaker Cabinet"},
                 {-0.2f, "Disengage Loudspeaker Cabinet"}};
    for (const auto& c : cases) {
        effect->setParameter(effect, 9, c.value);
        idle();
        EXPECT_STREQ(menuText(), c.shown) << c.value;
    }
    // Choosing from the list sets index / 8.
    auto* menu = control<COptionMenu>(kCabinetMenu);
    menu->setCurrent(7);
    editor().valueChanged(nullptr, menu);
    EXPECT_EQ(effect->getParameter(effect, 9), 0.875f);
}

TEST_F(EditorUse, PollShowsTheBlockSizeWarningAndTheCabinetState)
{
    dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    dispatch(effMainsChanged, 0, 1);
    open();
    float in[511] = {}, out[511] = {};
    float* inputs[1] = {in};
    float* outputs[1] = {out};
    auto pollNow = [&] {
        // The poll runs on every second idle and at most every 100 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(110));
        idle();
        idle();
    };
    effect->processReplacing(effect, inputs, outputs, 511);  // odd at 96 kHz: no cabinet
    pollNow();
    auto* menu = control<COptionMenu>(kCabinetMenu);
    EXPECT_STREQ(menuText(), "INCOMPATIBLE BLOCK SIZE");
    EXPECT_EQ(menu->getFontColor(), kRedCColor);

    effect->processReplacing(effect, inputs, outputs, 510);
    idle();
    idle();  // within 100 ms of the last poll: no poll yet
    EXPECT_STREQ(menuText(), "INCOMPATIBLE BLOCK SIZE");
    pollNow();
    EXPECT_STREQ(menuText(), "Modern American 4x12");
    EXPECT_EQ(menu->getFontColor(), kWhiteCColor);

    effect->setParameter(effect, 9, 0.0f);
    pollNow();
    EXPECT_STREQ(menuText(), "Loudspeaker Cabinet Disengaged");
    effect->setParameter(effect, 9, 1.0f);  // no entry: the display keeps its entry
    pollNow();
    EXPECT_STREQ(menu->getEntry(0), "Disengage Loudspeaker Cabinet");
}

TEST_F(EditorUse, AboutAreasChooseTheKnobModeWhichSurvivesReopening)
{
    open();
    EXPECT_EQ(getGlobalKnobMode(), kLinearMode);
    control<CSplashScreen>(kLogoSplash)->onMouseDown({60, 180}, kLButton);
    ASSERT_NE(frame()->getModalView(), nullptr);
    EXPECT_EQ(getGlobalKnobMode(), kCircularMode);
    // While the panel shows, clicks go to it; one click hides it.
    frame()->mouseDown({300, 150}, kLButton);
    idle();
    EXPECT_EQ(frame()->getModalView(), nullptr);
    EXPECT_EQ(control<CSplashScreen>(kLogoSplash)->getValue(), 0.0f);
    dispatch(effEditClose);
    open();
    EXPECT_EQ(getGlobalKnobMode(), kCircularMode);
    // The host's choice holds until the next open.
    dispatch(effSetEditKnobMode, 0, kLinearMode);
    EXPECT_EQ(getGlobalKnobMode(), kLinearMode);
    dispatch(effEditClose);
    open();
    EXPECT_EQ(getGlobalKnobMode(), kCircularMode);
    control<CSplashScreen>(kTitleSplash)->onMouseDown({500, 190}, kLButton);
    frame()->mouseDown({300, 150}, kLButton);
    EXPECT_EQ(getGlobalKnobMode(), kLinearMode);
}

TEST_F(EditorUse, GesturesAreBracketedWithTheControlsTag)
{
    open();
    auto& h = testing::host();
    h.automated.clear();
    // A click on LEAD: off, between begin and end of tag 0.
    frame()->mouseDown({70, 250}, kLButton);
    frame()->mouseUp({70, 250}, 0);
    EXPECT_EQ(effect->getParameter(effect, 0), 0.0f);
    // A linear drag of 20 pixels up on PREAMP: +0.1.
    frame()->mouseDown({95, 70}, kLButton);
    frame()->mouseMoved({95, 50}, kLButton);
    frame()->mouseUp({95, 50}, 0);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 3), 0.6f);
    // Keys from the host reach the knob clicked last: up 0.1, down with Shift 0.01.
    dispatch(effEditKeyDown, 0, 12, nullptr, 0.0f);
    dispatch(effEditKeyDown, 0, 14, nullptr, 1.0f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 3), 0.69f);
    // Control-click: the default 0.5.
    frame()->mouseDown({95, 70}, kLButton | kControl);
    EXPECT_EQ(effect->getParameter(effect, 3), 0.5f);
    const std::vector<int32_t> gestures = {0, -1, 3, -4, 3, -4, 3, -4, 3, -4};
    EXPECT_EQ(h.gestures, gestures);
    EXPECT_EQ(h.automated.front(), (std::pair<int32_t, float>{0, 0.0f}));
    EXPECT_EQ(h.automated.back(), (std::pair<int32_t, float>{3, 0.5f}));
}

} // namespace
} // namespace korvane
