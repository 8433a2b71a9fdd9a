// The faceplate without a window: which controls open builds, where, with
// which values, and how the images live and die with the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/editor/editor_fixture.h"

namespace korvane {
namespace {

using namespace gui;

class Editor : public testing::EditorFixture {};

TEST_F(Editor, IsAnnouncedAndSizedByItsFaceplate)
{
    EXPECT_EQ(effect->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsCanDoubleReplacing);
    for (int pass = 0; pass < 2; ++pass) {
        ERect* rect = nullptr;
        ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->top, 0);
        EXPECT_EQ(rect->left, 0);
        EXPECT_EQ(rect->bottom, 315);
        EXPECT_EQ(rect->right, 630);
        open();  // the same before and after open
    }
}

// The 21 controls in the order they are added (also their drawing order).
struct Expected {
    const char* kind;
    int32_t tag;
    CRect rect;
    float value;       // knobs, switches, the menu's current entry
    const char* text;  // value fields
};
const Expected kLayout[] = {
    {"knob", 3, {51, 27, 139, 115}, 0.5f, nullptr},        {"knob", 4, {161, 27, 249, 115}, 0.5f, nullptr},
    {"knob", 5, {271, 27, 359, 115}, 0.5f, nullptr},       {"knob", 6, {381, 27, 469, 115}, 0.5f, nullptr},
    {"knob", 7, {491, 27, 579, 115}, 0.5f, nullptr},       {"knob", 1, {161, 167, 249, 255}, 0.5f, nullptr},
    {"knob", 2, {271, 167, 359, 255}, 0.5f, nullptr},      {"knob", 8, {381, 167, 469, 255}, 0.5f, nullptr},
    {"switch", 0, {32, 232, 116, 272}, 1.0f, nullptr},     {"switch", 10, {514, 232, 598, 272}, 0.0f, nullptr},
    {"field", 12, {74, 117, 118, 130}, 0, "5.00"},         {"field", 13, {184, 117, 228, 130}, 0, "5.00"},
    {"field", 14, {294, 117, 338, 130}, 0, "5.00"},        {"field", 15, {404, 117, 448, 130}, 0, "5.00"},
    {"field", 16, {514, 117, 558, 130}, 0, "5.00"},        {"field", 17, {184, 257, 228, 270}, 0, "100%"},
    {"field", 18, {294, 257, 338, 270}, 0, " 525 Hz"},     {"field", 19, {404, 257, 448, 270}, 0, "5.00"},
    {"menu", 9, {213, 287, 417, 306}, 4.0f, nullptr},      {"splash", 20, {40, 158, 120, 218}, 0.0f, nullptr},
    {"splash", 21, {493, 182, 610, 212}, 0.0f, nullptr},
};

TEST_F(Editor, OpenBuildsTheControlsInOrderAtTheirPlacesWithTheCurrentValues)
{
    for (int pass = 0; pass < 2; ++pass) {  // close and reopen gives the same
        open();
        ASSERT_EQ(frame()->getNbViews(), 21);
        for (int32_t i = 0; i < 21; ++i) {
            const Expected& want = kLayout[i];
            SCOPED_TRACE(std::string(want.kind) + " " + std::to_string(want.tag));
            auto* c = control<CControl>(i);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->getTag(), want.tag);
            EXPECT_EQ(c->getViewSize(), want.rect);
            const std::string kind = want.kind;
            if (kind == "knob") {
                ASSERT_NE(dynamic_cast<CAnimKnob*>(c), nullptr);
                EXPECT_TRUE(c->getTransparency());
            } else if (kind == "switch") {
                ASSERT_NE(dynamic_cast<COnOffButton*>(c), nullptr);
                EXPECT_FALSE(c->getTransparency());
            } else if (kind == "field") {
                auto* field = dynamic_cast<CTextEdit*>(c);
                ASSERT_NE(field, nullptr);
                EXPECT_STREQ(field->text(), want.text);
                EXPECT_EQ(field->getFont(), kNormalFontSmall);
                EXPECT_EQ(field->getFontColor(), kWhiteCColor);
                continue;
            } else if (kind == "menu") {
                auto* menu = dynamic_cast<COptionMenu*>(c);
                ASSERT_NE(menu, nullptr);
                ASSERT_EQ(menu->getNbEntries(), 8);
                EXPECT_STREQ(menu->getEntry(menu->getCurrent()), "Modern American 4x12");
                EXPECT_EQ(menu->getStyle(), COptionMenu::kCheckStyle);
                EXPECT_EQ(menu->getFont(), kNormalFont);
                EXPECT_EQ(menu->getFontColor(), kWhiteCColor);
            } else {
                auto* splash = dynamic_cast<CSplashScreen*>(c);
                ASSERT_NE(splash, nullptr);
                EXPECT_EQ(splash->getDisplayRect(), (CRect{150, 95, 480, 220}));
            }
            EXPECT_EQ(c->getValue(), want.value);
        }
        EXPECT_EQ(getGlobalKnobMode(), kLinearMode);
        dispatch(effEditClose);
        EXPECT_EQ(frame(), nullptr);
    }
}

