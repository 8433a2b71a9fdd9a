// What the faceplate does while it is used, without a window: typed
// values, host changes reaching the controls at idle, the cabinet menu's
// arithmetic, the block-size poll, the knob modes, the edit gestures (also
// with a host that closes the editor under them) and the redraw of a
// user's change.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/editor/editor_fixture.h"

namespace gui {
void PrintTo(const CRect& r, std::ostream* out)
{
    *out << r.left << "," << r.top << " to " << r.right << "," << r.bottom;
}
} // namespace gui

namespace korvane {
namespace {

using namespace gui;

CPoint centreOf(const CRect& r)
{
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class EditorUse : public testing::EditorFixture {
protected:
    // Clicks a field and types `text` into the text box that opens.
    void type(int32_t place, const char* text)
    {
        window().queueMouseDown(centreOf(control<CTextEdit>(place)->getViewSize()), kLButton);
        idle();
        ASSERT_TRUE(window().isEditing());
        window().queueTextCommit(text);
        idle();
    }

    // One edit of each kind the panel has, through the window (or the
    // host's keys) as a user makes it, with what must happen first.
    struct Edit {
        const char* name;
        CRect shown;  // where the change shows
        std::function<void()> prepare;
        std::function<void()> make;
    };
    std::vector<Edit> edits()
    {
        const CPoint preamp{95, 71}, bass{205, 71};
        const auto click = [this](CPoint at) {
            window().queueMouseDown(at, kLButton);
            window().queueMouseUp(at, 0);
            idle();
        };
        return {
            {"a knob turned by the wheel", {161, 27, 249, 115}, [] {},
             [this, bass] {
                 window().queueWheel(bass, 1.0f, 0);
                 idle();
             }},
            {"a knob dragged", {51, 27, 139, 115}, [] {},
             [this, preamp] {
                 window().queueMouseDown(preamp, kLButton);
                 window().queueMouseMoved({95, 51}, kLButton);
                 window().queueMouseUp({95, 51}, 0);
                 idle();
             }},
            {"a knob moved by a key from the host", {161, 27, 249, 115}, [click, bass] { click(bass); },
             [this] { dispatch(effEditKeyDown, 0, 12, nullptr, 0.0f); }},
            {"a switch clicked", {32, 232, 116, 272}, [] {}, [click] { click({74, 252}); }},
            {"a value typed into a field", {184, 117, 228, 130},
             [this] {
                 window().queueMouseDown({206, 123}, kLButton);
                 idle();
             },
             [this] {
                 ASSERT_TRUE(window().isEditing());
                 window().queueTextCommit("7");
                 idle();
             }},
            {"a cabinet chosen from the menu", {213, 287, 417, 306},
             [this] {
                 window().queueMouseDown({315, 296}, kLButton);
                 idle();
             },
             [this] {
                 ASSERT_TRUE(window().isMenuShown());
                 window().queueMenuChoice(7);
                 idle();
             }},
        };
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
        testing::host().gestures.clear();
        type(c.field, c.typed);
        EXPECT_EQ(effect->getParameter(effect, c.parameter), c.value);
        EXPECT_STREQ(control<CTextEdit>(c.field)->text(), c.shown);
        const bool accepted = c.value != 0.5f;
        ASSERT_EQ(testing::host().automated.size(), accepted ? 1u : 0u);
        // The gesture is the parameter's; a refused text is no edit at all.
        const std::vector<int32_t> gesture = {c.parameter, -c.parameter - 1};
        EXPECT_EQ(testing::host().gestures, accepted ? gesture : std::vector<int32_t>{});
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

// Every begin the host got has its end, and every change lies inside a
// gesture on its parameter.
void expectBracketed(const std::vector<std::pair<int32_t, int32_t>>& calls)
{
    std::vector<int32_t> open;
    for (const auto& [opcode, index] : calls) {
        if (opcode == audioMasterBeginEdit) {
            open.push_back(index);
            continue;
        }
        const auto found = std::find(open.begin(), open.end(), index);
        ASSERT_NE(found, open.end()) << (opcode == audioMasterAutomate ? "change" : "end") << " of " << index
                                     << " outside a gesture";
        if (opcode == audioMasterEndEdit)
            open.erase(found);
    }
    EXPECT_TRUE(open.empty()) << open.size() << " gestures never ended, the first on " << open.front();
}

TEST_F(EditorUse, AGestureInProgressEndsWhenTheEditorCloses)
{
    // Closed, or replaced by a second open without a close.
    for (const bool reopen : {false, true}) {
        SCOPED_TRACE(reopen ? "reopened" : "closed");
        open();
        testing::host().gestures.clear();
        // PREAMP pressed and dragged, never released.
        window().queueMouseDown({95, 71}, kLButton);
        window().queueMouseMoved({95, 51}, kLButton);
        idle();
        if (reopen)
            open();
        else
            dispatch(effEditClose);
        EXPECT_EQ(testing::host().gestures, (std::vector<int32_t>{3, -4}));
        idle();
        dispatch(effEditClose);
        EXPECT_EQ(testing::host().gestures, (std::vector<int32_t>{3, -4}));
    }
}

TEST_F(EditorUse, TheHostMayCloseOrReopenTheEditorFromInsideAnEditCall)
{
    const struct {
        int32_t opcode;
        const char* name;
    } calls[] = {{audioMasterBeginEdit, "begin"}, {audioMasterAutomate, "automate"}, {audioMasterEndEdit, "end"}};
    const struct {
        bool reopen;
        const char* name;
    } reactions[] = {{false, "closes"}, {true, "closes and reopens"}};
    for (const auto& edit : edits()) {
        for (const auto& call : calls) {
            for (const auto& reaction : reactions) {
                SCOPED_TRACE(std::string(edit.name) + ": the host " + reaction.name + " the editor inside " + call.name);
                for (int32_t i = 0; i < kNumParams; ++i)
                    effect->setParameter(effect, i, kDefaultParams[static_cast<size_t>(i)]);
                open();
                idle();
                edit.prepare();
                auto& host = testing::editCalls();
                host.calls.clear();
                bool reacted = false;
                host.reaction = [&](int32_t opcode, int32_t) {
                    if (opcode != call.opcode || reacted)
                        return;
                    reacted = true;
                    dispatch(effEditClose);
                    if (reaction.reopen)
                        open();
                };
                edit.make();
                host.reaction = nullptr;
                EXPECT_TRUE(reacted);
                expectBracketed(host.calls);
                EXPECT_EQ(frame() != nullptr, reaction.reopen);
                // The editor works on as the host left it.
                idle();
                if (frame() == nullptr)
                    open();
                const float bass = effect->getParameter(effect, 4);
                host.calls.clear();
                window().queueWheel({205, 71}, -1.0f, 0);
                idle();
                EXPECT_FLOAT_EQ(effect->getParameter(effect, 4), bass - 0.1f);
                EXPECT_EQ(host.calls, (std::vector<std::pair<int32_t, int32_t>>{
                                          {audioMasterBeginEdit, 4}, {audioMasterAutomate, 4}, {audioMasterEndEdit, 4}}));
                dispatch(effEditClose);
            }
        }
    }
}

TEST_F(EditorUse, AUserEditIsInvalidatedBeforeTheHostHearsOfIt)
{
    // Drawn from the window system's loop, not at the host's next idle:
    // by the time the host hears of the change, the window knows.
    for (const auto& edit : edits()) {
        SCOPED_TRACE(edit.name);
        open();
        idle();
        edit.prepare();
        window().takeInvalidated();
        CRect invalidated;
        bool heard = false;
        testing::editCalls().reaction = [&](int32_t opcode, int32_t) {
            if (opcode == audioMasterAutomate && !heard) {
                heard = true;
                invalidated = window().takeInvalidated();
            }
        };
        edit.make();
        testing::editCalls().reaction = nullptr;
        EXPECT_TRUE(heard);
        EXPECT_EQ(invalidated.united(edit.shown), invalidated);
        dispatch(effEditClose);
    }
}

TEST_F(EditorUse, AKnobAndItsFieldFollowTheUserWithoutWaitingForIdle)
{
    open();
    idle();
    // PREAMP dragged up 20 pixels: 0.6; the events come in through this
    // idle, after its turn to show the effect's changes.
    window().queueMouseDown({95, 71}, kLButton);
    window().queueMouseMoved({95, 51}, kLButton);
    idle();
    EXPECT_STREQ(control<CTextEdit>(kPreampField)->text(), "6.00");
    window().queueMouseUp({95, 51}, 0);
    // "2" typed into the BASS field moves BASS.
    window().queueMouseDown({206, 123}, kLButton);
    idle();
    window().queueTextCommit("2");
    idle();
    EXPECT_EQ(control<CAnimKnob>(kBassKnob)->getValue(), 0.2f);
    EXPECT_STREQ(control<CTextEdit>(kBassField)->text(), "2.00");
}

} // namespace
} // namespace korvane
