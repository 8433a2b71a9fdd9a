#include "shell/korvane.h"

#include <cmath>

#include "shell/aeffeditor.h"
#include "shell/parameters.h"
#include "shell/text.h"

using namespace korvane;

CKorvane::CKorvane(audioMasterCallback audioMaster, const PluginDefinition& which)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParams), definition(which)
{
    setNumInputs(1);
    setNumOutputs(1);
    setUniqueID(definition.uniqueID);
    canProcessReplacing(true);
    canDoubleReplacing(true);

    // Whole hertz: the engine compares integer rates. std::trunc keeps a
    // huge host answer a float (and unsupported) instead of overflowing.
    const float rate = std::trunc(updateSampleRate());
    AudioEffect::setSampleRate(rate);
    korvane::setSampleRate(engine, rate);

    setProgram(0);

    // The editor registers itself (setEditor), which raises the editor flag.
    if (definition.createEditor != nullptr)
        definition.createEditor(this);
}

CKorvane::~CKorvane() = default;

void CKorvane::suspend()
{
    reset(engine);
}

void CKorvane::resume()
{
    engine.blockSizeIncompatible = false;
}

void CKorvane::setSampleRate(float rate)
{
    AudioEffect::setSampleRate(rate);
    korvane::setSampleRate(engine, rate);
}

void CKorvane::setBlockSize(int32_t size)
{
    // The engine takes each block's length from the processing call.
    AudioEffect::setBlockSize(size);
}

void CKorvane::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    if (inputs == nullptr || outputs == nullptr || inputs[0] == nullptr || outputs[0] == nullptr)
        return;
    definition.process32(engine, inputs[0], outputs[0], frames);
}

void CKorvane::processDoubleReplacing(double** inputs, double** outputs, int32_t frames)
{
    if (inputs == nullptr || outputs == nullptr || inputs[0] == nullptr || outputs[0] == nullptr)
        return;
    definition.process64(engine, inputs[0], outputs[0], frames);
}

void CKorvane::setParameter(int32_t index, float value)
{
    // A NaN or infinity changes nothing: not the sound, not the program,
    // not what the host reads back (which stays the value in effect).
    if (!std::isfinite(value))
        return;
    if (index >= 0 && index < kNumParams) {
        programs[static_cast<size_t>(curProgram)].values[index] = value;
        paramValues[index] = value;
    }
    // Negative indices become huge unsigned ones, which the engine ignores.
    korvane::setParameter(engine, static_cast<uint32_t>(index), value);
    if (editor != nullptr)
        editor->setParameter(index, value);
}

float CKorvane::getParameter(int32_t index)
{
    if (index == kBlockSizeStatusIndex)
        return engine.blockSizeIncompatible ? 1.0f : 0.0f;
    return korvane::getParameter(engine, static_cast<uint32_t>(index));
}

void CKorvane::setProgram(int32_t program)
{
    if (program < 0 || program >= kNumPrograms)
        return;
    // The slot becomes current first, so the writes below land in it
    // unchanged: switching programs never alters a stored program.
    curProgram = program;
    for (int32_t i = 0; i < kNumParams; ++i)
        setParameter(i, programs[static_cast<size_t>(program)].values[i]);
}

void CKorvane::setProgramName(char* name)
{
    // Longer names keep their first 23 characters.
    if (name != nullptr)
        copyText(programs[static_cast<size_t>(curProgram)].name, name, kVstMaxProgNameLen);
}

void CKorvane::getProgramName(char* name)
{
    copyText(name, programs[static_cast<size_t>(curProgram)].name, kVstMaxProgNameLen);
}

void CKorvane::getParameterLabel(int32_t index, char* label)
{
    parameterLabel(index, label);
}

void CKorvane::getParameterDisplay(int32_t index, char* text)
{
    if (index >= 0 && index < kNumParams)
        parameterDisplay(index, paramValues[index], text);
}

void CKorvane::getParameterName(int32_t index, char* text)
{
    parameterName(index, text);
}

bool CKorvane::getProgramNameIndexed(int32_t, int32_t index, char* text)
{
    if (index < 0 || index >= kNumPrograms)
        return false;
    return copyText(text, programs[static_cast<size_t>(index)].name, kVstMaxProgNameLen);
}

bool CKorvane::getEffectName(char* name)
{
    return copyText(name, definition.effectName, kVstMaxEffectNameLen);
}

bool CKorvane::getVendorString(char* text)
{
    return copyText(text, kVendorName, kVstMaxVendorStrLen);
}

bool CKorvane::getProductString(char* text)
{
    return copyText(text, definition.effectName, kVstMaxProductStrLen);
}

int32_t CKorvane::getVendorVersion()
{
    return kVendorVersion;
}

int32_t CKorvane::getPlugCategory()
{
    return kPlugCategEffect;
}