TEST_F(Editor, OpensOnTheValuesTheEffectHoldsThen)
{
    effect->setParameter(effect, 4, 0.2f);   // Bass
    effect->setParameter(effect, 2, 0.0f);   // Thump
    effect->setParameter(effect, 0, 0.0f);   // clean channel
    effect->setParameter(effect, 10, 1.0f);  // bypassed
    effect->setParameter(effect, 9, 0.875f);
    open();
    EXPECT_EQ(control<CAnimKnob>(1)->getValue(), 0.2f);
    EXPECT_STREQ(control<CTextEdit>(11)->text(), "2.00");
    EXPECT_STREQ(control<CTextEdit>(16)->text(), "  50 Hz");
    EXPECT_EQ(control<COnOffButton>(8)->getValue(), 0.0f);
    EXPECT_EQ(control<COnOffButton>(9)->getValue(), 1.0f);
    EXPECT_STREQ(control<COptionMenu>(18)->getEntry(control<COptionMenu>(18)->getCurrent()), "Vintage British 4x12");
}

TEST_F(Editor, KnobImagesLiveOnlyWhileOpenTheFaceplateAlways)
{
    const int32_t closed = CBitmap::liveCount();
    open();
    EXPECT_EQ(CBitmap::liveCount(), closed + 4);
    EXPECT_EQ(control<CAnimKnob>(0)->getBackground()->getNbReference(), 8);      // eight knobs
    EXPECT_EQ(control<COnOffButton>(8)->getBackground()->getNbReference(), 1);   // LEAD
    EXPECT_EQ(control<COnOffButton>(9)->getBackground()->getNbReference(), 1);   // POWER
    EXPECT_EQ(control<CSplashScreen>(19)->getBackground()->getNbReference(), 2); // both about areas
    // The editor and the frame both hold the faceplate.
    EXPECT_EQ(frame()->getBackground()->getNbReference(), 2);
    EXPECT_EQ(frame()->getBackground()->getWidth(), 630);
    dispatch(effEditClose);
    EXPECT_EQ(CBitmap::liveCount(), closed);
}

TEST_F(Editor, KnobShowsThePictureOfItsValue)
{
    const struct {
        float value;
        int32_t picture;
    } cases[] = {{0.0f, 0}, {0.3f, 40}, {0.5f, 67}, {0.999f, 133}, {1.0f, 134}, {-0.5f, 0}, {7.0f, 134},
                 {std::nanf(""), 0}};
    open();
    auto* knob = control<CAnimKnob>(0);
    for (const auto& c : cases) {
        knob->setValue(c.value);
        EXPECT_EQ(knob->pictureIndex(), c.picture) << c.value;
    }
}

TEST_F(Editor, EffectDestroyedWithItsEditorOpenReleasesEverything)
{
    const int32_t before = CBitmap::liveCount();
    AEffect* other = (new CKorvane(&testing::hostCallback, identity))->getAeffect();
    other->dispatcher(other, effEditOpen, 0, 0, &parentWindow, 0.0f);
    other->dispatcher(other, effClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(CBitmap::liveCount(), before);
}

} // namespace
} // namespace korvane
