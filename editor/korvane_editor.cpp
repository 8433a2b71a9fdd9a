#include "editor/korvane_editor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/audioeffectx.h"

using namespace gui;

namespace korvane {

const char* const kCabinetEntryTexts[kCabinetEntries] = {
    "Disengage Loudspeaker Cabinet", "Vintage American 4x10", "Boutique American 2x12", "Modern American 2x12",
    "Modern American 4x12",          "Boutique British 4x12", "Modern British 4x12",    "Vintage British 4x12",
};

namespace {

enum Tag : int32_t {
    kTagPreampField = 12,
    kTagOutputField = 19,
    kTagLogo = 20,
    kTagTitle = 21,
};

constexpr int32_t kImageBackground = 128;
constexpr int32_t kImageKnob = 129;
constexpr int32_t kImageLeadSwitch = 130;
constexpr int32_t kImagePowerSwitch = 131;
constexpr int32_t kImageAbout = 132;
constexpr int32_t kKnobPictures = 135;
constexpr int32_t kKnobPictureHeight = 88;
constexpr int32_t kBlockSizeStatusIndex = 50;

// The parameter behind each value field, by tag 12 to 19.
constexpr int32_t kFieldParameter[8] = {3, 4, 5, 6, 7, 1, 2, 8};

int32_t fieldParameter(int32_t tag)
{
    return tag >= kTagPreampField && tag <= kTagOutputField ? kFieldParameter[tag - kTagPreampField] : -1;
}

// The menu entry of a parameter-9 value: 8 x value truncated toward zero;
// -1 where that is no entry (so the menu keeps its current one).
int32_t cabinetEntryOf(float value)
{
    const float scaled = std::trunc(static_cast<float>(kCabinetEntries) * value);
    return scaled >= 0.0f && scaled < static_cast<float>(kCabinetEntries) ? static_cast<int32_t>(scaled) : -1;
}

} // namespace

void formatFieldValue(int32_t fieldTag, float value, char* out)
{
    const double v = value;
    switch (fieldParameter(fieldTag)) {
    case 1: std::snprintf(out, 32, "%3.0f%%", 200.0 * v); break;
    case 2: std::snprintf(out, 32, "%4.0f Hz", 950.0 * v + 50.0); break;
    case -1: out[0] = '\0'; break;
    default: std::snprintf(out, 32, "%2.2f", 10.0 * v); break;
    }
}

bool parseFieldEntry(int32_t fieldTag, const char* text, float& parameterValue)
{
    const int32_t parameter = fieldParameter(fieldTag);
    if (parameter < 0 || text == nullptr || text[0] == '\0')
        return false;
    if (std::strchr("0123456789.-+", text[0]) == nullptr)
        return false;
    int points = 0;
    for (const char* c = text + 1; *c != '\0'; ++c) {
        if (*c == '.')
            ++points;
        else if (*c < '0' || *c > '9')
            return false;
    }
    if (points > 1)
        return false;
    float x = static_cast<float>(std::atof(text));
    switch (parameter) {
    case 1:
        x = x > 200.0f ? 200.0f : (x < 0.0f ? 0.0f : x);
        parameterValue = x * 0.005f;
        break;
    case 2:
        x = x > 1000.0f ? 1000.0f : (x >= 50.0f ? x : 50.0f);
        parameterValue = (x - 50.0f) * 0.0010526315f;
        break;
    default:
        x = x > 10.0f ? 10.0f : (x < 0.0f ? 0.0f : x);
        parameterValue = x * 0.1f;
        break;
    }
    return true;
}

} // namespace korvane

using namespace korvane;

KorvaneEditor::KorvaneEditor(AudioEffectX* effect) : AEffGUIEditor(effect)
{
    backgroundBitmap = new CBitmap(kImageBackground);
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<int16_t>(backgroundBitmap->getHeight());
    rect.right = static_cast<int16_t>(backgroundBitmap->getWidth());
}

KorvaneEditor::~KorvaneEditor()
{
    // A host that destroys the effect with the editor still open must not
    // leave a window behind that later events would reach. The effect is
    // half destroyed already (it deletes its editor): a gesture still in
    // progress ends without a word to the host.
    effectX = nullptr;
    if (frame != nullptr)
        close();
    backgroundBitmap->forget();
}

