// The glue between the host's editor interface (AEffEditor, driven by the
// dispatcher) and the GUI toolkit's frame: the editor rectangle, idle
// drawing, the knob mode and the edit gestures the host hears about.
#pragma once

#include "gui/core/view.h"
#include "shell/aeffeditor.h"

class AudioEffectX;

class AEffGUIEditor : public AEffEditor, public gui::VSTGUIEditorInterface {
public:
    // Registers itself with the effect, which then reports an editor.
    explicit AEffGUIEditor(AudioEffectX* effect);
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    bool open(void* parentWindow) override;
    void idle() override;
    bool setKnobMode(int32_t mode) override;
    bool onKeyDown(VstKeyCode& key) override;
    bool onWheel(float distance) override;

    void beginEdit(int32_t tag) override;
    void endEdit(int32_t tag) override;

    gui::CFrame* getFrame() const { return frame; }

protected:
    AudioEffectX* effectX;
    ERect rect{};
    gui::CFrame* frame = nullptr;

private:
    // Whatever the windowing system wants set up while the editor lives.
    gui::PlatformScope platformScope;
};
