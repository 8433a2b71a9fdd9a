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
    // A control's listener may call back into the host, which may call
    // idle again; the frame's work is not reentrant.
    if (frame == nullptr || inIdle)
        return;
    inIdle = true;
    frame->idle();
    inIdle = false;
}

bool AEffGUIEditor::setKnobMode(int32_t mode)
{
    gui::setGlobalKnobMode(mode);
    return true;
}

bool AEffGUIEditor::onKeyDown(VstKeyCode&)
{
    return false;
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