bool KorvaneEditor::open(void* parentWindow)
{
    // A host that opens twice without closing gets one frame, the new one.
    if (frame != nullptr)
        close();
    AEffGUIEditor::open(parentWindow);
    // Everything below reads the current values.
    pendingMask.store(0, std::memory_order_relaxed);
    knobBitmap = new CBitmap(kImageKnob);
    leadSwitchBitmap = new CBitmap(kImageLeadSwitch);
    powerSwitchBitmap = new CBitmap(kImagePowerSwitch);
    aboutBitmap = new CBitmap(kImageAbout);

    const CRect size{0, 0, backgroundBitmap->getWidth(), backgroundBitmap->getHeight()};
    auto* newFrame = new CFrame(size, parentWindow, this);
    newFrame->setBackground(backgroundBitmap);

    struct KnobPlace {
        CAnimKnob** field;
        int32_t tag;
        CRect rect;
    };
    const KnobPlace knobs[] = {
        {&preampKnob, 3, {51, 27, 139, 115}},    {&bassKnob, 4, {161, 27, 249, 115}},
        {&middleKnob, 5, {271, 27, 359, 115}},   {&trebleKnob, 6, {381, 27, 469, 115}},
        {&powerampKnob, 7, {491, 27, 579, 115}}, {&inputKnob, 1, {161, 167, 249, 255}},
        {&thumpKnob, 2, {271, 167, 359, 255}},   {&outputKnob, 8, {381, 167, 469, 255}},
    };
    for (const KnobPlace& k : knobs) {
        *k.field = new CAnimKnob(k.rect, this, k.tag, kKnobPictures, kKnobPictureHeight, knobBitmap, {0, 0});
        (*k.field)->setValue(effect->getParameter(k.tag));
        (*k.field)->setTransparency(true);
        newFrame->addView(*k.field);
    }

    channelSwitch = new COnOffButton({32, 232, 116, 272}, this, 0, leadSwitchBitmap, 0);
    channelSwitch->setValue(effect->getParameter(0));
    channelSwitch->setTransparency(false);
    newFrame->addView(channelSwitch);
    bypassSwitch = new COnOffButton({514, 232, 598, 272}, this, 10, powerSwitchBitmap, 0);
    bypassSwitch->setValue(effect->getParameter(10));
    bypassSwitch->setTransparency(false);
    newFrame->addView(bypassSwitch);

    struct FieldPlace {
        CTextEdit** field;
        int32_t tag;
        CRect rect;
        const char* initial;
        CAnimKnob* knob;
    };
    const FieldPlace fields[] = {
        {&preampField, 12, {74, 117, 118, 130}, "5.00", preampKnob},
        {&bassField, 13, {184, 117, 228, 130}, "5.00", bassKnob},
        {&middleField, 14, {294, 117, 338, 130}, "5.00", middleKnob},
        {&trebleField, 15, {404, 117, 448, 130}, "5.00", trebleKnob},
        {&powerampField, 16, {514, 117, 558, 130}, "5.00", powerampKnob},
        {&inputField, 17, {184, 257, 228, 270}, "100%", inputKnob},
        {&thumpField, 18, {294, 257, 338, 270}, "525 Hz", thumpKnob},
        {&outputField, 19, {404, 257, 448, 270}, "5.00", outputKnob},
    };
    for (const FieldPlace& f : fields) {
        *f.field = new CTextEdit(f.rect, this, f.tag, f.initial, nullptr, 0);
        char text[32];
        formatFieldValue(f.tag, f.knob->getValue(), text);
        (*f.field)->setText(text);
        (*f.field)->setFont(kNormalFontSmall);
        (*f.field)->setTransparency(true);
        newFrame->addView(*f.field);
    }

    cabinetMenu = new COptionMenu({213, 287, 417, 306}, this, 9, nullptr, nullptr, COptionMenu::kCheckStyle);
    for (const char* entry : kCabinetEntryTexts)
        cabinetMenu->addEntry(entry);
    cabinetMenu->setBackColor(kBlackCColor);
    cabinetMenu->setFontColor(kWhiteCColor);
    cabinetMenu->setFont(kNormalFont);
    cabinetMenu->setCurrent(cabinetEntryOf(effect->getParameter(9)));
    cabinetMenu->setTransparency(true);
    newFrame->addView(cabinetMenu);

    const CRect about{150, 95, 150 + aboutBitmap->getWidth(), 95 + aboutBitmap->getHeight()};
    logoSplash = new CSplashScreen({40, 158, 120, 218}, this, kTagLogo, aboutBitmap, about, {0, 0});
    logoSplash->setTransparency(true);
    newFrame->addView(logoSplash);
    titleSplash = new CSplashScreen({493, 182, 610, 212}, this, kTagTitle, aboutBitmap, about, {0, 0});
    titleSplash->setTransparency(true);
    newFrame->addView(titleSplash);

    setKnobMode(linearKnobs ? kLinearMode : kCircularMode);

    // The controls hold these now.
    knobBitmap->forget();
    leadSwitchBitmap->forget();
    powerSwitchBitmap->forget();
    aboutBitmap->forget();
    knobBitmap = leadSwitchBitmap = powerSwitchBitmap = aboutBitmap = nullptr;

    frame = newFrame;
    isShowing.store(true, std::memory_order_release);
    return true;
}

void KorvaneEditor::close()
{
    isShowing.store(false, std::memory_order_release);
    CFrame* old = frame;
    frame = nullptr;
    // Gone now, or, when the host closes the editor from inside a callback
    // that a control made, once that control's input handler returns.
    if (old != nullptr)
        old->close();
    AEffGUIEditor::close();
}

CAnimKnob* KorvaneEditor::knobForParameter(int32_t index) const
{
    CAnimKnob* const knobs[] = {nullptr,    inputKnob,    thumpKnob, preampKnob, bassKnob,
                                middleKnob, trebleKnob,   powerampKnob, outputKnob};
    return index >= 1 && index <= 8 ? knobs[index] : nullptr;
}

