// The amplifier's faceplate: eight knobs with a typed-entry value field
// under each, the LEAD and POWER switches, the cabinet selector (which also
// shows the block-size warning) and two areas that show the about panel.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "editor/aeffguieditor.h"
#include "gui/core/controls.h"

class AudioEffectX;

namespace korvane {

// The value fields' texts and typed entries, by field tag 12 to 19.
struct ValueField {
    int32_t tag;
    int32_t parameter;
};
// The text a field shows for parameter value v (sprintf formats of the
// field: "%2.2f" of 10 v, "%3.0f%%" of 200 v, "%4.0f Hz" of 950 v + 50).
// `out` has room for 32 characters.
void formatFieldValue(int32_t fieldTag, float value, char* out);
// A typed text, accepted (true, with the parameter value it sets) or
// refused (false).
bool parseFieldEntry(int32_t fieldTag, const char* text, float& parameterValue);

inline constexpr int32_t kCabinetEntries = 8;
extern const char* const kCabinetEntryTexts[kCabinetEntries];
inline constexpr const char* kCabinetDisengaged = "Loudspeaker Cabinet Disengaged";
inline constexpr const char* kBlockSizeWarning = "INCOMPATIBLE BLOCK SIZE";

} // namespace korvane

class KorvaneEditor : public AEffGUIEditor, public gui::CControlListener {
public:
    explicit KorvaneEditor(AudioEffectX* effect);
    ~KorvaneEditor() override;

    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;
    // From the effect, for every parameter change, on any thread (host
    // automation, the audio thread, the editor's own). Wait-free and
    // allocation-free: it only records the value; the next idle, on the
    // user-interface thread, moves the control and rewrites the field, so
    // no control or text is ever written while it is being drawn.
    void setParameter(int32_t index, float value) override;
    void valueChanged(gui::CDrawContext* context, gui::CControl* control) override;

private:
    static constexpr int32_t kParameters = 11;

    // The controls' part of a parameter change (user-interface thread).
    void showParameter(int32_t index, float value);
    void showPendingParameters();
    gui::CAnimKnob* knobForParameter(int32_t index) const;
    gui::CTextEdit* fieldForParameter(int32_t index) const;
    void poll();

    gui::CAnimKnob* preampKnob = nullptr;
    gui::CAnimKnob* bassKnob = nullptr;
    gui::CAnimKnob* middleKnob = nullptr;
    gui::CAnimKnob* trebleKnob = nullptr;
    gui::CAnimKnob* powerampKnob = nullptr;
    gui::CAnimKnob* inputKnob = nullptr;
    gui::CAnimKnob* thumpKnob = nullptr;
    gui::CAnimKnob* outputKnob = nullptr;
    gui::COnOffButton* channelSwitch = nullptr;
    gui::COnOffButton* bypassSwitch = nullptr;
    gui::CTextEdit* preampField = nullptr;
    gui::CTextEdit* bassField = nullptr;
    gui::CTextEdit* middleField = nullptr;
    gui::CTextEdit* trebleField = nullptr;
    gui::CTextEdit* powerampField = nullptr;
    gui::CTextEdit* inputField = nullptr;
    gui::CTextEdit* thumpField = nullptr;
    gui::CTextEdit* outputField = nullptr;
    gui::COptionMenu* cabinetMenu = nullptr;
    gui::CSplashScreen* logoSplash = nullptr;
    gui::CSplashScreen* titleSplash = nullptr;
    gui::CBitmap* backgroundBitmap = nullptr;
    gui::CBitmap* knobBitmap = nullptr;
    gui::CBitmap* leadSwitchBitmap = nullptr;
    gui::CBitmap* powerSwitchBitmap = nullptr;
    gui::CBitmap* aboutBitmap = nullptr;
    uint32_t lastPollTime = 0;
    bool linearKnobs = true;
    bool pollTurn = false;

    // Parameter changes not yet shown: the latest value of each index and
    // one bit per index that has one. A writer stores the value, then sets
    // the bit (release); idle takes all bits at once (acquire), then reads.
    std::array<std::atomic<float>, kParameters> pendingValues{};
    std::atomic<uint32_t> pendingMask{0};
    std::atomic<bool> isShowing{false};
};

// The hook through which a plug-in library's effect creates its editor.
AEffEditor* createKorvaneEditor(AudioEffectX* effect);
