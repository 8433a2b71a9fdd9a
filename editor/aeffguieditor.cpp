#include "editor/aeffguieditor.h"

#include "shell/audioeffectx.h"

AEffGUIEditor::AEffGUIEditor(AudioEffectX* effect) : AEffEditor(effect), effectX(effect)
{
    if (effect != nullptr)
        effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::getRect(ERect** out)
{
    if (out == nullptr)
        return false;
    *out = &rect;
    return true;
}

bool AEffGUIEditor::open(void* parentWindow)
{
    return AEffEditor::open(parentWindow);
}

void AEffGUIEditor::idle()
{
    // The frame ignores an idle from inside its own input handling; and
    // nothing here may follow the call: the host may close the editor, or
    // the whole effect, from inside the input handled there.
    if (frame != nullptr)
        frame->idle();
}

bool AEffGUIEditor::setKnobMode(int32_t mode)
{
    gui::setGlobalKnobMode(mode);
    return true;
}

namespace {

// The host's virtual key numbers and modifier bits, in the toolkit's terms.
gui::KeyEvent keyEventOf(const VstKeyCode& code)
{
    gui::KeyEvent key;
    key.character = code.character;
    switch (code.virt) {
    case 1: key.key = gui::VirtualKey::backspace; break;
    case 4:   // return
    case 19:  // enter
        key.key = gui::VirtualKey::enter;
        break;
    case 6: key.key = gui::VirtualKey::escape; break;
    case 11: key.key = gui::VirtualKey::left; break;
    case 12: key.key = gui::VirtualKey::up; break;
    case 13: key.key = gui::VirtualKey::right; break;
    case 14: key.key = gui::VirtualKey::down; break;
    default: break;
    }
    if (code.modifier & 1)
        key.modifiers |= gui::kShift;
    if (code.modifier & 2)
        key.modifiers |= gui::kAlt;
    if (code.modifier & 8)
        key.modifiers |= gui::kControl;
    return key;
}

} // namespace

bool AEffGUIEditor::onKeyDown(VstKeyCode& code)
{
    return frame != nullptr && frame->keyDown(keyEventOf(code));
}

bool AEffGUIEditor::onWheel(float)
{
    return false;
}

void AEffGUIEditor::beginEdit(int32_t tag)
{
    if (effectX != nullptr)
        effectX->beginEdit(tag);
}

void AEffGUIEditor::endEdit(int32_t tag)
{
    if (effectX != nullptr)
        effectX->endEdit(tag);
}