CTextEdit* KorvaneEditor::fieldForParameter(int32_t index) const
{
    CTextEdit* const fields[] = {nullptr,     inputField,  thumpField,    preampField, bassField,
                                 middleField, trebleField, powerampField, outputField};
    return index >= 1 && index <= 8 ? fields[index] : nullptr;
}

void KorvaneEditor::setParameter(int32_t index, float value)
{
    if (index < 0 || index >= kParameters || !isShowing.load(std::memory_order_acquire))
        return;
    pendingValues[static_cast<size_t>(index)].store(value, std::memory_order_relaxed);
    pendingMask.fetch_or(1u << index, std::memory_order_release);
}

void KorvaneEditor::showPendingParameters()
{
    const uint32_t pending = pendingMask.exchange(0, std::memory_order_acquire);
    for (int32_t index = 0; index < kParameters; ++index) {
        if (pending & (1u << index))
            showParameter(index, pendingValues[static_cast<size_t>(index)].load(std::memory_order_relaxed));
    }
}

void KorvaneEditor::showParameter(int32_t index, float value)
{
    if (index == 0 || index == 10) {
        if (COnOffButton* button = index == 0 ? channelSwitch : bypassSwitch) {
            button->setValue(effect->getParameter(index));
            button->setDirty();
        }
    } else if (index == 9) {
        if (cabinetMenu != nullptr)
            cabinetMenu->setCurrent(cabinetEntryOf(value));
    } else {
        if (CAnimKnob* knob = knobForParameter(index)) {
            knob->setValue(effect->getParameter(index));
            knob->setDirty();
        }
        if (CTextEdit* field = fieldForParameter(index)) {
            char text[32];
            formatFieldValue(field->getTag(), value, text);
            field->setText(text);
        }
    }
}

void KorvaneEditor::valueChanged(CDrawContext*, CControl* control)
{
    if (control == nullptr)
        return;
    const int32_t tag = control->getTag();
    if ((tag >= 0 && tag <= 8) || tag == 10) {
        effect->setParameterAutomated(tag, control->getValue());
    } else if (tag == 9) {
        auto* menu = static_cast<COptionMenu*>(control);
        effect->setParameterAutomated(9, static_cast<float>(menu->getCurrent()) / static_cast<float>(kCabinetEntries));
    } else if (tag >= kTagPreampField && tag <= kTagOutputField) {
        auto* field = static_cast<CTextEdit*>(control);
        char text[CTextEdit::kMaxText + 1];
        field->getText(text);
        float parameterValue = 0.0f;
        const int32_t parameter = fieldParameter(tag);
        if (parseFieldEntry(tag, text, parameterValue)) {
            // The gesture is the parameter's (the field's tag is none), and
            // a refused text makes none.
            CFrame* const owner = field->getFrame();
            owner->beginEdit(parameter);
            if (!owner->isClosing())
                effect->setParameterAutomated(parameter, parameterValue);
            owner->endEdit(parameter);
        } else if (CAnimKnob* knob = knobForParameter(parameter)) {
            char shown[32];
            formatFieldValue(tag, knob->getValue(), shown);
            field->setText(shown);
        }
    } else if (tag == kTagLogo) {
        setKnobMode(kCircularMode);
        linearKnobs = false;
    } else if (tag == kTagTitle) {
        setKnobMode(kLinearMode);
        linearKnobs = true;
    }
    control->setDirty();
    // What the change moves elsewhere (the field under a knob, the knob
    // over a field) shows now, not at the host's next idle.
    if (frame != nullptr)
        showPendingParameters();
}

void KorvaneEditor::idle()
{
    if (frame == nullptr)
        return;
    showPendingParameters();
    // Every second idle, at most every 100 ms.
    if (pollTurn) {
        const uint32_t now = tickCount();
        if (now > lastPollTime + 100) {
            poll();
            lastPollTime = now;
        }
    }
    pollTurn = !pollTurn;
    // Last: the frame handles input there, from inside which the host may
    // close the editor or the effect.
    AEffGUIEditor::idle();
}

void KorvaneEditor::poll()
{
    if (cabinetMenu == nullptr)
        return;
    if (effect->getParameter(kBlockSizeStatusIndex) != 0.0f) {
        cabinetMenu->setEntry(0, kBlockSizeWarning);
        cabinetMenu->setCurrent(0);
        cabinetMenu->setFontColor(kRedCColor);
    } else {
        const int32_t entry = cabinetEntryOf(effect->getParameter(9));
        cabinetMenu->setEntry(0, entry != 0 ? kCabinetEntryTexts[0] : kCabinetDisengaged);
        cabinetMenu->setCurrent(entry);
        cabinetMenu->setFontColor(kWhiteCColor);
    }
    cabinetMenu->setDirty();
}

AEffEditor* createKorvaneEditor(AudioEffectX* effect)
{
    return new KorvaneEditor(effect);
}
